/*
 * Exercises the store that keeps product briefs and the discovery schedule in preferences, first
 * in memory and then on a real JSON file. A change finds the stored brief that matches the
 * caller's copy, applies itself there, writes the list and returns it newest first. Tests compare
 * that returned list with what lies under the keys, since both must agree. Text that does not read
 * is carried through writes, and a schedule that does not read in full is copied aside before a
 * save replaces it. Errors must leave the stored values as they were.
 */
#include "brief_fixtures.h"
#include "features/product_discovery/data/product_brief_store.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Two different finding URLs. Approvals and development statuses are looked up by URL, so tests
// that tell findings apart need both.
const QString storedA = fdUrl("net.example.a");
const QString storedB = gpUrl("net.example.b");

// GoogleTest builds a new fixture for each test, so each one begins with empty preferences and its
// own store.
class ProductBriefStoreTest : public ::testing::Test {
protected:
    // Shared with the store, so a test can plant raw values, hold or fail writes, and look at the
    // result behind the store's back. It is declared before the store because members are
    // initialised in declaration order.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    ProductBriefStore store{preferences};

    // Keeps the order of the list, so the result also shows how the briefs are sorted.
    QStringList days(const QList<ProductBrief>& briefs)
    {
        QStringList result;
        for (const ProductBrief& brief : briefs)
            result.append(brief.day());
        return result;
    }
};

// A slot is a day together with a topic. The second dice brief of 5 March is dropped although its
// time and finding differ, while one without a topic on the same day takes a slot of its own.
TEST_F(ProductBriefStoreTest, AddKeepsTheFirstBriefOfASlot)
{
    const ProductBrief first = brief("2026-03-05T08:00:00Z", DashboardTool::dice, {storedA});
    finishTask(store.add(first));
    // Adding to a taken slot is no error: the caller gets the list back with the first brief still
    // in it.
    const QList<ProductBrief> again =
        finishTask(store.add(brief("2026-03-05T09:00:00Z", DashboardTool::dice, {storedB})));
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].sameBrief(first));
    const QList<ProductBrief> other =
        finishTask(store.add(brief("2026-03-05T09:00:00Z", std::nullopt, {storedB})));
    EXPECT_EQ(other.size(), 2);
    // The 09:00 brief comes ahead of the 08:00 one, as the list is newest first within a day too.
    EXPECT_EQ(other[0].topic(), std::nullopt);
    EXPECT_EQ(preferences->stringList(ProductBriefStore::briefsKey)->size(), 2);
    EXPECT_EQ(days(finishTask(store.load())), (QStringList{"2026-03-05", "2026-03-05"}));
}

// Plants 36 briefs and one broken text directly, then lets a single add do the trimming. The limit
// counts unapproved briefs only: 31 stored plus 1 new is 32, so 2 go, and 30 unapproved plus 5
// approved leave 35.
TEST_F(ProductBriefStoreTest, KeepsThirtyUnapprovedAndEveryApproved)
{
    QStringList stored;
    for (int i = 0; i < 36; ++i) {
        const QString created =
            QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate) + QStringLiteral("T08:00:00Z");
        // The topic repeats after 20 days, but the day differs each time, so no two of these share
        // a slot.
        ProductBrief made = brief(created.toLatin1().constData(), allDashboardTools()[i % 20], {storedA});
        // Five oldest approved, the rest not: 31 unapproved in all.
        if (i < 5)
            made = made.approve(made.findings()[0]);
        stored.append(made.toJson().toCompactString());
    }
    stored.append(QStringLiteral("{not json"));
    // Written past the store, oldest first. The add has to sort the list as well as trim it.
    preferences->putStringList(ProductBriefStore::briefsKey, stored);
    const QList<ProductBrief> kept =
        finishTask(store.add(brief("2026-03-01T08:00:00Z", std::nullopt, {storedB})));
    // One new brief makes 32 unapproved: the two oldest go, the approved ones stay however old.
    EXPECT_EQ(kept.size(), 35);
    int approved = 0;
    for (const ProductBrief& brief : kept)
        approved += brief.approvedUrls().isEmpty() ? 0 : 1;
    EXPECT_EQ(approved, 5);
    EXPECT_EQ(kept.first().day(), QStringLiteral("2026-03-01"));
    // The two oldest unapproved ones went.
    EXPECT_EQ(kept.last().day(), QStringLiteral("2026-01-01"));
    // The last five places hold the approved briefs of 5 to 1 January, so the sixth from the end
    // is the oldest unapproved one left. Those of 6 and 7 January were removed, which makes it 8
    // January.
    EXPECT_EQ(kept[kept.size() - 6].day(), QStringLiteral("2026-01-08"));
    // The text that does not read stays too, after the briefs.
    EXPECT_EQ(preferences->stringList(ProductBriefStore::briefsKey)->size(), 36);
    EXPECT_EQ(preferences->stringList(ProductBriefStore::briefsKey)->last(), QStringLiteral("{not json"));
}

