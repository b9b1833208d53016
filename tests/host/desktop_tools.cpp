/*
 * Lets the desktop tests set, hear and measure sound by running command line tools and reading
 * their text output. The sink functions and loudnessOf go through runTool, which blocks until the
 * tool ends, while Recording keeps its own process alive in the background. A typical measurement
 * stops the recording first and then passes its file to loudnessOf. The wait helpers run the Qt
 * event loop on the calling thread, so timers and queued calls go on while a test waits.
 */
#include "desktop_tools.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace velmora::test {

std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    // sox prints its stat report on standard error, so loudnessOf would find nothing to parse
    // without merging.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that cannot start, runs past ten seconds, crashes or exits nonzero gives no result.
    // One still running is killed by the QProcess destructor.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAll();
}

std::optional<SinkReading> readSink() {
    const auto volume = runTool(QStringLiteral("pactl"),
                                {QStringLiteral("get-sink-volume"), QStringLiteral("alarm_sink")});
    const auto mute = runTool(QStringLiteral("pactl"),
                              {QStringLiteral("get-sink-mute"), QStringLiteral("alarm_sink")});
    if (!volume || !mute)
        return std::nullopt;
    // pactl lists a percentage for each channel; the first match wins, so "front-left: 26214 /
    // 40%" gives 40.
    const auto match =
        QRegularExpression(QStringLiteral("(\\d+)%")).match(QString::fromUtf8(*volume));
    if (!match.hasMatch())
        return std::nullopt;
    return SinkReading{match.captured(1).toInt(), mute->contains("yes")};
}

void setSink(int percent, bool muted) {
    // The percent sign matters: pactl takes a bare integer as a raw volume, not as a percentage.
    runTool(QStringLiteral("pactl"),
            {QStringLiteral("set-sink-volume"), QStringLiteral("alarm_sink"),
             QString::number(percent) + u'%'});
    runTool(QStringLiteral("pactl"), {QStringLiteral("set-sink-mute"), QStringLiteral("alarm_sink"),
                                      muted ? QStringLiteral("1") : QStringLiteral("0")});
}

Recording::Recording(const QString& path) {
    // A short latency, so that what was heard is in the file when it stops.
    _recorder.start(QStringLiteral("parecord"),
                    {QStringLiteral("--latency-msec=20"),
                     QStringLiteral("--device=alarm_sink.monitor"),
                     QStringLiteral("--file-format=wav"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=44100"), path});
    _recorder.waitForStarted(5000);
}

Recording::~Recording() {
    stop();
}

// Does nothing once the process has ended, so the destructor can follow an explicit call.
void Recording::stop() {
    if (_recorder.state() == QProcess::NotRunning)
        return;
    // Asks politely first, because a killed recorder gets no chance to finish its file.
    _recorder.terminate();
    if (!_recorder.waitForFinished(5000))
        _recorder.kill();
    _recorder.waitForFinished(1000);
}

std::optional<Loudness> loudnessOf(const QString& wav, double skipSeconds) {
    const auto out =
        runTool(QStringLiteral("sox"), {wav, QStringLiteral("-n"), QStringLiteral("trim"),
                                        QString::number(skipSeconds), QStringLiteral("stat")});
    if (!out)
        return std::nullopt;
    const QString text = QString::fromUtf8(*out);
    const auto length =
        QRegularExpression(QStringLiteral("Length \\(seconds\\):\\s+([0-9.]+)")).match(text);
    // Naming "amplitude" keeps the pattern off the "RMS delta" line that sox prints as well.
    const auto rms =
        QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.eE+-]+)")).match(text);
    if (!length.hasMatch() || !rms.hasMatch())
        return std::nullopt;
    return Loudness{length.captured(1).toDouble(), rms.captured(1).toDouble()};
}

// The tone is 440 Hz. The RIFF size counts all that follows its own field: 36 header bytes plus
// two per frame, so one second has 44100 frames, 88200 data bytes and a size of 88236.
bool writeSineWav(const QString& path, double amplitude, double seconds) {
    constexpr quint32 rate = 44100;
    const quint32 frames = static_cast<quint32>(seconds * rate);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    // WAV fields are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i)
        out << qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
    return out.status() == QDataStream::Ok;
}

// The condition is checked before the clock, so one that already holds succeeds even with a limit
// of 0, and one met during the last round of events still counts.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void pumpEvents(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

} // namespace velmora::test
