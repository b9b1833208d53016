#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora::test {

// What a command printed on standard output (and error, for sox), or nothing when it failed.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments);

// The null sink's volume in percent and its mute state, read back with pactl.
struct SinkReading {
    int percent = -1;
    bool muted = false;
};
std::optional<SinkReading> readSink();
void setSink(int percent, bool muted);

// Records the null sink's monitor into a WAV file from construction until stop().
class Recording {
public:
    explicit Recording(const QString& path);
    ~Recording();
    void stop();

private:
    QProcess _recorder;
};

// A WAV file's length and RMS amplitude after its first `skipSeconds`, as sox measures them.
struct Loudness {
    double seconds = 0;
    double rms = 0;
};
std::optional<Loudness> loudnessOf(const QString& wav, double skipSeconds);

// Writes a 16-bit mono 44.1 kHz sine of the given amplitude (0 to 1).
bool writeSineWav(const QString& path, double amplitude, double seconds);

// Runs the event loop until `done` or the time is up; true when done.
bool waitUntil(const std::function<bool()>& done, int milliseconds);
void pumpEvents(int milliseconds);

} // namespace velmora::test
