#include "aes_gcm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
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

// A context kept per thread and direction, with the key it was last set up for: a stream of
// datagrams under one facility key sets the key up once, then only the nonce changes. Making
// and keying a context per datagram cost more than the cipher itself.
class KeptContext {
public:
    ~KeptContext() { OPENSSL_cleanse(_key.data(), _key.size()); }

    // The context readied for one message; null when OpenSSL fails.
    EVP_CIPHER_CTX* ready(QByteArrayView key, QByteArrayView nonce, int encrypt) {
        if (!_context)
            _context.reset(EVP_CIPHER_CTX_new());
        if (!_context)
            return nullptr;
        const bool sameKey = _keyed && std::equal(key.begin(), key.end(), _key.begin());
        // Forgotten until this message has gone through, so a failure part way re-keys.
        _keyed = false;
        const int ok = sameKey ? EVP_CipherInit_ex(_context.get(), nullptr, nullptr, nullptr,
                                                   bytesOf(nonce), encrypt)
                               : EVP_CipherInit_ex(_context.get(), aes256Gcm(), nullptr,
                                                   bytesOf(key), bytesOf(nonce), encrypt);
        if (ok != 1)
            return nullptr;
        std::copy(key.begin(), key.end(), _key.begin());
        return _context.get();
    }
    // The message went through: the next one under the same key may skip the key set-up.
    void done() { _keyed = true; }

private:
    CipherContext _context;
    std::array<char, kAesGcmKeySize> _key{};
    bool _keyed = false;
};

thread_local KeptContext sealing;
thread_local KeptContext opening;

} // namespace

std::optional<QByteArray> aes256GcmSeal(QByteArrayView key, QByteArrayView nonce,
                                        QByteArrayView aad, QByteArrayView plaintext) {
    if (!sizesFit(key, nonce))
        return std::nullopt;
    EVP_CIPHER_CTX* const context = sealing.ready(key, nonce, 1);
    if (!context)
        return std::nullopt;
    QByteArray sealed(plaintext.size() + kAesGcmTagSize, Qt::Uninitialized);
    auto out = reinterpret_cast<unsigned char*>(sealed.data());
    if (!updateInPieces(context, nullptr, aad, true) ||
        !updateInPieces(context, out, plaintext, true))
        return std::nullopt;
    int finalBytes = 0;
    if (EVP_EncryptFinal_ex(context, out + plaintext.size(), &finalBytes) != 1 || finalBytes != 0)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize,
                            out + plaintext.size()) != 1)
        return std::nullopt;
    sealing.done();
    return sealed;
}

std::optional<QByteArray> aes256GcmOpen(QByteArrayView key, QByteArrayView nonce,
                                        QByteArrayView aad, QByteArrayView sealed) {
    if (!sizesFit(key, nonce) || sealed.size() < kAesGcmTagSize)
        return std::nullopt;
    const QByteArrayView ciphertext = sealed.first(sealed.size() - kAesGcmTagSize);
    // EVP's tag setter takes a non-const pointer; give it a copy.
    std::array<char, kAesGcmTagSize> tag{};
    std::copy(sealed.end() - kAesGcmTagSize, sealed.end(), tag.begin());
    EVP_CIPHER_CTX* const context = opening.ready(key, nonce, 0);
    if (!context)
        return std::nullopt;
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    if (!updateInPieces(context, nullptr, aad, false) ||
        !updateInPieces(context, reinterpret_cast<unsigned char*>(plaintext.data()), ciphertext,
                        false))
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, tag.data()) != 1)
        return std::nullopt;
    int finalBytes = 0;
    // The tag is checked here; on failure the plaintext is discarded unread.
    if (EVP_DecryptFinal_ex(context,
                            reinterpret_cast<unsigned char*>(plaintext.data()) + plaintext.size(),
                            &finalBytes) != 1)
        return std::nullopt;
    opening.done();
    return plaintext;
}

} // namespace velmora::detail
