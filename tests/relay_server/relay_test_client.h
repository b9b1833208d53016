#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace velmora::test {

// One facility as a device knows it at the relay: its relay key and the group it names.
struct RelayFacility {
    QByteArray key;
    QString group;
    static RelayFacility random();
};

struct RelayAnswer {
    int status = 0; // 0 when no HTTP answer came
    nlohmann::json body;
};

// Signs requests the way devices do and posts them with a real HTTPS client.
class RelayTestClient {
public:
    RelayTestClient(QString baseUrl, QSslConfiguration trust, std::function<qint64()> clock);
    void setBaseUrl(QString baseUrl) { _baseUrl = std::move(baseUrl); }

    // The wrapper of `body` for `facility`, with "k" when `withKey`.
    QByteArray seal(const RelayFacility& facility, const nlohmann::json& body, bool withKey,
                    qint64 ts) const;
    // At the clock's time, or 1 ms after the last one when the clock has not moved past it.
    QByteArray seal(const RelayFacility& facility, const nlohmann::json& body,
                    bool withKey = false);

    std::unique_ptr<QNetworkReply> start(const QString& path, const QByteArray& wrapper,
                                         const QByteArray& method = "POST");
    static RelayAnswer finish(QNetworkReply& reply, int timeoutMs = 10000);
    RelayAnswer post(const QString& path, const QByteArray& wrapper) {
        return finish(*start(path, wrapper));
    }
    RelayAnswer post(const QString& path, const RelayFacility& facility,
                     const nlohmann::json& body) {
        return post(path, seal(facility, body, path == QLatin1String("/v1/register")));
    }

private:
    static constexpr qint64 kMaxStepsAhead = 60'000;
    qint64 _lastTs = 0;
    QString _baseUrl;
    QSslConfiguration _trust;
    std::function<qint64()> _clock;
    QNetworkAccessManager _manager;
};

} // namespace velmora::test
