/*
 * Builds a small mesh inside one test process: devices with real settings, history and service, a
 * probe that listens and sends beside them, and an output and relay that write down what they are
 * told. Each device makes its transport on demand, either over UDP on loopback or on a bus in
 * memory. Over UDP a test pumps events for datagrams to arrive; on the bus it calls deliver().
 */
#pragma once

#include "history/alarm_history.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_service.h"
#include "mesh/udp_transport.h"
#include "security/facility_code.h"
#include "settings/settings.h"

#include "loopback_transport.h"
#include "manual_clock.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>
#include <vector>

// The default for both Probe and Device, so they share a port unless a test gives another.
inline constexpr int kTestPort = 47474;
// Loopback's broadcast address: every socket of the test namespace bound to the port hears it.
inline const QString kLoopbackBroadcast = QStringLiteral("127.255.255.255");

// Lets loopback datagrams and queued events arrive.
inline void pump(int ms = 30) {
    // Keeps going for the full time even when no event is pending, so a datagram arriving late in
    // the interval is still handled.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline velmora::FacilityKey keyOf(const QString& code) {
    // The result is dereferenced unchecked, so the code must be one that fromCode accepts.
    return *velmora::FacilityKey::fromCode(code);
}

// A listener and sender beside the devices: hears every datagram on the port and opens it.
class Probe {
public:
    Probe(const QString& code, int port = kTestPort, const QHostAddress& at = QHostAddress::AnyIPv4)
        : key(keyOf(code)), _port(port) {
        // ShareAddress lets the probe and several devices bind the same port in one process.
        socket.bind(at, static_cast<quint16>(port), QAbstractSocket::ShareAddress);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // Drains the socket, since one readyRead may stand for several datagrams.
            while (socket.hasPendingDatagrams()) {
                // Sized to the waiting datagram, because readDatagram discards whatever does not
                // fit.
                QByteArray datagram(static_cast<qsizetype>(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(datagram.data(), datagram.size());
                raw.push_back(datagram);
                // Only what opens with the probe's key and decodes goes into heard. A datagram
                // sealed with another facility's key therefore adds to raw alone.
                if (auto opened = key.open(datagram))
                    if (auto msg = velmora::Msg::decode(opened->payload))
                        heard.push_back(*msg);
            }
        });
    }

    void send(const velmora::Msg& msg, const QDateTime& sealedAt,
              const QString& to = kLoopbackBroadcast) {
        // The caller chooses the sealing time, so a test can send a message that looks old or
        // comes from the future.
        sendRaw(key.seal(msg.encode(), sealedAt), to);
    }
    void sendRaw(const QByteArray& datagram, const QString& to = kLoopbackBroadcast) {
        // Sends the bytes as given, without sealing, so a test can repeat an entry of raw or send
        // bytes that do not open.
        socket.writeDatagram(datagram, QHostAddress(to), static_cast<quint16>(_port));
    }

    int count(velmora::MsgType type, const QString& from = {}) const {
        int n = 0;
        for (const auto& m : heard)
            n += m.type == type && (from.isEmpty() || m.senderId == from);
        return n;
    }

    velmora::FacilityKey key;
    QUdpSocket socket;
    std::vector<velmora::Msg> heard;
    std::vector<QByteArray> raw; // every datagram as it arrived

private:
    int _port;
};

// Keeps the calls in one list, so a test can check their order as well as their number, for
// example "start a1", "silence", "stop".
class RecordingOutput : public velmora::AlarmOutput {
public:
    QCoro::Task<> start(velmora::ActiveAlarm alarm) override {
        events.push_back(QStringLiteral("start ") + alarm.id);
        co_return;
    }
    void silence() override { events.push_back(QStringLiteral("silence")); }
    void stop() override { events.push_back(QStringLiteral("stop")); }

    QStringList events;
};

class RecordingRelay : public velmora::MeshRelayLink {
public:
    void forward(const velmora::Msg& msg, const std::optional<QString>& by) override {
        // Gives the type's name, a space and the alarm id; without an id the line ends in the
        // space, and " by " with the device follows only when one is given.
        QString line =
            velmora::nameOf(msg.type) + QLatin1Char(' ') + msg.alarmId.value_or(QString());
        if (by)
            line += QStringLiteral(" by ") + *by;
        forwarded.append(line);
    }
    void seen(velmora::MsgType type, const QString& alarmId) override {
        seenPairs.append(velmora::nameOf(type) + QLatin1Char(' ') + alarmId);
    }
    // Answers with whatever the test has put into known, which is empty at first.
    QList<velmora::RemoteDevice> devices() const override { return known; }

    QStringList forwarded;
    QStringList seenPairs;
    QList<velmora::RemoteDevice> known;
};

// One device of a facility in this process, with a real UDP transport on the test port, or on
// a loopback bus when given one.
struct Device {
    Device(ManualClock& clock, const QString& name, const QString& code, int port = kTestPort,
           LoopbackBus* bus = nullptr)
        : clock(clock), bus(bus) {
        settings = runTask(velmora::Settings::load(dir.path(), QStringLiteral("en_US")));
        velmora::SettingsChange change;
        change.name = name;
        change.location = QStringLiteral("Room of ") + name;
        change.code = code;
        change.port = port;
        change.extraTargets = QStringList{kLoopbackBroadcast};
        // Stored before makeMesh, whose transport factory reads the name and port from these
        // settings.
        runTask(settings->update(change));
        history = runTask(velmora::AlarmHistory::load(dir.path()));
        makeMesh();
    }

    // A new service over the same files, as after a restart of the program.
    void makeMesh() {
        // Destroys the old service first; the assignment alone would build the new one while the
        // old still lived.
        mesh.reset();
        mesh = std::make_unique<velmora::MeshService>(
            *history, output, relay, *settings,
            [this]() -> std::unique_ptr<velmora::MeshTransport> {
                // Counts each use of the factory, so a test can tell whether the service made a
                // new transport.
                ++transportsMade;
                if (bus)
                    return std::make_unique<LoopbackTransport>(*bus, settings->name(),
                                                               settings->port(), clock);
                // Port and targets are read when the factory runs, so changed settings apply to
                // the next transport made.
                return std::make_unique<velmora::UdpTransport>(
                    settings->port(), settings->extraTargets(),
                    [this]() -> const std::optional<velmora::FacilityKey>& {
                        // Hands out the settings' own key by reference; without the explicit
                        // return type the lambda would return a copy.
                        return settings->facilityKey();
                    },
                    clock);
            },
            clock);
    }
    void start() { runTask(mesh->start()); }
    QString id() const { return settings->deviceId(); }

    ManualClock& clock;
    LoopbackBus* const bus;
    // Declared ahead of the objects that load from it, so the folder is removed only after they
    // are destroyed.
    QTemporaryDir dir;
    std::unique_ptr<velmora::Settings> settings;
    std::unique_ptr<velmora::AlarmHistory> history;
    RecordingOutput output;
    RecordingRelay relay;
    // Declared after the history, output, relay and settings it is constructed with, so it is
    // destroyed before them.
    std::unique_ptr<velmora::MeshService> mesh;
    int transportsMade = 0;
};
