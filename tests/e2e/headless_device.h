#pragma once

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Nanoseconds on one steady clock shared by every device of the test process.
qint64 testClockNs();
constexpr qint64 kMsNs = 1'000'000;

// One line that a device wrote, with when the test read it.
struct DeviceLine {
    nlohmann::ordered_json json;
    qint64 atNs = 0;
};

// The program and arguments of the shipped headless device.
QStringList sondrelHeadless();

// A `sondrel --headless` process (or `command`) inside a network namespace (`ip netns exec`), or in
// the test's own when `netns` is empty. It is killed when this object goes, and also when the
// test process dies (parent-death signal).
class HeadlessDevice {
public:
    using Match = std::function<bool(const nlohmann::ordered_json& line)>;

    // `env` is the device's whole environment; `dataDir` becomes its PANIC_DATA_DIR.
    HeadlessDevice(QString label, const QString& netns, const QString& dataDir,
                   QProcessEnvironment env, const QStringList& command = sondrelHeadless());
    ~HeadlessDevice();

    // Waits for the "started" event; false when it does not come.
    bool waitStarted(int timeoutMs = 20000);
    // Sends one command and waits for its answer (the next reply or error); the answer's JSON
    // is null on timeout.
    DeviceLine command(const QString& line, int timeoutMs = 5000);
    // When the last command was written to the device.
    qint64 lastSentAtNs() const { return _lastSentAtNs; }
    // The first line from index `from` on that matches, waiting up to `timeoutMs`.
    std::optional<DeviceLine> waitFor(const Match& match, int timeoutMs, size_t from = 0);
    // Lets the event loop run for `ms`, collecting what every device writes meanwhile.
    static void pump(int ms);
    // Closes standard input: end of input is quit.
    void endInput();
    // Waits for the exit code; -1 when the program does not end by itself.
    int waitExit(int timeoutMs = 10000);
    int endInputAndWait(int timeoutMs = 10000) {
        endInput();
        return waitExit(timeoutMs);
    }

    const QString& label() const { return _label; }
    const QString& dataDir() const { return _dataDir; }
    QString deviceId() const { return _deviceId; }
    // The device's process id (`ip netns exec` replaces itself with the program).
    qint64 processId() const { return _process->processId(); }
    qint64 startedAtNs() const { return _startedAtNs; }
    const std::vector<DeviceLine>& lines() const { return _lines; }
    size_t lineCount() const { return _lines.size(); }
    QString errorOutput();
    // Everything written so far, for failure messages.
    std::string transcript() const;

private:
    void _readLines();

    const QString _label;
    const QString _dataDir;
    std::unique_ptr<QProcess> _process;
    QByteArray _partial;
    std::vector<DeviceLine> _lines;
    size_t _answers = 0; // replies and errors seen
    QString _deviceId;
    qint64 _startedAtNs = 0;
    qint64 _lastSentAtNs = 0;
    QByteArray _errors;
};

// The text under `key`, or empty when the line has no text there.
std::string textOf(const nlohmann::ordered_json& line, const char* key);
// The boolean under `key`; false when there is none.
bool flagOf(const nlohmann::ordered_json& line, const char* key);
// Events of a kind, as matchers.
HeadlessDevice::Match isEvent(const char* event);
HeadlessDevice::Match isEventWith(const char* event, const char* key, const std::string& value);
