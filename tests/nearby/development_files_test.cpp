/*
 * Fixes the format of the development task and report files, byte for byte, along with the
 * messages for files that break it. A task carries an identifier hashed from its own content, so
 * the helpers can change a member with the identifier left alone, to test the mismatch, or
 * recomputed, to reach the rules for the member itself. Reports have no such hash and are checked
 * by their values alone. The last tests cover status names and labels and the accepted UUID forms.
 */
#include "core/json/json_error.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/development/development_file.h"
#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_status.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/development/uuid_text.h"
#include "l10n/app_localizations.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace velk;

namespace {

// The message of the DevelopmentFormatError the call raises; "no error" when it raises none, and
// the other error's message with a mark when it raises something else.
std::string formatFailure(const std::function<void()>& call)
{
    // The narrower handler stands first, because the one for std::exception takes whatever derives
    // from it. Anything outside std::exception is not caught here and fails the test.
    try {
        call();
    } catch (const DevelopmentFormatError& error) {
        return error.what();
    } catch (const std::exception& error) {
        // The prefix keeps an error of another type from passing for the expected one, even if its
        // words were the same.
        return std::string("other: ") + error.what();
    }
    return "no error";
}

// The last value is in microseconds, so 6000 means .006 seconds. The date must exist, since the
// result is dereferenced without a check.
Instant utc(int year, int month, int day, int hour, int minute, int second, int microsecond)
{
    return *Instant::fromCivil(year, month, day, hour, minute, second, microsecond, Instant::Utc);
}

// The task of the shared known answer: any sender must give it the same identifier and bytes.
DevelopmentTask tallyTask()
{
    return DevelopmentTask(
        utc(2026, 1, 2, 3, 4, 5, 6000), QUrl(QStringLiteral("https://example.com/apps/tally")),
        QStringLiteral("Tally counter"), QStringLiteral("Add a tally mode – one tap per item\nwith undo"),
        QStringLiteral("The count is kept after a restart."), QStringLiteral("checklist"));
}

// The task file as an object, so one member can be changed.
JsonValue tallyFile()
{
    // Parsed anew from the encoded bytes on each call, so a case can change its copy without
    // touching the next one.
    return *JsonValue::parseUtf8(tallyTask().encode());
}

std::string decodeTaskFailure(const JsonValue& file)
{
    // Writes the changed object back to bytes and decodes those, so a case passes through the
    // whole reader as a file would.
    return formatFailure([&] { DevelopmentTask::decode(file.toCompactUtf8()); });
}

// The task file with one member replaced and "id" left as it was.
std::string failureWith(const QString& key, const JsonValue& value)
{
    JsonValue file = tallyFile();
    file.insert(key, value);
    return decodeTaskFailure(file);
}

// The task file with one member replaced and "id" made to match, so only the member rules speak.
std::string failureWithMatchingId(const QString& key, const JsonValue& value)
{
    JsonValue file = tallyFile();
    file.insert(key, value);
    // Recompute the identifier the way a careful sender would.
    JsonValue content = JsonValue::object();
    // The identifier covers these six members and leaves out kind, version and the identifier
    // itself. They are taken in the order the file writes them, because the hash runs over the
    // JSON text and another order would give other bytes.
    for (const char* name : {"briefCreatedAt", "source", "title", "target", "proposal", "acceptance"})
        content.insert(QString::fromLatin1(name), file[name]);
    // A version 5 UUID is computed from a namespace and a name, so equal content gives an equal
    // identifier. It is written without braces, as the file has it.
    file.insert(QStringLiteral("id"),
                QUuid::createUuidV5(QUuid(DevelopmentTask::idNamespace), content.toCompactUtf8())
                    .toString(QUuid::WithoutBraces));
    return decodeTaskFailure(file);
}

// Refers to the known task, which is why its identifier appears in the expected bytes of the
// report. The target here is a build platform, while a task's target names a tool.
DevelopmentReport sampleReport()
{
    return DevelopmentReport(tallyTask().id(), QStringLiteral("Writing tests"), utc(2026, 1, 3, 8, 0, 0, 0),
                             DevelopmentRunStatus::coding, DevelopmentBuildTarget::windows);
}

} // namespace

