/*
 * Loads the relay's store key from a text file, first making the file with a random key when there
 * is none. A new key takes the same way as an old one: it is written, then opened, checked and
 * decoded, so the key returned is the one the file holds. Failures return nothing and leave a
 * message in `error`.
 */
#include "store_key_file.h"

#include "relay_key_seal.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::relay {
namespace {

// Reads errno, so call it before another system call can overwrite it.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// O_EXCL: two relays started at once on the same path cannot both write a key.
bool createKeyFile(const QString& file, QString& error) {
    QByteArray key(kStoreKeyBytes, Qt::Uninitialized);
    // fillRange counts 32-bit words: 32 bytes make 8. A key length that is not a multiple of 4
    // would leave its tail unfilled.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()),
                                          key.size() / qsizetype(sizeof(quint32)));
    const QByteArray text = key.toBase64() + '\n';
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = QStringLiteral("cannot create the key file %1: %2").arg(file, systemError());
        return false;
    }
    // A short write counts as a failure, and fsync makes sure the key has reached the disk before
    // it is put to use.
    const bool written =
        ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    // Taken before close and unlink, which may change errno.
    const QString why = systemError();
    ::close(fd);
    // A partial file left behind would be found, and refused, at the next start.
    if (!written) {
        ::unlink(path.constData());
        error = QStringLiteral("cannot write the key file %1: %2").arg(file, why);
    }
    return written;
}

} // namespace

std::optional<QByteArray> loadOrCreateStoreKey(const QString& file, QString& error) {
    QFile keyFile(file);
    if (!keyFile.exists() && !createKeyFile(file, error))
        return std::nullopt;
    if (!keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the key file %1: %2").arg(file, keyFile.errorString());
        return std::nullopt;
    }
    // The file as opened, not as it was named a moment before.
    struct stat info {};
    if (::fstat(keyFile.handle(), &info) != 0) {
        error = QStringLiteral("cannot read the key file %1: %2").arg(file, systemError());
        return std::nullopt;
    }
    // One bit for group or others is enough to refuse: 0640 and 0601 fail, 0600 and 0400 pass.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = QStringLiteral("the key file %1 may be read by others than its owner; "
                               "chmod 600 it")
                    .arg(file);
        return std::nullopt;
    }
    // 32 bytes make 44 base64 characters and a newline, well within 256. The newline has to be
    // trimmed because the strict decoder stops at it.
    const auto key = QByteArray::fromBase64Encoding(keyFile.read(256).trimmed(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != kStoreKeyBytes) {
        error = QStringLiteral("the key file %1 holds no key of this relay (base64 of 32 bytes)")
                    .arg(file);
        return std::nullopt;
    }
    return key.decoded;
}

} // namespace velmora::relay
