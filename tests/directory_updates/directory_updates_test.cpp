/*
 * Drives the web directory page through a test rig and checks its feed refreshes, read marks,
 * source history and link import by what the page shows and stores. Data a test begins with is
 * written to the rig's store before start(), and the test then waits for it to load before it
 * clicks or opens details. Gated feeds and held reads or writes keep work pending, so that passing
 * states can be checked. waitUntil is for a change that must come; drainEvents lets queued work
 * settle, also before checking that something did not happen.
 */
#include "directory_page/directory_page_rig.h"

#include "core/design/platform_appearance.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_switch.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_import_rule.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/website_article_page.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_metadata.h"
#include "features/web_directory/presentation/website_update_views.h"

#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>

#include <functional>

namespace velk {
namespace {

using namespace velk::test;

// Looks the site up by id and returns a copy. An unknown id records a failure with ADD_FAILURE,
// which, unlike the ASSERT macros, can be used in a function that returns a value; the caller then
// goes on with an empty Website.
Website updatesCatalogSite(const QString& id)
{
    for (const Website& site : websiteCatalog()) {
        if (site.id == id)
            return site;
    }
    ADD_FAILURE() << "no catalogue entry " << id.toStdString();
    return {};
}

WebsiteUpdate updatesEntry(const QString& address, bool read = false)
{
    WebsiteUpdate update;
    update.url = QUrl(address);
    update.title = QStringLiteral("Entry ") + address.section(u'/', -1);
    update.summary = QStringLiteral("What happened.");
    // The reader shows a carried body without fetching anything.
    update.body = QStringLiteral("The whole story.");
    update.read = read;
    return update;
}

// A stored update record with last-check times (as the store writes them: local, no zone).
void updatesStoreChecked(DirectoryRig& rig, const QList<std::pair<QString, Instant>>& checked,
                         const QHash<QString, QList<WebsiteUpdate>>& entries = {})
{
    // Builds the whole record, with times by site id under "checkedAt" and lists by site id under
    // "entries", and replaces what the store held. The tests do this before start(), so that the
    // page's first load finds it.
    JsonValue times = JsonValue::object();
    for (const auto& [id, at] : checked)
        times.insert(id, at.toLocal().toIsoString());
    JsonValue lists = JsonValue::object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        JsonValue list = JsonValue::array();
        for (const WebsiteUpdate& update : it.value())
            list.append(update.toJson());
        lists.insert(it.key(), list);
    }
    JsonValue record = JsonValue::object();
    record.insert(QStringLiteral("refreshedAt"), JsonValue());
    record.insert(QStringLiteral("checkedAt"), times);
    record.insert(QStringLiteral("entries"), lists);
    rig.store->putString(WebsiteUpdates::key, record.toCompactString());
}

// Opens a site's details and waits until the navigator's depth is 1. Callers begin with no page
// open: with one already there the wait would be over at once and the old page could be returned.
// The result is null when the wait runs out or the top page is of another type, so callers assert
// on it.
WebsiteDetails* updatesOpenDetails(DirectoryRig& rig, const QString& id)
{
    rig.page->dialogs().open(updatesCatalogSite(id), false);
    if (!waitUntil([&] { return rig.navigator->depth() == 1; }))
        return nullptr;
    return qobject_cast<WebsiteDetails*>(rig.navigator->topPage());
}

// A check is due from 300 seconds on. A time ahead of the clock is due as well; otherwise the site
// would stay unrefreshed until the clock had caught up.
TEST(DirectoryUpdatesOpening, ADetailsPageRefreshesItsSiteOnlyWhenTheLastCheckIsDue)
{
    const qint64 second = 1'000'000;
    struct Case {
        const char* name;
        std::optional<qint64> checkedAgo; // microseconds before now; none: never checked
        bool starts;
    };
    const Case cases[] = {
        {"checked 299 s ago", 299 * second, false},
        {"checked 300 s ago", 300 * second, true},
        {"never checked", std::nullopt, true},
        // A zone or daylight-saving change can put a stored local time ahead of now.
        {"checked two hours ahead", -7200 * second, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryRig rig;
        // The gate holds back the feed's answer, so a started refresh is still running when
        // refreshing() is read; a finished one would look the same as one never started.
        rig.feedsGated = true;
        // The age is subtracted from the rig's clock: 299 seconds gives a time 299 seconds ago,
        // and the negative age of the last row lands two hours ahead. With no age nothing is
        // stored, which is the never-checked case.
        if (c.checkedAgo)
            updatesStoreChecked(rig,
                                {{QStringLiteral("bbc"), rig.clock->now().addMicroseconds(-*c.checkedAgo)}});
        DirectoryPage& page = rig.start();
        ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
        WebsiteDetails* details = updatesOpenDetails(rig, QStringLiteral("bbc"));
        ASSERT_NE(details, nullptr);
        // For the rows that must not start, this gives a wrongly started refresh the time to show
        // itself.
        drainEvents();
        EXPECT_EQ(page.updates()->refreshing(), c.starts);
        EXPECT_EQ(rig.feeds->requested.contains(
                      updatesCatalogSite(QStringLiteral("bbc")).feedUrl.value_or(QString())),
                  c.starts);
        if (c.starts) {
            // Started for this site: a cancel for another site leaves it, one for this site ends it.
            page.updates()->cancel(QStringLiteral("verge"));
            EXPECT_TRUE(page.updates()->refreshing());
            page.updates()->cancel(QStringLiteral("bbc"));
            EXPECT_FALSE(page.updates()->refreshing());
        }
    }
}

TEST(DirectoryUpdatesOpening, NoRefreshStartsInTheBackgroundOrWhileAnotherDestinationIsSelected)
{
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background ? "background" : "not the selected destination");
        DirectoryRig rig;
        rig.feedsGated = true;
        DirectoryPage& page = rig.start();
        ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
        // Store reads asked for from now on wait until they are released, so whatever the details
        // page reads arrives after the app is hidden or the destination deselected.
        rig.store->setReadsHeld(true);
        if (background)
            rig.lifecycle->setState(AppLifecycleState::hidden);
        else
            rig.active->setValue(false);
        ASSERT_NE(updatesOpenDetails(rig, QStringLiteral("bbc")), nullptr);
        rig.store->setReadsHeld(false);
        rig.store->releaseReads();
        drainEvents();
        EXPECT_FALSE(page.updates()->refreshing());
        EXPECT_TRUE(rig.feeds->requested.isEmpty());
    }
}

