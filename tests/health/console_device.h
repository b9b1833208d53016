#pragma once

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

// One `sondrel --headless` in this test's own namespace, with a data folder of its own.
class ConsoleDevice {
public:
    using Match = std::function<bool(const nlohmann::ordered_json& line)>;

    ConsoleDevice();
    ~ConsoleDevice();

    // Starts it; true once its "started" event is out.
    bool start();
    void send(const QString& line);
    // The first line from `from` on that matches, waiting up to `timeoutMs`.
    std::optional<nlohmann::ordered_json> waitFor(const Match& match, int timeoutMs,
                                                  size_t from = 0);
    // The "status" reply.
    nlohmann::ordered_json status();
    size_t lineCount() const { return _lines.size(); }
    QString dataDir() const { return _data.path(); }
    std::string transcript() const;

private:
    void _read();

    QTemporaryDir _data;
    QProcess _process;
    QByteArray _pending;
    std::vector<nlohmann::ordered_json> _lines;
};

// A health event whose check `id` is in `state`.
ConsoleDevice::Match healthWith(const char* id, const char* state);
// The state of check `id` in a list of checks, or "".
std::string stateOf(const nlohmann::ordered_json& checks, const char* id);
