/*
 * Turns method calls into messages on one named channel and reply bytes back into results. An
 * outgoing call is encoded, sent, and its reply decoded for the result handler; an incoming one is
 * decoded and passed to the handler with a MethodReply. Copies of that MethodReply share one
 * State, which holds the messenger's callback until the first answer takes it.
 */
#include "engine/method_channel.h"

#include <QTimer>

#include <cstdio>

namespace velmora {

struct MethodReply::State {
    BinaryReply reply;
    // Runs when the last MethodReply copy goes away; a callback still held here means no answer
    // was given.
    ~State() {
        if (reply)
            reply(
                StandardMethodCodec::encodeErrorEnvelope("no-reply", "handler did not reply", {}));
    }
    void send(const QByteArray& bytes) {
        if (reply) {
            auto r = std::move(reply);
            // A moved-from std::function has an unspecified state, so it is cleared explicitly,
            // and before the call, so that a nested answer finds nothing to send.
            reply = nullptr;
            r(bytes);
        }
    }
};

MethodReply::MethodReply(BinaryReply reply) : _state(std::make_shared<State>()) {
    _state->reply = std::move(reply);
}

void MethodReply::success(const EncodableValue& value) const {
    _state->send(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodReply::error(const std::string& code, const std::string& message,
                        const EncodableValue& details) const {
    _state->send(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodReply::notImplemented() const {
    // Empty bytes are what decodeEnvelope() turns into notImplemented; both encoded envelopes
    // start with a tag byte.
    _state->send({});
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : _messenger(&messenger), _name(std::move(name)) {}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 MethodResultHandler onResult) const {
    if (!_messenger) {
        // Still asynchronous, like a reply from a missing handler.
        QTimer::singleShot(
            0, [onResult = std::move(onResult)] { onResult(MethodResult::notImplemented()); });
        return;
    }
    _messenger->send(_name, StandardMethodCodec::encodeMethodCall({method, arguments}),
                     [onResult = std::move(onResult)](const QByteArray& reply) {
                         onResult(StandardMethodCodec::decodeEnvelope(reply));
                     });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    if (!_messenger)
        return;
    if (!handler) {
        _messenger->setMessageHandler(_name, {});
        return;
    }
    // The messenger stores this lambda, which copies the name so that it does not depend on the
    // channel object staying alive.
    _messenger->setMessageHandler(_name, [name = _name, handler = std::move(handler)](
                                             const QByteArray& message, BinaryReply reply) {
        auto call = StandardMethodCodec::decodeMethodCall(message);
        if (!call) {
            std::fprintf(stderr, "Unable to construct method call from message on channel %s\n",
                         name.toUtf8().constData());
            reply({});
            return;
        }
        handler(*call, MethodReply(std::move(reply)));
    });
}

} // namespace velmora
