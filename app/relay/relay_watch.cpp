// The relay link's traffic with the mesh: event posts out, the watch loop and packets in.
#include "relay/relay_answer.h"
#include "relay/relay_link.h"
#include "relay/relay_seal.h"
#include "settings/settings.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace velmora {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kForwardMemoryMs = 3 * 3600 * 1000;
constexpr qint64 kAckRetryMs = 4 * 1000;
constexpr qint64 kEventRetryMs = 30 * 1000;
constexpr auto kMayNotWatchPause = 2s;
constexpr int kBackOffStepS = 3;
constexpr int kBackOffMaxS = 30;
constexpr qsizetype kDeliveredLimit = 2000;
// However the relay answers, no more watches than this go out in any window of this length: an
// answer with news is followed by the next watch at once, a relay that answers every watch at
// once gets one a second.
constexpr std::size_t kWatchesPerWindow = 5;
constexpr auto kWatchWindow = 5s;

// Resumes on the event loop once the clock's timer falls due, so the resumed code never runs
// inside the timer's own callback. The link resumes a paused loop itself when it goes away.
class ClockPause {
public:
    // Timer and handle are references to the link's own members, so the link can reach a paused
    // loop from outside this awaiter.
    ClockPause(Clock& clock, std::chrono::milliseconds length, QObject* context,
               std::unique_ptr<PendingTimer>& timer, std::coroutine_handle<>& paused)
        : _clock(clock), _length(length), _context(context), _timer(timer), _paused(paused) {}
    bool await_ready() const noexcept { return false; }
    // The handle is stored before the timer is armed, so a callback finds something to resume
    // however soon it comes.
    void await_suspend(std::coroutine_handle<> waiting) {
        _paused = waiting;
        _timer = _clock.after(_length, [context = _context, &paused = _paused] {
            QMetaObject::invokeMethod(
                context,
                [&paused] {
                    // Emptying the slot before resuming means a handle is resumed once only: if
                    // something else took it first, this queued call finds null and does nothing.
                    // It also leaves the slot free for a new pause begun by the resumed code.
                    if (const auto waiting = std::exchange(paused, {}))
                        waiting.resume();
                },
                Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    Clock& _clock;
    std::chrono::milliseconds _length;
    QObject* _context;
    std::unique_ptr<PendingTimer>& _timer;
    std::coroutine_handle<>& _paused;
};

} // namespace

void RelayLink::forward(const Msg& msg, const std::optional<QString>& by) {
    QCoro::connect(_forward(msg, by), this, [] {});
}

QCoro::Task<> RelayLink::_forward(Msg msg, std::optional<QString> by) {
    if (!msg.alarmId || msg.type == MsgType::hello)
        co_return;
    // The mesh offers every active and cleared event each second: the ones already sent or
    // waiting out a retry pause are turned away before any key is derived.
    const QDateTime now = _clock.now();
    const QString event = nameOf(msg.type) + u'|' + *msg.alarmId;
    if (_forwarded.contains(event))
        co_return;
    if (const auto failed = _failedAt.constFind(event); failed != _failedAt.cend()) {
        const qint64 pause = msg.type == MsgType::ack ? kAckRetryMs : kEventRetryMs;
        if (failed->msecsTo(now) < pause)
            co_return;
    }
    const std::optional<QByteArray> key = _key();
    const std::optional<FacilityKey>& facility = _settings.facilityKey();
    if (!key || !facility)
        co_return;
    // Written before the post, so an overlapping offer of the same event does not post twice.
    _forwarded.insert(event, now);
    _forwarded.removeIf(
        [&now](const auto& entry) { return entry.value().msecsTo(now) > kForwardMemoryMs; });

    ordered_json body{{"t", nameOf(msg.type).toStdString()},
                      {"a", msg.alarmId->toStdString()},
                      {"dev", _settings.deviceId().toStdString()}};
    if (msg.originId)
        body["o"] = msg.originId->toStdString();
    if (msg.originName)
        body["on"] = msg.originName->toStdString();
    if (msg.originLocation)
        body["ol"] = msg.originLocation->toStdString();
    if (by)
        body["by"] = by->toStdString();
    if (msg.drill)
        body["d"] = true;
    body["pkt"] = facility->seal(msg.encode(), now).toBase64().toStdString();

    const std::shared_ptr<bool> alive = _alive;
    const auto answer = co_await _post(QStringLiteral("/v1/event"), sealForRelay(*key, body, now));
    if (!*alive)
        co_return;
    if (answer) {
        _failedAt.remove(event);
    } else {
        _forwarded.remove(event);
        _failedAt.insert(event, now);
    }
}

// Marks the event as if this device had posted it, so forward() turns away later offers of it.
void RelayLink::seen(MsgType type, const QString& alarmId) {
    _forwarded.insert(nameOf(type) + u'|' + alarmId, _clock.now());
}

// Generation 0 means no loop has been started. The loop compares its own number with the member
// after each relay call and ends when they differ.
void RelayLink::startWatch() {
    if (_watchGeneration != 0)
        return;
    _watchGeneration = ++_generationCounter;
    QCoro::connect(_runWatch(_watchGeneration), this, [] {});
}

QCoro::Task<> RelayLink::_pause(std::chrono::milliseconds length) {
    ClockPause pause(_clock, length, this, _watchPause, _pausedWatch);
    co_await pause;
}

QCoro::Task<> RelayLink::_runWatch(quint64 generation) {
    const std::shared_ptr<bool> alive = _alive;
    int failures = 0;
    while (*alive && generation == _watchGeneration) {
        const std::optional<QByteArray> key = _key();
        if (!key || !_token || !_mayWatch()) {
            co_await _pause(kMayNotWatchPause);
            continue;
        }
        if (const auto wait = _untilNextWatchMayGo(); wait.count() > 0) {
            co_await _pause(wait);
            continue;
        }
        co_await registerDevice();
        if (!*alive || generation != _watchGeneration)
            co_return;
        const ordered_json body{{"dev", _settings.deviceId().toStdString()}, {"v", _stateVersion}};
        _watchesSent.push_back(_clock.now());
        if (_watchesSent.size() > kWatchesPerWindow)
            _watchesSent.pop_front();
        const auto answer =
            co_await _post(QStringLiteral("/v1/watch"), sealForRelay(*key, body, _clock.now()));
        if (!*alive || generation != _watchGeneration)
            co_return;
        if (!answer) {
            // Re-register before the next poll: the relay may have forgotten this device.
            _lastSignature.clear();
            ++failures;
            co_await _pause(std::chrono::seconds(std::min(kBackOffStepS * failures, kBackOffMaxS)));
            continue;
        }
        // An answer for a facility left meanwhile is dropped.
        const std::optional<QByteArray> current = _key();
        if (current && relayGroupOf(*current) == relayGroupOf(*key))
            takeWatch(*answer);
        failures = 0;
    }
}

std::chrono::milliseconds RelayLink::_untilNextWatchMayGo() const {
    if (_watchesSent.size() < kWatchesPerWindow)
        return 0ms;
    const qint64 since = _watchesSent.front().msecsTo(_clock.now());
    return std::chrono::milliseconds(std::max<qint64>(0, kWatchWindow / 1ms - since));
}

void RelayLink::takeWatch(const ordered_json& answer) {
    _lastWatchAt = _clock.now();
    WatchAnswer read = readWatchAnswer(answer, _settings.deviceId());
    _stateVersion = read.version;
    _remoteDevices = std::move(read.devices);
    _take(answer);
    // Bounds the memory by forgetting everything at once. Acknowledgements and clearings still
    // listed in this answer are then delivered a second time, so listeners must cope with repeats.
    if (_delivered.size() > kDeliveredLimit)
        _delivered.clear();
    for (const auto* packets : {&read.acks, &read.clears}) {
        for (const auto& [name, packet] : *packets) {
            if (_delivered.contains(name))
                continue;
            // Recorded before delivery and whatever its outcome, so a packet that does not open is
            // not tried again with each answer.
            _delivered.insert(name);
            deliver(packet);
        }
    }
}

// Active alarms bypass the _delivered check and are handed over again with every answer that lists
// them.
void RelayLink::_take(const ordered_json& answer) {
    for (const QString& packet : activePacketsOf(answer))
        deliver(packet);
}

void RelayLink::deliver(const QString& packet) {
    const std::optional<FacilityKey>& facility = _settings.facilityKey();
    if (!facility)
        return;
    // Undoes _forward's steps in reverse: base64, then the facility key, then the message
    // encoding. A failure at any stage ends the delivery silently.
    const auto decoded =
        QByteArray::fromBase64Encoding(packet.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    const std::optional<Opened> opened = facility->open(*decoded);
    if (!opened)
        return;
    std::optional<Msg> msg = Msg::decode(opened->payload);
    if (!msg)
        return;
    Incoming in{std::move(*msg), QStringLiteral("relay"), true, opened->sealedAt};
    // Listeners hear it after the current task, as from a socket.
    QMetaObject::invokeMethod(
        this, [this, in = std::move(in)] { Q_EMIT incoming(in); }, Qt::QueuedConnection);
}

} // namespace velmora
