#pragma once

#include "core/timer_clock.h"
#include "mesh/mesh_relay_link.h"
#include "relay/relay_post.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Settings;

// The device's client of the internet relay: registration under the relay key, the event
// posts of the mesh's alarm traffic, and the long-poll watch that brings back sealed packets
// and the facility's remote devices. Relay failures leave the state as it was, so the next
// periodic call retries; nothing is shown or logged.
class RelayLink : public MeshRelayLink {
    Q_OBJECT
public:
    RelayLink(Settings& settings, Clock& clock, RelayPost post = httpRelayPost,
              QObject* parent = nullptr);
    ~RelayLink() override;

    // Registers as a desktop device without push.
    QCoro::Task<> signUpDesktop();
    // Takes over the host's push registration; an empty token is ignored.
    QCoro::Task<> setToken(QString platform, QString token, bool sandbox);
    // Registers, or refreshes the registration when something in it changed or it is a day old.
    QCoro::Task<> registerDevice();
    QCoro::Task<> leave();
    // Registers or leaves, whichever the settings ask for now.
    QCoro::Task<> sync();
    // Re-registers and fetches the relay's active alarms.
    QCoro::Task<> refresh();

    void setTimeZone(const QString& zone) { _timeZone = zone; }
    // The watch loop waits while this answers false.
    void setMayWatch(std::function<bool()> test) { _mayWatch = std::move(test); }

    void forward(const Msg& msg, const std::optional<QString>& by = std::nullopt) override;
    void seen(MsgType type, const QString& alarmId) override;
    // The devices of the last watch answer, while it is less than 45 s old.
    QList<RemoteDevice> devices() const override;

    // Starts the watch loop unless one runs; it runs for the life of the link.
    void startWatch();
    // Opens one sealed packet and hands it to `incoming`, on the event loop; anything that does
    // not open with the facility key is dropped.
    void deliver(const QString& packet);
    // Applies a watch answer: version, devices, and the packets not delivered before.
    void takeWatch(const nlohmann::ordered_json& answer);

private:
    std::optional<QByteArray> _key() const;
    bool _relayKeepsSchedule() const;
    bool _signsUp() const;
    void _take(const nlohmann::ordered_json& answer);
    nlohmann::ordered_json _deviceBody() const;
    QCoro::Task<> _forward(Msg msg, std::optional<QString> by);
    QCoro::Task<> _runWatch(quint64 generation);
    QCoro::Task<> _pause(std::chrono::milliseconds length);
    std::chrono::milliseconds _untilNextWatchMayGo() const;

    Settings& _settings;
    Clock& _clock;
    const RelayPost _post;

    std::optional<QString> _platform;
    std::optional<QString> _token; // nothing until signed up; empty for a device without push
    bool _sandbox = false;
    QString _lastSignature;
    QDateTime _lastRegisteredAt = QDateTime::fromMSecsSinceEpoch(0);
    std::optional<QByteArray> _registeredKey;
    QString _timeZone;
    bool _left = false;
    bool _leaving = false;
    std::function<bool()> _mayWatch = [] { return true; };

    QHash<QString, QDateTime> _forwarded; // event key -> sent or seen
    QHash<QString, QDateTime> _failedAt;  // event key -> last failed post
    quint64 _watchGeneration = 0;
    quint64 _generationCounter = 0;
    qint64 _stateVersion = 0;
    QList<RemoteDevice> _remoteDevices;
    QDateTime _lastWatchAt = QDateTime::fromMSecsSinceEpoch(0);
    std::deque<QDateTime> _watchesSent; // the last few, oldest first
    QSet<QString> _delivered;
    std::unique_ptr<PendingTimer> _watchPause;
    std::coroutine_handle<> _pausedWatch;
    const std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace velmora