TEST(DirectoryUpdatesOpening, ClosingDetailsCancelsTheirOwnRefreshButNotOneOfTheWholeList)
{
    DirectoryRig rig;
    rig.feedsGated = true;
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
    ASSERT_NE(updatesOpenDetails(rig, QStringLiteral("bbc")), nullptr);
    // The refresh that opening bbc starts belongs to that details page, so popping the page has to
    // end it. The closed gate rules out that it simply finished.
    ASSERT_TRUE(waitUntil([&] { return page.updates()->refreshing(); }));
    rig.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !page.updates()->refreshing(); }));

    // A refresh of the whole list: details opened meanwhile start none of their own (one runs at a
    // time), and closing them leaves the list's refresh running.
    page.chooseView(DirectoryPage::View::updates);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(page.updates()->refreshing());
    ASSERT_NE(updatesOpenDetails(rig, QStringLiteral("verge")), nullptr);
    rig.navigator->pop();
    drainEvents();
    EXPECT_TRUE(page.updates()->refreshing());
    // The gate opens before the release, so that requests made after it are answered too and the
    // refresh can end.
    rig.feeds->gated = false;
    rig.feeds->release();
    ASSERT_TRUE(waitUntil([&] { return !page.updates()->refreshing(); }));
    // The cancelled refresh of the bbc details made one request and the whole list made 14. The
    // verge details must have added none.
    EXPECT_EQ(rig.feeds->requested.size(), 1 + 14);
}

