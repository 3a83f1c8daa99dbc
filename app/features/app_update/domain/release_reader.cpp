/*
 * Turns the JSON feed into one answer for one installation: a newer release or none.
 * readAppRelease looks up the entry under the target's feed key, checks its version and then
 * branches by channel: direct packages are compared by build, store releases by version, and Inno
 * Setup releases by build once their signature holds. Versions become number lists of a fixed
 * length through updateVersionParts, which compareUpdateVersions depends on. Malformed data
 * throws, so an empty result is kept apart from a broken feed.
 */
#include "features/app_update/domain/release_reader.h"

#include "core/json/json_value.h"
#include "features/app_update/domain/update_errors.h"

namespace velk {

namespace {

// Counts the whole path with its extension; 250 characters pass and 251 fail.
constexpr qsizetype kReleasePathMaxCharacters = 250;

// ASCII digits only. QChar::isDigit() would also accept the decimal digits of other scripts.
bool releaseReaderIsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool releaseReaderIsAlnum(QChar c)
{
    return releaseReaderIsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Both bounds are inclusive, so a minimum of 1 is what rejects empty text.
bool releaseReaderDigits(const QString& text, qsizetype min, qsizetype max)
{
    if (text.size() < min || text.size() > max)
        return false;
    for (const QChar c : text) {
        if (!releaseReaderIsDigit(c))
            return false;
    }
    return true;
}

// A segment starts with a letter or digit and goes on with letters, digits, ".", "_" or "-": no
// empty segment, no "." or "..", no hidden name.
bool releaseReaderSegment(QStringView segment)
{
    if (segment.isEmpty() || !releaseReaderIsAlnum(segment.front()))
        return false;
    for (const QChar c : segment) {
        if (!releaseReaderIsAlnum(c) && c != QLatin1Char('.') && c != QLatin1Char('_') &&
            c != QLatin1Char('-'))
            return false;
    }
    return true;
}

// The split keeps empty pieces, so a leading or doubled slash yields an empty segment and fails.
// With "exe", "win/update.exe" passes, while "/update.exe", "win//update.exe", "../update.exe" and
// "update.EXE" do not. Backslashes, colons and percent signs are outside the segment alphabet.
bool releaseReaderPath(const QString& path, const QString& extension)
{
    if (path.size() > kReleasePathMaxCharacters ||
        !path.endsWith(QLatin1Char('.') + extension, Qt::CaseSensitive))
        return false;
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
        if (!releaseReaderSegment(segment))
            return false;
    }
    return true;
}

bool releaseReaderDigest(const QString& digest)
{
    if (digest.size() != 64)
        return false;
    for (const QChar c : digest) {
        const bool hex = releaseReaderIsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

// Checks only that the build is text; its digits are checked when the caller passes it to
// updateVersionParts.
QString releaseReaderBuild(const JsonValue& entry)
{
    const std::optional<QString> build = entry["build"].asString();
    if (!build)
        throw UpdateFormatError("Invalid build");
    return *build;
}

} // namespace

QList<qint64> updateVersionParts(const QString& text, int count)
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() > count)
        throw UpdateFormatError("Invalid numeric version");
    QList<qint64> parts;
    for (const QString& piece : pieces) {
        // Empty pieces survive the split, so "", "1." and "1..2" all fail here. Ten digits reach
        // at most 9999999999, which fits a qint64 but not a 32-bit integer, so the conversion
        // below cannot overflow.
        if (!releaseReaderDigits(piece, 1, 10))
            throw UpdateFormatError("Invalid numeric version");
        parts.append(piece.toLongLong());
    }
    while (parts.size() < count)
        parts.append(0);
    return parts;
}

int compareUpdateVersions(const QList<qint64>& a, const QList<qint64>& b)
{
    // The first differing part decides: 1.10.0 is newer than 1.9.0 because 10 is greater than 9,
    // where a text comparison would say the opposite. Parts beyond the shorter list are ignored,
    // so both sides must be made with the same count.
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

UpdatePackage readUpdatePackage(const JsonValue& release, const QString& extension, const QString& build)
{
    const std::optional<QString> path = release["path"].asString();
    const std::optional<QString> digest = release["sha256"].asString();
    // Integers only: 12.0 is a real and fails.
    const std::optional<qint64> size = release["size"].asInteger();
    // The presence tests come before the dereferences and rely on short-circuit evaluation. A size
    // of exactly kUpdatePackageMaxBytes is still allowed; zero is not.
    if (!path || !releaseReaderPath(*path, extension) || !digest || !releaseReaderDigest(*digest) || !size ||
        *size <= 0 || *size > kUpdatePackageMaxBytes)
        throw UpdateFormatError("Invalid update package");
    // The local file name is built from the extension alone, so nothing in the feed's path can
    // influence where the download is stored under that name.
    UpdatePackage package;
    package.path = *path;
    package.fileName = QStringLiteral("update.") + extension;
    package.sha256 = digest->toLower();
    package.size = *size;
    package.build = build;
    return package;
}

std::optional<AppRelease> readAppRelease(const QByteArray& feed, const UpdateTarget& target,
                                         const ReleaseKey& key)
{
    JsonParseError parseError;
    const std::optional<JsonValue> document = JsonValue::parseUtf8(feed, &parseError);
    if (!document)
        throw UpdateFormatError(parseError.message.toStdString());
    const JsonValue& releases = (*document)["releases"];
    if (!document->isObject() || (*document)["schema"].asDouble() != 1.0 || !releases.isObject())
        throw UpdateFormatError("Invalid update feed");

    const std::optional<QString> feedKey = target.feedKey();
    const JsonValue* entry = feedKey ? releases.find(*feedKey) : nullptr;
    // A target without a feed key, an absent entry and a null entry all end in the same error; an
    // entry of another kind is reported as malformed instead.
    if (!entry || entry->isNull())
        throw UpdateFormatError("Channel is not published");
    if (!entry->isObject())
        throw UpdateFormatError("Invalid release");

    const std::optional<QString> version = (*entry)["version"].asString();
    if (!version)
        throw UpdateFormatError("Invalid version");
    // Parsed before the branch, so a bad version fails for channels that compare builds as well.
    const QList<qint64> versionParts = updateVersionParts(*version, 3);

    switch (target.channel) {
    case UpdateChannel::androidDirect:
    case UpdateChannel::windows: {
        const QString build = releaseReaderBuild(*entry);
        const bool android = target.channel == UpdateChannel::androidDirect;
        const int count = android ? 1 : 4;
        if (compareUpdateVersions(updateVersionParts(build, count),
                                  updateVersionParts(target.build, count)) <= 0)
            return std::nullopt;
        return AppRelease{
            *version,
            readUpdatePackage(*entry, android ? QStringLiteral("apk") : QStringLiteral("msix"), build),
            std::nullopt};
    }
    case UpdateChannel::iosStore:
    case UpdateChannel::macStore: {
        const std::optional<QString> storeId = (*entry)["storeId"].asString();
        // The identifier stays text: 20 digits can exceed the range of a qint64.
        if (!storeId || !releaseReaderDigits(*storeId, 1, 20))
            throw UpdateFormatError("Invalid App Store ID");
        if (compareUpdateVersions(versionParts, updateVersionParts(target.version, 3)) <= 0)
            return std::nullopt;
        return AppRelease{*version, std::nullopt, *storeId};
    }
    case UpdateChannel::windowsInno: {
        const QString build = releaseReaderBuild(*entry);
        const QList<qint64> buildParts = updateVersionParts(build, 1);
        const QList<qint64> installedParts = updateVersionParts(target.build, 1);
        // The package is read before the builds are compared, unlike for the other package
        // channels, because the signature covers its path, digest and size.
        UpdatePackage package = readUpdatePackage(*entry, QStringLiteral("exe"), build);
        // The signed text is rebuilt from the values just read, so a change to the version, build,
        // path, size or digest in the feed makes the signature fail.
        const QByteArray message =
            windowsInnoReleaseMessage(build, package.path, package.sha256, package.size, *version);
        if (!verifyWindowsInnoRelease(message, (*entry)["signature"], key))
            throw UpdateFormatError("Invalid Windows release signature");
        if (compareUpdateVersions(buildParts, installedParts) <= 0)
            return std::nullopt;
        return AppRelease{*version, std::move(package), std::nullopt};
    }
    // These channels are listed instead of using a default, so a compiler can warn when a new
    // channel is left out of the switch.
    case UpdateChannel::androidPlay:
    case UpdateChannel::macDirect:
    case UpdateChannel::unavailable:
        break;
    }
    return std::nullopt;
}

} // namespace velk
