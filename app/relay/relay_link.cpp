/*
 * Keeps the device's registration at the relay in step with the settings. sync() picks
 * registerDevice() or leave(), and after an answered post each of these reads the settings again
 * and calls the other if they changed meanwhile. _lastSignature, _registeredKey and _left hold
 * what the relay last confirmed, so repeated calls can return without a request. Other calls may
 * run during each co_await, and the link may be destroyed, so members are touched afterwards only
 * once the shared alive flag has been checked.
 */
#include "relay/relay_link.h"

#include "relay/relay_answer.h"
#include "relay/relay_seal.h"
#include "security/facility_code.h"
#include "settings/settings.h"

#include <QStringList>

#include <utility>

namespace velmora {

using nlohmann::ordered_json;

namespace {

constexpr qint64 kRegistrationLifeMs = 24 * 3600 * 1000;
// Longer than the default 40 s answer limit of a watch, so the device list outlasts one watch held
// to the end.
constexpr qint64 kDevicesLifeMs = 45 * 1000;

} // namespace

RelayLink::RelayLink(Settings& settings, Clock& clock, RelayPost post, QObject* parent)
    : MeshRelayLink(parent), _settings(settings), _clock(clock), _post(std::move(post)) {}

RelayLink::~RelayLink() {
    // A coroutine that resumes from here on finds the link gone and ends.
    *_alive = false;
    // The flag must already be false here: resuming the paused watch loop makes it test the flag
    // and end before it reads any member. Dropping the timer and emptying the handle first leaves
    // nothing to resume it twice.
    _watchPause.reset();
    if (const auto paused = std::exchange(_pausedWatch, {}))
        paused.resume();
}

std::optional<QByteArray> RelayLink::_key() const {
    if (!_settings.facilityKey())
        return std::nullopt;
    const std::optional<QString> code = normalizeFacilityCode(_settings.code());
    if (!code)
        return std::nullopt;
    return relayKeyOf(*code);
}

bool RelayLink::_relayKeepsSchedule() const {
    return _platform == QStringLiteral("ios") && _settings.fields().scheduleOn &&
           !_timeZone.isEmpty();
}

// A device that is switched off still counts as signed up while the relay keeps its schedule.
bool RelayLink::_signsUp() const {
    return _settings.fields().enabled || _relayKeepsSchedule();
}

ordered_json RelayLink::_deviceBody() const {
    return {{"dev", _settings.deviceId().toStdString()}};
}

QCoro::Task<> RelayLink::signUpDesktop() {
    _platform = QStringLiteral("desktop");
    // Empty rather than unset, because registerDevice() returns early while there is no token at
    // all.
    _token = QString();
    co_await registerDevice();
}

QCoro::Task<> RelayLink::setToken(QString platform, QString token, bool sandbox) {
    if (token.isEmpty())
        co_return;
    // The platform is not part of the signature, so a change of platform alone would otherwise
    // pass as already registered.
    if (token != _token || platform != _platform)
        _lastSignature.clear();
    _platform = std::move(platform);
    _token = std::move(token);
    _sandbox = sandbox;
    co_await registerDevice();
}

QCoro::Task<> RelayLink::registerDevice() {
    const std::optional<QByteArray> key = _key();
    if (!key || !_token)
        co_return;
    const SettingsFields& fields = _settings.fields();
    const bool keepsSchedule = _relayKeepsSchedule();
    if (!fields.enabled && !keepsSchedule)
        co_return;

    // A phone whose relay switches it on and off by schedule hands the schedule over.
    ordered_json extra = ordered_json::object();
    if (keepsSchedule) {
        if (!fields.enabled)
            extra["off"] = true;
        ordered_json days = ordered_json::array();
        for (const qint64 day : fields.days)
            days.push_back(day);
        extra["sched"] = {{"on", fields.onAt},
                          {"off", fields.offAt},
                          {"days", std::move(days)},
                          {"tz", _timeZone.toStdString()}};
    }
    const QString group = relayGroupOf(*key);
    const QString signature = QStringList{group,
                                          *_token,
                                          _settings.name(),
                                          _settings.location(),
                                          _settings.language(),
                                          QString::fromUtf8(compactJson(extra))}
                                  .join(u'|');
    // An unchanged registration sent at 10:00 is skipped until 10:00 the next day, then sent
    // again.
    if (signature == _lastSignature &&
        _lastRegisteredAt.msecsTo(_clock.now()) < kRegistrationLifeMs)
        co_return;

    // This copy lives in the coroutine's frame, so the flag can still be read after the link is
    // gone.
    const std::shared_ptr<bool> alive = _alive;
    if (_registeredKey && relayGroupOf(*_registeredKey) != group) {
        // The facility changed: the old group forgets this device first.
        const QByteArray oldKey = *_registeredKey;
        // Cleared before the post, so an overlapping call does not unregister the old group a
        // second time.
        _registeredKey.reset();
        _remoteDevices.clear();
        _stateVersion = 0;
        (void)co_await _post(QStringLiteral("/v1/unregister"),
                             sealForRelay(oldKey, _deviceBody(), _clock.now()));
        if (!*alive)
            co_return;
    }

    ordered_json body{{"dev", _settings.deviceId().toStdString()},
                      {"plat", _platform.value_or(QString()).toStdString()}};
    if (!_token->isEmpty()) {
        body["tok"] = _token->toStdString();
        if (_sandbox)
            body["sandbox"] = true;
    }
    body["name"] = _settings.name().toStdString();
    body["loc"] = _settings.location().toStdString();
    body["lang"] = _settings.language().toStdString();
    body.update(extra);
    const auto answer = co_await _post(QStringLiteral("/v1/register"),
                                       sealForRelay(*key, body, _clock.now(), true));
    if (!*alive || !answer)
        co_return;
    // This is the signature computed before the post: a setting changed meanwhile gives a
    // different one, and the next call registers again.
    _lastSignature = signature;
    _lastRegisteredAt = _clock.now();
    _registeredKey = *key;
    _left = false;
    if (!_signsUp()) {
        co_await leave();
        co_return;
    }
    _take(*answer);
}

QCoro::Task<> RelayLink::leave() {
    // The key last registered goes first, so a changed code still unregisters the old group.
    const std::optional<QByteArray> key = _registeredKey ? _registeredKey : _key();
    if (_left || _leaving || !key)
        co_return;
    _leaving = true;
    const std::shared_ptr<bool> alive = _alive;
    const auto answer = co_await _post(QStringLiteral("/v1/unregister"),
                                       sealForRelay(*key, _deviceBody(), _clock.now()));
    if (!*alive)
        co_return;
    // Reset before the answer is looked at, so a failed attempt can be repeated.
    _leaving = false;
    if (!answer)
        co_return;
    _left = true;
    // Otherwise signing up again with the same settings within a day would be skipped as
    // unchanged.
    _lastSignature.clear();
    _registeredKey.reset();
    _remoteDevices.clear();
    // Switched back on while the unregistration was on its way.
    if (_signsUp())
        co_await registerDevice();
}

QCoro::Task<> RelayLink::sync() {
    if (_signsUp())
        co_await registerDevice();
    else
        co_await leave();
}

QCoro::Task<> RelayLink::refresh() {
    if (!_key())
        co_return;
    if (!_settings.fields().enabled) {
        co_await sync();
        co_return;
    }
    const std::shared_ptr<bool> alive = _alive;
    co_await registerDevice();
    if (!*alive)
        co_return;
    // Read again because the code may have changed while the registration was on its way.
    const std::optional<QByteArray> key = _key();
    if (!key)
        co_return;
    const auto answer = co_await _post(QStringLiteral("/v1/state"),
                                       sealForRelay(*key, ordered_json::object(), _clock.now()));
    if (*alive && answer)
        _take(*answer);
}

QList<RemoteDevice> RelayLink::devices() const {
    if (_watchGeneration == 0 || _lastWatchAt.msecsTo(_clock.now()) >= kDevicesLifeMs)
        return {};
    return _remoteDevices;
}

} // namespace velmora
