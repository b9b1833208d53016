#include "relay_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <sys/resource.h>

#include <cstdio>

namespace {

using velmora::relay::RelayServer;
using velmora::relay::RelayServerOptions;

void fail(const QString& text) {
    std::fprintf(stderr, "velmora-relay: %s\n", qPrintable(text));
}

// The certificate file may carry the chain after the server's own certificate.
std::optional<QSslConfiguration> tlsFrom(const QString& certFile, const QString& keyFile) {
    const auto chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    // fromPath() gives an empty list both for a missing file and for one without a PEM
    // certificate, so this covers the two.
    if (chain.isEmpty()) {
        fail(QStringLiteral("no PEM certificate in %1").arg(certFile));
        return std::nullopt;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read the key file %1").arg(keyFile));
        return std::nullopt;
    }
    const auto pem = file.readAll();
    // The algorithm has to be named when a key is parsed, so EC is tried first and RSA on the same
    // bytes after it; a null key means that the parse failed. No passphrase is given, so an
    // encrypted key fails both.
    QSslKey key(pem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Rsa);
    if (key.isNull()) {
        fail(QStringLiteral("no unencrypted EC or RSA PEM key in %1").arg(keyFile));
        return std::nullopt;
    }
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    return tls;
}

// Every connection is a file descriptor: the soft limit (often 1,024) would cap the relay far
// below its watch limit, so it is raised to the hard one.
void raiseFileLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == files.rlim_max)
        return;
    files.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0)
        fail(QStringLiteral("cannot raise the open-file limit; connections stay bounded by it"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-relay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The Velmora relay: serves /v1/register, /v1/unregister, /v1/state, /v1/event and "
        "/v1/watch over HTTPS for the devices of any number of facilities, and keeps its "
        "state in one SQLite file. It never sees a facility key: alarms pass sealed."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("listen"),
                                     QStringLiteral("Address to listen on (default 127.0.0.1; "
                                                    "0.0.0.0 for every IPv4 network)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port to listen on (default 8443)."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption cert(
        QStringLiteral("cert"),
        QStringLiteral("PEM file of the server certificate, followed by its chain (required)."),
        QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("PEM file of the certificate's unencrypted private "
                                                "key, EC or RSA (required)."),
                                 QStringLiteral("file"));
    const QCommandLineOption database(
        QStringLiteral("db"),
        QStringLiteral("SQLite file of the relay's state, made when missing (default "
                       "velmora-relay.sqlite)."),
        QStringLiteral("file"), QStringLiteral("velmora-relay.sqlite"));
    parser.addOptions({address, port, cert, key, database});
    parser.process(app);

    if (!parser.isSet(cert) || !parser.isSet(key)) {
        fail(QStringLiteral("--cert and --key are required (see --help)"));
        return 2;
    }
    const QHostAddress listenAddress(parser.value(address));
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (listenAddress.isNull() || !portOk || portNumber > 65535) {
        fail(QStringLiteral("bad --listen or --port"));
        return 2;
    }
    auto tls = tlsFrom(parser.value(cert), parser.value(key));
    if (!tls)
        return 2;

    raiseFileLimit();
    RelayServerOptions options;
    options.tls = *tls;
    options.databaseFile = parser.value(database);
    RelayServer server(options);
    if (!server.listen(listenAddress, quint16(portNumber))) {
        fail(server.errorString());
        return 1;
    }
    std::fprintf(stderr, "velmora-relay: listening on https://%s:%u\n",
                 qPrintable(listenAddress.toString()), unsigned(server.port()));
    return app.exec();
}
