/*
 * Drives the directory page through real clicks, keys and wheel turns and checks what it lists,
 * stores, opens and reports. Most tests prepare a DirectoryRig, start the page, act on it and then
 * wait for a condition, because loading, saving, probing and building cards finish in the event
 * loop. Expected lists are derived from the catalogue itself where possible, while fixed numbers
 * such as 102 entries and 14 feeds pin its size and have to change with it. Storage can be held or
 * made to fail, which lets the tests look at the page halfway through a load or save.
 */
#include "directory_page_rig.h"

#include "core/design/app_button_styles.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/elided_label.h"
#include "features/web_directory/data/website_store.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/directory_page_search.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>

namespace velk {
namespace {

using namespace velk::test;

// Keeps catalogue order, so a result can be compared directly with what the page lists.
QStringList catalogIdsWhere(const std::function<bool(const Website&)>& keep)
{
    QStringList ids;
    for (const Website& site : websiteCatalog()) {
        if (keep(site))
            ids.append(site.id);
    }
    return ids;
}

// Goes through the JSON form to make a source. The result of restore() is dereferenced unchecked,
// so the address has to be one it accepts.
WebsiteSource source(const QString& address, const QString& title = {})
{
    return *WebsiteSource::restore(
        JsonValue::object({{QStringLiteral("url"), address}, {QStringLiteral("title"), title}}));
}

TEST(DirectoryPageLists, AllHoldsTheCatalogueOwnSitesAndNewCitedSourcesOnce)
{
    DirectoryRig rig;
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    // Taken from the catalogue so that the fragment added below is the sole difference from the
    // entry's own address.
    const QString github = websiteCatalogEntry(u"github")->address;
    // Newest first: one new address, one that is a catalogue entry's with a fragment, one that
    // repeats the own site.
    finishTask(rig.history->record({source(QStringLiteral("https://new.example/page")),
                                    source(github + QStringLiteral("#readme")),
                                    source(QStringLiteral("https://mine.example/"))},
                                   false));
    DirectoryPage& page = rig.start();
    const QStringList ids = rig.listedIds();
    // Five addresses are in play beside the catalogue's rows, but two of the three cited ones
    // repeat a known site. That leaves 102 entries, one own site and one cited source: 104 rows,
    // with the own site at index 102 and the cited one at 103.
    ASSERT_EQ(ids.size(), 102 + 1 + 1) << ids.join(u',').toStdString();
    EXPECT_EQ(ids.mid(0, 102), catalogIdsWhere([](const Website&) { return true; }));
    EXPECT_EQ(ids.at(102), QStringLiteral("c1"));
    EXPECT_EQ(ids.at(103), QStringLiteral("ai:https://new.example/page"));
    // Cited sources have no favourite toggle.
    ASSERT_NE(page.cardFor(ids.at(103)), nullptr);
    EXPECT_EQ(page.cardFor(ids.at(103))->favoriteButton(), nullptr);
    EXPECT_NE(page.cardFor(QStringLiteral("github"))->favoriteButton(), nullptr);
}

TEST(DirectoryPageLists, FavouritesFollowCatalogueThenStoredOrderAndUpdatesListTheFeeds)
{
    DirectoryRig rig;
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    DirectoryPage& page = rig.start();
    // The click order differs from catalogue order on purpose: github comes before google here,
    // while the favourites view has to show google first.
    for (const QString& id : {QStringLiteral("github"), QStringLiteral("google"), QStringLiteral("c1")}) {
        SiteCard* card = page.cardFor(id);
        ASSERT_NE(card, nullptr) << id.toStdString();
        QTest::mouseClick(card->favoriteButton(), Qt::LeftButton);
        // Toggles are disabled while a save runs, so the next click has to wait for this one to
        // finish.
        ASSERT_TRUE(waitUntil([&] { return !page.isSaving(); }));
    }
    // Favourites are stored in the order they were chosen; the view sorts for display and leaves
    // the stored order alone.
    EXPECT_EQ(page.preferences().favorites, (QStringList{"github", "google", "c1"}));
    page.chooseView(DirectoryPage::View::favorites);
    EXPECT_EQ(rig.listedIds(), (QStringList{"google", "github", "c1"}));
    // Stored too.
    EXPECT_EQ(WebsiteStore::decode(*rig.store->string(WebsiteStore::key)).favorites,
              (QStringList{"github", "google", "c1"}));

    page.chooseView(DirectoryPage::View::updates);
    const QStringList feeds = catalogIdsWhere([](const Website& site) { return site.feedUrl.has_value(); });
    // Guards the comparison below: if the catalogue lost its feeds, two empty lists would be equal
    // and the test would still pass.
    EXPECT_EQ(feeds.size(), 14);
    EXPECT_EQ(rig.listedIds(), feeds);
}

TEST(DirectoryPageFilters, CategoriesViewsAndThePopularityEntry)
{
    DirectoryRig rig;
    // Both the own site and the cited source carry the word news in their names, so a category
    // filter that went by text would wrongly let them through.
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("News of mine"),
                                      QStringLiteral("https://mine.example/"))}});
    finishTask(rig.history->record(
        {source(QStringLiteral("https://cited.example/news"), QStringLiteral("news"))}, false));
    DirectoryPage& page = rig.start();

    page.chooseView(DirectoryPage::View::updates);
    page.chooseCategory(WebsiteCategory::news);
    EXPECT_EQ(rig.listedIds(), (QStringList{"bbc", "chinanews", "verge"}));

    // Own and cited sites never pass a category.
    page.chooseView(DirectoryPage::View::all);
    // Changing the view drops the category, so it has to be chosen again before the next check.
    EXPECT_FALSE(page.category().has_value());
    page.chooseCategory(WebsiteCategory::news);
    EXPECT_FALSE(rig.listedIds().contains(QStringLiteral("c1")));
    EXPECT_FALSE(rig.listedIds().contains(QStringLiteral("ai:https://cited.example/news")));
    EXPECT_TRUE(rig.listedIds().contains(QStringLiteral("bbc")));
    // Releases: entries filed there by their feed are listed in all and in updates.
    page.chooseCategory(WebsiteCategory::releases);
    const QStringList releases = catalogIdsWhere([](const Website& site) {
        return site.feedUrl && site.filedFeedCategory() == WebsiteCategory::releases;
    });
    // Without this, a catalogue with no release feeds would make the comparison pass with two
    // empty lists.
    EXPECT_FALSE(releases.isEmpty());
    EXPECT_EQ(rig.listedIds(), releases);

    // Choosing the same view again clears the category too.
    page.chooseView(DirectoryPage::View::all);
    EXPECT_FALSE(page.category().has_value());

    // Looks at the entries the menu would offer, without opening it. The popularity entry belongs
    // to the unfiltered list of all sites: a category, a search text or another view each takes it
    // away, and the steps below try these one at a time.
    auto hasPopularity = [&] {
        for (const auto& entry : page.search().filterEntries()) {
            if (entry.first == l10n().directoryPopularity())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasPopularity());
    page.chooseCategory(WebsiteCategory::ai);
    EXPECT_FALSE(hasPopularity());
    // Clears the category first, so that the search text alone is what removes the entry next.
    page.chooseCategory(std::nullopt);
    page.setSearchText(QStringLiteral("x"));
    EXPECT_FALSE(hasPopularity());
    // Emptied before the view changes, for the same reason: the favourites view has to be the one
    // cause left.
    page.setSearchText(QString());
    page.chooseView(DirectoryPage::View::favorites);
    EXPECT_FALSE(hasPopularity());

    // In updates only the categories some feed is filed under.
    page.chooseView(DirectoryPage::View::updates);
    QStringList labels;
    for (const auto& entry : page.search().filterEntries())
        labels.append(entry.first);
    EXPECT_TRUE(labels.contains(websiteCategoryLabel(WebsiteCategory::releases, l10n())));
    EXPECT_FALSE(labels.contains(websiteCategoryLabel(WebsiteCategory::shopping, l10n())));
    // The button's tooltip names the view and the category.
    page.chooseCategory(WebsiteCategory::news);
    EXPECT_EQ(page.filterButton()->accessibleName(), l10n().directoryUpdates() + QStringLiteral(" · ") +
                                                         websiteCategoryLabel(WebsiteCategory::news, l10n()));
}

