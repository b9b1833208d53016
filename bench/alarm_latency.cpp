// The alarm path into a windowed device: a headless raiser in one network namespace raises and
// clears alarms; `sondrel` with its window, in another, takes over its screen and sounds them
// into the PulseAudio null sink; a headless listener in a third hears the same alarms. For each
// alarm, from the raise command written to the raiser: the listener's "alarm" event (baseline),
// the host's take-over (the last step of its alarmStart), the alarm view's first frame, and the
// first audible sample of a recording of the sink. The recording's own offset: a tone written
// into an open PulseAudio stream, found in the same recording. Times are CLOCK_MONOTONIC in every
// process; the window's figures come from the alarm probe plugin loaded into `sondrel`.
//
// Needs root and `ip`; run inside tests/host/desktop_session.sh (Xvfb, openbox, null sink).
#include "mesh_lab.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

const QString kCode = QStringLiteral("7K3M-Q9X2-HB4T-D8RW-6PZN");
constexpr int kAlarms = 20;
constexpr int kRate = 48'000;
constexpr int kAudible = 100; // of 32767: well above the silence a null sink records
constexpr int kTimeoutMs = 5000;
// Sounds are looked for from this long before their cause: the recording's clock may run a
// little late, and the 600 ms before each cause are silent.
constexpr qint64 kLeadNs = 400'000'000;

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Spread {
    double median = 0;
    double p90 = 0;
};

Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
    };
    return {at(0.5), at(0.9)};
}

// A process that lives as long as the benchmark, and not a moment longer.
void startChild(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
}

// Raw mono samples from the null sink's monitor, written to a file so that a busy reader never
// holds the recorder back, and how far the file had grown at each moment.
class Recording {
public:
    explicit Recording(const QString& file) : _file(file) {
        _process.setStandardOutputFile(file);
        QObject::connect(&_poll, &QTimer::timeout, [this] {
            const qint64 samples = QFileInfo(_file).size() / 2;
            if (_pieces.empty() || _pieces.back().endSample != samples)
                _pieces.push_back({monotonicNs(), samples});
        });
        _poll.start(2);
        startChild(_process, QStringLiteral("pacat"),
                   {QStringLiteral("--record"), QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                    QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"),
                    QStringLiteral("--device=alarm_sink.monitor")});
    }
    ~Recording() {
        _process.kill();
        _process.waitForFinished(3000);
    }

    bool started() { return _process.waitForStarted(5000); }
    // Stops polling and reads what was recorded.
    void finish() {
        _poll.stop();
        QFile file(_file);
        if (file.open(QIODevice::ReadOnly))
            _samples = file.readAll();
    }

