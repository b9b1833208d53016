#pragma once

#include <QHostAddress>
#include <QString>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace velmora::relay {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

struct HttpAnswer {
    int status = 200;
    std::shared_ptr<const std::string> body; // JSON, shared by every connection it goes to
};

class Connection;

// What a connection needs of the server that accepted it; all on the server's one thread.
class ConnectionOwner {
public:
    virtual ~ConnectionOwner() = default;
    // The answer to a whole request, or nothing while its watch is held; `Connection::answerHold`
    // answers it later.
    virtual std::optional<HttpAnswer> serve(Connection& connection, const HttpRequest& request) = 0;
    virtual void handshaken(Connection& connection) = 0;
    virtual void deadlineMoved(Connection& connection, std::optional<qint64> from) = 0;
    // The socket is closed: the connection's slot and hold are to be freed now.
    virtual void closed(Connection& connection) = 0;
    virtual void refused(const Connection& connection, const QString& what) = 0;
    virtual qint64 nowMs() const = 0;
};

// One client's TLS connection: the handshake, strictly framed requests served in order, their
// answers written in that order, and the deadlines of each stage. A connection with more than
// 1 MiB of answers unsent reads nothing further until they leave; one whose watch is held reads
// only to notice that its client left.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Stream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

    Connection(ConnectionOwner& owner, quint64 id, Stream stream, QHostAddress client,
               bool turnedAway, std::size_t maxBodyBytes);

    void start();
    // The answer to the held watch.
    void answerHold(HttpAnswer answer);
    // Its deadline passed.
    void expire();
    void close();

    quint64 id() const { return _id; }
    const QHostAddress& client() const { return _client; }
    bool isHandshaken() const { return _handshaken; }
    // Accepted past a bound: its first request is answered 503, then it closes.
    bool isTurnedAway() const { return _turnedAway; }
    std::optional<qint64> deadline() const { return _deadline; }

private:
    struct Outgoing {
        std::string head; // small bodies travel in it
        std::shared_ptr<const std::string> body;
        bool close = false;
        std::size_t size() const { return head.size() + (body ? body->size() : 0); }
    };

    void _process();
    void _read();
    void _serve(const HttpRequest& request);
    void _refuse(int status, const QString& what);
    void _enqueue(const HttpAnswer& answer, bool close);
    void _write();
    void _written(const boost::system::error_code& error, std::size_t bytes);
    void _linger();
    void _refreshDeadline();
    std::optional<qint64> _dueAt() const;

    ConnectionOwner& _owner;
    const quint64 _id;
    Stream _stream;
    const QHostAddress _client;
    const bool _turnedAway;
    const std::size_t _maxBodyBytes;

    boost::beast::flat_buffer _in;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> _parser;
    bool _headerChecked = false;
    std::deque<Outgoing> _out;
    std::size_t _sentOfFront = 0;
    std::size_t _unsent = 0;

    bool _handshaken = false;
    bool _reading = false;
    bool _writing = false;
    bool _holding = false;
    bool _holdCloses = false;
    bool _closing = false; // its last answer is queued: no further request is read
    bool _lingering = false;
    bool _closed = false;

    qint64 _acceptedMs = 0;
    qint64 _idleSinceMs = 0;
    qint64 _lastWriteMs = 0;
    qint64 _lingerSinceMs = 0;
    std::optional<qint64> _requestStartMs;
    std::optional<qint64> _deadline;
};

} // namespace velmora::relay