TEST(DirectoryPageSearch, MatchesByWholeQueryWordsAndAliases)
{
    // The words are matched against localized texts, and this test has no rig to reset the
    // language for it.
    Localization::instance().setLanguage(AppLanguage::english);
    const AppLocalizations texts = l10n();
    struct Case {
        const char* query;
        const char* id;
        bool found;
    };
    // The cases cover letter case, words in any order, words that do not occur in the id, Chinese
    // names under an English interface, a blank query that matches everything, and a query that
    // matches nothing.
    const Case cases[] = {
        {"GITHUB", "github", true},
        {"docs google", "googledocs", true},
        {"online tools", "deepl", true},
        {"online tools", "microsoft", true},
        {"谷歌 搜索引擎 和更多", "google", true},
        {"   ", "bbc", true},
        {"zzzz nothing", "github", false},
    };
    for (const Case& c : cases) {
        const Website* site = websiteCatalogEntry(QString::fromLatin1(c.id));
        ASSERT_NE(site, nullptr) << c.id;
        EXPECT_EQ(
            DirectoryPageSearch::matches(*site, QString::fromUtf8(c.query), texts, QStringLiteral("en")),
            c.found)
            << c.query << " / " << c.id;
    }
}

TEST(DirectoryPageSearch, WebSearchAddressesEncodeTheValueThemselves)
{
    // Each text holds characters with a meaning of their own in an address. Left as they are, #
    // would start the fragment and cut "100% #1" short, and & would end the value of "c++ & go"
    // after "c++ ".
    for (const QString& text :
         {QStringLiteral("100% #1"), QStringLiteral("c++ & go"), QStringLiteral("北京 天气")}) {
        const QUrl url = DirectoryPageSearch::searchAddress(DirectoryPage::SearchEngine::google, text);
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.path(), QStringLiteral("/search"));
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
        // Many servers read a plus in a query as a space. Together with the round trip above, this
        // shows that a real plus is written as %2B and a space is not written as a plus.
        EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(u'+'));
    }
    const QUrl baidu =
        DirectoryPageSearch::searchAddress(DirectoryPage::SearchEngine::baidu, QStringLiteral("a+b"));
    EXPECT_EQ(baidu.path(), QStringLiteral("/s"));
    EXPECT_EQ(QUrlQuery(baidu).queryItemValue(QStringLiteral("wd"), QUrl::FullyDecoded),
              QStringLiteral("a+b"));
    EXPECT_EQ(DirectoryPageSearch::rankingAddress().scheme(), QStringLiteral("https"));
    EXPECT_EQ(DirectoryPageSearch::rankingAddress().path(), QStringLiteral("/top-websites/"));

    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // The blanks around the text are there to be trimmed: "  100% #1 " has to arrive as "100% #1".
    page.setSearchText(QStringLiteral("  100% #1 "));
    page.search().openWebSearch(DirectoryPage::SearchEngine::google);
    ASSERT_TRUE(waitUntil([&] { return !rig.launcher->opened.isEmpty(); }));
    EXPECT_EQ(QUrlQuery(rig.launcher->opened.first()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("100% #1"));
}

