/*
 * Collects bytes from the descriptor in a buffer and emits a signal for each finished line. A read
 * may end in mid-line or hold several lines, so the rest stays buffered between wake-ups.
 */
#include "line_reader.h"

#include <cerrno>
#include <unistd.h>

namespace velmora {

LineReader::LineReader(int fd, QObject* parent)
    : QObject(parent), _fd(fd), _notifier(fd, QSocketNotifier::Read) {
    connect(&_notifier, &QSocketNotifier::activated, this, &LineReader::_read);
}

void LineReader::_read() {
    char chunk[4096];
    const ssize_t got = ::read(_fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire again
        // and again.
        _notifier.setEnabled(false);
        if (!_buffer.isEmpty() && !_skipping)
            Q_EMIT line(QString::fromUtf8(_buffer));
        _buffer.clear();
        Q_EMIT ended();
        return;
    }
    _buffer.append(chunk, got);
    _emitLines();
}

void LineReader::_emitLines() {
    for (;;) {
        const qsizetype newline = _buffer.indexOf('\n');
        if (newline < 0)
            break;
        QByteArray text = _buffer.left(newline);
        _buffer.remove(0, newline + 1);
        // This newline ends a line already reported as overlong, so its tail is dropped without a
        // second signal.
        if (_skipping) {
            _skipping = false;
            continue;
        }
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.size() > kMaxLineBytes)
            Q_EMIT overlong();
        else
            Q_EMIT line(QString::fromUtf8(text));
    }
    // No newline is left in the buffer here: 65536 pending bytes may still wait, 65537 start the
    // skipping, which keeps the buffer from growing without limit.
    if (_buffer.size() > kMaxLineBytes && !_skipping) {
        _skipping = true;
        Q_EMIT overlong();
    }
    if (_skipping)
        _buffer.clear();
}

} // namespace velmora
