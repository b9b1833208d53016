/*
 * Runs the windowed program through `ip netns exec` and ties its life to the object, gathering its
 * output whenever asked.
 */
#include "windowed_device.h"

#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>

WindowedDevice::WindowedDevice(const QString& netns, const QString& dataDir)
    : _process(std::make_unique<QProcess>()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PANIC_SILENT"));
    env.insert(QStringLiteral("PANIC_DATA_DIR"), dataDir);
    _process->setProcessEnvironment(env);
    _process->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before exec. `ip netns exec` then replaces itself with the program, so the
    // death signal and kill() both reach it.
    _process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    _process->start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                           QStringLiteral(SONDREL_PATH)});
}

WindowedDevice::~WindowedDevice() {
    if (running()) {
        _process->kill();
        _process->waitForFinished(5000);
    }
}

QString WindowedDevice::output() {
    // readAll() drains the process, so earlier output is kept here.
    _output += _process->readAll();
    return QString::fromUtf8(_output);
}