TEST(DevelopmentTask, KnownAnswerGivesTheSameIdentifierFileNameAndBytes)
{
    const DevelopmentTask task = tallyTask();
    // The 5 that opens the third group is the version digit of a name-based UUID. A change in the
    // hashed text, its member order or the namespace would change this value.
    EXPECT_EQ(task.id(), u"a8a49cf5-83ad-51ed-9151-e2d0f6d6f963"_qs);
    EXPECT_EQ(task.fileName(), u"velk-task-a8a49cf5-83ad-51ed-9151-e2d0f6d6f963.json"_qs);
    const QByteArray bytes = task.encode();
    // Counted in UTF-8 bytes, not characters: the dash in the proposal takes three bytes, and its
    // line feed is written as the two characters of an escape.
    EXPECT_EQ(bytes.size(), 331);
    EXPECT_EQ(bytes,
              QStringLiteral(
                  "{\"kind\":\"velk-development-task\",\"version\":1,"
                  "\"id\":\"a8a49cf5-83ad-51ed-9151-e2d0f6d6f963\","
                  "\"briefCreatedAt\":\"2026-01-02T03:04:05.006Z\","
                  "\"source\":\"https://example.com/apps/tally\",\"title\":\"Tally counter\","
                  "\"target\":\"checklist\",\"proposal\":\"Add a tally mode – one tap per item\\nwith undo\","
                  "\"acceptance\":\"The count is kept after a restart.\"}")
                  .toUtf8());

    const DevelopmentTask decoded = DevelopmentTask::decode(bytes);
    EXPECT_EQ(decoded.id(), task.id());
    // Encoding what was decoded must give the same bytes, or the file would no longer fit its
    // identifier after being read and saved.
    EXPECT_EQ(decoded.encode(), bytes);
    EXPECT_EQ(decoded.title(), task.title());
    EXPECT_EQ(decoded.target(), task.target());
    EXPECT_EQ(decoded.briefCreatedAt(), task.briefCreatedAt());
}

TEST(DevelopmentTask, MicrosecondsAndANewToolSurviveTheRoundTrip)
{
    // 6007 microseconds is not a whole number of milliseconds, so the time needs six decimals
    // instead of three. The address holds an escaped blank that must stay escaped.
    const DevelopmentTask task(utc(2026, 1, 2, 3, 4, 5, 6007),
                               QUrl(QStringLiteral("https://example.com/a?b=c%20d")), QStringLiteral("Tally"),
                               QStringLiteral("Proposal"), QStringLiteral("Acceptance"), std::nullopt);
    const QByteArray bytes = task.encode();
    EXPECT_TRUE(bytes.contains("\"briefCreatedAt\":\"2026-01-02T03:04:05.006007Z\""));
    // A task without a target still writes the member, as null, so the hashed content has the same
    // six members either way.
    EXPECT_TRUE(bytes.contains("\"target\":null"));
    const DevelopmentTask decoded = DevelopmentTask::decode(bytes);
    EXPECT_EQ(decoded.id(), task.id());
    EXPECT_EQ(decoded.briefCreatedAt().toMicrosecondsSinceEpoch(),
              task.briefCreatedAt().toMicrosecondsSinceEpoch());
    EXPECT_FALSE(decoded.target().has_value());
    EXPECT_EQ(decoded.encode(), bytes);
}

TEST(DevelopmentTask, ALocalTimeIsWrittenInUtc)
{
    // The same instant as in the known task, held as local time. The identifier must not depend on
    // the time zone of the machine that creates it.
    const Instant local = utc(2026, 1, 2, 3, 4, 5, 6000).toLocal();
    const DevelopmentTask task(
        local, QUrl(QStringLiteral("https://example.com/apps/tally")), QStringLiteral("Tally counter"),
        QStringLiteral("Add a tally mode – one tap per item\nwith undo"),
        QStringLiteral("The count is kept after a restart."), QStringLiteral("checklist"));
    EXPECT_EQ(task.id(), tallyTask().id());
}

