/*
 * Builds the server's TLS context for Boost.Asio from a Qt configuration. The certificates and the
 * key are exported from Qt as PEM text in memory and loaded into OpenSSL from there. Protocol
 * settings come first, then the chain, then the key; the first step that fails sets `error` and
 * returns null.
 */
#include "tls_context.h"

#include <QSslCertificate>
#include <QSslKey>

#include <openssl/ssl.h>

namespace velmora::relay {
namespace {

// Forward-secret AEAD suites of TLS 1.2; no CBC, no SHA-1 MAC, no static RSA.
constexpr char kTls12Ciphers[] = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                 "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                 "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

} // namespace

std::unique_ptr<boost::asio::ssl::context> makeTlsContext(const QSslConfiguration& tls,
                                                          QString& error) {
    namespace ssl = boost::asio::ssl;
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    QByteArray chain;
    // When the chain is empty, the single local certificate takes its place. With neither, the PEM
    // text stays empty and loading it fails below.
    auto certificates = tls.localCertificateChain();
    if (certificates.isEmpty() && !tls.localCertificate().isNull())
        certificates = {tls.localCertificate()};
    // The order is kept, since the first certificate in the PEM text is taken as the server's own
    // and the rest as its issuers.
    for (const auto& certificate : certificates)
        chain += certificate.toPem();
    const auto key = tls.privateKey().toPem();
    SSL_CTX* native = context->native_handle();
    // Idle connections keep no record buffers; twenty thousand of them would hold 1.3 GB.
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
    // With server preference, the order of kTls12Ciphers decides, not the client's.
    SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    boost::system::error_code failed;
    // These OpenSSL calls report success as 1. The cipher list governs TLS 1.2 only; the TLS 1.3
    // suites stay at the library's defaults.
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1) {
        error = QStringLiteral("the TLS library refused the relay's protocol settings");
        return nullptr;
    }
    context->use_certificate_chain(boost::asio::buffer(chain.constData(), chain.size()), failed);
    if (failed) {
        error = QStringLiteral("cannot use the server certificate: %1")
                    .arg(QString::fromStdString(failed.message()));
        return nullptr;
    }
    // Loaded after the certificate, so OpenSSL can refuse a key that does not belong to it.
    context->use_private_key(boost::asio::buffer(key.constData(), key.size()), ssl::context::pem,
                             failed);
    if (failed) {
        error = QStringLiteral("cannot use the server key: %1")
                    .arg(QString::fromStdString(failed.message()));
        return nullptr;
    }
    return context;
}

} // namespace velmora::relay
