#pragma once

#include "core/json/json_value.h"
#include "features/app_update/domain/release_signature.h"
#include "features/app_update/domain/update_types.h"

#include <QByteArray>
#include <QString>

namespace velk::test {

// A 3072-bit key pair made once per test run; the application's own key never signs in tests.
class TestReleaseSigner {
public:
    static const TestReleaseSigner& instance();

    const ReleaseKey& key() const { return m_key; }
    // PKCS#1 v1.5 SHA-256 signature of the message, in Base64.
    QString sign(const QByteArray& message) const;

private:
    TestReleaseSigner();
    std::shared_ptr<void> m_pair;
    ReleaseKey m_key;
};

// A Windows installer entry signed with the test key for a file of these bytes.
struct InnoEntry {
    QString version = QStringLiteral("1.0.2");
    QString build = QStringLiteral("105");
    QString path = QStringLiteral("velk/update.exe");
    qint64 size = 0;
    QString sha256;

    static InnoEntry forFile(const QByteArray& bytes);
    // The entry as the feed holds it, signed over exactly these fields.
    JsonValue json() const;
};

// A feed of schema 1 with one entry under `key`.
QByteArray updateFeedWith(const QString& key, const JsonValue& entry);
QString sha256Hex(const QByteArray& bytes);

inline UpdateTarget innoTarget(const QString& build = QStringLiteral("104"))
{
    return UpdateTarget{UpdateChannel::windowsInno, QStringLiteral("1.0.1"), build, std::nullopt};
}

inline UpdateTarget packageTarget(const QString& build = QStringLiteral("1.0.1.0"))
{
    return UpdateTarget{UpdateChannel::windows, QStringLiteral("1.0.1"), build, QStringLiteral("x64")};
}

} // namespace velk::test
