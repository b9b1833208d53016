/*
 * Runs a device program as a child process and talks to it in lines: commands go to its standard
 * input, JSON objects come back on its standard output. Output signals feed _readLines, which
 * stamps and stores each line, and the waiting methods run the Qt event loop until the stored
 * lines or the process state satisfy them. Output is therefore mostly taken in while one of the
 * waits is running. Stored lines stay in order of arrival, which both waitFor and command depend
 * on. The free functions at the end read fields and build matches for waitFor.
 */
#include "headless_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

using nlohmann::ordered_json;

namespace {

// Runs the event loop until `done` holds or `timeoutMs` pass, asleep between events: a harness
// that spun would take a core from the devices it watches, half of a two-core machine.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QTimer deadline; // wakes the last wait
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    // The condition is tested before the time, so a timeout of 0 still succeeds when it already
    // holds, and an event that arrives right at the deadline counts.
    while (!done()) {
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return false;
        // Without a running timer, WaitForMoreEvents could sleep past the deadline when nothing
        // else happens. Should the timer fire a little early, it is started again for the rest.
        if (!deadline.isActive())
            deadline.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

qint64 testClockNs() {
    // Starts at the first call, so only differences between readings mean anything. All devices of
    // one harness share it, which makes their stamps comparable.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

QStringList sondrelHeadless() {
    return {QStringLiteral(SONDREL_PATH), QStringLiteral("--headless")};
}

HeadlessDevice::HeadlessDevice(QString label, const QString& netns, const QString& dataDir,
                               QProcessEnvironment env, const QStringList& command)
    : _label(std::move(label)), _dataDir(dataDir), _process(std::make_unique<QProcess>()) {
    env.insert(QStringLiteral("PANIC_DATA_DIR"), dataDir);
    _process->setProcessEnvironment(env);
    // `ip netns exec` execs the program in place, so the signal reaches sondrel itself.
    _process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Connected before the process starts, so the first output already finds its reader.
    QObject::connect(_process.get(), &QProcess::readyReadStandardOutput, [this] { _readLines(); });
    QObject::connect(_process.get(), &QProcess::readyReadStandardError,
                     [this] { _errors += _process->readAllStandardError(); });
    if (netns.isEmpty())
        _process->start(command.first(), command.mid(1));
    else
        _process->start(QStringLiteral("ip"),
                        QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns} +
                            command);
}

// The process is ended in the destructor's body, while the members that the output signals write
// to still exist. The wait is bounded to five seconds.
HeadlessDevice::~HeadlessDevice() {
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        _process->waitForFinished(5000);
    }
}

void HeadlessDevice::_readLines() {
    // One stamp for the whole batch: it is the time of reading here, not the time at which the
    // device wrote the line.
    const qint64 now = testClockNs();
    // A read may end in the middle of a line. The rest stays in _partial until its newline comes,
    // so {"event": and "x"} in two reads still make one line.
    _partial += _process->readAllStandardOutput();
    for (;;) {
        const qsizetype newline = _partial.indexOf('\n');
        if (newline < 0)
            return;
        const QByteArray text = _partial.left(newline);
        _partial.remove(0, newline + 1);
        DeviceLine line{ordered_json::parse(text.toStdString(), nullptr, false), now};
        // Text that is not a JSON object is kept under "unparsed", so it shows in the transcript
        // and the lookups below always get an object.
        if (!line.json.is_object())
            line.json = ordered_json{{"unparsed", text.toStdString()}};
        if (line.json.contains("reply") || line.json.contains("error"))
            ++_answers;
        // Only the first "started" sets the time and the device id; zero means that none has been
        // seen yet.
        if (textOf(line.json, "event") == "started" && _startedAtNs == 0) {
            _startedAtNs = now;
            _deviceId = QString::fromStdString(textOf(line.json, "deviceId"));
        }
        _lines.push_back(std::move(line));
    }
}

void HeadlessDevice::pump(int ms) {
    // The condition never holds, so the event loop runs for the full time.
    runUntil([] { return false; }, ms);
}

bool HeadlessDevice::waitStarted(int timeoutMs) {
    return waitFor(isEvent("started"), timeoutMs).has_value();
}

std::optional<DeviceLine> HeadlessDevice::waitFor(const Match& match, int timeoutMs, size_t from) {
    std::optional<DeviceLine> found;
    runUntil(
        [&] {
            // `from` moves on with the scan, so each line is matched once however often the loop
            // wakes. Lines stored before the call count too, from the given index on.
            for (; from < _lines.size() && !found; ++from) {
                if (match(_lines[from].json))
                    found = _lines[from];
            }
            // An ended process stops the wait early, but only after the lines at hand have been
            // searched.
            return found || _process->state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

DeviceLine HeadlessDevice::command(const QString& line, int timeoutMs) {
    // Answers are paired with commands by count alone, so send one command at a time. With two
    // answers so far, `before` is 2, and the search below passes over numbers 0 and 1 and returns
    // the third.
    const size_t before = _answers;
    _lastSentAtNs = testClockNs();
    _process->write((line + u'\n').toUtf8());
    runUntil([&] { return _answers > before || _process->state() == QProcess::NotRunning; },
             timeoutMs);
    // A timeout or an exit without an answer gives an empty DeviceLine.
    if (_answers <= before)
        return {};
    size_t seen = 0;
    for (const auto& l : _lines) {
        if (l.json.contains("reply") || l.json.contains("error")) {
            if (seen++ == before)
                return l;
        }
    }
    return {};
}

void HeadlessDevice::endInput() {
    _process->closeWriteChannel();
}

int HeadlessDevice::waitExit(int timeoutMs) {
    runUntil([&] { return _process->state() == QProcess::NotRunning; }, timeoutMs);
    // -1 stands for both a process still running at the timeout and one that crashed.
    if (_process->state() != QProcess::NotRunning || _process->exitStatus() != QProcess::NormalExit)
        return -1;
    _readLines();
    return _process->exitCode();
}

QString HeadlessDevice::errorOutput() {
    // Takes in what has not been read yet. transcript() is const and shows only the error text
    // gathered so far.
    _errors += _process->readAllStandardError();
    return QString::fromUtf8(_errors);
}

std::string HeadlessDevice::transcript() const {
    std::string text = _label.toStdString() + ":\n";
    for (const auto& line : _lines)
        text += "  " + line.json.dump() + "\n";
    return text + "  stderr: " + QString::fromUtf8(_errors).toStdString() + "\n";
}

// A missing member and one that is not a text both read as empty, so callers cannot tell them from
// an empty text.
std::string textOf(const ordered_json& line, const char* key) {
    const auto it = line.find(key);
    return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagOf(const ordered_json& line, const char* key) {
    const auto it = line.find(key);
    return it != line.end() && it->is_boolean() && it->get<bool>();
}

HeadlessDevice::Match isEvent(const char* event) {
    // The name is copied into the match, which may outlive the pointer it was made from.
    return [event = std::string(event)](const ordered_json& line) {
        return textOf(line, "event") == event;
    };
}

HeadlessDevice::Match isEventWith(const char* event, const char* key, const std::string& value) {
    // Because of textOf, an empty `value` also matches a line that lacks the key.
    return [event = std::string(event), key = std::string(key), value](const ordered_json& line) {
        return textOf(line, "event") == event && textOf(line, key.c_str()) == value;
    };
}