// Passes the same unapproved copy to each call. The store uses it to find the brief and applies
// the change to what is stored, so the approval from the first call is there when the status and
// the report follow.
TEST_F(ProductBriefStoreTest, ChangesApplyToTheStoredCopy)
{
    const ProductBrief made = brief("2026-03-05T08:00:00Z", DashboardTool::dice, {storedA, storedB});
    finishTask(store.add(made));
    const QList<ProductBrief> approved = finishTask(store.approve(made, made.findings()[1]));
    ASSERT_EQ(approved.size(), 1);
    EXPECT_EQ(approved[0].approvedUrls(), QStringList{storedB});
    // The caller's copy knows nothing of the approval; the stored one is changed.
    const QList<ProductBrief> statuses =
        finishTask(store.updateDevelopmentStatus(made, made.findings()[1], DevelopmentStatus::failed));
    EXPECT_EQ(statuses[0].developmentStatus(made.findings()[1]), DevelopmentStatus::failed);
    // A report that applies sets the status again, here from failed to inProgress.
    const QList<ProductBrief> reported = finishTask(store.applyDevelopmentReport(
        made, made.findings()[1], report(made, made.findings()[1], "2026-03-06T08:00:00Z")));
    EXPECT_EQ(reported[0].developmentStatus(made.findings()[1]), DevelopmentStatus::inProgress);
    // Compares whole JSON, so a load must give exactly what the last change returned, approvals
    // and report included.
    EXPECT_EQ(finishTask(store.load())[0].toJson(), reported[0].toJson());
}

// Each case asks for a change the stored brief does not allow. The error must carry the expected
// type and message, and the write count must stay where it was after the add.
TEST_F(ProductBriefStoreTest, StateErrorsWriteNothing)
{
    const ProductBrief made = brief("2026-03-05T08:00:00Z", DashboardTool::dice, {storedA});
    finishTask(store.add(made));
    // Taken after the add, so that only writes made by the refused changes could raise it.
    const int writes = preferences->writeCount();
    struct Case {
        const char* why;
        QCoro::Task<QList<ProductBrief>> task;
        const char* message;
    };
    // The tasks are made while the finding is still unapproved, which the status case relies on. A
    // creation time one second off is enough for a brief to count as another one.
    Case cases[] = {
        {"another creation moment",
         store.approve(brief("2026-03-05T08:00:01Z", DashboardTool::dice, {storedA}), made.findings()[0]),
         "Brief expired"},
        {"no such finding", store.approve(made, finding(storedB)), "Finding unavailable"},
        {"not approved",
         store.updateDevelopmentStatus(made, made.findings()[0], DevelopmentStatus::completed),
         "Finding is not approved"},
        {"report of another task",
         store.applyDevelopmentReport(made, made.findings()[0],
                                      report(made, finding(storedB), "2026-03-06T08:00:00Z")),
         "Development report is no longer applicable"},
    };
    for (Case& c : cases) {
        // A QCoro task can be moved but not copied, which is why the array and the loop variable
        // are not const.
        const auto outcome = runTask(std::move(c.task));
        EXPECT_TRUE(raised<ProductBriefStateError>(outcome.error)) << c.why;
        EXPECT_EQ(errorMessage(outcome.error), c.message) << c.why;
    }
    EXPECT_EQ(preferences->writeCount(), writes);
    // A failed change does not hold up the next one.
    EXPECT_EQ(finishTask(store.approve(made, made.findings()[0]))[0].approvedUrls(), QStringList{storedA});
}