TEST(DirectoryPageState, NothingIsBuiltReadOrCheckedUntilThePageIsFirstShown)
{
    DirectoryRig rig;
    // Neither shown nor waited for, since a hidden page does not load and waiting for it would
    // time out.
    DirectoryPage& page = rig.start(false, false);
    drainEvents();
    EXPECT_FALSE(page.wasShown());
    // Asking for a card builds it on a shown page; before the first show even that has to give
    // nothing.
    EXPECT_EQ(page.cardFor(QStringLiteral("google")), nullptr);
    EXPECT_EQ(page.findChildren<SiteCard*>().size(), 0);
    EXPECT_EQ(page.updates(), nullptr);
    EXPECT_EQ(rig.store->readCount(), 0);
    EXPECT_FALSE(page.isLoaded());
    EXPECT_FALSE(rig.canAdd());
    EXPECT_EQ(rig.timers->activeCount(), 0);
    EXPECT_EQ(rig.probes.started, 0);
    // A search handed over meanwhile is kept for the first show.
    rig.query->setValue(QStringLiteral("news"));
    EXPECT_EQ(page.findChildren<SiteCard*>().size(), 0);

    rig.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
    ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
    EXPECT_TRUE(page.wasShown());
    EXPECT_TRUE(rig.canAdd());
    EXPECT_EQ(page.searchText(), QStringLiteral("news"));
    ASSERT_FALSE(rig.listedIds().isEmpty());
    // Looking a card up builds it when needed, so listed sites have one here even if they are far
    // below the visible part.
    for (const QString& id : rig.listedIds())
        EXPECT_NE(page.cardFor(id), nullptr) << id.toStdString();
    EXPECT_NE(page.updates(), nullptr);
}

