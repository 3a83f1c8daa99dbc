// The update feed reader over any bytes, for an installer, a package, an Android and an iOS
// installation. Only UpdateFormatError may come out; a release that comes back holds a package
// that obeys every rule, lies beside the feed on its host, and is newer than what is installed.

#include "features/app_update/domain/release_reader.h"
#include "features/app_update/domain/update_errors.h"

#include "core/json/json_value.h"
#include "fuzz/fuzz_support.h"

#include <QUrl>

#include <cstdint>

using namespace velk;

namespace {

// The same bytes are read once for each of five installations, and a release that comes back is
// checked according to the channel that asked for it. Channels that deliver a file share the
// package checks here and differ in extension and in how a build number is split for comparison,
// while the store channel is judged by its store id and version. A refusal or an empty result ends
// that reading without further checks. The signature verifier is also run on the input directly,
// apart from any feed.
void appUpdateFeedCheckPackage(const UpdatePackage& package, const QString& extension, const QString& build)
{
    fuzz::check(package.fileName == QStringLiteral("update.") + extension, "a package of another kind");
    fuzz::check(package.size > 0 && package.size <= kUpdatePackageMaxBytes, "a package size out of range");
    // A SHA-256 digest is 32 bytes, hence 64 characters in hexadecimal.
    fuzz::check(package.sha256.size() == 64 && package.sha256 == package.sha256.toLower(),
                "a digest not in lower case");
    fuzz::check(package.path.size() <= 250 && package.path.endsWith(QLatin1Char('.') + extension),
                "a package path");
    fuzz::check(package.build == build, "a package with another build");
    // Whatever the path, the file lies beside the feed on the feed's own host.
    const QUrl feed(QStringLiteral("https://updates.example/velk/updates/v1.json"));
    // Resolving applies the path as a relative reference: "a.msix" becomes /velk/updates/a.msix,
    // "../a.msix" becomes /velk/a.msix and fails the folder check, and a path starting with two
    // slashes would replace the host. A port of -1 means that none was given.
    const QUrl file = feed.resolved(QUrl(package.path));
    fuzz::check(file.scheme() == feed.scheme() && file.host() == feed.host() && file.port() == -1 &&
                    file.userInfo().isEmpty() && !file.hasQuery() && !file.hasFragment() &&
                    file.path().startsWith(QStringLiteral("/velk/updates/")) &&
                    !file.path().contains(QStringLiteral("/../")) &&
                    !file.path().contains(QStringLiteral("/./")),
                "a package outside the feed's folder");
}

void appUpdateFeedRead(const QByteArray& bytes, const UpdateTarget& target)
{
    std::optional<AppRelease> release;
    try {
        // Only the format error is caught, so any other exception leaves the target and stops the
        // fuzzer with this input as a crash.
        release = readAppRelease(bytes, target);
    } catch (const UpdateFormatError&) {
        return;
    }
    if (!release)
        return;
    // The three parts are also what the store case compares below.
    const QList<qint64> version = updateVersionParts(release->version, 3);
    fuzz::check(version.size() == 3, "a version of another length");
    switch (target.channel) {
    case UpdateChannel::windowsInno: {
        fuzz::check(release->package.has_value(), "an installer release without its file");
        const UpdatePackage& package = *release->package;
        appUpdateFeedCheckPackage(package, QStringLiteral("exe"), package.build);
        // An installer build is a single number, so against the installed 104 a release with 105
        // passes and one with 104 fails.
        fuzz::check(compareUpdateVersions(updateVersionParts(package.build, 1),
                                          updateVersionParts(target.build, 1)) > 0,
                    "an installer release that is not newer");
        // The signature is taken from the raw document, while the message is rebuilt from the
        // fields of the returned release. A field that changed between the signed feed and the
        // release therefore makes the verification fail.
        const JsonValue document = *JsonValue::parseUtf8(bytes);
        const JsonValue& entry = document["releases"]["windows-inno-x64"];
        fuzz::check(
            verifyWindowsInnoRelease(windowsInnoReleaseMessage(package.build, package.path, package.sha256,
                                                               package.size, release->version),
                                     entry["signature"]),
            "an installer release whose signature does not check out");
        break;
    }
    case UpdateChannel::windows:
        fuzz::check(release->package.has_value(), "a package release without its file");
        appUpdateFeedCheckPackage(*release->package, QStringLiteral("msix"), release->package->build);
        fuzz::check(compareUpdateVersions(updateVersionParts(release->package->build, 4),
                                          updateVersionParts(target.build, 4)) > 0,
                    "a package release that is not newer");
        break;
    case UpdateChannel::androidDirect:
        fuzz::check(release->package.has_value(), "an Android release without its file");
        appUpdateFeedCheckPackage(*release->package, QStringLiteral("apk"), release->package->build);
        break;
    case UpdateChannel::iosStore:
        fuzz::check(release->storeId && !release->storeId->isEmpty() && release->storeId->size() <= 20,
                    "a store id");
        fuzz::check(compareUpdateVersions(version, updateVersionParts(target.version, 3)) > 0,
                    "a store release that is not newer");
        break;
    // The unavailable target ends up here if the reader ever returns a release for it.
    default:
        fuzz::fail("a release for a channel the feed does not serve");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The build must have the form its channel compares: four parts for the Windows package, one
    // number for the installer.
    const UpdateTarget targets[] = {
        {UpdateChannel::windowsInno, QStringLiteral("1.0.1"), QStringLiteral("104"), std::nullopt},
        {UpdateChannel::windows, QStringLiteral("1.0.1"), QStringLiteral("1.0.1.0"), QStringLiteral("x64")},
        {UpdateChannel::androidDirect, QStringLiteral("1.0.1"), QStringLiteral("104"), std::nullopt},
        {UpdateChannel::iosStore, QStringLiteral("1.0.1"), QStringLiteral("104"), std::nullopt},
        {UpdateChannel::unavailable, QStringLiteral("1.0.1"), QStringLiteral("104"), std::nullopt},
    };
    for (const UpdateTarget& target : targets)
        appUpdateFeedRead(bytes, target);
    // The signature reader on its own: any text is true or false, never an exception.
    fuzz::forEachText(data, size, [](const QString& text) {
        verifyWindowsInnoRelease(QByteArray("message\n"), JsonValue(text));
    });
    return 0;
}