TEST(DirectoryUpdatesView, LeavingTheViewOrTheDestinationStopsARunningRefresh)
{
    struct Case {
        const char* name;
        std::function<void(DirectoryRig&, DirectoryPage&)> leave;
    };
    const Case cases[] = {
        {"another view",
         [](DirectoryRig&, DirectoryPage& page) { page.chooseView(DirectoryPage::View::all); }},
        {"another destination", [](DirectoryRig& rig, DirectoryPage&) { rig.active->setValue(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryRig rig;
        // With open feeds the refresh would soon end by itself, and the last check would pass
        // without any cancel.
        rig.feedsGated = true;
        DirectoryPage& page = rig.start();
        page.chooseView(DirectoryPage::View::updates);
        ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page.updates()->refreshing(); }));
        c.leave(rig, page);
        EXPECT_TRUE(waitUntil([&] { return !page.updates()->refreshing(); }));
    }
}

TEST(DirectoryUpdatesView, TheRefreshButtonCoversTheListedSitesAndTurnsIntoCancel)
{
    DirectoryRig rig;
    rig.feedsGated = true;
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::updates);
    ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
    EXPECT_EQ(rig.listedIds().size(), 14);
    page.chooseCategory(WebsiteCategory::finance);
    const QStringList listed = rig.listedIds();
    ASSERT_EQ(listed, (QStringList{"chinanews-finance", "bbc-business"}));
    QToolButton* button = page.refreshButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->accessibleName(), l10n().directoryRefreshUpdates());
    QTest::mouseClick(button, Qt::LeftButton);
    // Both requests go out while the gate holds the answers back, so the refresh does not wait for
    // one feed before asking the next.
    ASSERT_TRUE(waitUntil([&] { return rig.feeds->requested.size() == 2; }));
    QStringList expected;
    for (const QString& id : listed)
        expected.append(*updatesCatalogSite(id).feedUrl);
    EXPECT_EQ(rig.feeds->requested, expected);
    // The page follows the refresh on the next event-loop turn.
    EXPECT_TRUE(waitUntil([&] { return button->accessibleName() == toolkitTexts::cancel(); }));
    EXPECT_TRUE(page.updateStatus()->progressBar()->isVisible());

    // Any details page offers cancel too, and its button stops the list's refresh.
    WebsiteDetails* details = updatesOpenDetails(rig, QStringLiteral("verge"));
    ASSERT_NE(details, nullptr);
    ASSERT_NE(details->updateControls(), nullptr);
    // verge is not one of the two finance sites being refreshed, and still its details show
    // cancel, because they follow the one running refresh and not their own site.
    EXPECT_TRUE(details->updateControls()->showsCancel());
    QTest::mouseClick(details->updateControls()->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page.updates()->refreshing(); }));
    EXPECT_FALSE(details->updateControls()->showsCancel());
    rig.navigator->pop();
    drainEvents();
    EXPECT_EQ(button->accessibleName(), l10n().directoryRefreshUpdates());

    page.setSearchText(QStringLiteral("no site has this text"));
    EXPECT_TRUE(rig.listedIds().isEmpty());
    EXPECT_FALSE(button->isEnabled());
}

TEST(DirectoryUpdatesView, NoProgressBarWhenThePlatformAsksForReducedMotion)
{
    PlatformAppearance::Overrides overrides;
    overrides.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(overrides);
    DirectoryRig rig;
    rig.feedsGated = true;
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::updates);
    ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(page.updates()->refreshing());
    EXPECT_FALSE(page.updateStatus()->progressBar()->isVisible());
    // The appearance object is shared by the whole process, so the override is taken back for the
    // tests that follow.
    PlatformAppearance::instance().setOverrides({});
}