TEST(DirectoryPageCards, AreBuiltAsTheListScrollsTowardsThem)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // Cards are built in slices from the event loop; counting before the building settles would
    // give a number that still grows.
    ASSERT_TRUE(waitUntil([&] { return !page.isBuildingCards(); }));
    drainEvents();
    const QStringList ids = rig.listedIds();
    ASSERT_GT(ids.size(), 100);
    // A few screens' worth, at the top of the list and in its order.
    const int built = page.builtCards();
    // With 102 rows this allows 9 to 50 cards: enough to fill the view, yet clearly not the whole
    // list.
    EXPECT_GT(built, 8);
    EXPECT_LT(built, ids.size() / 2);
    EXPECT_EQ(page.findChildren<SiteCard*>().size(), built);
    // Starts below zero so that a first card at the very top passes. Strictly growing positions
    // show one column in list order with no two cards at the same height.
    int previousTop = -1;
    for (int i = 0; i < built; ++i) {
        SiteCard* card = page.cardFor(ids.at(i));
        ASSERT_NE(card, nullptr) << i;
        EXPECT_TRUE(card->isVisible()) << i;
        EXPECT_GT(card->y(), previousTop) << i;
        previousTop = card->y();
    }
    // The lookups above asked for cards that were already built, so they must not have built more.
    EXPECT_EQ(page.builtCards(), built);

    // Scrolling down builds the rest, a slice at a time.
    auto* list = page.findChild<QScrollArea*>(QStringLiteral("directoryList"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] {
        // Set again on each poll, because the end of the scroll range can move while cards are
        // added.
        bar->setValue(bar->maximum());
        return page.builtCards() == ids.size();
    }));
    EXPECT_EQ(page.findChildren<SiteCard*>().size(), ids.size());
    EXPECT_EQ(page.cardFor(ids.last())->website().id, ids.last());

    // Leaving the page lets go of the cards far below the part in view; they come back as the
    // list comes towards them again.
    bar->setValue(0);
    drainEvents();
    page.hide();
    // Counts the real child widgets and not just the page's own number, which shows that the cards
    // are destroyed and not merely forgotten.
    ASSERT_TRUE(waitUntil([&] { return page.findChildren<SiteCard*>().size() < ids.size(); }));
    EXPECT_LT(page.builtCards(), ids.size() / 2);
    EXPECT_GT(page.builtCards(), 0);
    // The page's count and the widgets that exist have to agree after the release as well.
    EXPECT_EQ(page.findChildren<SiteCard*>().size(), page.builtCards());
    page.show();
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return page.builtCards() == ids.size();
    }));
    EXPECT_EQ(page.cardFor(ids.last())->website().id, ids.last());
}

