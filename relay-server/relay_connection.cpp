#include "relay_connection.h"

#include "http_reply.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iterator>

namespace velmora::relay {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

constexpr qint64 kHandshakeMs = 10'000;
constexpr qint64 kRequestMs = 10'000; // from a request's first byte to its last
constexpr qint64 kIdleMs = 30'000;    // between the last answer and the next request
constexpr qint64 kWriteStallMs = 30'000;
constexpr qint64 kLingerMs = 2'000;     // reading what the client still sends after our last answer
constexpr qint64 kTurnedAwayMs = 2'000; // all a turned-away connection gets
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kMaxHeaderFields = 100;
constexpr std::size_t kMaxUnsentBytes = 1024 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
// The first read of a request: most are smaller, and an idle or held connection waits with it.
constexpr std::size_t kFirstReadBytes = 2048;
constexpr std::size_t kInlineBodyBytes = 16 * 1024;

std::shared_ptr<const std::string> errorBody(const QString& text) {
    return std::make_shared<const std::string>(
        nlohmann::json{{"error", text.toStdString()}}.dump());
}

// What makes a request's framing ambiguous to some server or proxy on its way; empty when none.
QString framingFault(const HttpRequest& request) {
    if (std::size_t(std::distance(request.begin(), request.end())) > kMaxHeaderFields)
        return QStringLiteral("more than 100 header fields");
    if (request.count(http::field::content_length) > 1 ||
        request[http::field::content_length].find(',') != boost::beast::string_view::npos)
        return QStringLiteral("repeated Content-Length");
    const auto encodings = request.count(http::field::transfer_encoding);
    if (encodings > 1 ||
        (encodings == 1 &&
         !boost::beast::iequals(request[http::field::transfer_encoding], "chunked")))
        return QStringLiteral("Transfer-Encoding other than chunked");
    if (request.version() >= 11 && request.count(http::field::host) != 1)
        return QStringLiteral("HTTP/1.1 request without exactly one Host");
    return {};
}

} // namespace

Connection::Connection(ConnectionOwner& owner, quint64 id, Stream stream, QHostAddress client,
                       bool turnedAway, std::size_t maxBodyBytes)
    : _owner(owner), _id(id), _stream(std::move(stream)), _client(std::move(client)),
      _turnedAway(turnedAway), _maxBodyBytes(maxBodyBytes),
      _in(kHeaderLimit + maxBodyBytes + kReadChunk) {}

void Connection::start() {
    _acceptedMs = _owner.nowMs();
    boost::system::error_code ignored;
    _stream.next_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
    _refreshDeadline();
    _stream.async_handshake(asio::ssl::stream_base::server,
                            [self = shared_from_this()](const boost::system::error_code& error) {
                                if (self->_closed)
                                    return;
                                if (error) {
                                    self->_owner.refused(*self,
                                                         QStringLiteral("TLS handshake failed"));
                                    self->close();
                                    return;
                                }
                                self->_handshaken = true;
                                self->_idleSinceMs = self->_owner.nowMs();
                                self->_owner.handshaken(*self);
                                self->_process();
                            });
}

void Connection::answerHold(HttpAnswer answer) {
    if (!_holding || _closed)
        return;
    auto self = shared_from_this();
    _holding = false;
    _enqueue(std::move(answer), _holdCloses);
    // What the client sent behind the watch is served on a later pass, not inside the change
    // that answered it.
    asio::post(_stream.get_executor(), [self] { self->_process(); });
}

void Connection::expire() {
    auto self = shared_from_this();
    if (!_handshaken)
        _owner.refused(*this, QStringLiteral("no TLS handshake within 10 s"));
    else if (_requestStartMs && !_lingering)
        _owner.refused(*this, QStringLiteral("request not complete within 10 s"));
    else if (_writing && !_lingering)
        _owner.refused(*this, QStringLiteral("answer not taken within 30 s"));
    close();
}

void Connection::close() {
    if (_closed)
        return;
    auto self = shared_from_this();
    _closed = true;
    boost::system::error_code ignored;
    _stream.next_layer().close(ignored);
    _owner.closed(*this);
}

void Connection::_process() {
    if (_closed || !_handshaken)
        return;
    auto self = shared_from_this();
    while (!_closed && !_closing && !_holding && _unsent <= kMaxUnsentBytes && _in.size() > 0) {
        if (!_parser) {
            _parser.emplace();
            _parser->header_limit(kHeaderLimit);
            _parser->body_limit(_maxBodyBytes);
            _parser->eager(true);
            _headerChecked = false;
            _requestStartMs = _owner.nowMs();
        }
        boost::beast::error_code error;
        const auto used = _parser->put(_in.data(), error);
        _in.consume(used);
        if (error == http::error::need_more)
            break;
        if (error == http::error::body_limit) {
            _refuse(413, QStringLiteral("request too large"));
            break;
        }
        if (error) {
            _refuse(400,
                    QStringLiteral("bad HTTP framing: ") + QString::fromStdString(error.message()));
            break;
        }
        if (!_headerChecked && _parser->is_header_done()) {
            if (const auto fault = framingFault(_parser->get()); !fault.isEmpty()) {
                _refuse(400, QStringLiteral("bad HTTP framing: ") + fault);
                break;
            }
            _headerChecked = true;
        }
        if (_parser->is_done()) {
            const auto request = _parser->release();
            _parser.reset();
            _requestStartMs.reset();
            _serve(request);
        } else if (used == 0) {
            break;
        }
    }
    // An idle connection keeps no request buffer; a pending read still writes into it.
    if (!_reading && _in.size() == 0 && _in.capacity() > kFirstReadBytes)
        _in.shrink_to_fit();
    _refreshDeadline();
    _read();
}