TEST(DevelopmentTask, EditedContentNoLongerMatchesItsIdentifier)
{
    // Each value is acceptable or harmless in itself, so the only complaint can be the identifier.
    // The upper-case one names the same UUID but is refused, because the text has to be equal, and
    // a number in its place gives the same message.
    const struct {
        const char* key;
        JsonValue value;
    } cases[] = {
        {"title", "Tally counter 2"},
        {"proposal", "Something else"},
        {"acceptance", "Something else"},
        {"target", nullptr},
        {"target", "notes"},
        {"source", "https://example.com/apps/tally2"},
        // The same instant with an offset: another text, so another identifier.
        {"briefCreatedAt", "2026-01-02T04:04:05.006+01:00"},
        // The same instant with another precision.
        {"briefCreatedAt", "2026-01-02T03:04:05.006000Z"},
        {"id", "A8A49CF5-83AD-51ED-9151-E2D0F6D6F963"},
        {"id", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureWith(QString::fromLatin1(c.key), c.value), "Task ID mismatch") << c.key;

    JsonValue withoutId = tallyFile();
    // A missing identifier is treated like a wrong one and has no message of its own.
    withoutId.remove("id");
    EXPECT_EQ(decodeTaskFailure(withoutId), "Task ID mismatch");
}

TEST(DevelopmentTask, TextMembersKeepTheirLimitsAndCharacterRule)
{
    // One code point outside the basic plane, which QString stores as two units. A limit counted
    // with size() would refuse 175 of these plus one.
    const QString memo = QString::fromUcs4(U"\U0001F4DD");
    // The limits are 120 code points for the title and 350 for the proposal and the acceptance,
    // each tested at the limit and one past it. Tab and line feed are allowed, other control
    // characters are not, and blanks alone count as empty.
    const struct {
        const char* key;
        QString value;
        std::string expected;
    } cases[] = {
        // Code points, not UTF-16 units: 350 emoji are 700 units.
        {"proposal", memo.repeated(350), "no error"},
        {"proposal", memo.repeated(351), "Invalid proposal"},
        {"title", QString(120, u'x'), "no error"},
        {"title", QString(121, u'x'), "Invalid title"},
        {"acceptance", QString(350, u'y'), "no error"},
        {"acceptance", QString(351, u'y'), "Invalid acceptance"},
        {"title", u"   "_qs, "Invalid title"},
        {"title", QString(), "Invalid title"},
        {"title", u"Tab\there"_qs, "no error"},
        {"title", u"Line\nbreak"_qs, "no error"},
        {"title", u"Carriage\rreturn"_qs, "Invalid title"},
        {"title", u"Nul\u0001"_qs, "Invalid title"},
        {"acceptance", u"Delete\u007f"_qs, "Invalid acceptance"},
        // Untrimmed text is what counts and what is kept.
        {"title", u"  padded  "_qs, "no error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureWithMatchingId(QString::fromLatin1(c.key), c.value), c.expected)
            << c.key << " " << c.value.size();

    // A value of the wrong type gives the same message as one that breaks the text rule.
    EXPECT_EQ(failureWithMatchingId(u"title"_qs, 12), "Invalid title");
    JsonValue file = tallyFile();
    // The old identifier is left in place here, yet the title is what gets reported, so the member
    // rules run before the identifier is compared.
    file.remove("title");
    EXPECT_EQ(decodeTaskFailure(file), "Invalid title");
}

TEST(DevelopmentTask, ReferencesMustBeAnHttpsAddressATimeAndAToolName)
{
    // Two kinds of message are told apart. A time or address of the wrong type or over its length
    // is named by its member, while one that is readable but unacceptable is an invalid reference.
    // A target gives the second message in each case, even for a number. The address prefix has 20
    // characters, so adding 2048 - 20 letters meets the limit of 2048 exactly.
    const struct {
        const char* key;
        JsonValue value;
        std::string expected;
    } cases[] = {
        {"briefCreatedAt", "not a time", "Invalid task reference"},
        {"briefCreatedAt", "2026-13-02T03:04:05.006Z", "Invalid task reference"},
        {"briefCreatedAt", QString(41, u'1'), "Invalid briefCreatedAt"},
        {"briefCreatedAt", 5, "Invalid briefCreatedAt"},
        {"source", "http://example.com/apps/tally", "Invalid task reference"},
        {"source", "https://user@example.com/apps/tally", "Invalid task reference"},
        {"source", "https:///apps", "Invalid task reference"},
        {"source", "ftp://example.com/", "Invalid task reference"},
        {"source", "not an address", "Invalid task reference"},
        {"source", u"https://example.com/"_qs + QString(2048 - 20, u'a'), "no error"},
        {"source", u"https://example.com/"_qs + QString(2049 - 20, u'a'), "Invalid source"},
        {"target", QString(40, u'a'), "no error"},
        {"target", QString(41, u'a'), "Invalid task reference"},
        {"target", "calculator\n", "Invalid task reference"},
        {"target", "1calculator", "Invalid task reference"},
        {"target", "", "Invalid task reference"},
        {"target", "snake_case", "Invalid task reference"},
        {"target", 3, "Invalid task reference"},
        {"target", nullptr, "no error"},
        // Hashed as written, but not written canonically: refused all the same.
        {"briefCreatedAt", "2026-01-02T04:04:05.006+01:00", "Task ID mismatch"},
        {"briefCreatedAt", "2026-01-02T03:04:05Z", "Task ID mismatch"},
        {"source", "https://Example.com/apps/tally", "Task ID mismatch"},
        {"source", "https://example.com/apps/t%61lly", "Task ID mismatch"},
    };
    // The last four cases show the canonical rule at work. Their identifier fits the text as sent,
    // but the decoded values are written differently: the host in lower case, %61 as the letter a,
    // and whole seconds with three decimals. The hash over that form no longer matches.
    for (const auto& c : cases)
        EXPECT_EQ(failureWithMatchingId(QString::fromLatin1(c.key), c.value), c.expected) << c.key;
}

TEST(DevelopmentTask, OnlyTaskFilesOfVersionOneWithinTheLimitAreRead)
{
    const QByteArray bytes = tallyTask().encode();
    // White space around the object keeps the content, so the size limit can be met exactly.
    const QByteArray exact = bytes + QByteArray(developmentFileMaxBytes - bytes.size(), ' ');
    // The blanks after the closing brace count towards the size but not towards the content, so
    // the identifier still fits.
    EXPECT_EQ(formatFailure([&] { DevelopmentTask::decode(exact); }), "no error");
    EXPECT_EQ(formatFailure([&] { DevelopmentTask::decode(exact + ' '); }), "Development file is too large");
    // The size is checked before anything is parsed.
    EXPECT_EQ(formatFailure([&] { DevelopmentTask::decode(QByteArray(developmentFileMaxBytes + 1, '{')); }),
              "Development file is too large");

    // Kind and version are not part of the hash, so changing them leaves the identifier valid and
    // only the check of the file's header can refuse it. The version must be the number 1, not the
    // text "1".
    EXPECT_EQ(failureWith(u"version"_qs, 2), "Unrecognized development file");
    EXPECT_EQ(failureWith(u"version"_qs, "1"), "Unrecognized development file");
    EXPECT_EQ(failureWith(u"kind"_qs, "velk-development-report"), "Unrecognized development file");
    // A complete, valid report, unlike the case above, which only has the label of one.
    EXPECT_EQ(formatFailure([] { DevelopmentTask::decode(sampleReport().encode()); }),
              "Unrecognized development file");
    // Valid JSON that is not an object is refused as an unknown file, not as a parsing error.
    EXPECT_EQ(formatFailure([] { DevelopmentTask::decode("[1,2]"); }), "Unrecognized development file");

    // Broken UTF-8 and broken JSON fail in the parser.
    QByteArray latin1 = bytes;
    // The byte E9 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence. The quote
    // that follows cannot continue it, so the text is malformed.
    latin1.replace("Tally counter", "Tally \xe9");
    EXPECT_THROW(DevelopmentTask::decode(latin1), JsonFormatError);
    // Cutting the last byte removes the closing brace and leaves the object open.
    EXPECT_THROW(DevelopmentTask::decode(bytes.left(bytes.size() - 1)), JsonFormatError);
    EXPECT_THROW(DevelopmentTask::decode(QByteArray()), JsonFormatError);
}

TEST(DevelopmentReport, RoundTripsAndSetsTheDevelopmentStatus)
{
    const DevelopmentReport report = sampleReport();
    // Fixes the order of the members and the three decimals of the time, which are written even
    // when they are zero.
    EXPECT_EQ(report.encode(), QByteArray("{\"kind\":\"velk-development-report\",\"version\":1,"
                                          "\"taskId\":\"a8a49cf5-83ad-51ed-9151-e2d0f6d6f963\","
                                          "\"updatedAt\":\"2026-01-03T08:00:00.000Z\",\"status\":\"coding\","
                                          "\"target\":\"windows\",\"step\":\"Writing tests\"}"));
    EXPECT_EQ(DevelopmentReport::decode(report.encode()), report);
    // The same report also has to come back from the JSON object directly, without the file reader
    // and its size check.
    EXPECT_EQ(DevelopmentReport::fromJson(report.toJson()), report);
    // The run status "coding" is shown to the user as the broader state "in progress".
    EXPECT_EQ(report.developmentStatus(), DevelopmentStatus::inProgress);
}

TEST(DevelopmentReport, StrictReadingNamesWhatIsWrong)
{
    // Changes one member of a valid report and reads it with fromJson. This skips the file reader,
    // so the messages speak of a report and not of a file.
    const auto failure = [](const char* key, const JsonValue& value) {
        JsonValue json = sampleReport().toJson();
        json.insert(QString::fromLatin1(key), value);
        return formatFailure([&] { DevelopmentReport::fromJson(json); });
    };
    // "completed" is a development status but not one a run can report, so it is refused. Names
    // must match in case. A taskId of 37 characters is over the length limit and is named as such,
    // while one that fits but is no valid UUID, such as the one with version digit 9, makes the
    // whole report invalid. An offset time is accepted here, unlike in a task, because no hash
    // covers the text.
    const struct {
        const char* key;
        JsonValue value;
        std::string expected;
    } cases[] = {
        {"kind", "velk-development-task", "Unrecognized development report"},
        {"version", 2, "Unrecognized development report"},
        {"status", "completed", "Invalid development report"},
        {"status", "Coding", "Invalid development report"},
        {"status", nullptr, "Invalid development report"},
        {"target", "linux", "Invalid development report"},
        {"taskId", "not-a-uuid", "Invalid development report"},
        {"taskId", "6f1c2a90-1b2c-9d3e-8f40-123456789abc", "Invalid development report"},
        {"taskId", QString(37, u'a'), "Invalid taskId"},
        {"updatedAt", "yesterday", "Invalid development report"},
        {"updatedAt", "2026-01-03T09:00:00+01:00", "no error"},
        {"step", QString(100, u's'), "no error"},
        {"step", QString(101, u's'), "Invalid step"},
        {"step", " ", "Invalid step"},
        {"status", "failed", "no error"},
        {"target", "ios", "no error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.key, c.value), c.expected) << c.key;

    // A plain string has no members to look at and is turned away as an unknown report.
    EXPECT_EQ(formatFailure([] { DevelopmentReport::fromJson(JsonValue("x")); }),
              "Unrecognized development report");
    // The file reader speaks first for files.
    EXPECT_EQ(formatFailure([] { DevelopmentReport::decode(tallyTask().encode()); }),
              "Unrecognized development file");
    // Blanks alone would fail as JSON, so this message shows that the size is checked before
    // parsing for reports too.
    EXPECT_EQ(formatFailure([] { DevelopmentReport::decode(QByteArray(developmentFileMaxBytes + 1, ' ')); }),
              "Development file is too large");
}

TEST(DevelopmentReport, AnOffsetTimeIsKeptAsTheSameInstantInUtc)
{
    JsonValue json = sampleReport().toJson();
    // 09:00:00.5 at one hour ahead of UTC is 08:00:00.5 UTC. The single decimal stands for 500
    // milliseconds, or 500000 microseconds.
    json.insert(u"updatedAt"_qs, "2026-01-03T09:00:00.5+01:00");
    const DevelopmentReport report = DevelopmentReport::fromJson(json);
    EXPECT_EQ(report.updatedAt(), utc(2026, 1, 3, 8, 0, 0, 500000));
    // The offset and the short fraction are not kept: the time is written in UTC with three
    // decimals.
    EXPECT_EQ(report.toJson()["updatedAt"].asString(), u"2026-01-03T08:00:00.500Z"_qs);
}

TEST(DevelopmentStatus, ReportsSetTheirStatesAndEveryStateHasItsLabel)
{
    // Pairs each run status used here with the status it leads to. Pending and completed are not
    // among the results, so neither is reached through these reports.
    const struct {
        DevelopmentRunStatus run;
        DevelopmentStatus status;
    } sets[] = {
        {DevelopmentRunStatus::coding, DevelopmentStatus::inProgress},
        {DevelopmentRunStatus::verifying, DevelopmentStatus::verifying},
        {DevelopmentRunStatus::awaitingReview, DevelopmentStatus::awaitingReview},
        {DevelopmentRunStatus::failed, DevelopmentStatus::failed},
    };
    for (const auto& s : sets)
        EXPECT_EQ(developmentStatusFromRun(s.run), s.status) << developmentRunStatusName(s.run).toStdString();

    const AppLocalizations english = englishLocalizations();
    // The name is the fixed text used to look a status up, and the label is what a person reads.
    // Two labels are easy to mix up: awaitingReview reads "Awaiting verification", while verifying
    // reads "Verifying changes".
    const struct {
        DevelopmentStatus status;
        const char* name;
        const char* label;
    } labels[] = {
        {DevelopmentStatus::pending, "pending", "Awaiting development"},
        {DevelopmentStatus::inProgress, "inProgress", "In development"},
        {DevelopmentStatus::awaitingReview, "awaitingReview", "Awaiting verification"},
        {DevelopmentStatus::completed, "completed", "Completed"},
        {DevelopmentStatus::verifying, "verifying", "Verifying changes"},
        {DevelopmentStatus::failed, "failed", "Development run failed"},
    };
    for (const auto& l : labels) {
        EXPECT_EQ(developmentStatusLabel(english, l.status), QString::fromUtf8(l.label));
        EXPECT_EQ(developmentStatusName(l.status), QLatin1String(l.name));
        // Name and lookup must undo each other, so a status added to one of them has to be added
        // to the other.
        EXPECT_EQ(developmentStatusFromName(QString::fromLatin1(l.name)), l.status);
    }
    // The lookup respects case and gives an empty optional for an unknown name instead of choosing
    // a default.
    EXPECT_FALSE(developmentStatusFromName(u"Pending").has_value());

    // Labels keep the platforms' own spelling, while the names used for lookup are all lower case,
    // as the android case below shows.
    EXPECT_EQ(developmentBuildTargetLabel(DevelopmentBuildTarget::ios), u"iOS"_qs);
    EXPECT_EQ(developmentBuildTargetLabel(DevelopmentBuildTarget::macos), u"macOS"_qs);
    EXPECT_EQ(developmentBuildTargetFromName(u"android"), DevelopmentBuildTarget::android);
    EXPECT_FALSE(developmentBuildTargetFromName(u"Android").has_value());
}

TEST(UuidText, AcceptsTheNilAndMaxUuidsAndVersionsZeroToEight)
{
    // The version digit opens the third group and may be 0 to 8. The variant digit opens the
    // fourth group and must be 8, 9, a or b, in either case. The nil UUID has variant digit 0 and
    // the max UUID has version digit f, so both would fail these rules and have to be allowed
    // separately.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"00000000-0000-0000-0000-000000000000", true},
        {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", true},
        {"6f1c2a90-1b2c-4d3e-8f40-123456789abc", true},
        {"6F1C2A90-1B2C-4D3E-BF40-123456789ABC", true},
        {"6f1c2a90-1b2c-0d3e-af40-123456789abc", true},
        {"6f1c2a90-1b2c-8d3e-9f40-123456789abc", true},
        {"6f1c2a90-1b2c-9d3e-8f40-123456789abc", false}, // version digit 9
        {"6f1c2a90-1b2c-4d3e-cf40-123456789abc", false}, // variant digit c
        {"6f1c2a90-1b2c-4d3e-7f40-123456789abc", false},
        {"6f1c2a90-1b2c-4d3e-8f40-123456789abc\n", false},
        {"{6f1c2a90-1b2c-4d3e-8f40-123456789abc}", false},
        {"6f1c2a901b2c4d3e8f40123456789abc", false},
        {"6f1c2a90-1b2c-4d3e-8f40-123456789abg", false},
        {"", false},
    };
    // The whole text has to match: braces, missing hyphens, a letter past f and even a single line
    // feed at the end are refused.
    for (const auto& c : cases)
        EXPECT_EQ(isValidUuidText(QString::fromLatin1(c.text)), c.valid) << c.text;
}
