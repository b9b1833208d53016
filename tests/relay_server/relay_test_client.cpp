/*
 * Builds signed request wrappers and exchanges them with the relay over HTTPS. seal turns a JSON
 * body into a wrapper, start sends it, and finish waits for the reply and reads status and JSON
 * from it. The seal that takes no time keeps the last one used in _lastTs, so the order of its
 * calls shows in the wrappers.
 */
#include "relay_test_client.h"

#include "security/sha256.h"

#include <velmora/build_config.h>

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace velmora::test {

RelayFacility RelayFacility::random() {
    QByteArray key(32, Qt::Uninitialized);
    // Eight 32-bit words fill the 32 bytes exactly.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
    // The group is the hex SHA-256 of the key, so the two always have to be made together.
    return {key, hexOf(sha256(key))};
}

RelayTestClient::RelayTestClient(QString baseUrl, QSslConfiguration trust,
                                 std::function<qint64()> clock)
    : _baseUrl(std::move(baseUrl)), _trust(std::move(trust)), _clock(std::move(clock)) {
    _manager.setProxy(QNetworkProxy::NoProxy);
}

QByteArray RelayTestClient::seal(const RelayFacility& facility, const nlohmann::json& body,
                                 bool withKey, qint64 ts) const {
    const auto b = QByteArray::fromStdString(body.dump()).toBase64();
    QByteArray message(build::kRelayMacLabel.data(), qsizetype(build::kRelayMacLabel.size()));
    // The code covers the label, then group|ts|b, with b in its Base64 form, so a change to any of
    // these gives another "m".
    message += facility.group.toLatin1() + '|' + QByteArray::number(ts) + '|' + b;
    nlohmann::ordered_json wrapper{{"g", facility.group.toStdString()},
                                   {"ts", ts},
                                   {"b", b.toStdString()},
                                   {"m", hexOf(hmacSha256(facility.key, message)).toStdString()}};
    if (withKey)
        wrapper["k"] = facility.key.toBase64().toStdString();
    return QByteArray::fromStdString(wrapper.dump());
}

QByteArray RelayTestClient::seal(const RelayFacility& facility, const nlohmann::json& body,
                                 bool withKey) {
    // The tests' clock stands still; a device's does not, so two requests never share a time
    // unless a test means them to (the relay refuses a wrapper it has accepted before).
    qint64 ts = _clock();
    // With the clock held at 1000, calls get 1000, 1001, 1002. A clock set back by 60,000 ms or
    // more is followed instead, and _lastTs goes back with it.
    if (ts <= _lastTs && _lastTs - ts < kMaxStepsAhead)
        ts = _lastTs + 1;
    _lastTs = ts;
    return seal(facility, body, withKey, ts);
}

std::unique_ptr<QNetworkReply>
RelayTestClient::start(const QString& path, const QByteArray& wrapper, const QByteArray& method) {
    QNetworkRequest request(QUrl(_baseUrl + path));
    request.setSslConfiguration(_trust);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setTransferTimeout(40000);
    return std::unique_ptr<QNetworkReply>(
        _manager.sendCustomRequest(request, method, method == "GET" ? QByteArray() : wrapper));
}

RelayAnswer RelayTestClient::finish(QNetworkReply& reply, int timeoutMs) {
    if (!reply.isFinished()) {
        QSignalSpy finished(&reply, &QNetworkReply::finished);
        // The wait runs the event loop, which the reply needs to make progress. A timeout gives
        // status 0 and a null body.
        if (!finished.wait(timeoutMs))
            return {};
    }
    RelayAnswer answer;
    answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto bytes = reply.readAll();
    // The last argument turns exceptions off: a body that is not JSON becomes a discarded value.
    answer.body = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return answer;
}

} // namespace velmora::test
