/*
 * Drives one headless sondrel child through its line-based console. Commands go out through send;
 * output comes back through _read, which cuts it at newlines, parses each line as JSON and appends
 * it to _lines. Both the ready-read signal and the polling in waitFor feed that list, and since it
 * only grows, an index taken before a command separates its answers from earlier lines.
 */
#include "console_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using nlohmann::ordered_json;

ConsoleDevice::ConsoleDevice() {
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { _read(); });
}

ConsoleDevice::~ConsoleDevice() {
    if (_process.state() != QProcess::NotRunning) {
        // Killed and waited for here, so that the child is gone before its data folder is removed
        // with _data.
        _process.kill();
        _process.waitForFinished(5000);
    }
}

bool ConsoleDevice::start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PULSE_SERVER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PANIC_DATA_DIR"), _data.path());
    env.insert(QStringLiteral("PANIC_SILENT"), QStringLiteral("1"));
    _process.setProcessEnvironment(env);
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral(SONDREL_PATH), {QStringLiteral("--headless")});
    return waitFor([](const ordered_json& l) { return l.value("event", "") == "started"; }, 10000)
        .has_value();
}

void ConsoleDevice::send(const QString& line) {
    _process.write((line + QLatin1Char('\n')).toUtf8());
}

void ConsoleDevice::_read() {
    _pending += _process.readAllStandardOutput();
    qsizetype end;
    // A read may end in the middle of a line; the rest stays in _pending until its newline
    // arrives.
    while ((end = _pending.indexOf('\n')) >= 0) {
        const QByteArray line = _pending.left(end);
        _pending.remove(0, end + 1);
        ordered_json json = ordered_json::parse(line.toStdString(), nullptr, false);
        if (!json.is_discarded())
            _lines.push_back(std::move(json));
    }
}

std::optional<ordered_json> ConsoleDevice::waitFor(const Match& match, int timeoutMs, size_t from) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        for (size_t i = from; i < _lines.size(); ++i) {
            if (match(_lines[i]))
                return _lines[i];
        }
        // Skips what was already tested on the next round; max keeps a start index that lies
        // beyond the current end.
        from = std::max(from, _lines.size());
        if (timer.elapsed() > timeoutMs || _process.state() == QProcess::NotRunning)
            return std::nullopt;
        _process.waitForReadyRead(50);
        _read();
    }
}

ordered_json ConsoleDevice::status() {
    // Taken before sending, so an older status reply cannot match.
    const size_t from = _lines.size();
    send(QStringLiteral("status"));
    return waitFor([](const ordered_json& l) { return l.value("reply", "") == "status"; }, 5000,
                   from)
        .value_or(ordered_json());
}

std::string ConsoleDevice::transcript() const {
    std::string text;
    for (const auto& line : _lines)
        text += line.dump() + "\n";
    return text;
}

std::string stateOf(const ordered_json& checks, const char* id) {
    if (!checks.is_array())
        return {};
    for (const auto& check : checks) {
        if (check.value("id", "") == id)
            return check.value("state", "");
    }
    return {};
}

ConsoleDevice::Match healthWith(const char* id, const char* state) {
    return [id, state](const ordered_json& l) {
        // The event name is tested first because operator[] on a const object requires the key to
        // exist.
        return l.value("event", "") == "health" && stateOf(l["checks"], id) == state;
    };
}
