#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace velk {

class JsonValue;

// An RSA public key that Windows installer releases are checked with. The application has one,
// built in (builtIn()); tests make their own from a key pair they generate.
class ReleaseKey {
public:
    // From the modulus in hexadecimal and the public exponent; throws std::invalid_argument when
    // they do not make an RSA key.
    static ReleaseKey fromModulus(const QByteArray& modulusHex, unsigned long exponent);
    // The release key the build was made with, built on first use and kept for the run.
    static const ReleaseKey& builtIn();

    // Bytes of the modulus (384 for the 3072-bit release key): the length of every signature.
    int modulusBytes() const;
    // True when the signature is a PKCS#1 v1.5 SHA-256 signature of the message under this key.
    bool verify(const QByteArray& message, const QByteArray& signature) const;

private:
    struct Key;
    std::shared_ptr<Key> m_key;
};

// The first line of every signed release message: 24 characters, the same for every release.
QByteArray windowsInnoReleaseLabel();

// The six lines a Windows installer release is signed over, each ended by a line feed.
QByteArray windowsInnoReleaseMessage(const QString& build, const QString& path, const QString& sha256,
                                     qint64 size, const QString& version);

// Whether `signature` (the feed's value: a Base64 string of at most 1024 characters) signs the
// message under the key. Anything malformed (not a string, too long, not strict Base64, the wrong
// length) is false, never an exception.
bool verifyWindowsInnoRelease(const QByteArray& message, const JsonValue& signature,
                              const ReleaseKey& key = ReleaseKey::builtIn());

} // namespace velk
