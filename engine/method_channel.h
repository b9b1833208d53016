#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_method_codec.h"

#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>

namespace velmora {

// The answer to one incoming call. Exactly one reply is sent: the first call wins, and a reply
// dropped unanswered sends an error so the caller is never left waiting.
class MethodReply {
public:
    explicit MethodReply(BinaryReply reply);

    void success(const EncodableValue& value = {}) const;
    void error(const std::string& code, const std::string& message,
               const EncodableValue& details = {}) const;
    void notImplemented() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodReply reply)>;
using MethodResultHandler = std::function<void(MethodResult result)>;

// A named channel over a messenger with the standard method codec; one handler per channel.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const { return _name; }

    void invokeMethod(const std::string& method, const EncodableValue& arguments,
                      MethodResultHandler onResult) const;
    // Awaitable form: `MethodResult r = co_await channel.invoke("m", args);`
    auto invoke(std::string method, EncodableValue arguments = {}) const;

    // Replaces the handler for calls from the other end; an empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QPointer<BinaryMessenger> _messenger;
    QString _name;
};

namespace detail {
class InvokeAwaiter {
public:
    InvokeAwaiter(const MethodChannel& channel, std::string method, EncodableValue arguments)
        : _channel(channel), _method(std::move(method)), _arguments(std::move(arguments)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        _channel.invokeMethod(_method, _arguments, [this, handle](MethodResult result) {
            _result = std::move(result);
            handle.resume();
        });
    }
    MethodResult await_resume() { return std::move(_result); }

private:
    const MethodChannel& _channel;
    std::string _method;
    EncodableValue _arguments;
    MethodResult _result;
};
} // namespace detail

inline auto MethodChannel::invoke(std::string method, EncodableValue arguments) const {
    return detail::InvokeAwaiter(*this, std::move(method), std::move(arguments));
}

} // namespace velmora
