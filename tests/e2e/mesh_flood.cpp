// A hostile neighbour without the facility code: sends `--rate` datagrams a second for
// `--seconds` to `--to` (a broadcast address reaches every device), taking turns among the
// kinds given: random bytes of 1-1472 B ("junk"), hellos sealed under another facility's key
// ("foreign"), 1472 B of nested lists and objects ("nested"), 65,507 B of random bytes
// ("oversized"). Stops by itself and prints what it sent. Only for test networks.
#include "mesh/msg.h"
#include "security/facility_key.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

constexpr qsizetype kFrame = 1472;
constexpr qsizetype kLargest = 65'507;
constexpr int kVariants = 64; // of each kind, sent in turn
constexpr int kBatch = 64;    // datagrams a system call

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray nested(const QByteArray& open, const QByteArray& close) {
    const qsizetype levels = kFrame / (open.size() + close.size());
    return (open.repeated(levels) + close.repeated(levels)).leftJustified(kFrame, ' ');
}

std::vector<QByteArray> datagramsOf(const QString& kind) {
    std::vector<QByteArray> out;
    const FacilityKey other = *FacilityKey::fromCode(QStringLiteral("FL00DFL00DFL00DFL00D"));
    for (int i = 0; i < kVariants; ++i) {
        if (kind == QStringLiteral("junk")) {
            out.push_back(randomBytes(1 + QRandomGenerator::global()->bounded(kFrame)));
        } else if (kind == QStringLiteral("foreign")) {
            Msg hello;
            hello.groupId = other.groupId();
            hello.senderId = QStringLiteral("f1%1").arg(i, 14, 16, QLatin1Char('0'));
            hello.senderName = QStringLiteral("Intruder %1").arg(i);
            out.push_back(other.seal(hello.encode(), QDateTime::currentDateTimeUtc()));
        } else if (kind == QStringLiteral("nested")) {
            out.push_back(i % 2 ? nested("[", "]") : nested("{\"a\":", "}"));
        } else if (kind == QStringLiteral("oversized")) {
            out.push_back(randomBytes(kLargest));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A bounded flood of hostile datagrams"));
    parser.addHelpOption();
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Target IPv4 address."),
                                QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Mesh port."),
                                  QStringLiteral("port"), QStringLiteral("47474"));
    const QCommandLineOption kinds(QStringLiteral("kinds"),
                                   QStringLiteral("junk, foreign, nested, oversized."),
                                   QStringLiteral("list"), QStringLiteral("junk,foreign,nested"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Datagrams a second."),
                                  QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long."),
                                     QStringLiteral("s"), QStringLiteral("3"));
    parser.addOptions({to, port, kinds, rate, seconds});
    parser.process(app);

    const QHostAddress target(parser.value(to));
    const double perSecond = parser.value(rate).toDouble();
    const qint64 durationMs = static_cast<qint64>(parser.value(seconds).toDouble() * 1000);
    std::vector<QByteArray> pool;
    const QStringList kindList = parser.value(kinds).split(u',', Qt::SkipEmptyParts);
    for (const QString& kind : kindList) {
        const std::vector<QByteArray> some = datagramsOf(kind);
        if (some.empty()) {
            std::fprintf(stderr, "mesh_flood: unknown kind %s\n", qPrintable(kind));
            return 2;
        }
        pool.insert(pool.end(), some.begin(), some.end());
    }
    if (target.protocol() != QAbstractSocket::IPv4Protocol || perSecond <= 0 || durationMs <= 0 ||
        durationMs > 60'000 || pool.empty()) {
        std::fprintf(stderr, "mesh_flood: need an IPv4 --to, --rate > 0, 0 < --seconds <= 60\n");
        return 2;
    }
    // Taken in turns: one of each kind after the other.
    std::vector<QByteArray> order;
    for (int i = 0; i < kVariants; ++i)
        for (qsizetype k = 0; k < kindList.size(); ++k)
            order.push_back(pool[static_cast<std::size_t>(k * kVariants + i)]);

    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<quint16>(parser.value(port).toUInt()));
    address.sin_addr.s_addr = htonl(target.toIPv4Address());

    std::vector<iovec> pieces(kBatch);
    std::vector<mmsghdr> messages(kBatch);
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    qint64 bytes = 0;
    std::size_t next = 0;
    for (;;) {
        const qint64 elapsed = clock.elapsed();
        if (elapsed >= durationMs)
            break;
        const auto due = static_cast<qint64>(static_cast<double>(elapsed) * perSecond / 1000);
        // A sender slower than the rate (the largest datagrams) still stops on time.
        while (sent < due && clock.elapsed() < durationMs) {
            const int batch = static_cast<int>(std::min<qint64>(kBatch, due - sent));
            for (int i = 0; i < batch; ++i) {
                const QByteArray& d = order[(next + static_cast<std::size_t>(i)) % order.size()];
                pieces[i] = {const_cast<char*>(d.constData()), static_cast<std::size_t>(d.size())};
                messages[i] = {};
                messages[i].msg_hdr.msg_name = &address;
                messages[i].msg_hdr.msg_namelen = sizeof address;
                messages[i].msg_hdr.msg_iov = &pieces[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int done = ::sendmmsg(descriptor, messages.data(), batch, 0);
            if (done <= 0)
                break;
            for (int i = 0; i < done; ++i)
                bytes += order[(next + static_cast<std::size_t>(i)) % order.size()].size();
            next += static_cast<std::size_t>(done);
            sent += done;
        }
        QThread::usleep(500);
    }
    ::close(descriptor);
    const double took = static_cast<double>(clock.elapsed()) / 1000;
    std::printf("mesh_flood: sent %lld datagrams (%s), %.0f a second, %.1f MB, in %.1f s\n",
                static_cast<long long>(sent), qPrintable(kindList.join(u',')),
                static_cast<double>(sent) / took, static_cast<double>(bytes) / 1e6, took);
    return 0;
}
