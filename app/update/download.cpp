/*
 * Turns an offer into a folder holding an unpacked program, passing the archive through checks
 * that each end the run with an error text. The bytes are streamed to disk under a size cap, then
 * the exact size and the SHA-256 of the file as read back are compared with the offer, and only
 * then does tar touch it. The stages share two paths in the update folder, the archive and
 * "staged", so two runs at once on the same folder would disturb each other.
 */
#include "update/download.h"

#include "core/https_client.h"
#include "core/later_deleter.h"
#include "core/reply_deadline.h"
#include "core/reply_pieces.h"
#include "security/sha256.h"
#include "update/install_check.h"
#include "update/unpack.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace velmora {

namespace {

struct Transfer {
    // Bytes received, including a chunk that was refused for going over the limit and never
    // written.
    qint64 total = 0;
    QString error;
};

// Streams the archive to `file`, cut as soon as it is longer than the offer says.
QCoro::Task<Transfer> receive(HttpsClient& client, const DownloadRequest& request,
                              const UpdateOffer& offer, QFile& file) {
    QNetworkRequest http(
        QUrl(request.siteUrl.toString() + QStringLiteral("/download/") + offer.zipName));
    http.setSslConfiguration(request.trust);
    const LaterPtr<QNetworkReply> reply(client.start(http, std::nullopt));
    if (!reply)
        co_return Transfer{0, QStringLiteral("the application is quitting")};
    // The idle time also limits the wait for the headers. Declared after `reply`, the deadline is
    // destroyed before the reply it watches.
    ReplyDeadline deadline(reply.get(),
                           {request.connectTimeout, request.idleTimeout, request.idleTimeout});

    Transfer transfer;
    bool statusChecked = false;
    while (true) {
        co_await nextPiece(reply.get());
        // Taken before the read below, so the last bytes of a finished reply are still drained and
        // written before the loop ends.
        const bool ended = reply->isFinished();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Checked once, before the first write, so the body of an error page never lands in the
        // archive. A reply that fails before any status arrives passes by here and is reported
        // after the loop.
        if (!statusChecked && status.isValid()) {
            statusChecked = true;
            if (status.toInt() != 200) {
                abortIfRunning(reply.get());
                co_return Transfer{0,
                                   QStringLiteral("download answered HTTP %1").arg(status.toInt())};
            }
        }
        const QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!chunk.isEmpty()) {
            transfer.total += chunk.size();
            // Tested before the write, so the file never grows past zipSize: with 1000 promised
            // and 900 on disk, a chunk of 200 makes 1100 and is dropped whole.
            if (transfer.total > offer.zipSize) {
                abortIfRunning(reply.get());
                co_return Transfer{transfer.total,
                                   QStringLiteral("the file is larger than the certificate says")};
            }
            if (file.write(chunk) != chunk.size()) {
                abortIfRunning(reply.get());
                co_return Transfer{transfer.total, file.errorString()};
            }
            if (request.progress)
                request.progress(double(transfer.total) / double(offer.zipSize));
        }
        if (ended)
            break;
    }
    // The deadline comes first because it ends the reply itself, and the reply's own error would
    // not say which wait ran out.
    if (!deadline.error().isEmpty())
        transfer.error = deadline.error();
    else if (reply->error() != QNetworkReply::NoError)
        transfer.error = reply->errorString();
    co_return transfer;
}

QCoro::Task<std::optional<QString>> fetchArchive(std::shared_ptr<HttpsClient> client,
                                                 const DownloadRequest& request,
                                                 const UpdateOffer& offer, const QString& archive) {
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly))
        co_return file.errorString();
    const Transfer transfer = co_await receive(*client, request, offer, file);
    // Closing flushes Qt's write buffer; the hash below opens the file anew by its path and would
    // otherwise miss the tail.
    file.close();
    if (!transfer.error.isEmpty())
        co_return transfer.error;
    // Too many bytes were already refused during the transfer, so this catches an answer that
    // ended early.
    if (transfer.total != offer.zipSize)
        co_return QStringLiteral("the file is %1 bytes, the certificate says %2")
            .arg(transfer.total)
            .arg(offer.zipSize);
    const auto hash = co_await sha256HexOfFile(archive);
    if (!hash)
        co_return QStringLiteral("the file cannot be read back");
    if (*hash != offer.zipSha256)
        co_return QStringLiteral("the file does not match the certificate");
    co_return std::nullopt;
}

std::optional<QString> hashFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Sha256 hash;
    // Reading in 1 MiB blocks keeps memory use flat for large archives. The block starts
    // uninitialized because only the `n` bytes just read are hashed.
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.update(QByteArrayView(block.constData(), n));
    }
    return hexOf(hash.finish());
}

} // namespace

// The path is taken by value, so it outlives the suspension whatever the caller passed in.
QCoro::Task<std::optional<QString>> sha256HexOfFile(QString path) {
    QFuture<std::optional<QString>> hashing = QtConcurrent::run(hashFile, path);
    const std::optional<QString> hex = co_await hashing;
    co_return hex;
}

std::optional<QString> folderWithProgram(const QString& folder, const QString& programFile) {
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(programFile)).isFile())
        return dir.path();
    // Sorted by name, so the choice is the same on each run when several subfolders hold the
    // program. The search goes one level deep: "staged/app/prog" is found, "staged/app/bin/prog"
    // is not.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir inner(dir.filePath(sub));
        if (QFileInfo(inner.filePath(programFile)).isFile())
            return inner.path();
    }
    return std::nullopt;
}

QCoro::Task<DownloadOutcome> downloadUpdate(std::shared_ptr<HttpsClient> client,
                                            DownloadRequest request, UpdateOffer offer) {
    const QDir updateDir(request.updateDir);
    const QString archive = updateDir.filePath(offer.zipName);
    const QString staged = updateDir.filePath(QStringLiteral("staged"));
    // An earlier run may have left files here, and folderWithProgram could otherwise pick an old
    // program over the one just unpacked.
    QDir(staged).removeRecursively();
    QFile::remove(archive);

    // fetchArchive takes the request and the offer by reference; both live in this coroutine's
    // frame, which stays alive while it awaits.
    const auto fetchError = co_await fetchArchive(std::move(client), request, offer, archive);
    if (fetchError) {
        QFile::remove(archive);
        co_return DownloadOutcome{std::nullopt, *fetchError};
    }
    if (!QDir().mkpath(staged)) {
        QFile::remove(archive);
        co_return DownloadOutcome{std::nullopt, QStringLiteral("cannot create ") + staged};
    }
    const auto unpackError = co_await unpackArchive(request.unpacker, archive, staged);
    // Removed before the result is looked at, so the archive goes after a failed unpacking too.
    QFile::remove(archive);
    if (unpackError)
        co_return DownloadOutcome{std::nullopt,
                                  QStringLiteral("unpacking failed: ") + *unpackError};
    const auto folder = folderWithProgram(staged, request.programFile);
    if (!folder)
        co_return DownloadOutcome{std::nullopt,
                                  QStringLiteral("the zip holds no ") + request.programFile};
    // The folder's name comes from the archive and goes into the installer script.
    if (!isScriptSafePath(*folder))
        co_return DownloadOutcome{std::nullopt,
                                  QStringLiteral("the zip's program folder has an unsafe name")};
    co_return DownloadOutcome{*folder, {}};
}

} // namespace velmora