void Connection::_read() {
    if (_reading || _closed || !_handshaken)
        return;
    const bool noticeOnly = _holding || _closing;
    if (!noticeOnly && _unsent > kMaxUnsentBytes)
        return; // resumes when the answers drain
    if (_closing)
        _in.clear(); // nothing after the last answer is served
    const std::size_t room = _in.max_size() - _in.size();
    if (room == 0)
        return; // a held watch with a full pipeline behind it: its deadline still ends it
    _reading = true;
    _stream.async_read_some(
        _in.prepare(std::min(room, _in.size() == 0 ? kFirstReadBytes : kReadChunk)),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t bytes) {
            self->_reading = false;
            if (self->_closed)
                return;
            if (error) { // the client left or broke the stream: free it now
                self->close();
                return;
            }
            self->_in.commit(bytes);
            self->_process();
        });
}

void Connection::_serve(const HttpRequest& request) {
    const bool close = !request.keep_alive();
    auto answer = _owner.serve(*this, request);
    if (_closed)
        return;
    if (!answer) {
        _holding = true;
        _holdCloses = close;
        return;
    }
    _enqueue(*answer, close || _turnedAway);
}

void Connection::_refuse(int status, const QString& what) {
    _owner.refused(*this, QString::number(status) + QLatin1Char(' ') + what);
    _parser.reset();
    _requestStartMs.reset();
    _enqueue({status, errorBody(what)}, true);
}

void Connection::_enqueue(const HttpAnswer& answer, bool close) {
    Outgoing out{httpHead(answer.status, answer.body->size(), close), answer.body, close};
    if (out.body->size() <= kInlineBodyBytes) {
        out.head += *out.body;
        out.body.reset();
    }
    _closing = _closing || close;
    _unsent += out.size();
    _out.push_back(std::move(out));
    _write();
}

void Connection::_write() {
    if (_writing || _out.empty() || _closed)
        return;
    const auto& front = _out.front();
    std::array<asio::const_buffer, 2> buffers;
    if (_sentOfFront < front.head.size()) {
        buffers[0] =
            asio::buffer(front.head.data() + _sentOfFront, front.head.size() - _sentOfFront);
        if (front.body)
            buffers[1] = asio::buffer(*front.body);
    } else {
        const auto offset = _sentOfFront - front.head.size();
        buffers[0] = asio::buffer(front.body->data() + offset, front.body->size() - offset);
    }
    _writing = true;
    _lastWriteMs = _owner.nowMs();
    _refreshDeadline();
    _stream.async_write_some(
        buffers, [self = shared_from_this()](const boost::system::error_code& error,
                                             std::size_t bytes) { self->_written(error, bytes); });
}

void Connection::_written(const boost::system::error_code& error, std::size_t bytes) {
    _writing = false;
    if (_closed)
        return;
    if (error) {
        close();
        return;
    }
    _sentOfFront += bytes;
    _unsent -= bytes;
    if (_sentOfFront == _out.front().size()) {
        const bool last = _out.front().close;
        _out.pop_front();
        _sentOfFront = 0;
        if (last) {
            _linger();
            return;
        }
        if (_out.empty())
            _idleSinceMs = _owner.nowMs();
    }
    _write();
    _process();
}

// After the last answer the client may still be sending; closing at once would reset the
// connection and could lose that answer on its way, so its input is read and dropped a while.
void Connection::_linger() {
    _lingering = true;
    _lingerSinceMs = _owner.nowMs();
    boost::system::error_code ignored;
    _stream.next_layer().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    _refreshDeadline();
    _read();
}

std::optional<qint64> Connection::_dueAt() const {
    if (_closed)
        return std::nullopt;
    std::optional<qint64> due;
    const auto atMost = [&due](qint64 at) { due = due ? std::min(*due, at) : at; };
    if (_turnedAway)
        atMost(_acceptedMs + kTurnedAwayMs);
    if (_lingering) {
        atMost(_lingerSinceMs + kLingerMs);
        return due;
    }
    if (!_handshaken) {
        atMost(_acceptedMs + kHandshakeMs);
        return due;
    }
    if (_writing)
        atMost(_lastWriteMs + kWriteStallMs);
    if (_requestStartMs)
        atMost(*_requestStartMs + kRequestMs);
    else if (!_holding && _out.empty())
        atMost(_idleSinceMs + kIdleMs);
    return due;
}

void Connection::_refreshDeadline() {
    const auto due = _dueAt();
    if (due == _deadline)
        return;
    const auto from = _deadline;
    _deadline = due;
    _owner.deadlineMoved(*this, from);
}

} // namespace velmora::relay
