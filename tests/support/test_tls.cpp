/*
 * Makes a throwaway certificate authority and a server certificate signed by it, using OpenSSL in
 * memory, then carries them into Qt types as PEM text. The authority has to come first, because
 * the server certificate takes its issuer name and signature from it. A failed check throws, and
 * the smart pointers free what was already built.
 */
#include "test_tls.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace velmora::test {
namespace {

// Turns an OpenSSL free function into a deleter type, so the pointers need no stored function
// pointer.
template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "EC key generation");
    return key;
}

// Adds one extension from its OpenSSL text form. The context gives access to both certificates,
// which "hash" needs to reach the subject's public key, so the key must be set before this is
// called.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "certificate extension");
    // Stores a copy at the end of the list, so the original still has to be freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed authority; otherwise the result is a server certificate signed
// with issuerKey.
Cert newCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
             const QString& serverIp = {}) {
    Cert cert(X509_new());
    require(cert != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until seven days from now, so a slightly slow clock on the checking
    // side does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate copies its own subject as issuer, so the subject name must be
    // filled in before this.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (issuer == nullptr) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        QByteArray names = "IP:127.0.0.1,DNS:localhost";
        if (!serverIp.isEmpty())
            names += ",IP:" + serverIp.toLatin1();
        addExtension(cert.get(), signer, NID_subject_alt_name, names.constData());
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all the fields and extensions set above. The
    // call returns the signature size, or 0 on failure.
    require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

QByteArray pemOf(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copies the bytes, since the buffer belongs to the BIO and goes away with it on return.
    return QByteArray(data, size);
}

QByteArray pemOf(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the key is written unencrypted and Qt can load it
    // without a password.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

} // namespace

// The folder must already exist, or opening the CA file throws. The two serials differ because one
// issuer must not reuse a number.
TestTls makeTestTls(const QString& folder, const QString& serverIp) {
    const Key caKey = newKey();
    const Cert ca = newCert(caKey.get(), "Velmora test CA", nullptr, nullptr, 1);
    const Key leafKey = newKey();
    const Cert leaf = newCert(leafKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2, serverIp);

    TestTls tls;
    tls.ca = QSslCertificate(pemOf(ca.get()), QSsl::Pem);
    tls.leaf = QSslCertificate(pemOf(leaf.get()), QSsl::Pem);
    tls.leafKey = QSslKey(pemOf(leafKey.get()), QSsl::Ec, QSsl::Pem);
    tls.caFile = folder + QStringLiteral("/test-ca.pem");
    QFile file(tls.caFile);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "writing the CA file");
    file.write(tls.ca.toPem());
    return tls;
}

QSslConfiguration serverConfiguration(const TestTls& tls) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain({tls.leaf, tls.ca});
    config.setPrivateKey(tls.leafKey);
    // The server does not ask clients for a certificate; clients still verify the server against
    // the authority if set to do so.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace velmora::test