TEST(DirectoryUpdatesView, TheStatusSpeaksOfTheListedSitesOnly)
{
    DirectoryRig rig;
    // Times show in the clock's zone, not the machine's: Kathmandu is UTC+5:45.
    const QTimeZone zone("Asia/Kathmandu");
    // An unknown zone name gives an invalid QTimeZone, so this stops the test where the system has
    // no data for it.
    ASSERT_TRUE(zone.isValid());
    rig.clock->setLocalZone(zone);
    const Instant now = rig.clock->now();
    // The times are one hour ago for bbc and two hours ago for bbc-business, written in
    // microseconds. The two sites are in different categories, which lets the test tell the listed
    // sites from the rest.
    updatesStoreChecked(rig, {{QStringLiteral("bbc"), now.addMicroseconds(-3'600'000'000)},
                              {QStringLiteral("bbc-business"), now.addMicroseconds(-7'200'000'000)}});
    // Only the finance feed of China News answers.
    rig.feedAnswers.insert(*updatesCatalogSite(QStringLiteral("chinanews-finance")).feedUrl,
                           {updatesEntry(QStringLiteral("https://www.chinanews.com.cn/finance/1"))});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::updates);
    ASSERT_TRUE(
        waitUntil([&] { return page.updates() && page.updates()->checkedAt(QStringLiteral("bbc")); }));
    page.chooseCategory(WebsiteCategory::finance);
    // The clock stands at 10:00 UTC, so two hours earlier is 08:00 and, with 5:45 added, 13:45 in
    // Kathmandu. Both spellings are accepted because the format may use 24 or 12 hours.
    const QString older = websiteDateTime(now.addMicroseconds(-7'200'000'000), zone);
    // 08:00 UTC.
    EXPECT_TRUE(older.contains(QStringLiteral("13:45")) || older.contains(QStringLiteral("1:45 PM")))
        << older.toStdString();
    // bbc was checked later, an hour ago, but it is not in the finance list, so the status must
    // show the older time of bbc-business.
    EXPECT_EQ(page.updateStatus()->lastRefreshText(),
              l10n().directoryLastRefresh() + QStringLiteral(" · ") + older);
    EXPECT_TRUE(page.updateStatus()->failureText().isEmpty());

    // bbc-business fails, chinanews-finance is checked now.
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    const QString latest = l10n().directoryLastRefresh() + QStringLiteral(" · ") + websiteDateTime(now, zone);
    // The status shows the newest check among the listed sites: chinanews-finance now has the
    // current time, which wins over bbc-business two hours back.
    ASSERT_TRUE(waitUntil([&] { return page.updateStatus()->lastRefreshText() == latest; }));
    EXPECT_FALSE(page.updates()->refreshing());
    EXPECT_EQ(
        page.updateStatus()->failureText(),
        QStringLiteral("Some official feeds could not be loaded. Check your connection and refresh again."));
    // News sites were not part of that refresh: their status has no failure.
    page.chooseCategory(WebsiteCategory::news);
    EXPECT_TRUE(page.updateStatus()->failureText().isEmpty());
    EXPECT_EQ(page.updateStatus()->lastRefreshText(),
              l10n().directoryLastRefresh() + QStringLiteral(" · ") +
                  websiteDateTime(now.addMicroseconds(-3'600'000'000), zone));
}

TEST(DirectoryUpdatesView, AFailedWriteOfTheRecordShowsTheSaveFailure)
{
    DirectoryRig rig;
    rig.feedAnswers.insert(*updatesCatalogSite(QStringLiteral("verge")).feedUrl,
                           {updatesEntry(QStringLiteral("https://www.theverge.com/a/1"))});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::updates);
    page.chooseCategory(WebsiteCategory::news);
    ASSERT_TRUE(waitUntil([&] { return page.updates() != nullptr; }));
    // Writes fail from here on, after the load, so the feed still delivers its entry and what
    // fails is storing it.
    rig.store->setWritesFail(true);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.updates()->saveFailed(); }));
    drainEvents();
    EXPECT_EQ(page.updateStatus()->saveFailedText(), QStringLiteral("Could not save. Please try again."));
    // The entries stay in memory and on the card.
    EXPECT_EQ(page.cardFor(QStringLiteral("verge"))->latestText(),
              l10n().directoryUnread() + QStringLiteral(" · Entry 1"));
}

TEST(DirectoryUpdatesReading, OpeningAnUnreadEntryMarksItReadAndTheDotFollows)
{
    DirectoryRig rig;
    const QString first = QStringLiteral("https://www.theverge.com/a/1");
    const QString second = QStringLiteral("https://www.theverge.com/a/2");
    updatesStoreChecked(rig, {{QStringLiteral("verge"), rig.clock->now()}},
                        {{QStringLiteral("verge"), {updatesEntry(first), updatesEntry(second)}}});
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(waitUntil(
        [&] { return page.updates() && page.updates()->unreadCount(QStringLiteral("verge")) == 2; }));
    drainEvents();
    EXPECT_TRUE(page.showsUnreadDot());
    EXPECT_EQ(page.cardFor(QStringLiteral("verge"))->unreadBadge(), 2);

    WebsiteDetails* details = updatesOpenDetails(rig, QStringLiteral("verge"));
    ASSERT_NE(details, nullptr);
    // Checked just now: nothing is fetched.
    drainEvents();
    EXPECT_FALSE(page.updates()->refreshing());
    ASSERT_EQ(details->updateCards().size(), 2);
    UpdateCard* card = details->updateCards().first();
    EXPECT_EQ(card->titleText(), QStringLiteral("Entry 1"));
    EXPECT_EQ(card->metadataTexts(), QStringList{l10n().directoryUnread()});
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 2; }));
    EXPECT_NE(qobject_cast<WebsiteArticlePage*>(rig.navigator->topPage()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return page.updates()->unreadCount(QStringLiteral("verge")) == 1; }));
    drainEvents();
    EXPECT_EQ(page.cardFor(QStringLiteral("verge"))->unreadBadge(), 1);
    // One of the two entries is still unread, and the dot must stay until none is left.
    EXPECT_TRUE(page.showsUnreadDot());
    rig.navigator->pop();
    drainEvents();
    // The cards are asked for again instead of using the earlier pointer, since the changed read
    // state may have rebuilt them.
    ASSERT_EQ(details->updateCards().size(), 2);
    // The unread label was this entry's only metadata, so once it is read there is nothing left to
    // show.
    EXPECT_TRUE(details->updateCards().first()->metadataTexts().isEmpty());

    QTest::mouseClick(details->updateCards().at(1), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return page.updates()->unreadCount(QStringLiteral("verge")) == 0; }));
    drainEvents();
    EXPECT_EQ(page.cardFor(QStringLiteral("verge"))->unreadBadge(), 0);
    EXPECT_FALSE(page.showsUnreadDot());
}

