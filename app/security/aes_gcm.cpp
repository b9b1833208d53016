#include "aes_gcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace velmora::detail {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytesOf(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

// EVP takes int lengths; feed large inputs in pieces. `out` may be null (associated data).
bool updateInPieces(EVP_CIPHER_CTX* context, unsigned char* out, QByteArrayView in, bool encrypt) {
    constexpr qsizetype kPiece = qsizetype(1) << 30;
    for (qsizetype done = 0; done < in.size();) {
        const int piece = static_cast<int>(std::min(kPiece, in.size() - done));
        int written = 0;
        const unsigned char* from = bytesOf(in) + done;
        unsigned char* to = out ? out + done : nullptr;
        const int ok = encrypt ? EVP_EncryptUpdate(context, to, &written, from, piece)
                               : EVP_DecryptUpdate(context, to, &written, from, piece);
        if (ok != 1 || (out && written != piece))
            return false;
        done += piece;
    }
    return true;
}

// Fetched once: EVP_aes_256_gcm() fetches the implementation again on every init, which costs
// more than the cipher itself on a datagram.
const EVP_CIPHER* aes256Gcm() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

bool sizesFit(QByteArrayView key, QByteArrayView nonce) {
    return key.size() == kAesGcmKeySize && nonce.size() == kAesGcmNonceSize;
}

} // namespace

std::optional<QByteArray> aes256GcmSeal(QByteArrayView key, QByteArrayView nonce,
                                        QByteArrayView aad, QByteArrayView plaintext) {
    if (!sizesFit(key, nonce))
        return std::nullopt;
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_EncryptInit_ex(context.get(), aes256Gcm(), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
        return std::nullopt;
    QByteArray sealed(plaintext.size() + kAesGcmTagSize, Qt::Uninitialized);
    auto out = reinterpret_cast<unsigned char*>(sealed.data());
    if (!updateInPieces(context.get(), nullptr, aad, true) ||
        !updateInPieces(context.get(), out, plaintext, true))
        return std::nullopt;
    int finalBytes = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + plaintext.size(), &finalBytes) != 1 ||
        finalBytes != 0)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize,
                            out + plaintext.size()) != 1)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> aes256GcmOpen(QByteArrayView key, QByteArrayView nonce,
                                        QByteArrayView aad, QByteArrayView sealed) {
    if (!sizesFit(key, nonce) || sealed.size() < kAesGcmTagSize)
        return std::nullopt;
    const QByteArrayView ciphertext = sealed.first(sealed.size() - kAesGcmTagSize);
    // EVP's tag setter takes a non-const pointer; give it a copy.
    QByteArray tag = sealed.last(kAesGcmTagSize).toByteArray();
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_DecryptInit_ex(context.get(), aes256Gcm(), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
        return std::nullopt;
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    if (!updateInPieces(context.get(), nullptr, aad, false) ||
        !updateInPieces(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()),
                        ciphertext, false))
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, tag.data()) != 1)
        return std::nullopt;
    int finalBytes = 0;
    // The tag is checked here; on failure the plaintext is discarded unread.
    if (EVP_DecryptFinal_ex(context.get(),
                            reinterpret_cast<unsigned char*>(plaintext.data()) + plaintext.size(),
                            &finalBytes) != 1)
        return std::nullopt;
    return plaintext;
}

} // namespace velmora::detail
