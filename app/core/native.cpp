/*
 * Turns typed calls into messages on one method channel and unpacks the host's loosely typed
 * answers. Outgoing calls pass through _call, which folds a missing channel and a failed result
 * into nullopt; each caller then picks its own empty value. Calls from the host take the other
 * direction: the handler set by listen runs an action and replies when it ends. Both directions
 * need attach first.
 */
#include "core/native.h"

#include "engine/method_channel.h"

#include <exception>
#include <memory>

namespace velmora {

namespace {

const QString kChannelName = QStringLiteral("sondrel/native");

// Holds the one channel that all the static methods share; it is null until attach fills it.
std::unique_ptr<MethodChannel>& channel() {
    static std::unique_ptr<MethodChannel> instance;
    return instance;
}

// Flattens a scalar to text, and gives an empty string for an absent or null value. A bool becomes
// "true" or "false", the integer 42 becomes "42".
QString textOf(const EncodableValue* value) {
    if (!value || value->isNull())
        return {};
    if (const auto* s = value->get<std::string>())
        return QString::fromStdString(*s);
    if (const auto* b = value->get<bool>())
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto* i = value->get<std::int64_t>())
        return QString::number(*i);
    if (const auto* d = value->get<double>())
        return QString::number(*d);
    return {}; // lists and maps have no text form a host would mean
}

// Runs the app's side of a host call and answers once it has finished.
QCoro::Task<> runAndReply(Native::Action action, MethodReply reply) {
    // Exceptions are caught here because the handler drops the task, so nobody else would see
    // them, and the host would be left without its reply. Both parameters are taken by value, so
    // they live in the coroutine while it is suspended.
    try {
        // An empty action counts as done and is answered with success.
        if (action)
            co_await action();
        reply.success();
    } catch (const std::exception& e) {
        reply.error("failed", e.what());
    } catch (...) {
        reply.error("failed", "unknown failure");
    }
}

} // namespace

void Native::attach(BinaryMessenger& messenger) {
    // The handler belongs to the channel object, so listen has to be called after this, and again
    // if a new channel is attached.
    channel() = std::make_unique<MethodChannel>(messenger, kChannelName);
}

QCoro::Task<std::optional<EncodableValue>> Native::_call(std::string method,
                                                         EncodableValue arguments) {
    // Callers cannot tell this case from a failure reported by the host. A successful answer
    // holding null is different: it comes back as a present value.
    if (!channel())
        co_return std::nullopt;
    MethodResult result = co_await channel()->invoke(std::move(method), std::move(arguments));
    if (!result.isSuccess())
        co_return std::nullopt;
    co_return std::move(result.value);
}

QCoro::Task<> Native::alarmStart(QString soundPath, double volume, QString title, QString body) {
    EncodableMap args{{"soundPath", soundPath.toStdString()},
                      {"volume", volume},
                      {"title", title.toStdString()},
                      {"body", body.toStdString()}};
    co_await _call("alarmStart", EncodableValue(std::move(args)));
}

QCoro::Task<> Native::alarmSilence() {
    co_await _call("alarmSilence");
}

QCoro::Task<> Native::alarmStop() {
    co_await _call("alarmStop");
}

QCoro::Task<> Native::previewStart(QString soundPath, double volume) {
    EncodableMap args{{"soundPath", soundPath.toStdString()}, {"volume", volume}};
    co_await _call("previewStart", EncodableValue(std::move(args)));
}

QCoro::Task<> Native::previewStop() {
    co_await _call("previewStop");
}

QCoro::Task<bool> Native::getAutostart() {
    auto result = co_await _call("getAutostart");
    // The pointer looks into `result`, which must therefore stay a named local until the value is
    // read. False means either that autostart is off or that no usable answer came.
    const bool* enabled = result ? result->get<bool>() : nullptr;
    co_return enabled&&* enabled;
}

QCoro::Task<> Native::setAutostart(bool enabled) {
    EncodableMap args{{"enabled", enabled}};
    co_await _call("setAutostart", EncodableValue(std::move(args)));
}

QCoro::Task<> Native::quit() {
    co_await _call("quit");
}

QCoro::Task<std::optional<QString>> Native::timeZone() {
    auto result = co_await _call("timeZone");
    const auto* name = result ? result->get<std::string>() : nullptr;
    if (!name)
        co_return std::nullopt;
    co_return QString::fromStdString(*name);
}

QCoro::Task<std::optional<PushState>> Native::takePush() {
    auto result = co_await _call("takePush");
    // Only a map counts as an answer. An empty map still yields a PushState, with empty texts and
    // no packets.
    if (!result || !result->is<EncodableMap>())
        co_return std::nullopt;
    PushState state;
    state.platform = textOf(result->find("platform"));
    state.token = textOf(result->find("token"));
    const auto* sandbox = result->find("sandbox");
    // Only a real bool set to true counts; a missing or differently typed value means false.
    state.sandbox = sandbox && sandbox->is<bool>() && *sandbox->get<bool>();
    // An element without a text form is appended as an empty string, so the list keeps the host's
    // length and order.
    if (const auto* packets = result->find("pkts"); packets && packets->is<EncodableList>())
        for (const auto& packet : *packets->get<EncodableList>())
            state.packets.append(textOf(&packet));
    co_return state;
}

QCoro::Task<std::optional<HostProbe>> Native::healthProbe(int port) {
    EncodableMap args{{"port", std::int64_t{port}}};
    auto result = co_await _call("healthProbe", EncodableValue(std::move(args)));
    if (!result || !result->is<EncodableMap>())
        co_return std::nullopt;
    HostProbe probe;
    if (const auto* speaker = result->find("speaker"); speaker && speaker->is<EncodableMap>()) {
        const auto* present = speaker->find("present");
        const auto* volume = speaker->find("volume");
        const auto* muted = speaker->find("muted");
        // A missing or mistyped field falls back to false or 0.0 by itself, and the speaker is
        // still reported. Only when the host sends no speaker map does the optional stay empty.
        probe.speaker =
            HostProbe::Speaker{present && present->is<bool>() && *present->get<bool>(),
                               volume && volume->is<double>() ? *volume->get<double>() : 0.0,
                               muted && muted->is<bool>() && *muted->get<bool>()};
    }
    // Left unset unless a bool came, so that "off" and "not applicable" stay distinct.
    if (const auto* autostart = result->find("autostart"); autostart && autostart->is<bool>())
        probe.autostart = *autostart->get<bool>();
    const auto* screen = result->find("screen");
    probe.screen = screen && screen->is<bool>() && *screen->get<bool>();
    if (const auto* holder = result->find("portHolder"); holder && holder->is<std::string>())
        probe.portHolder = QString::fromStdString(*holder->get<std::string>());
    co_return probe;
}

void Native::listen(Action onPush, Action onSleepWake) {
    if (!channel())
        return;
    // The handler keeps both actions and hands a copy to each run, so overlapping calls do not
    // share one.
    channel()->setMethodCallHandler(
        [onPush = std::move(onPush), onSleepWake = std::move(onSleepWake)](const MethodCall& call,
                                                                           MethodReply reply) {
            if (call.method == "push")
                runAndReply(onPush, std::move(reply));
            else if (call.method == "sleepWake")
                runAndReply(onSleepWake, std::move(reply));
            else
                reply.success(); // "wake" and anything else: nothing to do
        });
}

} // namespace velmora
