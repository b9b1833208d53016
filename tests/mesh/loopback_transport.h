#pragma once

#include "core/timer_clock.h"
#include "mesh/mesh_transport.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <algorithm>
#include <deque>
#include <vector>

class LoopbackTransport;

// Several mesh transports of one process on a bus in memory: what one sends, every started one
// on the same port hears, the sender included, as a broadcast would be. Nothing arrives by
// itself: deliver() hands over what is in flight, so a test decides when datagrams land.
class LoopbackBus {
public:
    struct Datagram {
        velmora::Msg msg;
        QString from; // the sender's address
        int port;
        QDateTime sealedAt;
    };

    // Every message sent on the bus, in order; a test may clear it.
    std::vector<Datagram> sent;

    void post(Datagram datagram) {
        sent.push_back(datagram);
        _inFlight.push_back(std::move(datagram));
    }

    // Hands over what is in flight, and what its handling sends, until nothing is left.
    void deliver();

    int count(velmora::MsgType type, const QString& from = {}) const {
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const Datagram& d) {
            return d.msg.type == type && (from.isEmpty() || d.msg.senderId == from);
        }));
    }

private:
    friend class LoopbackTransport;

    std::vector<LoopbackTransport*> _listening;
    std::deque<Datagram> _inFlight;
};

class LoopbackTransport : public velmora::MeshTransport {
public:
    LoopbackTransport(LoopbackBus& bus, QString address, int port, velmora::Clock& clock)
        : _bus(bus), _address(std::move(address)), _port(port), _clock(clock) {}
    ~LoopbackTransport() override { _stopListening(); }

    QCoro::Task<> start() override {
        if (!_closed && !_listens()) // a second start changes nothing, as a bound socket
            _bus._listening.push_back(this);
        co_return;
    }
    void send(const velmora::Msg& msg) override {
        if (_listens()) // unbound, a datagram goes nowhere
            _bus.post({msg, _address, _port, _clock.now()});
    }
    QCoro::Task<> close() override {
        _closed = true;
        _stopListening();
        co_return;
    }

    bool isBound() const override { return _listens(); }
    int port() const { return _port; }

private:
    friend class LoopbackBus;

    bool _listens() const {
        return std::find(_bus._listening.begin(), _bus._listening.end(), this) !=
               _bus._listening.end();
    }
    void _stopListening() { std::erase(_bus._listening, this); }
    void _receive(const LoopbackBus::Datagram& d) {
        Q_EMIT incoming(velmora::Incoming{d.msg, d.from, false, d.sealedAt});
    }

    LoopbackBus& _bus;
    const QString _address;
    const int _port;
    velmora::Clock& _clock;
    bool _closed = false;
};

inline void LoopbackBus::deliver() {
    while (!_inFlight.empty()) {
        const Datagram datagram = _inFlight.front();
        _inFlight.pop_front();
        // A receiver may close or destroy a transport while it handles the datagram.
        const std::vector<LoopbackTransport*> receivers = _listening;
        for (LoopbackTransport* transport : receivers) {
            const bool stillThere =
                std::find(_listening.begin(), _listening.end(), transport) != _listening.end();
            if (stillThere && transport->_port == datagram.port)
                transport->_receive(datagram);
        }
    }
}
