/*
 * Feeds hand-made update feeds to the release reader and checks which release comes out, or which
 * rule refused the feed. A read has three outcomes: a release, an empty optional when nothing
 * newer is published, and an UpdateFormatError whose message names the broken rule. The helpers
 * turn that message into a string, so a table of cases can compare it in a loop. Installer entries
 * are signed with a test key, and fields are changed either before signing, to reach a later rule,
 * or after it, to break the signature. One test checks the built-in key with a fixed signature.
 */
#include "features/app_update/domain/release_reader.h"
#include "features/app_update/domain/update_errors.h"
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velk;
using namespace velk::test;

namespace {

// The message of the failure, or "" when the read succeeded.
QString releaseReaderFailure(const std::function<void()>& read)
{
    // Only format errors are turned into text; an exception of another type escapes and fails the
    // test.
    try {
        read();
    } catch (const UpdateFormatError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

std::optional<AppRelease> readWithTestKey(const QByteArray& feed, const UpdateTarget& target)
{
    // The entries are signed by the test signer, so its key is passed in place of the built-in
    // default.
    return readAppRelease(feed, target, TestReleaseSigner::instance().key());
}

JsonValue packageEntry(const QString& build, const JsonValue& path)
{
    // The digest only has the right shape, 64 hex digits, and belongs to no file; the reader never
    // sees the package's bytes.
    return JsonValue::object({{"version", "1.0.2"},
                              {"build", build},
                              {"path", path},
                              {"size", 10},
                              {"sha256", QString(64, QLatin1Char('a'))}});
}

} // namespace

TEST(UpdateFeedReader, FeedAndEntryShapesFailWithTheirRule)
{
    // Both copies are changed after signing. They still fail with the version and build messages,
    // so field types are checked before the signature.
    const InnoEntry inno = InnoEntry::forFile("installer");
    JsonValue numberVersion = inno.json();
    numberVersion.insert("version", 7);
    JsonValue numberBuild = inno.json();
    numberBuild.insert("build", 105);
    struct Case {
        const char* name;
        QByteArray feed;
        const char* error;
    };
    // A missing key and a null entry both count as not published, while an entry of another type
    // is an invalid release. The "no entry" case has an entry, but under the package channel's
    // key.
    const Case cases[] = {
        {"schema 2", R"({"schema":2,"releases":{}})", "Invalid update feed"},
        {"no releases", R"({"schema":1})", "Invalid update feed"},
        {"releases a list", R"({"schema":1,"releases":[]})", "Invalid update feed"},
        {"a list", R"([1])", "Invalid update feed"},
        {"no entry", R"({"schema":1,"releases":{"windows-x64":{}}})", "Channel is not published"},
        {"null entry", R"({"schema":1,"releases":{"windows-inno-x64":null}})", "Channel is not published"},
        {"text entry", R"({"schema":1,"releases":{"windows-inno-x64":"x"}})", "Invalid release"},
        {"number version", updateFeedWith("windows-inno-x64", numberVersion), "Invalid version"},
        {"number build", updateFeedWith("windows-inno-x64", numberBuild), "Invalid build"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(releaseReaderFailure([&] { readWithTestKey(c.feed, innoTarget()); }),
                  QLatin1String(c.error))
            << c.name;

    // Not UTF-8, not JSON: format errors too, with the parser's own message.
    for (const QByteArray& broken :
         {QByteArray("{\"schema\":1,\"releases\":{\"a\":\"\xff\"}}"), QByteArray("{"), QByteArray()})
        EXPECT_THROW(readWithTestKey(broken, innoTarget()), UpdateFormatError);
}

TEST(UpdateFeedReader, VersionsAreOneToThreeNumericParts)
{
    struct Case {
        const char* version;
        bool valid;
    };
    const Case cases[] = {
        {"1.2.x", false},        {"", false},   {"1.12345678901", false}, {"1.2.3.4", false}, {"1..2", false},
        {".1", false},           {"1.", false}, {"\u0661.2", false},      {"01.2", true},     {"1", true},
        {"1234567890.0.1", true}};
    for (const Case& c : cases) {
        InnoEntry inno = InnoEntry::forFile("installer");
        // Set before json() signs the entry, so the signature fits and the version rule alone
        // decides.
        inno.version = QString::fromUtf8(c.version);
        const QString failure = releaseReaderFailure(
            [&] { readWithTestKey(updateFeedWith("windows-inno-x64", inno.json()), innoTarget()); });
        EXPECT_EQ(failure, c.valid ? QString() : QStringLiteral("Invalid numeric version")) << c.version;
    }
    // Missing parts are filled with zeros up to the requested count, so 01.2 becomes 1, 2, 0.
    EXPECT_EQ(updateVersionParts(QStringLiteral("01.2"), 3), (QList<qint64>{1, 2, 0}));
    EXPECT_EQ(compareUpdateVersions({1, 2, 0}, {1, 2, 0}), 0);
    // Parts compare as numbers: 2 is below 10, although as text "10" would sort before "2".
    EXPECT_LT(compareUpdateVersions({1, 2, 0}, {1, 10, 0}), 0);
    // A ten-digit part such as 9999999999 exceeds 32 bits, which is why the parts are qint64.
    EXPECT_GT(compareUpdateVersions({9999999999}, {104}), 0);
}

TEST(UpdateFeedReader, PackagePathSizeAndDigestFollowTheirRules)
{
    // 5 characters of folder, 241 letters and 4 of extension make 250, the longest path allowed;
    // the case with 242 letters is one too long.
    const QString longest = QStringLiteral("velk/") + QString(241, QLatin1Char('a')) + QStringLiteral(".exe");
    ASSERT_EQ(longest.size(), 250);
    struct Case {
        QString path;
        JsonValue size;
        QString digest;
        bool valid;
    };
    const QString digest = sha256Hex("installer");
    // Sizes run from 1 to 1073741824 inclusive and must be JSON integers, so 12.0 and "9" fail
    // although their values look usable. A path must be relative, use forward slashes, have no
    // empty or parent parts and end in lowercase .exe.
    const Case cases[] = {
        {QStringLiteral("velk/update.exe"), 9, digest, true},
        {QStringLiteral("velk/v1.0_2-b/update.exe"), 9, digest, true},
        {longest, 9, digest, true},
        {QStringLiteral("velk/update.exe"), 9, digest.toUpper(), true},
        {QStringLiteral("velk//update.exe"), 9, digest, false},
        {QStringLiteral(".velk/update.exe"), 9, digest, false},
        {QStringLiteral("velk/up date.exe"), 9, digest, false},
        {QStringLiteral("velk/update.exe.bak"), 9, digest, false},
        {QStringLiteral("velk/update.EXE"), 9, digest, false},
        {QStringLiteral("/velk/update.exe"), 9, digest, false},
        {QStringLiteral("velk/../update.exe"), 9, digest, false},
        {QStringLiteral("https://host/update.exe"), 9, digest, false},
        {QStringLiteral("velk\\update.exe"), 9, digest, false},
        {QStringLiteral("velk/") + QString(242, QLatin1Char('a')) + QStringLiteral(".exe"), 9, digest, false},
        {QStringLiteral("velk/update.exe"), 0, digest, false},
        {QStringLiteral("velk/update.exe"), -1, digest, false},
        {QStringLiteral("velk/update.exe"), 1073741825LL, digest, false},
        {QStringLiteral("velk/update.exe"), 1073741824LL, digest, true},
        {QStringLiteral("velk/update.exe"), 12.0, digest, false},
        {QStringLiteral("velk/update.exe"), "9", digest, false},
        {QStringLiteral("velk/update.exe"), 9, digest.left(63), false},
        {QStringLiteral("velk/update.exe"), 9, digest.left(63) + QLatin1Char('g'), false},
    };
    for (const Case& c : cases) {
        InnoEntry inno = InnoEntry::forFile("installer");
        inno.path = c.path;
        inno.sha256 = c.digest;
        // A whole-number size goes in before signing, so that the valid cases also pass the
        // signature check.
        if (c.size.isInteger())
            inno.size = *c.size.asInteger();
        JsonValue entry = inno.json();
        // Puts the raw value in again, which is how 12.0 and "9" reach the reader, as they cannot
        // be stored in the entry's integer field.
        entry.insert("size", c.size);
        std::optional<AppRelease> release;
        const QString failure = releaseReaderFailure(
            [&] { release = readWithTestKey(updateFeedWith("windows-inno-x64", entry), innoTarget()); });
        EXPECT_EQ(failure, c.valid ? QString() : QStringLiteral("Invalid update package"))
            << c.path.toStdString();
        if (c.valid) {
            ASSERT_TRUE(release && release->package);
            EXPECT_EQ(release->package->path, c.path);
            // The upper-case digest comes back in the same form as the others, so later
            // comparisons need not care about case.
            EXPECT_EQ(release->package->sha256, digest);
            // The name is fixed and not taken from the path: even the longest path, which ends in
            // 241 letters and .exe, gives update.exe.
            EXPECT_EQ(release->package->fileName, QStringLiteral("update.exe"));
        }
    }
}

TEST(UpdateFeedReader, PackageBuildsCompareInFourPartsBeforeThePackageIsRead)
{
    // Reading this path would raise an error, so getting no release without one proves that the
    // build was compared first.
    const JsonValue badPath = "not a/valid path";
    struct Case {
        const char* feedBuild;
        const char* installed;
        JsonValue path;
        bool release;
    };
    const Case cases[] = {
        {"1.0.1", "1.0.1.0", badPath, false},
        {"1.0.0.9", "1.0.1.0", badPath, false},
        {"1.0.1.1", "1.0.1.0", "velk/update.msix", true},
        {"2", "1.0.1.0", "velk/update.msix", true},
    };
    for (const Case& c : cases) {
        const auto release = readWithTestKey(updateFeedWith("windows-x64", packageEntry(c.feedBuild, c.path)),
                                             packageTarget(QString::fromLatin1(c.installed)));
        ASSERT_EQ(release.has_value(), c.release) << c.feedBuild;
        if (release) {
            EXPECT_EQ(release->version, QStringLiteral("1.0.2"));
            ASSERT_TRUE(release->package);
            EXPECT_EQ(release->package->fileName, QStringLiteral("update.msix"));
            // The build keeps the feed's own spelling; the zeros are added only for the
            // comparison.
            EXPECT_EQ(release->package->build, QString::fromLatin1(c.feedBuild));
        }
    }
    // Five parts are one more than a package build may have, and that is an error, not merely an
    // older build.
    EXPECT_EQ(releaseReaderFailure([] {
                  readWithTestKey(updateFeedWith("windows-x64", packageEntry("1.0.1.0.1", "a.msix")),
                                  packageTarget());
              }),
              QStringLiteral("Invalid numeric version"));
    // The feed key carries the architecture: an entry for another one is not this channel's.
    UpdateTarget arm = packageTarget();
    arm.architecture = QStringLiteral("arm64");
    EXPECT_EQ(releaseReaderFailure(
                  [&] { readWithTestKey(updateFeedWith("windows-x64", packageEntry("2", "a.msix")), arm); }),
              QStringLiteral("Channel is not published"));
}

TEST(UpdateFeedReader, InstallerReleasesNeedTheirSignatureEvenWhenOlder)
{
    const InnoEntry newer = InnoEntry::forFile("installer bytes");
    const auto release = readWithTestKey(updateFeedWith("windows-inno-x64", newer.json()), innoTarget("104"));
    ASSERT_TRUE(release && release->package);
    EXPECT_EQ(release->version, QStringLiteral("1.0.2"));
    EXPECT_EQ(release->package->build, QStringLiteral("105"));
    // "installer bytes" is 15 bytes long.
    EXPECT_EQ(release->package->size, 15);

    InnoEntry older = newer;
    // The version stays at 1.0.2, so it is the build, 103 against the installed 104, that makes
    // this release older.
    older.build = QStringLiteral("103");
    EXPECT_FALSE(readWithTestKey(updateFeedWith("windows-inno-x64", older.json()), innoTarget("104")));
    InnoEntry same = newer;
    same.build = QStringLiteral("104");
    EXPECT_FALSE(readWithTestKey(updateFeedWith("windows-inno-x64", same.json()), innoTarget("104")));

    // Changes one bit of the decoded bytes and encodes them again, so the text is still valid
    // Base64 and only the signature check can refuse it.
    const auto flipped = [](const JsonValue& entry) {
        QByteArray bytes = QByteArray::fromBase64(entry["signature"].asString()->toLatin1());
        bytes[100] = char(bytes[100] ^ 0x01);
        return QString::fromLatin1(bytes.toBase64());
    };
    // 383 bytes encode to 512 characters just as 384 do, the last one being padding, so only the
    // decoded length shows the missing byte.
    const auto shortened = [](const JsonValue& entry) {
        return QString::fromLatin1(
            QByteArray::fromBase64(entry["signature"].asString()->toLatin1()).left(383).toBase64());
    };
    // The older build would give no release if builds were compared first. Expecting the signature
    // error for it as well fixes the order: signature first, then build, the reverse of what
    // packages do.
    for (const InnoEntry& base : {newer, older}) {
        const JsonValue signedEntry = base.json();
        struct Case {
            const char* name;
            JsonValue signature;
            std::optional<qint64> size;
        };
        const Case cases[] = {
            {"1025 characters", QString(1025, QLatin1Char('A')), std::nullopt},
            {"bad Base64", signedEntry["signature"].asString()->replace(0, 1, QStringLiteral("*")),
             std::nullopt},
            {"unpadded", signedEntry["signature"].asString()->left(511), std::nullopt},
            {"one flipped bit", flipped(signedEntry), std::nullopt},
            {"383 bytes", shortened(signedEntry), std::nullopt},
            {"a number", 7, std::nullopt},
            {"missing", JsonValue(), std::nullopt},
            {"the size changed", signedEntry["signature"], base.size + 1},
        };
        for (const Case& c : cases) {
            JsonValue entry = signedEntry;
            // A null in the table means that the key is left out altogether, not that a null is
            // written.
            if (c.signature.isNull())
                entry.remove("signature");
            else
                entry.insert("signature", c.signature);
            // The signature itself is untouched here, so the refusal shows that the size is part
            // of what is signed.
            if (c.size)
                entry.insert("size", *c.size);
            EXPECT_EQ(releaseReaderFailure([&] {
                          readWithTestKey(updateFeedWith("windows-inno-x64", entry), innoTarget("104"));
                      }),
                      QStringLiteral("Invalid Windows release signature"))
                << c.name << " on build " << base.build.toStdString();
        }
    }
    // Signed under the test key, so the built-in key refuses it.
    EXPECT_EQ(releaseReaderFailure(
                  [&] { readAppRelease(updateFeedWith("windows-inno-x64", newer.json()), innoTarget()); }),
              QStringLiteral("Invalid Windows release signature"));
}

TEST(UpdateFeedReader, TheBuiltInKeyChecksWhatTheSigningScriptSigns)
{
    // Made by scripts/sign_release.sh with the release key for a six-byte installer "hello\n".
    const QByteArray message = windowsInnoReleaseMessage(
        QStringLiteral("105"), QStringLiteral("velk/update.exe"),
        QStringLiteral("5891B5B522D5DF086D0FF0B110FBD9D21BB4FC7163AF34D08286A2E846F6BE03"), 6,
        QStringLiteral("1.0.2"));
    const JsonValue signature = QStringLiteral(
        "C40aSJlw8IG7XztXnJoOKNvL4s8ZsNUuyg86EgtY1wpQ+DoS5CS8ov994GglwLq0/"
        "HwORqE9DCz2z3BC4xwUphCFjgXh88p1YUHI7BzgGrekjm09NckchaRvmLuSEL6mN1jtZJ2KA+"
        "HH1GLMtAeYp6b9n3U7DlTqOrCIX5ZQq6b9nYabDs0D0C5jCH5w7AP61UxIxOhsDlpNM6SU/"
        "sQ6mIu9PibpGJMjVB1iQ3eCP3wh7OiFYyD905vzhueDzxSzF1bZLFLDTt2rI90p0HvPfj9bBWhXS0BM/Of2jn/"
        "zE0yg21evogVOJMX9cJEblERC64z76imSASxaljzFHy9yews+nVPNmIHzdKr7tB9gJLe5EOfl9zhlQpOclZDAvSNouZFflT+"
        "2MZL4GVIhCpuw2TjyprqLfJ4zu5WcwRJ9RVpstjWA4cbQMW+4yN9gS//fEL4bqFwIoX1KQzaFIwt4bCzQTMrFzfZLePrcs/"
        "cUIxNHSZas8y5DtOv+z92tZ8w3");
    // 384 bytes are 3072 bits, and an RSA signature is as long as its modulus.
    EXPECT_EQ(ReleaseKey::builtIn().modulusBytes(), 384);
    EXPECT_EQ(windowsInnoReleaseLabel().size(), 24);
    // Pins the layout the signing script has to share: label, version, build, path, size and
    // digest, each on its own line. This order differs from the order of the function's arguments.
    EXPECT_TRUE(message.startsWith(windowsInnoReleaseLabel() + "\n1.0.2\n105\nvelk/update.exe\n6\n5891b5b5"));
    EXPECT_TRUE(verifyWindowsInnoRelease(message, signature));
    // The same message and signature must fail under another key, and one added byte must fail
    // under the right one.
    EXPECT_FALSE(verifyWindowsInnoRelease(message, signature, TestReleaseSigner::instance().key()));
    EXPECT_FALSE(verifyWindowsInnoRelease(message + "x", signature));
}

TEST(UpdateFeedReader, StoreAndUnservedChannels)
{
    // Store entries have no build, package or signature, so the version alone decides: 1.0.2 is
    // newer than the installed 1.0.1, while the macos entry's 1.0.1 is equal and gives no release.
    const QByteArray feed =
        R"({"schema":1,"releases":{"ios":{"version":"1.0.2","storeId":"123"},"macos":{"version":"1.0.1","storeId":"9"}}})";
    const auto ios =
        readWithTestKey(feed, UpdateTarget{UpdateChannel::iosStore, "1.0.1", "104", std::nullopt});
    ASSERT_TRUE(ios);
    EXPECT_EQ(ios->storeId, QStringLiteral("123"));
    EXPECT_FALSE(readWithTestKey(feed, UpdateTarget{UpdateChannel::macStore, "1.0.1", "104", std::nullopt}));
    // A store ID may contain digits only, so the letter in 12a is refused.
    EXPECT_EQ(releaseReaderFailure([] {
                  readWithTestKey(R"({"schema":1,"releases":{"ios":{"version":"1.0.2","storeId":"12a"}}})",
                                  UpdateTarget{UpdateChannel::iosStore, "1.0.1", "104", std::nullopt});
              }),
              QStringLiteral("Invalid App Store ID"));
    // A default target belongs to a channel without a feed entry, which is an error and not the
    // same as being up to date.
    EXPECT_EQ(releaseReaderFailure([&] { readWithTestKey(feed, UpdateTarget{}); }),
              QStringLiteral("Channel is not published"));
}
