/*
 * Encrypts and authenticates byte arrays with AES-256-GCM, calling OpenSSL through the function
 * table that libCrypto() gives. seal and open take the same path: a context is started with key
 * and nonce, the associated data goes in, then the message, then the final step. They differ in
 * the tag, which is fetched after the final step when sealing and handed over before it when
 * opening. Each call owns its own context, so nothing carries over from one message to the next,
 * and every failure leaves as an exception instead of a partial result.
 */
#include "features/product_discovery/domain/nearby/aes_gcm.h"

#include "core/system/lib_crypto.h"

#include <memory>

namespace velk::aesGcm {

namespace {

// The library is loaded when first used; without it nothing can be sealed or opened.
const LibCrypto& crypto()
{
    if (const LibCrypto* functions = libCrypto())
        return *functions;
    throw AesGcmError("The cryptography library is not available");
}

// Goes to libCrypto() directly because crypto() can throw, and a deleter may run while another
// exception is unwinding. A context exists only after crypto() has found the library.
struct AesGcmContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { libCrypto()->EVP_CIPHER_CTX_free(context); }
};
using AesGcmContext = std::unique_ptr<EVP_CIPHER_CTX, AesGcmContextFree>;

const unsigned char* aesGcmBytes(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

AesGcmContext aesGcmStart(const QByteArray& key, const QByteArray& nonce, bool encrypt)
{
    // The init calls take bare pointers without lengths and read 32 and 12 bytes from them, so a
    // shorter array would be read past its end.
    if (key.size() != keyBytes || nonce.size() != nonceBytes)
        throw std::invalid_argument("AES-GCM needs a 32-byte key and a 12-byte nonce");
    AesGcmContext context(crypto().EVP_CIPHER_CTX_new());
    if (!context)
        throw AesGcmError("No cipher context");
    // The default GCM nonce length is 12 bytes, so key and nonce go in with the cipher.
    const int ok = encrypt ? crypto().EVP_EncryptInit_ex(context.get(), crypto().EVP_aes_256_gcm(), nullptr,
                                                         aesGcmBytes(key), aesGcmBytes(nonce))
                           : crypto().EVP_DecryptInit_ex(context.get(), crypto().EVP_aes_256_gcm(), nullptr,
                                                         aesGcmBytes(key), aesGcmBytes(nonce));
    if (ok != 1)
        throw AesGcmError("The cipher refused its key");
    return context;
}

void aesGcmAddAssociatedData(EVP_CIPHER_CTX* context, const QByteArray& associatedData, bool encrypt)
{
    // Empty associated data gives the same tag as none at all, so the step can be left out.
    if (associatedData.isEmpty())
        return;
    int ignored = 0;
    // A null output buffer tells EVP that the input is associated data: it counts towards the tag
    // but is not encrypted. It has to go in before any message bytes.
    const int ok = encrypt
                       ? crypto().EVP_EncryptUpdate(context, nullptr, &ignored, aesGcmBytes(associatedData),
                                                    int(associatedData.size()))
                       : crypto().EVP_DecryptUpdate(context, nullptr, &ignored, aesGcmBytes(associatedData),
                                                    int(associatedData.size()));
    if (ok != 1)
        throw AesGcmError("The cipher refused the associated data");
}

} // namespace

QByteArray seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& associatedData,
                const QByteArray& plaintext)
{
    AesGcmContext context = aesGcmStart(key, nonce, true);
    aesGcmAddAssociatedData(context.get(), associatedData, true);
    // Left uninitialised because every byte is written below: a 100-byte plaintext gives 116
    // bytes, with the tag at offset 100.
    QByteArray out(plaintext.size() + tagBytes, Qt::Uninitialized);
    auto* buffer = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    // An empty plaintext skips this call; written stays 0 and the result is the 16-byte tag alone.
    if (!plaintext.isEmpty() &&
        crypto().EVP_EncryptUpdate(context.get(), buffer, &written, aesGcmBytes(plaintext),
                                   int(plaintext.size())) != 1)
        throw AesGcmError("Encryption failed");
    int final = 0;
    if (crypto().EVP_EncryptFinal_ex(context.get(), buffer + written, &final) != 1)
        throw AesGcmError("Encryption failed");
    // GCM keeps the length of its input, and the tag is placed at plaintext.size(), so any other
    // count would leave a gap or an overlap.
    if (written + final != plaintext.size())
        throw AesGcmError("Encryption gave an unexpected length");
    // The tag exists only once the final step has run.
    if (crypto().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagBytes),
                                     buffer + plaintext.size()) != 1)
        throw AesGcmError("No authentication tag");
    return out;
}

QByteArray open(const QByteArray& key, const QByteArray& nonce, const QByteArray& associatedData,
                const QByteArray& sealed)
{
    // Too short to hold a tag. This also keeps length below from going negative; exactly 16 bytes
    // is allowed and opens to an empty plaintext.
    if (sealed.size() < tagBytes)
        throw AesGcmAuthenticationError();
    AesGcmContext context = aesGcmStart(key, nonce, false);
    aesGcmAddAssociatedData(context.get(), associatedData, false);
    const qsizetype length = sealed.size() - tagBytes;
    QByteArray plaintext(length, Qt::Uninitialized);
    auto* buffer = reinterpret_cast<unsigned char*>(plaintext.data());
    // Whatever was decrypted is wiped before an error leaves: it is not authenticated.
    const auto fail = [&](auto error) {
        crypto().OPENSSL_cleanse(plaintext.data(), size_t(plaintext.size()));
        // The auto parameter keeps the argument's own type, so a caller can still catch
        // AesGcmAuthenticationError apart from AesGcmError.
        throw error;
    };
    int written = 0;
    if (length > 0 &&
        crypto().EVP_DecryptUpdate(context.get(), buffer, &written, aesGcmBytes(sealed), int(length)) != 1)
        fail(AesGcmError("Decryption failed"));
    // The expected tag goes in before the final step, which is where it is checked.
    QByteArray tag = sealed.right(tagBytes);
    if (crypto().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagBytes), tag.data()) != 1)
        fail(AesGcmError("The cipher refused the tag"));
    int final = 0;
    // A failure here means the computed tag differs from the one set above, hence the
    // authentication error and not AesGcmError.
    if (crypto().EVP_DecryptFinal_ex(context.get(), buffer + written, &final) != 1)
        fail(AesGcmAuthenticationError());
    if (written + final != length)
        fail(AesGcmError("Decryption gave an unexpected length"));
    return plaintext;
}

} // namespace velk::aesGcm