// With one own site the list has 103 rows, and that site is the last of them. This makes it the
// card furthest from the part built at the start.
TEST(DirectoryPageCards, AskingForOneFurtherDownBuildsItAndNarrowingKeepsTheCardsStillListed)
{
    DirectoryRig rig;
    rig.storePreferences({{},
                          {customSite(QStringLiteral("c1"), QStringLiteral("Mine"),
                                      QStringLiteral("https://mine.example/"))}});
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(waitUntil([&] { return !page.isBuildingCards(); }));
    const QStringList ids = rig.listedIds();
    ASSERT_EQ(ids.last(), QStringLiteral("c1"));
    // Makes sure there is something left to build; otherwise the jump to the full count below
    // would prove nothing.
    ASSERT_LT(page.builtCards(), ids.size());
    // Asking for the last row builds the rows before it too, so the built cards remain an unbroken
    // run from the top of the list.
    SiteCard* mine = page.cardFor(QStringLiteral("c1"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(page.builtCards(), ids.size());
    // A QPointer turns null when its widget is destroyed, which tells a card that was kept from
    // one that was made anew for the same site.
    QPointer<SiteCard> kept(mine);
    QPointer<SiteCard> first(page.cardFor(ids.first()));

    // The search lists the own site alone: its very card stays, the others go.
    page.setSearchText(QStringLiteral("mine.example"));
    // Waits for the destruction itself, which may come an event loop turn after the list has
    // changed.
    ASSERT_TRUE(waitUntil([&] { return !first; }));
    EXPECT_EQ(rig.listedIds(), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(page.builtCards(), 1);
    // Same widget, not just the same site: a rebuilt card would differ from the kept pointer,
    // which would be null by then.
    EXPECT_EQ(page.cardFor(QStringLiteral("c1")), kept.data());

    // Clearing it builds the top of the list again, not all of it at once.
    page.setSearchText(QString());
    // Checked without waiting, since a rebuild of the full list in one go would show up right
    // here.
    EXPECT_LT(page.builtCards(), ids.size());
    EXPECT_NE(page.cardFor(ids.first()), nullptr);
}

// A live language change reaches the cards already made: their descriptions follow it at once.
TEST(DirectoryPageCards, DescriptionsFollowALiveLanguageChange)
{
    DirectoryRig rig;
    // With the rig's usual "en" the descriptions would stay English whatever the interface
    // language is.
    rig.language.clear(); // the UI language decides
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(waitUntil([&] { return !page.isBuildingCards(); }));
    const QList<Website> listed = page.listedSites();
    // Needs a site whose Chinese notes exist and differ from non-empty English ones; with equal
    // texts the checks below would pass without any change having reached the card.
    const auto translated = std::find_if(listed.begin(), listed.end(), [](const Website& site) {
        return site.notesZh && *site.notesZh != site.notes && !site.notes.isEmpty();
    });
    ASSERT_NE(translated, listed.end());
    QPointer<SiteCard> card(page.cardFor(translated->id));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->description()->text(), translated->notes);

    Localization::instance().setLanguage(AppLanguage::simplifiedChinese);
    drainEvents();
    // Looked up by id again, so the check does not depend on whether the page updates its cards or
    // replaces them.
    ASSERT_NE(page.cardFor(translated->id), nullptr);
    EXPECT_EQ(page.cardFor(translated->id)->description()->text(), *translated->notesZh);

    Localization::instance().setLanguage(AppLanguage::english);
    drainEvents();
    EXPECT_EQ(page.cardFor(translated->id)->description()->text(), translated->notes);
}

TEST(DirectoryPageState, TheAddActionFollowsLoadingAndSaving)
{
    DirectoryRig rig;
    rig.store->setReadsHeld(true);
    // Starts without waiting for the load, which cannot end while the reads are held.
    DirectoryPage& page = rig.start(false);
    // The page's own lists are read together with its feed record and the cited sources.
    ASSERT_TRUE(waitUntil([&] { return rig.store->heldReads() >= 1; }));
    EXPECT_FALSE(rig.canAdd());
    // The hold is lifted before the waiting reads are released, so that a read started by one of
    // them is not held in turn.
    rig.store->setReadsHeld(false);
    rig.store->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
    EXPECT_TRUE(rig.canAdd());

    rig.store->setWritesHeld(true);
    QTest::mouseClick(page.cardFor(QStringLiteral("github"))->favoriteButton(), Qt::LeftButton);
    // Waits for both signs: the page says it is saving, and the write has reached the store and is
    // stuck there. The state in between can then be examined at leisure.
    ASSERT_TRUE(waitUntil([&] { return page.isSaving() && rig.store->heldWrites() == 1; }));
    EXPECT_FALSE(rig.canAdd());
    // The toggle of another site is checked, which shows that a running save locks the page's
    // toggles and not just the one clicked.
    EXPECT_FALSE(page.cardFor(QStringLiteral("google"))->favoriteButton()->isEnabled());
    // A second change while one runs is refused.
    EXPECT_FALSE(finishTask(page.persist(WebsitePreferences{}, QPointer<QWidget>(&page))));
    rig.store->setWritesHeld(false);
    rig.store->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return !page.isSaving(); }));
    EXPECT_TRUE(rig.canAdd());
    EXPECT_EQ(page.preferences().favorites, QStringList{"github"});
}

