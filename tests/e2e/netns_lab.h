#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

// Network namespaces for a test: one per device, each with eth0 joined by a veth pair to one
// bridge that lives in a namespace of its own, so the machine's own namespace gets no interface,
// address or route. Device i has 198.18.0.(i+1)/24 and a default route on eth0 (needed to send
// to 255.255.255.255). Names carry the test process's id, so parallel runs never collide; the
// destructor removes everything, killing whatever still runs inside.
class NetnsLab {
public:
    // The lab, or why namespaces cannot be made here.
    static std::variant<std::unique_ptr<NetnsLab>, QString> create(int devices);
    ~NetnsLab();

    NetnsLab(const NetnsLab&) = delete;
    NetnsLab& operator=(const NetnsLab&) = delete;

    int size() const { return _devices; }
    QString deviceNamespace(int index) const;
    static QString address(int index);
    // Drops about `percent` % of the UDP datagrams that reach `port` in device `index`'s
    // namespace, counting them.
    [[nodiscard]] bool addInputLoss(int index, int port, int percent) const;
    // How many datagrams that loss rule has dropped so far, or -1.
    qint64 droppedBy(int index) const;
    // The UDP counters of device `index`'s namespace so far; -1 where they cannot be read.
    struct UdpCounters {
        qint64 received = -1;    // datagrams delivered to a socket
        qint64 bufferDrops = -1; // datagrams dropped because a socket's queue was full
    };
    UdpCounters udpCounters(int index) const;

private:
    NetnsLab(QString prefix, int devices) : _prefix(std::move(prefix)), _devices(devices) {}
    std::optional<QString> _build();
    QString _bridgeNamespace() const;

    const QString _prefix;
    const int _devices;
    QStringList _made;
};

// Kills whatever runs in the namespace, then deletes it.
void removeNamespace(const QString& ns);

// Runs a program to its end; empty on success, else what went wrong with its error output.
std::optional<QString> runToEnd(const QString& program, const QStringList& arguments,
                                QString* output = nullptr);