// A load started after an add must return the list with that add in it. Holding the write keeps
// the add unfinished long enough to show that the load waits for it.
TEST_F(ProductBriefStoreTest, LoadWaitsForEarlierWritesOnly)
{
    preferences->setWritesHeld(true);
    auto adding = startTask(store.add(brief("2026-03-05T08:00:00Z", DashboardTool::dice, {storedA})));
    auto loading = startTask(store.load());
    // Waits until the add has reached its write. Before that, an unfinished load would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return preferences->heldWrites() == 1; }));
    // Gives the load every chance to finish too early, so the check after it means something.
    drainEvents();
    EXPECT_FALSE(loading->done);
    // Holding is switched off before the release, so a later write is not caught again.
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return loading->done; }));
    ASSERT_TRUE(loading->value);
    // One brief, not none: the load read the list after the add had written it.
    EXPECT_EQ(loading->value->size(), 1);
    EXPECT_TRUE(adding->done);
}

// A write that fails must reach the caller as PreferencesError and leave the earlier list in
// place, without the brief of 6 March.
TEST_F(ProductBriefStoreTest, FailedWriteKeepsTheList)
{
    finishTask(store.add(brief("2026-03-05T08:00:00Z", DashboardTool::dice, {storedA})));
    // A copy of the stored texts, so the check at the end compares content and order and not just
    // the number of briefs.
    const QStringList before = *preferences->stringList(ProductBriefStore::briefsKey);
    preferences->setWritesFail(true);
    EXPECT_TRUE(raised<PreferencesError>(
        runTask(store.add(brief("2026-03-06T08:00:00Z", DashboardTool::dice, {storedA}))).error));
    preferences->setWritesFail(false);
    EXPECT_EQ(*preferences->stringList(ProductBriefStore::briefsKey), before);
}

// No stored schedule and a broken one both load as the defaults, and a save over the broken text
// makes the schedule readable again.
TEST_F(ProductBriefStoreTest, ScheduleReadsAsDefaultsWhenUnreadable)
{
    EXPECT_EQ(finishTask(store.loadSchedule()), DiscoverySchedule());
    preferences->putString(ProductBriefStore::scheduleKey, QStringLiteral("{oops"));
    EXPECT_EQ(finishTask(store.loadSchedule()), DiscoverySchedule());
    DiscoverySchedule weekly;
    weekly.automatic = true;
    weekly.cadence = DiscoveryCadence::weekly;
    weekly.lastAttempt = instantAt("2026-03-05T08:00:00Z");
    finishTask(store.saveSchedule(weekly));
    EXPECT_EQ(finishTask(store.loadSchedule()), weekly);
}

