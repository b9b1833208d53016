/*
 * Loads a relay with many TLS connections, each looping over a POST and its answer, all driven by
 * one network thread. Fleet starts Watchers up to a limit, and each reports through settled() at
 * its first answer or an earlier failure, which frees a place for the next. The calling thread
 * meanwhile sleeps, reads standard input and prints; it sees progress through two atomic counters
 * and ends the run with a posted stop.
 */
#include "relay_watch_fleet.h"

#include "relay_bench_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace velmora::bench {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Tcp = asio::ip::tcp;

constexpr int kInFlight = 200; // watches still waiting for their first answer, at most

class Fleet;

// Fleet keeps no pointer to a watcher. Each pending handler holds a shared_ptr to it, so it lives
// while an operation is outstanding and goes when a handler returns without starting another.
class Watcher : public std::enable_shared_from_this<Watcher> {
public:
    Watcher(Fleet& fleet, asio::io_context& io, asio::ssl::context& tls, int facility, int device)
        : _fleet(fleet), _stream(io, tls), _facility(facility), _device(device) {}
    void start(const Tcp::endpoint& server, const asio::ip::address& from);

private:
    void _send();
    void _receive();

    Fleet& _fleet;
    asio::ssl::stream<Tcp::socket> _stream;
    boost::beast::flat_buffer _buffer;
    http::response<http::string_body> _response;
    // The write does not copy this text, so it must stay unchanged until the write completes.
    std::string _request;
    int _facility;
    int _device;
    // Zero means no answer yet, and is what the first request sends as "v".
    qint64 _version = 0;
};

class Fleet {
public:
    Fleet(quint16 port, int firstFacility, int facilities, int devices, int firstOctet,
          int addresses)
        : _server(asio::ip::make_address("127.0.0.1"), port), _firstFacility(firstFacility),
          _total(facilities * devices), _devices(devices), _firstOctet(firstOctet),
          _addresses(addresses) {
        _tls.set_verify_mode(asio::ssl::verify_none); // the client's cost is not measured
    }
    void run() {
        _startMore();
        _io.run();
    }
    void stop() {
        asio::post(_io, [this] { _io.stop(); });
    }
    // Its first answer, or its end before one.
    void settled(bool answered) {
        // Runs on the network thread, once per watcher: _inFlight is a plain int, and a second
        // call would free a place twice.
        --_inFlight;
        if (answered)
            ++_answered;
        _startMore();
    }
    void answer() { ++_answers; }
    int answered() const { return _answered.load(); }
    long long answers() const { return _answers.load(); }
    int total() const { return _total; }

private:
    void _startMore() {
        while (_started < _total && _inFlight < kInFlight) {
            // With 10 devices and first facility 5, w = 23 is device 3 of facility 7. Both
            // counters move before start(), because a failed bind calls settled() at once and
            // re-enters this loop.
            const int w = _started++;
            ++_inFlight;
            auto watcher = std::make_shared<Watcher>(*this, _io, _tls,
                                                     _firstFacility + w / _devices, w % _devices);
            // Source addresses rotate, as one address has too few ports for tens of thousands of
            // connections to one server port. With first octet 2 and 3 addresses, w = 4 binds
            // 127.0.0.3.
            watcher->start(_server, asio::ip::make_address_v4(
                                        (127u << 24) | unsigned(_firstOctet + w % _addresses)));
        }
    }

    asio::io_context _io{1};
    asio::ssl::context _tls{asio::ssl::context::tls_client};
    Tcp::endpoint _server;
    int _firstFacility, _total, _devices, _firstOctet, _addresses;
    int _started = 0;
    int _inFlight = 0;
    std::atomic<int> _answered{0};
    std::atomic<long long> _answers{0};
};

void Watcher::start(const Tcp::endpoint& server, const asio::ip::address& from) {
    boost::system::error_code error;
    auto& socket = _stream.next_layer();
    socket.open(Tcp::v4(), error);
    if (!error)
        socket.bind(Tcp::endpoint(from, 0), error);
    if (error) {
        _fleet.settled(false);
        return;
    }
    socket.async_connect(server, [self = shared_from_this()](const boost::system::error_code& e) {
        if (e) {
            self->_fleet.settled(false);
            return;
        }
        self->_stream.async_handshake(asio::ssl::stream_base::client,
                                      [self](const boost::system::error_code& failed) {
                                          if (failed) {
                                              self->_fleet.settled(false);
                                              return;
                                          }
                                          self->_send();
                                      });
    });
}

void Watcher::_send() {
    const auto body =
        sealed(facilityOf(_facility), {{"dev", devOf(_facility, _device)}, {"v", _version}}, false);
    _request = "POST /v1/watch HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               "Content-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body.toStdString();
    asio::async_write(_stream, asio::buffer(_request),
                      [self = shared_from_this()](const boost::system::error_code& e, std::size_t) {
                          if (e) {
                              // After the first answer the place is already freed, so a later
                              // failure just ends this watcher; no other replaces it.
                              if (self->_version == 0)
                                  self->_fleet.settled(false);
                              return;
                          }
                          self->_receive();
                      });
}

void Watcher::_receive() {
    // The message starts empty for each answer, but _buffer is kept, since a read may take in
    // bytes beyond the answer it completes.
    _response = {};
    http::async_read(_stream, _buffer, _response,
                     [self = shared_from_this()](const boost::system::error_code& e, std::size_t) {
                         const bool first = self->_version == 0;
                         if (e) {
                             if (first)
                                 self->_fleet.settled(false);
                             return;
                         }
                         self->_fleet.answer();
                         const auto json =
                             nlohmann::json::parse(self->_response.body(), nullptr, false);
                         // Parsing does not throw here; bad JSON gives a value that is no object.
                         // That, another status or a missing "v" falls back to 1, because 0 would
                         // mark the watcher as still unanswered.
                         self->_version = self->_response.result_int() == 200 && json.is_object()
                                              ? json.value("v", qint64(1))
                                              : 1;
                         if (first)
                             self->_fleet.settled(true);
                         self->_send();
                     });
}

} // namespace

int runWatchFleet(quint16 port, int firstFacility, int facilities, int devices, int firstOctet,
                  int addresses) {
    Fleet fleet(port, firstFacility, facilities, devices, firstOctet, addresses);
    std::thread network([&fleet] { fleet.run(); });
    // 1200 waits of 100 ms make the two minutes. Failed watches are not in answered(), so a single
    // one uses up the whole wait.
    for (int waited = 0; fleet.answered() < fleet.total() && waited < 1200; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("ready %d\n", fleet.answered());
    std::fflush(stdout);
    char line[64];
    // The text of the line is ignored. The count is a running total, so the difference between two
    // prints gives the answers in between.
    while (std::fgets(line, sizeof line, stdin)) {
        std::printf("%lld\n", fleet.answers());
        std::fflush(stdout);
    }
    fleet.stop();
    network.join();
    return 0;
}

} // namespace velmora::bench
