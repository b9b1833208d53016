#pragma once

#include <QSslConfiguration>
#include <QString>

namespace velmora {

// The trust of every HTTPS client of the app: the system's certificate authorities plus those
// of the build's extra CA file (empty in releases).
[[nodiscard]] QSslConfiguration httpsConfiguration();

// Makes that trust on a worker: the TLS library loads and reads the system's certificates the
// first time, milliseconds that can pass while the window comes up.
void prepareHttpsConfiguration();

// The same with the certificates of `extraCaFile` (PEM) added; an empty path adds nothing, and a
// file that cannot be read leaves the system's trust alone.
[[nodiscard]] QSslConfiguration httpsConfigurationWith(const QString& extraCaFile);

} // namespace velmora
