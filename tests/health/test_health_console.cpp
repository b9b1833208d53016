#include "console_device.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using nlohmann::ordered_json;

namespace {

// A plain UDP socket on `port` without SO_REUSEADDR, as another program would hold it.
class HeldPort {
public:
    explicit HeldPort(int port) : _fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        _bound = ::bind(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~HeldPort() { ::close(_fd); }
    bool bound() const { return _bound; }

private:
    int _fd;
    bool _bound = false;
};

// This process's name as /proc tells it (at most 15 characters).
std::string ownName() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readAll().trimmed().toStdString();
}

} // namespace

// Alone in a namespace with loopback only: no network, nobody heard, and what does not apply
// to a headless device says so; "status" carries the same list as the event.
TEST(HealthConsole, LoopbackOnlyIsAFaultAndStatusCarriesTheList) {
    ConsoleDevice device;
    ASSERT_TRUE(device.start()) << device.transcript();
    const auto event = device.waitFor(
        [](const ordered_json& l) { return l.value("event", "") == "health"; }, 5000);
    ASSERT_TRUE(event) << device.transcript();
    const ordered_json expected = ordered_json::array({
        {{"id", "port"}, {"state", "ok"}, {"text", "The alarm port 47474 is open"}},
        {{"id", "network"},
         {"state", "fault"},
         {"text", "No network: the alarm reaches no other computer"}},
        {{"id", "heard"}, {"state", "warning"}, {"text", "No other computer heard yet"}},
        {{"id", "sound"}, {"state", "none"}, {"text", "This device has no speaker"}},
        {{"id", "soundFile"}, {"state", "ok"}, {"text", "Alarm sound ready"}},
        {{"id", "relay"}, {"state", "none"}, {"text", "No relay"}},
        {{"id", "clock"}, {"state", "ok"}, {"text", "The clock is right"}},
        {{"id", "autostart"}, {"state", "none"}, {"text", "Started by the system"}},
    });
    EXPECT_EQ((*event)["checks"], expected);
    EXPECT_EQ(device.status()["health"], expected);
}

// Another program's socket on the mesh port: a fault that names the program, and once the
// port is free and the transport rebinds, the check is ok again.
TEST(HealthConsole, APortHeldByAnotherSocketIsAFaultNamingItsHolder) {
    auto held = std::make_unique<HeldPort>(47474);
    ASSERT_TRUE(held->bound());
    ConsoleDevice device;
    ASSERT_TRUE(device.start()) << device.transcript();
    const auto fault = device.waitFor(healthWith("port", "fault"), 5000);
    ASSERT_TRUE(fault) << device.transcript();
    EXPECT_EQ((*fault)["checks"][0]["text"],
              "Another program (" + ownName() +
                  ") holds port 47474: alarms from other computers cannot arrive");
    held.reset();
    // The transport retries its bind every 2 s; "status" runs the checks afresh.
    bool ok = false;
    for (int i = 0; i < 40 && !ok; ++i) {
        ok = stateOf(device.status()["health"], "port") == "ok";
        if (!ok)
            device.waitFor([](const ordered_json&) { return false; }, 100);
    }
    EXPECT_TRUE(ok) << device.transcript();
}

// The sound file deleted behind the program's back: the next run faults, writes it again, and
// the run after that is ok with the file back at its full size.
TEST(HealthConsole, ADeletedSoundFileIsAFaultAndIsWrittenAgain) {
    ConsoleDevice device;
    ASSERT_TRUE(device.start()) << device.transcript();
    ASSERT_TRUE(device.waitFor(healthWith("soundFile", "ok"), 5000)) << device.transcript();
    const QStringList files =
        QDir(device.dataDir()).entryList({QStringLiteral("sound_v2_*.wav")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = QDir(device.dataDir()).filePath(files.front());
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(QFile::remove(path));
    const size_t from = device.lineCount();
    device.send(QStringLiteral("status"));
    const auto fault = device.waitFor(healthWith("soundFile", "fault"), 5000, from);
    ASSERT_TRUE(fault) << device.transcript();
    EXPECT_EQ((*fault)["checks"][4]["text"], "The alarm sound file is missing");
    EXPECT_TRUE(device.waitFor(healthWith("soundFile", "ok"), 5000, from)) << device.transcript();
    EXPECT_EQ(QFileInfo(path).size(), size);
}

// "selftest" alone: the alarm's take-over with the test's title for 3 s, then the give-back;
// the result is kept in the data folder and in "status".
TEST(HealthConsole, ASelfTestTakesOverForThreeSecondsAndKeepsItsResult) {
    QString dataDir;
    {
        ConsoleDevice device;
        ASSERT_TRUE(device.start()) << device.transcript();
        dataDir = device.dataDir();
        EXPECT_EQ(device.status()["selfTest"], nullptr);
        const size_t from = device.lineCount();
        device.send(QStringLiteral("selftest"));
        auto hostCall = [](const char* method) {
            return [method](const ordered_json& l) {
                return l.value("event", "") == "host" && l.value("method", "") == method;
            };
        };
        ASSERT_TRUE(device.waitFor(
            [](const ordered_json& l) { return l.value("reply", "") == "selftest"; }, 3000, from));
        const auto start = device.waitFor(hostCall("alarmStart"), 3000, from);
        ASSERT_TRUE(start) << device.transcript();
        EXPECT_EQ((*start)["args"]["title"], "TEST: only this computer");
        EXPECT_EQ((*start)["args"]["volume"], 0.6); // the set volume
        const QElapsedTimer shown = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        ASSERT_TRUE(device.waitFor(hostCall("alarmStop"), 5000, from)) << device.transcript();
        EXPECT_GE(shown.elapsed(), 2900);
        ordered_json record;
        for (int i = 0; i < 20 && record.is_null(); ++i)
            record = device.status()["selfTest"];
        ASSERT_TRUE(record.is_object()) << device.transcript();
        // A headless device has neither speaker nor window; nothing of its own was changed.
        EXPECT_EQ(record["sound"], false);
        EXPECT_EQ(record["screen"], false);
        EXPECT_EQ(record["restored"], true);
        EXPECT_EQ(record["at"].get<std::string>().size(), 20u) << record.dump();
        QFile file(QDir(dataDir).filePath(QStringLiteral("selftest.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ordered_json::parse(file.readAll().toStdString()), record);
    }
}