TEST(DirectoryPageState, AFailedSaveKeepsTheListsAndSaysSo)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // Switched on after the load, so that the toggle's save is what fails.
    rig.store->setWritesFail(true);
    QTest::mouseClick(page.cardFor(QStringLiteral("github"))->favoriteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !rig.message().isEmpty(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Could not save. Please try again."));
    EXPECT_TRUE(page.preferences().favorites.isEmpty());
    // The toggle has to go back to what is stored and not keep the state the click asked for.
    EXPECT_FALSE(page.cardFor(QStringLiteral("github"))->favoriteButton()->isSelected());
    EXPECT_TRUE(rig.canAdd());
}

TEST(DirectoryPageState, AFailedLoadOffersRetryAndNoEmptyBlock)
{
    DirectoryRig rig;
    rig.store->setReadsFail(true);
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(page.loadFailed());
    EXPECT_TRUE(page.retryButton()->isVisible());
    EXPECT_EQ(static_cast<QPushButton*>(page.retryButton())->text(), QStringLiteral("Retry"));
    page.chooseView(DirectoryPage::View::favorites);
    // Favourites are unknown after a failed load, so the page must not claim that there are none.
    EXPECT_EQ(page.emptyBlock(), nullptr);
    EXPECT_FALSE(rig.canAdd());
    // The catalogue is still listed.
    page.chooseView(DirectoryPage::View::all);
    // The catalogue does not come from the preferences, so its 102 entries are listed even though
    // the read failed.
    EXPECT_EQ(rig.listedIds().size(), 102);

    rig.store->setReadsFail(false);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
    EXPECT_FALSE(page.retryButton()->isVisible());
    EXPECT_TRUE(rig.canAdd());
}

// A retry alone tells nothing: the line above it says what failed and which file holds it, for a
// record that does not read (of the wrong kind, or not the directory's JSON) and for a file that
// cannot be read at all.
TEST(DirectoryPageState, AFailedLoadSaysWhatFailedAndWhere)
{
    const QString where = QStringLiteral("/home/me/.local/share/velk/preferences.json");
    // The flag selects the expected sentence and also tells whether the record must still be in
    // the store afterwards. The first three cases put something unusable under the key; the last
    // one stores nothing and lets the reading itself fail.
    const struct {
        const char* name;
        std::function<void(InMemoryPreferencesStore&)> arrange;
        bool recordUnreadable;
    } cases[] = {
        {"a number", [](InMemoryPreferencesStore& s) { s.putUnreadable(WebsiteStore::key, u"42"_qs); }, true},
        {"a list", [](InMemoryPreferencesStore& s) { s.putStringList(WebsiteStore::key, {u"x"_qs}); }, true},
        {"not the record's JSON",
         [](InMemoryPreferencesStore& s) { s.putString(WebsiteStore::key, u"[1]"_qs); }, true},
        {"a file that cannot be read", [](InMemoryPreferencesStore& s) { s.setReadsFail(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryRig rig;
        // Set before the page starts, because the failure text names this path.
        rig.store->setLocation(where);
        c.arrange(*rig.store);
        DirectoryPage& page = rig.start();
        ASSERT_TRUE(page.loadFailed());
        const QString expected = c.recordUnreadable ? l10n().directoryRecordUnreadable(where)
                                                    : l10n().preferencesFileUnusable(where);
        EXPECT_EQ(page.loadFailureText(), expected);
        auto* line = page.findChild<QLabel*>(QStringLiteral("directoryLoadFailure"));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), expected);
        EXPECT_TRUE(line->text().contains(where));
        EXPECT_TRUE(page.retryButton()->isVisible());
        // Right above the retry button.
        const QWidget* column = page.retryButton()->parentWidget();
        // Compares the bottom edge of the line with the top of the button in the coordinates of
        // the button's parent. mapTo needs that parent to be an ancestor of the line, so both have
        // to sit in the same column.
        EXPECT_LE(line->mapTo(column, QPoint(0, line->height())).y(), page.retryButton()->y());
        // What is stored stays there.
        EXPECT_EQ(rig.store->contains(WebsiteStore::key), c.recordUnreadable);
    }
    // A load that succeeds on retry takes the line away.
    DirectoryRig rig;
    rig.store->setReadsFail(true);
    DirectoryPage& page = rig.start();
    rig.store->setReadsFail(false);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.isLoaded(); }));
    EXPECT_TRUE(page.loadFailureText().isEmpty());
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("directoryLoadFailure"))->isVisible());
}

TEST(DirectoryPageState, EmptyResultsOfferAWayBack)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::favorites);
    auto* empty = qobject_cast<AppEmptyState*>(page.emptyBlock());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), l10n().personalEmpty());
    auto* action = qobject_cast<QPushButton*>(empty->action());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), l10n().directoryAll());
    // Text buttons, as the block's ways back are, not filled ones.
    EXPECT_EQ(action->property("appButton").toString(), AppButtonStyles::kindName(ButtonKind::text));
    // The offered way back depends on why the list is empty: here it leaves the favourites view,
    // further down it clears the search.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(page.view(), DirectoryPage::View::all);

    page.setSearchText(QStringLiteral("no such site anywhere"));
    // Fetched anew, because the earlier block belonged to the favourites view and its pointer may
    // no longer be valid.
    empty = qobject_cast<AppEmptyState*>(page.emptyBlock());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), l10n().directoryNoMatches());
    action = qobject_cast<QPushButton*>(empty->action());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->property("appButton").toString(), AppButtonStyles::kindName(ButtonKind::text));
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_TRUE(page.searchText().isEmpty());
    EXPECT_EQ(page.emptyBlock(), nullptr);
}

