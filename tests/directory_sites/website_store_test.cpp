/*
 * Checks how the user's favourites and own sites are loaded from and saved to one preferences key
 * as JSON text. Loading has two levels of strictness: a wrong overall shape fails the whole load,
 * while a bad item inside a proper list is only dropped. Failing matters because a load that
 * returned empty lists could lead to a save over data still present. Most tests seed an in-memory
 * store with raw text; those about what is on disk use the file store and open it a second time.
 */
#include "support/run_task.h"

#include "features/web_directory/data/website_store.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Tells whether a task failed with an exception of type E or one derived from it. The stored
// exception can only be inspected by throwing it again. No error at all gives false, so a load
// that wrongly succeeds fails the expectation, and the last catch keeps other types from escaping
// into the test.
template <typename E> bool storeRaised(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

Website storeCustomSite(const char* id, const char* name, const char* address, const char* notes = "")
{
    // Dereferenced without a check, so the arguments must form a site that restore() accepts; a
    // blank name or an ftp address would not do.
    return *Website::restore(
        JsonValue::object({{"id", id}, {"name", name}, {"address", address}, {"notes", notes}}));
}

} // namespace

TEST(WebsiteStore, WrongShapesFailTheLoad)
{
    // The text "null" fails as a whole, whereas null for a single list is read as empty in a later
    // test. One proper list does not rescue the other: a number for favorites fails even beside an
    // empty custom list.
    for (const char* stored : {"[]", "{", "42", "null", R"({"favorites":"a"})", R"({"custom":{}})",
                               R"({"favorites":1,"custom":[]})"}) {
        SCOPED_TRACE(stored);
        auto preferences = std::make_shared<InMemoryPreferencesStore>();
        preferences->putString(WebsiteStore::key, QString::fromUtf8(stored));
        // The temporary store lives until the end of this full expression, so it outlasts the run
        // of its task. Keeping the task in a variable and running it in a later statement would
        // lose that.
        const auto outcome = runTask(WebsiteStore(preferences).load());
        EXPECT_TRUE(storeRaised<WebsiteStoreFormatError>(outcome.error));
    }
}

// The favourites and own sites stored as a JSON object rather than as its text (an older or
// hand-edited file) are present, not absent: the load fails, so the page offers no toggle that
// would save an empty list over them.
TEST(WebsiteStore, AValueOfAnotherKindFailsTheLoadAndIsKept)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        // The inner scope closes the file, so its content is written out before the store reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"velk.directory.v1": {"favorites": ["google"], "custom": []}})");
    }
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    EXPECT_TRUE(storeRaised<PreferencesUnreadableError>(runTask(WebsiteStore(preferences).load()).error));
    // Writing an unrelated key to the same file must succeed and must not drop the value that
    // could not be read.
    EXPECT_FALSE(
        runTask(preferences->setString(QStringLiteral("velk.ui.themeMode"), QStringLiteral("dark"))).error);
    // A new store on the same path has to read the file itself, so the same error shows that the
    // object is still on disk after the write.
    JsonFilePreferencesStore again(path);
    EXPECT_TRUE(storeRaised<PreferencesUnreadableError>(runTask(again.getString(WebsiteStore::key)).error));
}