// A schedule this version reads only in part (a cadence of a later version, a member of the wrong
// kind) or not at all is kept as it was stored when a save replaces it, like the briefs that do
// not read; a schedule that reads in full is simply replaced.
TEST_F(ProductBriefStoreTest, AScheduleThatDoesNotReadInFullIsKeptVerbatimWhenReplaced)
{
    DiscoverySchedule monthly;
    monthly.cadence = DiscoveryCadence::monthly;
    struct Case {
        const char* name;
        QString stored;
        bool asOther; // the JSON value itself under the key, not a text holding it
        bool kept;
    };
    const Case cases[] = {
        {"unknown cadence", R"({"automatic":true,"cadence":"hourly","lastAttempt":null})", false, true},
        {"cadence of the wrong kind", R"({"automatic":true,"cadence":3,"lastAttempt":null})", false, true},
        {"automatic of the wrong kind", R"({"automatic":"yes","cadence":"weekly","lastAttempt":null})", false,
         true},
        {"a time that is no time", R"({"automatic":false,"cadence":"weekly","lastAttempt":"soon"})", false,
         true},
        {"a member of a later version", R"({"automatic":true,"cadence":"weekly","hour":9})", false, true},
        {"not JSON", "{oops", false, true},
        {"not an object", "[1]", false, true},
        {"a list in place of the text", R"(["a"])", true, true},
        {"a list of numbers in place of the text", "[1,2]", true, true},
        // The schedule's own JSON form stored as an object: it reads as a text would, but no text
        // is there to read.
        {"an object in place of the text", R"({"automatic":true,"cadence":"weekly","lastAttempt":null})",
         true, true},
        {"an empty object in place of the text", "{}", true, true},
        {"a number in place of the text", "7", true, true},
        {"a boolean in place of the text", "true", true, true},
        {"reads in full", R"({"automatic":true,"cadence":"weekly","lastAttempt":"2026-03-05T08:00:00.000Z"})",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copies of the case before as well, so each case expects either exactly one
        // copy or none.
        preferences->clear();
        // The first way puts the JSON value itself under the key, the second a text. The same
        // characters can stand for either, and only the text form can be read as a schedule.
        if (c.asOther)
            preferences->putUnreadable(ProductBriefStore::scheduleKey, c.stored);
        else
            preferences->putString(ProductBriefStore::scheduleKey, c.stored);
        finishTask(store.saveSchedule(monthly));
        EXPECT_EQ(finishTask(store.loadSchedule()), monthly);
        // Read as an optional, because a schedule that reads in full must leave the key absent and
        // not make an empty list.
        const std::optional<QStringList> copies =
            preferences->stringList(ProductBriefStore::unreadableSchedulesKey);
        if (c.kept) {
            ASSERT_TRUE(copies);
            EXPECT_EQ(*copies, QStringList{c.stored});
        } else {
            EXPECT_FALSE(copies);
        }
        // Saved again over a value that reads: the copy stays, once.
        finishTask(store.saveSchedule(DiscoverySchedule()));
        EXPECT_EQ(preferences->stringList(ProductBriefStore::unreadableSchedulesKey), copies);
    }
}

// Covers copies that add up over several saves, and then two ways in which making a copy fails. In
// both the old schedule must still be under its key, since replacing it would lose the only copy.
TEST_F(ProductBriefStoreTest, EveryUnreadableScheduleIsKeptAndAFailedCopyWritesNothing)
{
    const QString hourly = R"({"automatic":true,"cadence":"hourly","lastAttempt":null})";
    const QString yearly = R"({"automatic":false,"cadence":"yearly","lastAttempt":null})";
    preferences->putString(ProductBriefStore::scheduleKey, hourly);
    finishTask(store.saveSchedule(DiscoverySchedule()));
    // Stands in for a second value that does not read, after the first was already replaced. Its
    // copy goes behind the first, so the list is in the order of the saves.
    preferences->putString(ProductBriefStore::scheduleKey, yearly);
    finishTask(store.saveSchedule(DiscoverySchedule()));
    EXPECT_EQ(*preferences->stringList(ProductBriefStore::unreadableSchedulesKey),
              (QStringList{hourly, yearly}));

    // The copies' key holding something else: the schedule is not replaced, and nothing is lost.
    preferences->clear();
    preferences->putString(ProductBriefStore::scheduleKey, hourly);
    // A number stands where the list of copies belongs. The save can neither add to it nor
    // overwrite it without loss, so it raises an error and leaves both keys alone.
    preferences->putUnreadable(ProductBriefStore::unreadableSchedulesKey, "7");
    EXPECT_TRUE(raised<PreferencesError>(runTask(store.saveSchedule(DiscoverySchedule())).error));
    EXPECT_EQ(preferences->string(ProductBriefStore::scheduleKey), std::optional<QString>(hourly));
    EXPECT_EQ(preferences->unreadable(ProductBriefStore::unreadableSchedulesKey),
              std::optional<QString>("7"));

    // A failed copy writes nothing either.
    preferences->erase(ProductBriefStore::unreadableSchedulesKey);
    preferences->setWritesFail(true);
    EXPECT_TRUE(raised<PreferencesError>(runTask(store.saveSchedule(DiscoverySchedule())).error));
    preferences->setWritesFail(false);
    EXPECT_EQ(preferences->string(ProductBriefStore::scheduleKey), std::optional<QString>(hourly));
}

} // namespace

