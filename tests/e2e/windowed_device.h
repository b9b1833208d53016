#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// The windowed `sondrel` inside a network namespace, on the display and sound server of the
// test's own environment (both reached through unix sockets, which no namespace hides). It is
// killed when this object goes, and also when the test process dies.
class WindowedDevice {
public:
    // `dataDir` becomes its PANIC_DATA_DIR; the alarm sounds (no PANIC_SILENT).
    WindowedDevice(const QString& netns, const QString& dataDir);
    ~WindowedDevice();

    WindowedDevice(const WindowedDevice&) = delete;
    WindowedDevice& operator=(const WindowedDevice&) = delete;

    bool running() const { return _process->state() != QProcess::NotRunning; }
    // What it wrote on both outputs so far, for failure messages.
    QString output();

private:
    std::unique_ptr<QProcess> _process;
    QByteArray _output;
};