TEST(DirectoryUpdatesReading, CardsAndDetailsSayWhatIsKept)
{
    DirectoryRig rig;
    // verge has one entry that is already read, so its card says latest instead of unread; bbc was
    // checked but has no entries, which gives the no-updates text. Both were checked at the
    // clock's present time, so opening bbc has no refresh due.
    updatesStoreChecked(
        rig, {{QStringLiteral("verge"), rig.clock->now()}, {QStringLiteral("bbc"), rig.clock->now()}},
        {{QStringLiteral("verge"), {updatesEntry(QStringLiteral("https://www.theverge.com/a/1"), true)}}});
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::updates);
    ASSERT_TRUE(waitUntil(
        [&] { return page.updates() && !page.updates()->forSite(QStringLiteral("verge")).isEmpty(); }));
    drainEvents();
    EXPECT_EQ(page.cardFor(QStringLiteral("verge"))->latestText(),
              l10n().directoryLatest() + QStringLiteral(" · Entry 1"));
    EXPECT_EQ(page.cardFor(QStringLiteral("bbc"))->latestText(), l10n().directoryNoUpdates());
    WebsiteDetails* details = updatesOpenDetails(rig, QStringLiteral("bbc"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->noUpdatesText(), l10n().directoryNoUpdates());
    EXPECT_TRUE(details->updateCards().isEmpty());
    // A site without a feed has no feed section.
    rig.navigator->pop();
    WebsiteDetails* plain = updatesOpenDetails(rig, QStringLiteral("youtube"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->updateControls(), nullptr);
}

// The history's stored text; "[" is not JSON, so every read of it fails.
void updatesStoreHistory(DirectoryRig& rig, const QString& text)
{
    // Writes straight to the store, past the history object, so the page sees the new text at its
    // next load.
    rig.store->putString(WebsiteSourceHistory::key, text);
}

TEST(DirectorySourcesView, AFailedHistoryLoadOffersRetryAndLocksTheSwitch)
{
    DirectoryRig rig;
    updatesStoreHistory(rig, QStringLiteral("["));
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::sources);
    ASSERT_TRUE(waitUntil([&] { return page.sourcesFailed(); }));
    drainEvents();
    EXPECT_TRUE(page.sourcesRetryButton()->isVisible());
    // After a failed load the stored value is unknown, so the switch is locked: a click could
    // overwrite a setting that was never read.
    EXPECT_FALSE(page.automaticSwitch()->isEnabled());
    // An empty block here would pass a failed load off as an empty history.
    EXPECT_EQ(page.emptyBlock(), nullptr);

    // The store gets readable text before the click, since the retry reads the store again.
    updatesStoreHistory(rig, QStringLiteral("{\"automatic\":true,\"sources\":[]}"));
    QTest::mouseClick(page.sourcesRetryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page.sourcesFailed(); }));
    drainEvents();
    EXPECT_FALSE(page.sourcesRetryButton()->isVisible());
    EXPECT_TRUE(page.automaticSwitch()->isEnabled());
    EXPECT_TRUE(page.automaticSwitch()->isChecked());
    // The load now succeeds with an empty source list, so the empty block appears once the retry
    // button is gone.
    ASSERT_NE(page.emptyBlock(), nullptr);
}