TEST(DirectoryPageHandOvers, AQueryShowsAllSitesWithoutCategory)
{
    DirectoryRig rig;
    // The value present at the start is ignored; the page reacts to changes that come after it was
    // made.
    rig.query->setValue(QStringLiteral("before the start"));
    DirectoryPage& page = rig.start();
    EXPECT_TRUE(page.searchText().isEmpty());

    // A view and a category that would hide github, so that finding it listed below proves both
    // were reset.
    page.chooseView(DirectoryPage::View::favorites);
    page.chooseCategory(WebsiteCategory::ai);
    rig.query->setValue(QStringLiteral("github"));
    EXPECT_EQ(page.view(), DirectoryPage::View::all);
    EXPECT_FALSE(page.category().has_value());
    EXPECT_EQ(page.searchField()->text(), QStringLiteral("github"));
    EXPECT_TRUE(rig.listedIds().contains(QStringLiteral("github")));
    // None is ignored.
    rig.query->setValue(std::nullopt);
    EXPECT_EQ(page.searchField()->text(), QStringLiteral("github"));
}

TEST(DirectoryPageHandOvers, UseInAssistantRecordsThenHandsOverEvenWhenRecordingFails)
{
    // Runs with working and with failing writes; the address has to be handed over once in both,
    // as a failed record must not keep the user from going on.
    for (const bool fail : {false, true}) {
        DirectoryRig rig;
        DirectoryPage& page = rig.start();
        // Done before writes are made to fail, so the recording is what meets the failure.
        finishTask(rig.history->setAutomatic(true));
        rig.store->setWritesFail(fail);
        const Website github = *websiteCatalogEntry(u"github");
        finishTask(page.dialogs().useInAssistant(github));
        EXPECT_EQ(rig.handed, QStringList{github.address}) << fail;
        if (fail) {
            EXPECT_TRUE(rig.history->sources().isEmpty());
            EXPECT_EQ(rig.message(), l10n().personalSaveFailed());
        } else {
            ASSERT_EQ(rig.history->sources().size(), 1);
            EXPECT_EQ(rig.history->sources().first().title(), github.name);
        }
    }
}

// A probe speaks for an origin (scheme, host and port), not for one address. The two sites used
// here share theirs, so one answer marks or clears both cards.
TEST(DirectoryPageProbes, MarksByOriginLastThreeHundredSecondsAndRunOncePerOrigin)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    const Website chinanews = *websiteCatalogEntry(u"chinanews");
    page.checkReachability(chinanews.uri());
    page.checkReachability(websiteCatalogEntry(u"chinanews-finance")->uri());
    // The second check found a probe for its origin still running and started none of its own.
    EXPECT_EQ(rig.probes.started, 1);
    rig.probes.answer(0, false);
    ASSERT_TRUE(waitUntil([&] { return page.runningProbes() == 0; }));
    EXPECT_TRUE(page.cardFor(QStringLiteral("chinanews"))->showsUnreachable());
    EXPECT_TRUE(page.cardFor(QStringLiteral("chinanews-finance"))->showsUnreachable());
    EXPECT_FALSE(page.cardFor(QStringLiteral("bbc"))->showsUnreachable());

    // Time passes: the mark goes and nothing probes by itself.
    rig.timers->advance(std::chrono::seconds(299));
    drainEvents();
    EXPECT_TRUE(page.cardFor(QStringLiteral("chinanews"))->showsUnreachable());
    rig.timers->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return !page.cardFor(QStringLiteral("chinanews"))->showsUnreachable(); }));
    // The mark expired without a new probe; a probe needs another check.
    EXPECT_EQ(rig.probes.started, 1);

    // A successful probe removes a mark at once.
    page.checkReachability(chinanews.uri());
    // The first probe keeps index 0 after its answer, so this one is 1 and the next is 2.
    rig.probes.answer(1, false);
    // One origin is listed although two cards carry the mark.
    ASSERT_TRUE(waitUntil([&] { return page.unreachableOrigins().size() == 1; }));
    page.checkReachability(chinanews.uri());
    rig.probes.answer(2, true);
    ASSERT_TRUE(waitUntil([&] { return page.unreachableOrigins().isEmpty(); }));
    EXPECT_FALSE(page.cardFor(QStringLiteral("chinanews-finance"))->showsUnreachable());
    // Clearing the mark must also cancel its expiry timer, which would otherwise still be counted
    // here.
    EXPECT_EQ(rig.timers->activeCount(), 0);
}

