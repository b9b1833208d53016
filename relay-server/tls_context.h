#pragma once

#include <QSslConfiguration>
#include <QString>

#include <boost/asio/ssl/context.hpp>

#include <memory>

namespace velmora::relay {

// The relay's TLS: the certificate chain and key of `tls`, TLS 1.2 with AEAD suites only, and
// TLS 1.3. Nothing, with `error` set, when the certificate or key does not load.
std::unique_ptr<boost::asio::ssl::context> makeTlsContext(const QSslConfiguration& tls,
                                                          QString& error);

} // namespace velmora::relay
