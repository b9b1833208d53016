#pragma once

#include "update/update_offer.h"

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class HttpsClient;

struct DownloadRequest {
    QUrl siteUrl;
    QSslConfiguration trust;
    QString updateDir;
    QString programFile; // the file the unpacked archive must hold
    QString unpacker;    // a tar that lists and unpacks the archive
    std::chrono::milliseconds connectTimeout{20000};
    std::chrono::milliseconds idleTimeout{60000}; // no byte for this long ends the transfer
    std::function<void(double)> progress;
};

struct DownloadOutcome {
    std::optional<QString> folder; // the folder that holds the new program
    QString error;
};

// Fetches the offer's archive into the update folder, checks its size and SHA-256, unpacks it
// into "staged" and finds the program's folder. The archive is gone afterwards either way.
QCoro::Task<DownloadOutcome> downloadUpdate(std::shared_ptr<HttpsClient> client,
                                            DownloadRequest request, UpdateOffer offer);

// Lowercase hex SHA-256 of the file, on a worker thread; nothing when it cannot be read.
QCoro::Task<std::optional<QString>> sha256HexOfFile(QString path);

// The folder itself when it holds the program file, else its first direct subfolder that does.
std::optional<QString> folderWithProgram(const QString& folder, const QString& programFile);

} // namespace velmora
