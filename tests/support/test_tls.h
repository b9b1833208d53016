#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace velmora::test {

// A certificate authority made for one test run, and a server certificate it signed for
// 127.0.0.1 and localhost (and `serverIp` when given). `caFile` is the authority's PEM, written
// into the given folder.
struct TestTls {
    QSslCertificate ca;
    QSslCertificate leaf;
    QSslKey leafKey;
    QString caFile;
};

[[nodiscard]] TestTls makeTestTls(const QString& folder, const QString& serverIp = {});

// What a QSslServer on 127.0.0.1 presents: the leaf, its key, and the authority in the chain.
[[nodiscard]] QSslConfiguration serverConfiguration(const TestTls& tls);

} // namespace velmora::test
