#pragma once

#include <QByteArray>

#include <stdexcept>

namespace velk {

// A sealed message whose tag does not match: wrong key, wrong associated data or changed bytes.
// Nothing of the plaintext is handed out.
class AesGcmAuthenticationError : public std::runtime_error {
public:
    AesGcmAuthenticationError() : std::runtime_error("The message failed authentication") {}
};

// OpenSSL could not run the cipher at all (no context, a refused key).
class AesGcmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// AES-256 in GCM mode (NIST SP 800-38D) with a 32-byte key, a 12-byte nonce and a 16-byte tag,
// over OpenSSL's EVP interface. Keys and nonces of another size throw std::invalid_argument.
namespace aesGcm {

inline constexpr qsizetype keyBytes = 32;
inline constexpr qsizetype nonceBytes = 12;
inline constexpr qsizetype tagBytes = 16;

// The ciphertext followed by the tag.
QByteArray seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& associatedData,
                const QByteArray& plaintext);

// The plaintext of `sealed` (ciphertext followed by its tag, at least tagBytes long). Throws
// AesGcmAuthenticationError when the tag does not match; whatever was decrypted before the check
// is wiped, not returned.
QByteArray open(const QByteArray& key, const QByteArray& nonce, const QByteArray& associatedData,
                const QByteArray& sealed);

} // namespace aesGcm

} // namespace velk