// On the real preferences file: briefs that do not read, whole or in part, keep their bytes
// through the next write, and the parts that read still show.
TEST(ProductBriefStoreFile, UnreadableBriefsKeepTheirBytesThroughTheNextWrite)
{
    // Declared first and so destroyed last: the folder with the file outlives the store that
    // writes to it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    const ProductBriefStore store(preferences);

    const ProductBrief approved = [] {
        const ProductBrief made = brief("2026-03-04T08:00:00Z", DashboardTool::dice, {storedA});
        return made.approve(made.findings()[0]);
    }();
    // Both findings are approved before one is damaged, so the stored text holds an approval for a
    // finding that no longer reads.
    const ProductBrief partial = [] {
        const ProductBrief made = brief("2026-03-03T08:00:00Z", DashboardTool::notes, {storedA, storedB});
        return made.approve(made.findings()[0]).approve(made.findings()[1]);
    }();
    JsonValue partialJson = partial.toJson();
    JsonValue findings = partialJson["findings"];
    // Only the first finding gets an unknown effort. The second still reads, so the brief is shown
    // with storedB alone.
    partialJson.insert("findings",
                       JsonValue::array({withMember(findings.at(0), "effort", "huge"), findings.at(1)}));
    // A number where the creation time should be text, an unknown topic, and JSON that is cut off.
    const QStringList unreadable = {
        withMember(approved.toJson(), "createdAt", 1772611200).toCompactString(),
        withMember(approved.toJson(), "topic", "stopwatch2").toCompactString(),
        QStringLiteral("{\"createdAt\":\"2026-03-0"),
    };
    const QString partialText = partialJson.toCompactString();
    const ProductBrief readable = brief("2026-03-02T08:00:00Z", std::nullopt, {storedB});
    finishTask(preferences->setStringList(ProductBriefStore::briefsKey,
                                          QStringList{unreadable[0], partialText, unreadable[1],
                                                      readable.toJson().toCompactString(), unreadable[2]}));

    const QList<ProductBrief> shown = finishTask(store.load());
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(shown[0].findings().size(), 1);
    EXPECT_EQ(shown[0].findings()[0].urlText(), storedB);
    // The approval of this finding reads and no status was set after it, which counts as pending.
    EXPECT_EQ(shown[0].developmentStatus(shown[0].findings()[0]), DevelopmentStatus::pending);

    const ProductBrief added = brief("2026-03-05T08:00:00Z", DashboardTool::dice, {storedA});
    EXPECT_EQ(finishTask(store.add(added)).size(), 3);
    // Looks at the bytes on disk, so the check does not depend on the store's own reading.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QStringList keptTexts = unreadable + QStringList{partialText};
    // The texts are strings inside the JSON file, so they stand there with their quotes escaped.
    // The search needs the quoted form.
    for (const QString& text : keptTexts)
        EXPECT_TRUE(bytes.contains(jsonQuoted(text).toUtf8())) << text.toStdString();
    const QStringList written = finishTask(preferences->getStringList(ProductBriefStore::briefsKey)).value();
    // Briefs that read, in part or whole, come first by date: 5, 3 and 2 March. The three others
    // follow in the order they had among themselves.
    EXPECT_EQ(written, (QStringList{added.toJson().toCompactString(), partialText,
                                    readable.toJson().toCompactString()} +
                        unreadable));

    // A change to what shows of the partial brief keeps its unreadable finding and approval.
    finishTask(store.updateDevelopmentStatus(shown[0], shown[0].findings()[0], DevelopmentStatus::failed));
    // The partial brief is still at index 1, as a change of status does not alter its date.
    const auto changed =
        JsonValue::parse(finishTask(preferences->getStringList(ProductBriefStore::briefsKey))->at(1));
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)["findings"], partialJson["findings"]);
    EXPECT_EQ((*changed)["approvedUrls"], partialJson["approvedUrls"]);
    EXPECT_EQ((*changed)["developmentStatuses"][storedB].asString(), QStringLiteral("failed"));
}

// On the real preferences file: a schedule written by hand as a JSON object (not a text) does not
// read, so a save keeps it aside before replacing it.
TEST(ProductBriefStoreFile, AScheduleStoredAsAnObjectIsKeptAsideBeforeASave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        // The inner block closes the file, which flushes it, before the preferences store is
        // opened on the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"velk.discovery.schedule.v1":{"automatic":true,"cadence":"weekly","lastAttempt":null}})");
    }
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    const ProductBriefStore store(preferences);
    DiscoverySchedule monthly;
    monthly.cadence = DiscoveryCadence::monthly;
    finishTask(store.saveSchedule(monthly));
    EXPECT_EQ(finishTask(store.loadSchedule()), monthly);
    // The copies are a list of texts, so the object is kept as its compact JSON, with the members
    // in their stored order.
    EXPECT_EQ(finishTask(preferences->getStringList(ProductBriefStore::unreadableSchedulesKey)),
              std::optional<QStringList>(
                  QStringList{R"({"automatic":true,"cadence":"weekly","lastAttempt":null})"}));
}
