#pragma once

#include "relay_server.h"
#include "relay_test_client.h"
#include "test_tls.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::test {

// A relay on 127.0.0.1 over HTTPS with a CA made for the test, its SQLite file in a temporary
// folder, a clock the test moves, and a device-side client that trusts that CA.
class RelayServerTest : public ::testing::Test {
protected:
    // The registration test expects this instant back as text in "seen", so the two must change
    // together.
    static constexpr qint64 kStartMs = 1'797'600'000'000;

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _tls = makeTestTls(_dir.path());
        // Set before startServer, which copies limits into the server's options.
        limits.watchHold = std::chrono::milliseconds(1000);
        startServer();
    }

    relay::RelayServerOptions serverOptions() {
        relay::RelayServerOptions options;
        options.tls = serverConfiguration(_tls);
        options.databaseFile =
            databaseFile.isEmpty() ? _dir.filePath(QStringLiteral("relay.sqlite")) : databaseFile;
        options.storeKey = storeKey;
        options.limits = limits;
        options.clock = [this] { return nowMs.load(); };
        options.connections = connections;
        options.steadyClock = [this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count() +
                   steadySkewMs.load();
        };
        options.log = [this](const QString& line) {
            const std::lock_guard lock(_logMutex);
            _log.push_back(line);
        };
        return options;
    }

    void startServer() {
        server.reset();
        server = std::make_unique<relay::RelayServer>(serverOptions());
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0))
            << server->errorString().toStdString();
        const auto url = QStringLiteral("https://127.0.0.1:%1").arg(server->port());
        // The same client across restarts: its requests keep their times moving on, as a
        // device's do.
        if (client)
            client->setBaseUrl(url);
        else
            client = std::make_unique<RelayTestClient>(url, clientTrust(),
                                                       [this] { return nowMs.load(); });
    }

    // Why a relay refuses to start now; empty when it starts.
    QString refusalToStart() {
        server.reset();
        relay::RelayServer candidate(serverOptions());
        return candidate.listen(QHostAddress::LocalHost, 0) ? QString() : candidate.errorString();
    }

    // A registration as its own HTTP request, sealed afresh each time: the relay refuses a
    // wrapper it has already taken.
    QByteArray registration(const RelayFacility& facility, const std::string& dev = "d") {
        return httpPost(QStringLiteral("/v1/register"), client->seal(facility,
                                                                     {{"dev", dev},
                                                                      {"plat", "desktop"},
                                                                      {"name", "Ana"},
                                                                      {"loc", "Room 12"},
                                                                      {"lang", "es"}},
                                                                     true));
    }
    RelayAnswer registerDevice(const RelayFacility& facility, const std::string& dev,
                               const std::string& name = "Ana") {
        return client->post(QStringLiteral("/v1/register"), facility,
                            {{"dev", dev},
                             {"plat", "desktop"},
                             {"name", name},
                             {"loc", "Room 12"},
                             {"lang", "es"}});
    }
    RelayAnswer watch(const RelayFacility& facility, const std::string& dev, qint64 version) {
        return client->post(QStringLiteral("/v1/watch"), facility, {{"dev", dev}, {"v", version}});
    }
    RelayAnswer event(const RelayFacility& facility, const std::string& type,
                      const std::string& alarm, const std::string& dev, const std::string& pkt) {
        return client->post(QStringLiteral("/v1/event"), facility,
                            {{"t", type}, {"a", alarm}, {"dev", dev}, {"pkt", pkt}});
    }
    // The facility's whole state, as a watch that is behind sees it at once.
    nlohmann::json stateOf(const RelayFacility& facility) {
        const auto answer = watch(facility, "observer", -1);
        EXPECT_EQ(answer.status, 200);
        return answer.body;
    }

    QString dir(const QString& name) const { return _dir.filePath(name); }
    std::vector<QString> logLines() {
        const std::lock_guard lock(_logMutex);
        return _log;
    }
    QSslConfiguration clientTrust() const {
        auto trust = QSslConfiguration::defaultConfiguration();
        trust.setCaCertificates({_tls.ca});
        return trust;
    }
    // One whole request as a device sends it.
    static QByteArray httpPost(const QString& path, const QByteArray& body) {
        return "POST " + path.toLatin1() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               "Content-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    relay::RelayLimits limits;
    relay::ConnectionLimits connections;
    // Moves the relay's connection and hold deadlines on, as if that much time had passed.
    std::atomic<qint64> steadySkewMs = 0;
    // Read on the relay's own thread.
    std::atomic<qint64> nowMs = kStartMs;
    QString databaseFile; // empty: relay.sqlite in the test's folder
    QByteArray storeKey = QByteArray(32, '\x42');
    std::unique_ptr<relay::RelayServer> server;
    std::unique_ptr<RelayTestClient> client;

private:
    QTemporaryDir _dir;
    TestTls _tls;
    std::mutex _logMutex;
    std::vector<QString> _log;
};

} // namespace velmora::test
