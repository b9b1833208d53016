#pragma once

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// One POST to the relay: the answer's JSON object after HTTP 200, nothing after anything else.
using RelayPost = std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(
    QString path, nlohmann::ordered_json body)>;

struct RelayTimeouts {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds answer{10000};
    std::chrono::milliseconds watchAnswer{40000}; // the relay holds a watch while nothing changes
};

// Posts to the relay at `baseUrl` (path appended), trusting `trust`'s authorities.
RelayPost relayPostTo(QUrl baseUrl, QSslConfiguration trust, RelayTimeouts timeouts = {});

// The build's relay with the app's HTTPS trust.
QCoro::Task<std::optional<nlohmann::ordered_json>> httpRelayPost(QString path,
                                                                 nlohmann::ordered_json body);

} // namespace velmora