TEST(DirectorySourcesView, TheSwitchSavesAndShowsTheStoredValueAfterAFailure)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::sources);
    ASSERT_TRUE(waitUntil([&] { return rig.history->isLoaded(); }));
    drainEvents();
    AppSwitch* toggle = page.automaticSwitch();
    // The starting value is read from the history instead of being written down here, so the test
    // holds whichever way the default is set.
    const bool stored = rig.history->automatic();
    EXPECT_EQ(toggle->isChecked(), stored);

    rig.store->setWritesFail(true);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !page.isSwitching() && rig.message() == l10n().personalSaveFailed(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Could not save. Please try again."));
    EXPECT_EQ(toggle->isChecked(), stored);
    EXPECT_EQ(rig.history->automatic(), stored);

    rig.store->setWritesFail(false);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // With writes working again, the same click must change both the stored value and the switch.
    ASSERT_TRUE(waitUntil([&] { return !page.isSwitching() && rig.history->automatic() != stored; }));
    EXPECT_EQ(toggle->isChecked(), !stored);
}

TEST(DirectorySourcesView, BecomingTheSelectedDestinationLoadsTheHistoryAgain)
{
    DirectoryRig rig;
    updatesStoreHistory(rig, QStringLiteral("["));
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(waitUntil([&] { return page.sourcesFailed(); }));
    rig.active->setValue(false);
    // The text is changed while the page is deselected and retry is not clicked, so it is being
    // selected again that has to bring the load that clears the failure.
    updatesStoreHistory(rig, QStringLiteral("{\"automatic\":false,\"sources\":[]}"));
    rig.active->setValue(true);
    ASSERT_TRUE(waitUntil([&] { return !page.sourcesFailed(); }));
}

