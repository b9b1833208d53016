/*
 * Builds the root screen's lines from the current settings on every read and caches nothing.
 * Settings::changed is therefore simply passed on as this object's own signal, and a language
 * change reaches every line.
 */
#include "ui/root_status.h"

#include "settings/strings.h"

namespace velmora {

namespace {
Strings stringsOf(const Settings& s) {
    return Strings::forLanguage(s.language());
}
} // namespace

RootStatus::RootStatus(Settings& settings, QObject* parent)
    : QObject(parent), _settings(&settings) {
    connect(&settings, &Settings::changed, this, &RootStatus::changed);
}

QString RootStatus::title() const {
    return stringsOf(*_settings).appTitle();
}

QString RootStatus::deviceIdLine() const {
    return stringsOf(*_settings).deviceId() + QStringLiteral(": ") + _settings->deviceId();
}

QString RootStatus::stateLine() const {
    const Strings s = stringsOf(*_settings);
    // Until set-up is done, the set-up title takes the place of location and name.
    if (!_settings->isConfigured())
        return s.setupTitle();
    return _settings->location() + QStringLiteral(" · ") + s.from(_settings->name());
}

bool RootStatus::configured() const {
    return _settings->isConfigured();
}

} // namespace velmora
