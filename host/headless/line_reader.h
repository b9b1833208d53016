#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

namespace velmora {

// Reads UTF-8 lines from a file descriptor on the event loop. The descriptor is not owned and
// keeps its blocking mode: each wake-up reads once, which never blocks after a readable signal.
class LineReader : public QObject {
    Q_OBJECT
public:
    // A line longer than this is dropped whole and reported as `overlong`.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    explicit LineReader(int fd, QObject* parent = nullptr);

Q_SIGNALS:
    void line(const QString& text);
    void overlong();
    // End of input (or a read error); a last line without a newline comes before it.
    void ended();

private:
    void _read();
    void _emitLines();

    const int _fd;
    QSocketNotifier _notifier;
    QByteArray _buffer;
    bool _skipping = false; // inside an overlong line, until its newline
};

} // namespace velmora