    // The first audible sample at or after `fromNs`, as a time; -1 when there is none.
    qint64 audibleAfter(qint64 fromNs) const {
        const qint64 startNs = _startNear(fromNs);
        const auto* samples = reinterpret_cast<const qint16*>(_samples.constData());
        const qint64 count = _samples.size() / 2;
        qint64 i = std::max<qint64>(0, (fromNs - startNs) * kRate / 1'000'000'000);
        for (; i < count; ++i)
            if (std::abs(static_cast<int>(samples[i])) > kAudible)
                return startNs + i * 1'000'000'000 / kRate;
        return -1;
    }

private:
    struct Piece {
        qint64 arrivedNs;
        qint64 endSample;
    };

    // Where sample 0 lies on the clock, judged from the pieces that arrived within a second of
    // `ns`: a piece arrives no earlier than its last sample was recorded, so the earliest
    // arrival minus its length is the closest. Judged locally, since the sink's clock drifts.
    qint64 _startNear(qint64 ns) const {
        qint64 start = std::numeric_limits<qint64>::max();
        for (const Piece& piece : _pieces)
            if (std::abs(piece.arrivedNs - ns) < 1'000'000'000)
                start = std::min(start, piece.arrivedNs - piece.endSample * 1'000'000'000 / kRate);
        return start;
    }

    const QString _file;
    QProcess _process;
    QTimer _poll;
    QByteArray _samples;
    std::vector<Piece> _pieces;
};

// A PulseAudio stream opened once; each tone() writes 200 ms of a square wave into it.
class ToneStream {
public:
    ToneStream() {
        startChild(_process, QStringLiteral("pacat"),
                   {QStringLiteral("--playback"), QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                    QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    }
    ~ToneStream() {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(3000)) {
            _process.kill();
            _process.waitForFinished(3000);
        }
    }

    qint64 tone() {
        QByteArray wave(kRate / 5 * 2, Qt::Uninitialized);
        auto* samples = reinterpret_cast<qint16*>(wave.data());
        for (int i = 0; i < kRate / 5; ++i)
            samples[i] = (i / 48) % 2 ? 8000 : -8000;
        const qint64 at = monotonicNs();
        _process.write(wave);
        return at;
    }

private:
    QProcess _process;
};

// `sondrel` with its window in a namespace, the probe collecting its figures.
class WindowedDevice {
public:
    WindowedDevice(const QString& netns, const QString& dataDir) {
        QFile file(QDir(dataDir).filePath(QStringLiteral("settings.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"name":"Window","location":"Room 2","code":")" + kCode.toUtf8() +
                       R"(","port":47474,"language":"en"})");
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PANIC_SILENT"));
        env.insert(QStringLiteral("PANIC_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(PROBE_PLUGIN_DIR));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("alarmprobe"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        _process.setProcessEnvironment(env);
        _process.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&_process, &QProcess::readyReadStandardError, [this] { _read(); });
        startChild(
            _process, QStringLiteral("ip"),
            {QStringLiteral("netns"), QStringLiteral("exec"), netns, QStringLiteral(SONDREL_PATH)});
    }
    ~WindowedDevice() {
        _process.terminate();
        if (!_process.waitForFinished(3000)) {
            _process.kill();
            _process.waitForFinished(3000);
        }
    }

    const std::vector<qint64>& takeovers() const { return _takeovers; }
    const std::vector<qint64>& views() const { return _views; }
    const QByteArray& errors() const { return _errors; }

private:
    void _read() {
        _errors += _process.readAllStandardError();
        for (;;) {
            const qsizetype newline = _errors.indexOf('\n', _parsed);
            if (newline < 0)
                return;
            const QByteArray line = _errors.mid(_parsed, newline - _parsed);
            _parsed = newline + 1;
            if (line.startsWith("takeover "))
                _takeovers.push_back(line.mid(9).toLongLong());
            else if (line.startsWith("alarm-view "))
                _views.push_back(line.mid(11).toLongLong());
        }
    }

    QProcess _process;
    QByteArray _errors;
    qsizetype _parsed = 0;
    std::vector<qint64> _takeovers;
    std::vector<qint64> _views;
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const qint64 until = monotonicNs() + qint64(timeoutMs) * 1'000'000;
    while (!done() && monotonicNs() < until)
        HeadlessDevice::pump(5);
    return done();
}

void printRow(const char* label, const std::vector<double>& values, const Spread& baseline) {
    const Spread s = spreadOf(values);
    std::printf("  %-40s median %8.2f ms, p90 %8.2f ms, ratio to baseline %.1fx\n", label, s.median,
                s.p90, baseline.median > 0 ? s.median / baseline.median : 0.0);
}

int run() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "alarm_latency: run me in tests/host/desktop_session.sh\n");
        return 2;
    }
    auto made = MeshLab::create(3);
    if (const auto* why = std::get_if<QString>(&made)) {
        std::fprintf(stderr, "alarm_latency: %s\n", qPrintable(*why));
        return 1;
    }
    MeshLab& lab = *std::get<std::unique_ptr<MeshLab>>(made);
    QTemporaryDir windowData;
    Recording recording(windowData.filePath(QStringLiteral("sink.raw")));
    ToneStream tones;
    HeadlessDevice& raiser =
        lab.launch(0, DeviceSetup{QStringLiteral("Raiser"), QStringLiteral("Room 1"), kCode});
    HeadlessDevice& listener =
        lab.launch(2, DeviceSetup{QStringLiteral("Listener"), QStringLiteral("Room 3"), kCode});
    WindowedDevice window(lab.net().deviceNamespace(1), windowData.path());
    if (!recording.started() || !raiser.waitStarted() || !listener.waitStarted()) {
        std::fprintf(stderr, "alarm_latency: the devices or the recording did not start\n");
        return 1;
    }
    HeadlessDevice::pump(4000); // the window is up and hellos went every way
    const qint64 offsetNs = monotonicNs() - testClockNs();

    std::vector<double> heard, handled, framed, audible, toneAudible;
    std::vector<qint64> raisedAt, clearedAt, toneAt;
    // The first alarm renders the sound file and warms every path up; it is not counted.
    for (int i = 0; i <= kAlarms; ++i) {
        const std::size_t from = listener.lineCount();
        const std::size_t takeovers = window.takeovers().size();
        const std::size_t views = window.views().size();
        const DeviceLine reply = raiser.command(QStringLiteral("raise"));
        const qint64 sentNs = raiser.lastSentAtNs() + offsetNs;
        const std::string id = textOf(reply.json, "id");
        const auto event = listener.waitFor(isEventWith("alarm", "id", id), kTimeoutMs, from);
        const bool shown = waitUntil(
            [&] { return window.takeovers().size() > takeovers && window.views().size() > views; },
            kTimeoutMs);
        if (id.empty() || !event || !shown) {
            std::fprintf(stderr, "alarm_latency: alarm %d was not %s; the window wrote:\n%s\n", i,
                         event ? "shown" : "heard", window.errors().constData());
            return 1;
        }
        HeadlessDevice::pump(1500); // sounding
        const qint64 clearNs = monotonicNs();
        raiser.command(QStringLiteral("clear ") + QString::fromStdString(id));
        HeadlessDevice::pump(800); // the window given back, the sound stopped
        const qint64 toneNs = tones.tone();
        HeadlessDevice::pump(800);
        if (i == 0)
            continue;
        heard.push_back(static_cast<double>(event->atNs + offsetNs - sentNs) / 1e6);
        handled.push_back(static_cast<double>(window.takeovers()[takeovers] - sentNs) / 1e6);
        framed.push_back(static_cast<double>(window.views()[views] - sentNs) / 1e6);
        raisedAt.push_back(sentNs);
        clearedAt.push_back(clearNs);
        toneAt.push_back(toneNs);
    }
    recording.finish();
    QByteArray soundRuns; // ms per alarm, "-" for silence until the clear
    // An alarm heard only after its clear was not heard at all.
    for (std::size_t i = 0; i < raisedAt.size(); ++i) {
        const qint64 sound = recording.audibleAfter(raisedAt[i] - kLeadNs);
        const qint64 tone = recording.audibleAfter(toneAt[i] - kLeadNs);
        const bool heardInTime = sound >= 0 && sound < clearedAt[i];
        if (heardInTime)
            audible.push_back(static_cast<double>(sound - raisedAt[i]) / 1e6);
        soundRuns += heardInTime ? QByteArray::number(audible.back(), 'f', 0) + ' ' : "- ";
        if (tone >= 0)
            toneAudible.push_back(static_cast<double>(tone - toneAt[i]) / 1e6);
    }

    const Spread hearing = spreadOf(heard);
    const Spread tone = spreadOf(toneAudible);
    std::printf("Alarm path, %d alarms, from the raise command to the raiser:\n", kAlarms);
    printRow("headless device hears it (baseline):", heard, hearing);
    printRow("window host, alarmStart handled:", handled, hearing);
    printRow("alarm view, first frame:", framed, hearing);
    if (audible.empty())
        std::printf("  sound audible in the recording:          none of the %d alarms\n", kAlarms);
    else
        printRow("sound audible in the recording:", audible, hearing);
    if (!audible.empty() && audible.size() < heard.size())
        std::printf("  (only %zu of the %d alarms were audible before their clear: %s)\n",
                    audible.size(), kAlarms, soundRuns.trimmed().constData());
    std::printf("The recording's own offset, %zu tones written into an open stream:\n",
                toneAudible.size());
    std::printf("  %-40s median %8.2f ms, p90 %8.2f ms\n",
                "open stream, written to audible:", tone.median, tone.p90);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return run();
}