TEST(WebsiteStore, ReadsWhatItCanAndDropsTheRest)
{
    // In the favourites row, 1 and null are not texts and the second "a" is a repeat, which leaves
    // a and b. In the custom row, sites 2 to 6 fall out for a blank name, an ftp address, a space
    // in the host, missing notes and a numeric id, and the bare "x" is no object. Only " One "
    // stays, with its spaces.
    const struct {
        const char* name;
        const char* stored; // nullptr: nothing stored
        QStringList favorites;
        QStringList customNames;
    } cases[] = {
        {"nothing stored", nullptr, {}, {}},
        {"null lists", R"({"favorites":null,"custom":null})", {}, {}},
        {"missing lists", R"({})", {}, {}},
        {"favourites: texts in first order, each once",
         R"({"favorites":["a",1,"b","a",null]})",
         {"a", "b"},
         {}},
        {"custom sites: malformed ones dropped, texts kept untrimmed",
         R"({"custom":[{"id":"1","name":" One ","address":"https://one.com/","notes":" n "},)"
         R"({"id":"2","name":"   ","address":"https://two.com/","notes":""},)"
         R"({"id":"3","name":"Three","address":"ftp://three.com/","notes":""},)"
         R"({"id":"4","name":"Four","address":"https://fo ur.com/","notes":""},)"
         R"({"id":"5","name":"Five","address":"https://five.com/"},)"
         R"({"id":6,"name":"Six","address":"https://six.com/","notes":""},"x"]})",
         {},
         {" One "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto preferences = std::make_shared<InMemoryPreferencesStore>();
        // A null pointer leaves the key unset, which is a different case from storing a text
        // without lists.
        if (c.stored)
            preferences->putString(WebsiteStore::key, QString::fromUtf8(c.stored));
        const auto outcome = runTask(WebsiteStore(preferences).load());
        ASSERT_TRUE(outcome.done);
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.value->favorites, c.favorites);
        QStringList names;
        for (const Website& site : outcome.value->custom)
            names.append(site.name);
        EXPECT_EQ(names, c.customNames);
    }
}

TEST(WebsiteStore, ARestoredCustomSiteHasNoCategoryAliasesOrFeed)
{
    const Website site = storeCustomSite("id", " Name ", "https://example.com/a", " my notes ");
    EXPECT_EQ(site.name, QStringLiteral(" Name "));
    EXPECT_EQ(site.notes, QStringLiteral(" my notes "));
    EXPECT_FALSE(site.category.has_value());
    EXPECT_TRUE(site.aliases.isEmpty());
    EXPECT_FALSE(site.feedUrl.has_value());
    EXPECT_FALSE(site.notesZh.has_value());
    // Without Chinese notes the summary falls back to the user's own text, so both languages give
    // the same result.
    EXPECT_EQ(site.summary(u"zh"), QStringLiteral(" my notes "));
    EXPECT_EQ(site.summary(u"en"), QStringLiteral(" my notes "));
}

TEST(WebsiteStore, RepeatedCustomIdsGetFreshOnesSoEditsTouchOneSite)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    preferences->putString(WebsiteStore::key,
                           QStringLiteral(R"({"favorites":["same"],"custom":[)"
                                          R"({"id":"same","name":"A","address":"https://a.com/","notes":""},)"
                                          R"({"id":"same","name":"B","address":"https://b.com/","notes":""},)"
                                          R"({"id":"","name":"C","address":"https://c.com/","notes":""},)"
                                          R"({"id":"","name":"D","address":"https://d.com/","notes":""}]})"));
    // The ids same, same, empty, empty become same, a new one, empty, another new one. An empty id
    // counts as an id like any other: its first use is kept and only the repeat is replaced.
    const auto outcome = runTask(WebsiteStore(preferences).load());
    ASSERT_FALSE(outcome.error);
    const QList<Website>& custom = outcome.value->custom;
    ASSERT_EQ(custom.size(), 4);
    // The first keeps its id (and the favourite that names it); the repeats get new ones.
    EXPECT_EQ(custom[0].id, QStringLiteral("same"));
    EXPECT_EQ(custom[2].id, QString());
    QSet<QString> ids;
    for (const Website& site : custom)
        ids.insert(site.id);
    // Four different ids mean that the fourth site was renamed too, although only the second is
    // looked at directly.
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(custom[1].id.size(), 36);
    // The favourites list is not rewritten, so "same" now points to site A alone.
    EXPECT_EQ(outcome.value->favorites, QStringList{QStringLiteral("same")});
}

TEST(WebsiteStore, WritesFavoritesFirstAndReadsBackOnTheFileStore)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    // Favourites hold ids of both kinds: google is a catalogue entry, x1 the custom site stored
    // beside it.
    const WebsitePreferences written{{QStringLiteral("google"), QStringLiteral("x1")},
                                     {storeCustomSite("x1", "Mine", "https://example.com/a%20b", "notes")}};
    EXPECT_FALSE(runTask(WebsiteStore(std::make_shared<JsonFilePreferencesStore>(path)).save(written)).error);
    // Pins the exact text, including the order of the keys. The %20 in the address must stay
    // encoded, or the site would not read back equal.
    EXPECT_EQ(
        WebsiteStore::encode(written),
        QStringLiteral(
            R"({"favorites":["google","x1"],"custom":[{"id":"x1","name":"Mine","address":"https://example.com/a%20b","notes":"notes"}]})"));
    // Built anew on the same path, so the result comes from the file and not from memory of the
    // store that saved.
    const auto read = runTask(WebsiteStore(std::make_shared<JsonFilePreferencesStore>(path)).load());
    ASSERT_FALSE(read.error);
    EXPECT_EQ(*read.value, written);
}

TEST(WebsiteStore, AFailedWriteFailsTheSaveAndKeepsTheStoredText)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    preferences->putString(WebsiteStore::key, QStringLiteral(R"({"favorites":["a"],"custom":[]})"));
    // Set only after the starting text is in place, so that just the save below meets the failure.
    preferences->setWritesFail(true);
    // Saves empty lists, which differ from the stored text, so a write that slipped through would
    // show in the last check.
    const auto outcome = runTask(WebsiteStore(preferences).save(WebsitePreferences{}));
    EXPECT_TRUE(storeRaised<PreferencesError>(outcome.error));
    EXPECT_EQ(preferences->string(WebsiteStore::key), QStringLiteral(R"({"favorites":["a"],"custom":[]})"));
}

TEST(WebsiteStore, ACopyChangesOnlyTheListsGiven)
{
    const WebsitePreferences base{{QStringLiteral("a")}, {storeCustomSite("1", "One", "https://one.com/")}};
    // An empty list and no list are different arguments: an empty QStringList clears the
    // favourites, while std::nullopt keeps them. A caller changing one list must leave the other
    // unset and not pass it as empty.
    EXPECT_EQ(base.copyWith(QStringList{}).custom.size(), 1);
    EXPECT_TRUE(base.copyWith(QStringList{}).favorites.isEmpty());
    EXPECT_EQ(base.copyWith(std::nullopt, QList<Website>{}).favorites, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(base.copyWith(std::nullopt, QList<Website>{}).custom.isEmpty());
}