TEST(DirectoryPageProbes, OpeningAsksFirstAndProbesOnlyAfterYes)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    SiteCard* card = page.cardFor(QStringLiteral("github"));
    QTest::mouseClick(card->openButton(), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searched for again on each poll, because the dialog appears some time after the click.
        dialog = rig.window->findChild<QDialog*>(QString::fromLatin1(websiteLinkNames::confirmDialog));
        return dialog && dialog->isVisible();
    }));
    // Asking must not contact the site; the probe starts once the user has agreed.
    EXPECT_EQ(rig.probes.started, 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(websiteLinkNames::openButton)),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !rig.launcher->opened.isEmpty(); }));
    EXPECT_EQ(rig.probes.started, 1);
    EXPECT_EQ(rig.launcher->opened.first(), websiteCatalogEntry(u"github")->uri());
    // Answers the probe that is still open, so the page is not left waiting for it when the rig
    // goes away.
    rig.probes.answer(0, true);
    drainEvents();
}

} // namespace
} // namespace velk

namespace velk {
namespace {

using namespace velk::test;

// The filter menu stops at 416 and scrolls: the wheel moves the list, and the arrow keys move a
// highlight that stays in view down to the last of the fifteen categories.
TEST(DirectoryPageFilters, EveryCategoryOfTheFilterMenuCanBeReached)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    // Keyboard focus needs an active window; without it the key presses further down would have no
    // reliable target.
    rig.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    QTest::mouseClick(page.filterButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return page.search().filterMenu() && page.search().filterMenu()->isVisible(); }));
    QWidget* menu = page.search().filterMenu();
    EXPECT_LE(menu->height(), 416);
    EXPECT_GE(menu->width(), 168);
    EXPECT_LE(menu->width(), 288);
    const QList<QAbstractButton*> entries = menu->findChildren<QAbstractButton*>();
    // Five views, the ranking, all categories and the fifteen.
    ASSERT_EQ(entries.size(), 5 + 1 + 1 + int(std::size(websiteCategories)));
    EXPECT_EQ(entries.last()->property("label").toString(),
              websiteCategoryLabel(websiteCategories.back(), l10n()));
    auto* scroll = menu->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The list has to be taller than its view, or neither the wheel nor the arrow keys would have
    // anything to scroll.
    ASSERT_GT(bar->maximum(), 0);

    const QPointF inside(10, 10);
    // An angle of -120 is one notch towards the user, which scrolls down and so raises the bar's
    // value. The position is given twice, local to the entry and global, as a wheel event
    // requires.
    QWheelEvent turn(inside, entries.first()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered as the window delivers a real turn: Qt passes a sent (not spontaneous) wheel event
    // to its receiver alone, never on to the list that scrolls.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    qApp->notify(entries.first(), &turn);
    EXPECT_GT(bar->value(), 0);

    // The keyboard starts on the current view; the keys go where the keyboard is.
    ASSERT_EQ(menu->focusWidget(), entries.first());
    // True when the whole entry lies inside the visible part; one cut off at the edge does not
    // count.
    const auto inView = [&](QWidget* entry) {
        const QRect shown(entry->mapTo(scroll->viewport(), QPoint(0, 0)), entry->size());
        return scroll->viewport()->rect().contains(shown);
    };
    // Takes 21 presses to get from entry 0 to entry 21. Checking after each press catches a
    // highlight that skips an entry or runs ahead of the scrolling.
    for (int i = 1; i < entries.size(); ++i) {
        QTest::keyClick(menu->focusWidget(), Qt::Key_Down);
        ASSERT_EQ(menu->focusWidget(), entries.at(i)) << i;
        EXPECT_TRUE(inView(entries.at(i))) << i;
    }
    // Return picks the entry reached last, the final category, and the choice also has to close
    // the menu.
    QTest::keyClick(menu->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page.category() == websiteCategories.back(); }));
    EXPECT_EQ(page.search().filterMenu(), nullptr);
}

} // namespace
} // namespace velk
