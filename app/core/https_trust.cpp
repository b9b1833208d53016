/*
 * Builds the certificate trust for HTTPS once and hands out copies of it. The warm-up and the
 * ordinary getter share one function-local static, so whichever comes first builds it and a call
 * made meanwhile waits.
 */
#include "core/https_trust.h"

#include <velmora/build_config.h>

#include <QSslCertificate>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

namespace velmora {

QSslConfiguration httpsConfigurationWith(const QString& extraCaFile) {
    auto config = QSslConfiguration::defaultConfiguration();
    if (extraCaFile.isEmpty())
        return config;
    const auto extra = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
    if (extra.isEmpty())
        qWarning("No certificate could be read from the extra CA file %s",
                 qUtf8Printable(extraCaFile));
    else
        config.addCaCertificates(extra);
    return config;
}

QSslConfiguration httpsConfiguration() {
    static const auto config = httpsConfigurationWith(
        QString::fromUtf8(build::kExtraCaFile.data(), qsizetype(build::kExtraCaFile.size())));
    return config;
}

void prepareHttpsConfiguration() {
    // Being static, the future starts the worker on the first call only; later calls do nothing.
    static const QFuture<void> prepared = QtConcurrent::run([] { (void)httpsConfiguration(); });
    Q_UNUSED(prepared);
}

} // namespace velmora
