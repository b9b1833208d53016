// Sends the hellos of a large facility to one device: every one of `--devices` distinct ids
// says hello every 2 s, as real devices do, sealed with the facility's key. Runs for
// `--seconds` and stops by itself. Only for test networks (network namespaces).
#include "mesh/msg.h"
#include "security/facility_key.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

using namespace velmora;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Hello load of a whole facility"));
    parser.addHelpOption();
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("Facility code."),
                                  QStringLiteral("code"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Target IPv4 address."),
                                QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Mesh port."),
                                  QStringLiteral("port"), QStringLiteral("47474"));
    const QCommandLineOption devices(QStringLiteral("devices"),
                                     QStringLiteral("Distinct device ids."), QStringLiteral("n"),
                                     QStringLiteral("1000"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long."),
                                     QStringLiteral("s"), QStringLiteral("20"));
    parser.addOptions({code, to, port, devices, seconds});
    parser.process(app);

    const auto key = FacilityKey::fromCode(parser.value(code));
    const QHostAddress target(parser.value(to));
    const int count = parser.value(devices).toInt();
    const qint64 durationMs = parser.value(seconds).toLongLong() * 1000;
    const auto targetPort = static_cast<quint16>(parser.value(port).toUInt());
    if (!key || target.protocol() != QAbstractSocket::IPv4Protocol || count <= 0 ||
        durationMs <= 0) {
        std::fprintf(stderr,
                     "mesh_load: need --code, an IPv4 --to, --devices > 0, --seconds > 0\n");
        return 2;
    }

    QUdpSocket socket;
    std::vector<Msg> hellos(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Msg& m = hellos[static_cast<std::size_t>(i)];
        m.groupId = key->groupId();
        m.senderId = QStringLiteral("10ad%1").arg(i, 12, 16, QLatin1Char('0'));
        m.senderName = QStringLiteral("Device %1").arg(i);
        m.senderLocation = QStringLiteral("Room %1").arg(i % 300);
    }

    // Every 10 ms, the share of the 2 s hello round that is due by then.
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const qint64 elapsed = clock.elapsed();
        const qint64 due = std::min(elapsed, durationMs) * count / 2000;
        for (; sent < due; ++sent) {
            const Msg& m = hellos[static_cast<std::size_t>(sent % count)];
            socket.writeDatagram(key->seal(m.encode(), QDateTime::currentDateTimeUtc()), target,
                                 targetPort);
        }
        if (elapsed >= durationMs) {
            std::printf("mesh_load: sent %lld hellos for %d devices in %.1f s\n",
                        static_cast<long long>(sent), count, static_cast<double>(elapsed) / 1000);
            QCoreApplication::quit();
        }
    });
    pace.start(10);
    return QCoreApplication::exec();
}
