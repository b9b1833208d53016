/*
 * Seals and opens through one-off OpenSSL contexts, with the 16-byte tag kept behind the
 * ciphertext in both directions. The OpenSSL steps form a chain of && tests, so the first failure
 * skips the rest and the context is still freed. referenceSeal reports failure as an empty array,
 * which no success can give as the tag alone is 16 bytes; referenceOpen needs an optional because
 * an empty plaintext is a valid result.
 */
#pragma once

// AES-256-GCM straight through OpenSSL with any nonce length, so tests can build envelopes
// independently of the code under test (including ones the code must refuse).

#include <QByteArray>
#include <QByteArrayView>

#include <openssl/evp.h>

#include <optional>

namespace velmora::testing_gcm {

inline const unsigned char* bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

// Ciphertext followed by the 16-byte tag.
inline QByteArray referenceSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                QByteArrayView plaintext) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plaintext.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int len = 0;
    // The nonce length must be set after the cipher is chosen and before the nonce is passed, or
    // OpenSSL would read its default of 12 bytes.
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx, nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
              EVP_EncryptUpdate(ctx, nullptr, &len, bytes(aad), int(aad.size())) == 1 &&
              EVP_EncryptUpdate(ctx, o, &len, bytes(plaintext), int(plaintext.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, o + plaintext.size(), &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, o + plaintext.size()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? out : QByteArray();
}

inline std::optional<QByteArray> referenceOpen(QByteArrayView key, QByteArrayView nonce,
                                               QByteArrayView aad, QByteArrayView sealed) {
    if (sealed.size() < 16)
        return std::nullopt;
    const qsizetype size = sealed.size() - 16;
    // A copy, because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
    QByteArray tag = sealed.last(16).toByteArray();
    QByteArray out(size, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The tag is compared only in EVP_DecryptFinal_ex, so it has to be set before, and `out` must
    // not be returned until that call succeeds.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx, nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
              EVP_DecryptUpdate(ctx, nullptr, &len, bytes(aad), int(aad.size())) == 1 &&
              EVP_DecryptUpdate(ctx, o, &len, bytes(sealed), int(size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx, o + size, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace velmora::testing_gcm
