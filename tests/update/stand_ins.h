#pragma once

#include "loopback_https.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace velmora::test {

// The chain node: answers eth_call by the called contract's address, from a table.
class ChainNodeStandIn {
public:
    using Answer = std::function<QByteArray(const QString& data)>;

    explicit ChainNodeStandIn(const QSslConfiguration& tls);

    void answer(const QString& contract, Answer answer) { _answers[contract.toLower()] = answer; }
    QUrl url() const { return _server.url(); }
    // Every request body and Content-Type received, in order.
    const QList<QByteArray>& bodies() const { return _bodies; }
    const QList<QByteArray>& contentTypes() const { return _contentTypes; }

    // The body of a result of one ABI word, or of the given raw hex.
    static QByteArray resultBody(const QString& hexWithout0x);

private:
    QMap<QString, Answer> _answers;
    QList<QByteArray> _bodies;
    QList<QByteArray> _contentTypes;
    LoopbackHttps _server;
};

// The download site: files by path, each with its status and how it is sent.
class DownloadSiteStandIn {
public:
    struct File {
        int status = 200;
        QByteArray body;
        // The Content-Length; -1 for the body's size. A larger one leaves the client waiting.
        qint64 announcedLength = -1;
    };

    explicit DownloadSiteStandIn(const QSslConfiguration& tls);

    void put(const QString& path, File file) { _files[path] = std::move(file); }
    QUrl url() const { return _server.url(); }
    QStringList requestedPaths() const { return _requested; }

private:
    QMap<QString, File> _files;
    QStringList _requested;
    LoopbackHttps _server;
};

} // namespace velmora::test
