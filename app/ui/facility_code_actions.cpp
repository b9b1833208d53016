/*
 * Reads the facility code live from the settings and writes a new one back, keeping no copy of its
 * own. Typed text goes through normalizeFacilityCode before it is compared or stored. Joining and
 * renewing both end in the coroutine _take, which waits for the settings update and then signals
 * codeTaken.
 */
#include "ui/facility_code_actions.h"
#include "ui/watched_service.h"

#include "security/facility_code.h"
#include "settings/settings.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

FacilityCodeActions::FacilityCodeActions(QObject* parent) : QObject(parent) {}

void FacilityCodeActions::setSettings(Settings* settings) {
    if (rewatch(_settings, settings, &Settings::changed, this, &FacilityCodeActions::changed))
        Q_EMIT changed();
}

QString FacilityCodeActions::code() const {
    return _settings ? _settings->code() : QString();
}

QString FacilityCodeActions::displayCode() const {
    return formatFacilityCode(code());
}

QString FacilityCodeActions::joinLink() const {
    return code().isEmpty() ? QString() : joinLinkOf(code());
}

QString FacilityCodeActions::normalize(const QString& text) const {
    return normalizeFacilityCode(text).value_or(QString());
}

QString FacilityCodeActions::displayOf(const QString& text) const {
    return formatFacilityCode(normalize(text));
}

// The optional is tested instead of comparing with normalize(), whose empty result for an
// incomplete code would equal the empty code of a device without a facility.
bool FacilityCodeActions::isCurrent(const QString& text) const {
    const auto normal = normalizeFacilityCode(text);
    return normal && *normal == code();
}

// The cast fails when the application object is not a GUI one, and then there is no clipboard to
// write to.
void FacilityCodeActions::copy() const {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(displayCode());
}

// Incomplete text and the current code are both ignored, and codeTaken is not emitted for them.
void FacilityCodeActions::join(const QString& text) {
    const auto normal = normalizeFacilityCode(text);
    if (normal && *normal != code())
        QCoro::connect(_take(*normal), this, [] {});
}

void FacilityCodeActions::renew() {
    QCoro::connect(_take(newFacilityCode()), this, [] {});
}

// The code is taken by value so that the coroutine owns it: the caller's string is gone once join
// or renew returns, which can happen before the update finishes.
QCoro::Task<> FacilityCodeActions::_take(QString newCode) {
    // This object may be deleted while the update is pending. The guard lives in the coroutine and
    // turns null then, so after the co_await members may be touched only once it has been tested.
    const QPointer<FacilityCodeActions> self(this);
    // Without settings the coroutine ends here and codeTaken is never emitted.
    if (!_settings)
        co_return;
    // Built before the co_await: g++ 12 destroys a braced argument inside one twice.
    const SettingsChange change{.code = std::move(newCode)};
    // The mesh forgets the old facility's peers and alarms once the new code holds.
    const std::optional<QString> failure = co_await _settings->update(change);
    if (self)
        Q_EMIT codeTaken();
}

} // namespace velmora