TEST(DirectoryImportSave, KeysDecideWhatIsNewAndNewSitesFollowTheOwnOnes)
{
    DirectoryRig rig;
    rig.storePreferences(WebsitePreferences{{},
                                            {customSite(QStringLiteral("own"), QStringLiteral("Own"),
                                                        QStringLiteral("https://own.example/page"))}});
    DirectoryPage& page = rig.start();
    ASSERT_TRUE(page.isLoaded());
    const auto link = [](const QString& name, const QString& address) {
        return WebsiteCollectedLink{name, QUrl(address)};
    };

    // All known (a catalogue entry, the own site with another fragment, an empty path for "/").
    const int writes = rig.store->writeCount();
    // Zero says that nothing was new, as distinct from the empty optional that a failed write
    // gives.
    EXPECT_EQ(finishTask(page.dialogs().saveImportedLinks(
                  {link(QStringLiteral("G"), QStringLiteral("https://www.google.com")),
                   link(QStringLiteral("O"), QStringLiteral("https://own.example/page#x"))},
                  QPointer<QWidget>(&page))),
              std::optional<int>(0));
    // With nothing new the preferences are not written at all, not even with the same content.
    EXPECT_EQ(rig.store->writeCount(), writes);

    // Fragments do not count in the comparison, so both a.example links have the same key; the
    // first one wins, and 3 of the 4 links are saved.
    const std::optional<int> saved = finishTask(page.dialogs().saveImportedLinks(
        {link(QStringLiteral("A"), QStringLiteral("https://a.example/docs#one")),
         link(QStringLiteral("A again"), QStringLiteral("https://a.example/docs#two")),
         link(QStringLiteral("B"), QStringLiteral("https://b.example")),
         link(QStringLiteral("C"), QStringLiteral("https://c.example/x"))},
        QPointer<QWidget>(&page)));
    EXPECT_EQ(saved, std::optional<int>(3));
    const QList<Website> custom = page.preferences().custom;
    ASSERT_EQ(custom.size(), 4);
    EXPECT_EQ(custom[0].id, QStringLiteral("own"));
    const QStringList names{custom[1].name, custom[2].name, custom[3].name};
    EXPECT_EQ(names, (QStringList{"A", "B", "C"}));
    // The key ignores the fragment, but the saved address keeps it as it was collected.
    EXPECT_EQ(custom[1].address, QStringLiteral("https://a.example/docs#one"));
    // Starts at 1 because index 0 is the site stored beforehand, whose id "own" is no UUID.
    for (qsizetype i = 1; i < custom.size(); ++i) {
        const QUuid id(custom[i].id);
        // QUuid gives a null id for text it cannot parse, so this checks the form before the
        // version is looked at.
        EXPECT_FALSE(id.isNull());
        EXPECT_EQ(id.version(), QUuid::Random);
        EXPECT_FALSE(custom[i].category.has_value());
        EXPECT_TRUE(custom[i].notes.isEmpty());
        EXPECT_TRUE(custom[i].aliases.isEmpty());
    }

    // A failed write gives none and keeps the lists.
    rig.store->setWritesFail(true);
    EXPECT_EQ(
        finishTask(page.dialogs().saveImportedLinks(
            {link(QStringLiteral("D"), QStringLiteral("https://d.example/"))}, QPointer<QWidget>(&page))),
        std::nullopt);
    EXPECT_EQ(page.preferences().custom.size(), 4);
    // The save reports its failure to the caller through the empty optional and shows no message
    // itself.
    EXPECT_TRUE(rig.message().isEmpty());
}

TEST(DirectoryImportSave, TheImportEntryStandsInTheEmptyBlockOrTheToolbar)
{
    DirectoryRig rig;
    DirectoryPage& page = rig.start();
    page.chooseView(DirectoryPage::View::custom);
    drainEvents();
    ASSERT_NE(page.emptyBlock(), nullptr);
    QPushButton* inBlock = page.emptyBlock()->findChild<QPushButton*>(QStringLiteral("directoryImportEntry"));
    ASSERT_NE(inBlock, nullptr);
    EXPECT_EQ(inBlock->text(), l10n().directoryImport());
    // One of the two import entries shows at a time: the block's while the custom list is empty,
    // the toolbar's once it has a site.
    EXPECT_FALSE(page.toolbarImportButton()->isVisible());

    ASSERT_TRUE(finishTask(page.dialogs().saveImportedLinks(
                               {WebsiteCollectedLink{QStringLiteral("A"),
                                                     QUrl(QStringLiteral("https://a.example/"))}},
                               QPointer<QWidget>(&page)))
                    .has_value());
    drainEvents();
    EXPECT_EQ(page.emptyBlock(), nullptr);
    EXPECT_TRUE(page.toolbarImportButton()->isVisible());
    EXPECT_TRUE(page.toolbarImportButton()->isEnabled());
    // Held writes keep the save started by favorite() unfinished, so the import button can be seen
    // disabled meanwhile.
    rig.store->setWritesHeld(true);
    page.favorite(page.preferences().custom.first(), &page);
    ASSERT_TRUE(waitUntil([&] { return page.isSaving() && rig.store->heldWrites() == 1; }));
    EXPECT_FALSE(page.toolbarImportButton()->isEnabled());
    rig.store->setWritesHeld(false);
    rig.store->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return !page.isSaving(); }));
    page.chooseView(DirectoryPage::View::all);
    // The custom list still has its site, so the button is hidden because of the view alone.
    EXPECT_FALSE(page.toolbarImportButton()->isVisible());
}

} // namespace
} // namespace velk
