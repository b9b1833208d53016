#pragma once

#include "engine/encodable_value.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace velmora {

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

// What a method call came back with. An empty reply from the other side means "not implemented".
struct MethodResult {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    EncodableValue value; // success value, or error details
    std::string errorCode;
    std::string errorMessage;

    static MethodResult success(EncodableValue v) { return {Kind::success, std::move(v), {}, {}}; }
    static MethodResult error(std::string code, std::string message, EncodableValue details = {}) {
        return {Kind::error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {}; }
    bool isSuccess() const { return kind == Kind::success; }
};

// Our byte layout for values, method calls and reply envelopes. Decoders never throw: malformed
// bytes give nothing.
namespace StandardMethodCodec {

QByteArray encodeValue(const EncodableValue& value);
std::optional<EncodableValue> decodeValue(const QByteArray& bytes);

QByteArray encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);

QByteArray encodeSuccessEnvelope(const EncodableValue& value);
QByteArray encodeErrorEnvelope(const std::string& code, const std::string& message,
                               const EncodableValue& details);
// The reply a caller sees; an empty message is "not implemented", undecodable bytes an error.
MethodResult decodeEnvelope(const QByteArray& bytes);

inline constexpr const char* kMalformedReply = "malformed-reply";

} // namespace StandardMethodCodec

} // namespace velmora
