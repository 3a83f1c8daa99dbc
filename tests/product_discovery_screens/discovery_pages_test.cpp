/*
 * Exercises the discovery page, the brief page and the settings page, then the smaller parts they
 * use: the text menu's position, source icons, the approve question and the layout in Arabic. Each
 * test owns a rig whose backend, preferences and navigator stand in for the app's services; it
 * prepares them, loads the controller, pushes a page and checks what the page shows. Slow steps
 * are held open on purpose, such as a search or a write, to look at the state in between. The
 * language belongs to a shared instance, so tests that change it finish in English.
 */
#include "discovery_screens_rig.h"

#include "core/design/app_theme.h"
#include "core/design/theme_context.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/eliding_push_button.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/safe_text.h"
#include "features/product_discovery/domain/discovery_topic.h"
#include "features/product_discovery/presentation/development_pages.h"
#include "features/product_discovery/presentation/discovery_settings_page.h"
#include "features/product_discovery/presentation/product_discovery_page.h"

#include <QComboBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

using namespace velk;
using namespace velk::test;

namespace {

// The addresses also serve as keys: the brief page looks up a finding's card, text and actions by
// its URL.
const QString gp1 = gpUrl("com.example.one");
const QString gp2 = gpUrl("com.example.two");
// Computed for 5 March 2026, the day the briefs treated as today's are made for, so that Random
// mode in the tests leads to this very tool.
const DashboardTool topicOfTheDay = discoveryTopic(QDate(2026, 3, 5));

// Covers the main page; each test decides for itself what is in the store and the backend before
// it loads and opens the page.
class DiscoveryPageTest : public ::testing::Test {
protected:
    // Prepares a run that can succeed: a model with web search, an answer with one finding, and a
    // cited source with the same address as that finding. It only fills the backend; the search
    // starts when Generate is pressed.
    void useWebModel()
    {
        rig.backend->settings = ModelSettings({discoveryModel("web", "web-model", true)});
        rig.backend->response.text = JsonValue::array({findingJson(gp1)}).toCompactString();
        rig.backend->response.sources = citedSources({gp1});
    }
    ProductDiscoveryPage* open()
    {
        return rig.push(new ProductDiscoveryPage(rig.controller.get(), rig.services()));
    }

    DiscoveryScreensRig rig;
};

TEST_F(DiscoveryPageTest, ShowsTheResearchCard)
{
    rig.load();
    ProductDiscoveryPage* page = open();
    EXPECT_EQ(page->title(), QStringLiteral("Product watch"));
    QStringList modes;
    for (FilterChip* chip : page->modeChips())
        modes.append(chip->label());
    // Other tests pick the chips by their place in this order: 0 for a specific tool, 1 for new
    // apps, 2 for random.
    EXPECT_EQ(modes, (QStringList{QStringLiteral("Specific tool"), QStringLiteral("Explore new apps"),
                                  QStringLiteral("Random")}));
    EXPECT_TRUE(page->modeChips().at(2)->isChecked());
    // Only the start is compared, since the rest names the topic of the day.
    EXPECT_TRUE(page->topicLabel()->text().startsWith(QStringLiteral("Today’s topic · ")));
    QStringList sources;
    for (FilterChip* chip : page->sourceChips())
        sources.append(chip->label());
    EXPECT_EQ(sources, (QStringList{QStringLiteral("Google Play"), QStringLiteral("GitHub"),
                                    QStringLiteral("Apple App Store"), QStringLiteral("Xiaomi App Store"),
                                    QStringLiteral("Huawei AppGallery"), QStringLiteral("Microsoft Store"),
                                    QStringLiteral("F-Droid")}));
    EXPECT_TRUE(page->progressCard()->isEnabled());
    EXPECT_FALSE(page->emptyState()->isHidden());
    EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Generate and save today’s brief"));
    EXPECT_TRUE(page->generateButton()->isEnabled());
}

TEST_F(DiscoveryPageTest, GenerateOrOpenFollowsTheTopicInEffect)
{
    // Made for today and for the topic of the day, so the modes that lead to this topic find it
    // and the others do not.
    rig.storeBriefs({brief("2026-03-05T09:00:00Z", topicOfTheDay, {gp1})});
    rig.load();
    ProductDiscoveryPage* page = open();
    // Random: today's brief of the topic of the day exists, so it opens.
    EXPECT_FALSE(page->openTodayButton()->isHidden());
    EXPECT_TRUE(page->generateButton()->isHidden());
    // Tool mode without a tool: Generate disabled, nothing to open.
    rig.click(page->modeChips().at(0));
    // The page now depends on the tool list, where nothing has been chosen yet; today's brief is
    // still stored but no topic leads to it.
    EXPECT_EQ(page->topicMode(), DiscoveryTopicMode::tool);
    EXPECT_FALSE(page->toolChoice()->isHidden());
    EXPECT_FALSE(page->generateButton()->isHidden());
    EXPECT_FALSE(page->generateButton()->isEnabled());
    EXPECT_TRUE(page->openTodayButton()->isHidden());
    // Choosing the topic of the day's tool finds the same brief.
    page->toolChoice()->setCurrentIndex(
        int(std::find(allDashboardTools().begin(), allDashboardTools().end(), topicOfTheDay) -
            allDashboardTools().begin()));
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand. The index is the tool's place in allDashboardTools, and the list
    // has to follow the same order.
    emit page->toolChoice()->activated(page->toolChoice()->currentIndex());
    EXPECT_EQ(page->selectedTool(), topicOfTheDay);
    EXPECT_FALSE(page->openTodayButton()->isHidden());
    // New apps has no brief today: Generate again.
    rig.click(page->modeChips().at(1));
    // The help text belongs to the new apps mode, which needs no tool to be chosen, so Generate is
    // enabled right away.
    EXPECT_FALSE(page->exploreHelp()->isHidden());
    EXPECT_TRUE(page->openTodayButton()->isHidden());
    EXPECT_TRUE(page->generateButton()->isEnabled());
    // Opening today's brief pushes its page.
    rig.click(page->modeChips().at(2));
    rig.click(page->openTodayButton());
    EXPECT_NE(qobject_cast<BriefPage*>(rig.navigator->topPage()), nullptr);
}

TEST_F(DiscoveryPageTest, AFailedLoadOffersRetry)
{
    // The reads are made to fail before the load, so the page opens on a controller that has
    // nothing loaded.
    rig.preferences->setReadsFail(true);
    rig.controller->setForeground(true);
    finishTask(rig.controller->load());
    ProductDiscoveryPage* page = open();
    // One button serves both purposes: it reads Retry while the load has failed and turns back
    // into Generate after a load that succeeds.
    EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(page->generateButton()->isEnabled());
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Could not save. Please try again."));
    // The link appears only for errors about the model, not for one of storage.
    EXPECT_TRUE(page->modelSettingsLink()->isHidden());
    EXPECT_FALSE(page->progressCard()->isEnabled());
    // Reads have to work again before the press, or the retry would fail like the first load.
    rig.preferences->setReadsFail(false);
    rig.click(page->generateButton());
    ASSERT_TRUE(waitUntil([&] { return rig.controller->loaded(); }));
    drainEvents();
    EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Generate and save today’s brief"));
    EXPECT_FALSE(page->errorLabel()->isVisible());
}

// The backend is left without settings, so there is no model that could search the web, and the
// run ends with an error that leads to the model settings.
TEST_F(DiscoveryPageTest, NoWebModelAsksForOne)
{
    rig.load();
    ProductDiscoveryPage* page = open();
    rig.click(page->generateButton());
    rig.settle();
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Add a model with web search."));
    EXPECT_FALSE(page->modelSettingsLink()->isHidden());
    EXPECT_EQ(page->modelSettingsLink()->text(), QStringLiteral("Model settings"));
    rig.click(page->modelSettingsLink());
    EXPECT_EQ(rig.navigator->topName(), QStringLiteral("/model-settings"));
}

// Holds a run open at two points, during the search and during the save. Cancel is there at both,
// but can be pressed only during the first.
TEST_F(DiscoveryPageTest, CancelWhileGeneratingNotWhileSaving)
{
    useWebModel();
    rig.load();
    ProductDiscoveryPage* page = open();
    // Without the hold the answer could arrive before the page's working state has been looked at.
    rig.backend->holdSearch = true;
    rig.click(page->generateButton());
    // A recorded query shows that the run has reached the backend and is now waiting there.
    ASSERT_TRUE(waitUntil([&] { return rig.backend->queries.size() == 1; }));
    drainEvents();
    EXPECT_FALSE(page->cancelButton()->isHidden());
    EXPECT_TRUE(page->cancelButton()->isEnabled());
    EXPECT_FALSE(page->workingLabel()->isHidden());
    EXPECT_EQ(page->activeModelLabel()->text(), QStringLiteral("Model · web-model"));
    EXPECT_TRUE(page->generateButton()->isHidden());
    // The topic cannot be changed while a run is working on it.
    EXPECT_FALSE(page->modeChips().at(0)->isEnabled());
    // The answer arrives; the brief is being saved.
    rig.preferences->setWritesHeld(true);
    // The writes were held before the answer is let go; in the other order the save could be over
    // before it was seen.
    rig.backend->release();
    ASSERT_TRUE(waitUntil([&] { return rig.controller->saving(); }));
    drainEvents();
    EXPECT_FALSE(page->cancelButton()->isHidden());
    EXPECT_FALSE(page->cancelButton()->isEnabled());
    // The hold ends only after the disabled Cancel button has been checked; settle then lets the
    // save finish.
    rig.preferences->setWritesHeld(false);
    rig.preferences->releaseWrites();
    rig.settle();
    EXPECT_TRUE(page->cancelButton()->isHidden());
    ASSERT_EQ(page->briefCards().size(), 1);
    // The new brief is today's for the topic in effect, so the button that opens it takes the
    // place of Generate.
    EXPECT_FALSE(page->openTodayButton()->isHidden());
}

TEST_F(DiscoveryPageTest, BriefCardsKeepTheirWidgetsAndTitles)
{
    // A brief without a topic is one about new apps and takes its title from that mode; the other
    // takes the name of its tool.
    rig.storeBriefs({brief("2026-03-05T09:00:00Z", std::nullopt, {gp1}),
                     brief("2026-03-04T09:00:00Z", DashboardTool::countdown, {gp2})});
    rig.load();
    ProductDiscoveryPage* page = open();
    const QList<DiscoveryCardButton*> cards = page->briefCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(page->briefCardTitle(cards[0]), QStringLiteral("Explore new apps"));
    EXPECT_EQ(page->briefCardTitle(cards[1]), QStringLiteral("Countdown"));
    EXPECT_TRUE(page->emptyState()->isHidden());
    // A change elsewhere keeps the very cards.
    page->refresh();
    // The lists hold pointers, so equality means the same widgets in the same order, neither
    // remade nor moved.
    EXPECT_EQ(page->briefCards(), cards);
    rig.click(cards[0]);
    auto* briefPage = qobject_cast<BriefPage*>(rig.navigator->topPage());
    ASSERT_NE(briefPage, nullptr);
    EXPECT_EQ(briefPage->title(), QStringLiteral("Explore new apps"));
}

// The card's one action closes it at the end of its line, on the right or, right to left, the left.
TEST_F(DiscoveryPageTest, TheResearchCardEndsWithItsActionAtTheEndOfTheLine)
{
    // The page is opened once for each direction, which is set on the window beforehand so that
    // the page is laid out in it from the start.
    rig.load();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        rig.window->setLayoutDirection(direction);
        ProductDiscoveryPage* page = open();
        QPushButton* generate = page->generateButton();
        ASSERT_FALSE(generate->isHidden());
        QWidget* card = generate->parentWidget();
        ASSERT_TRUE(waitUntil([&] { return generate->width() > 0; }));
        // As wide as its label, not stretched over the card.
        EXPECT_LT(generate->width(), card->width() / 2);
        // Both rectangles are in the card's coordinates, because the button is a direct child of
        // the card. contentsRect leaves out the layout's margins, so the edges can be compared
        // exactly.
        const QRect box = generate->geometry();
        const QRect content = card->layout()->contentsRect();
        if (direction == Qt::LeftToRight)
            EXPECT_EQ(box.right(), content.right());
        else
            EXPECT_EQ(box.left(), content.left());
        // The page is taken off again so that the next direction gets a new one.
        rig.navigator->pop();
        drainEvents();
    }
    rig.window->setLayoutDirection(Qt::LeftToRight);
}

// Covers the page of a single brief. The page is handed its brief directly, so a test that only
// looks at it needs nothing in the store.
class BriefPageTest : public ::testing::Test {
protected:
    DiscoveryScreensRig rig;
};

TEST_F(BriefPageTest, SectionsForPrimarySourcesAndFound)
{
    // Google Play only, then with an F-Droid finding as well.
    struct Case {
        QStringList urls;
        QStringList sections;
        // How many sections carry a note that nothing was found there.
        int notes;
    };
    // The three main sources have a section whether or not they have findings; another source gets
    // one only with a finding. Notes count the empty main sections: with Google Play alone, GitHub
    // and the Apple store are empty, so 2. F-Droid's finding adds a section but no note, so still
    // 2. With GitHub alone, the two stores are empty, again 2.
    const Case cases[] = {
        {{gp1, gp2},
         {QStringLiteral("Google Play"), QStringLiteral("GitHub"), QStringLiteral("Apple App Store")},
         2},
        {{gp1, fdUrl("org.example.app")},
         {QStringLiteral("Google Play"), QStringLiteral("GitHub"), QStringLiteral("Apple App Store"),
          QStringLiteral("F-Droid")},
         2},
        {{ghUrl("owner/repo")},
         {QStringLiteral("Google Play"), QStringLiteral("GitHub"), QStringLiteral("Apple App Store")},
         2},
    };
    for (const Case& c : cases) {
        const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, c.urls);
        auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
        EXPECT_EQ(page->sectionTitles(), c.sections);
        EXPECT_EQ(page->noSourceNotes(), c.notes);
        EXPECT_TRUE(page->usageButton()->isHidden());
        for (const QString& url : c.urls)
            EXPECT_NE(page->findingCard(url), nullptr);
        rig.navigator->pop();
    }
}

// On a narrow window the token-usage button keeps its start and ends in an ellipsis, with the
// whole summary as its tool tip; it is never cut at both ends.
TEST_F(BriefPageTest, TheUsageButtonEndsInAnEllipsisOnANarrowWindow)
{
    // Only a source of parts: its time, day, findings and topic go into a second brief that also
    // has a usage record.
    const ProductBrief plain = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    ModelUsageRecord usage;
    usage.model = QStringLiteral("research-model-with-a-long-name");
    usage.input = 1200;
    usage.output = 800;
    // The total is input plus output, 1200 + 800; the reasoning and cached counts are not added on
    // top. Together with the long model name they make the summary too wide for the narrow window.
    usage.total = 2000;
    usage.reasoning = 300;
    usage.cachedInput = 500;
    const ProductBrief shown(plain.createdAt(), plain.day(), plain.findings(), plain.topic(), usage);
    rig.window->resize(400, 1000);
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    drainEvents();
    auto* button = qobject_cast<ElidingPushButton*>(page->usageButton());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // Taken in window coordinates. The last pixel column is width - 1, so 399 is the furthest the
    // button may reach at 400.
    const QRect box(button->mapTo(rig.window.get(), QPoint(0, 0)), button->size());
    EXPECT_GE(box.left(), 0);
    EXPECT_LE(box.right(), rig.window->width() - 1);
    // Checks the test's own premise: if the summary fitted, there would be no ellipsis to look
    // for.
    ASSERT_GT(button->sizeHint().width(), button->width()) << "the case needs a summary wider than the page";
    EXPECT_TRUE(button->shownText().startsWith(QStringLiteral("Token usage")));
    EXPECT_TRUE(button->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(button->toolTip(), plainToolTip(button->text()));

    // Wide enough, the whole summary shows and the tip goes.
    rig.window->resize(1400, 1000);
    // The resize has to pass through the layout before the button knows its new width.
    drainEvents();
    EXPECT_EQ(button->shownText(), button->text());
    EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(BriefPageTest, FindingTextAndActions)
{
    const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    rig.storeBriefs({shown});
    rig.load();
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    // Kept for the end of the test, where the copied text must be the finding's title, a line
    // break and exactly this.
    const QString text = page->findingText(gp1);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Useful tool\n\nPublic evidence\nStore listing and changelog")));
    EXPECT_TRUE(text.contains(QStringLiteral("New Velk tool\nAdd a tally mode")));
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("Development estimate · 5,000–20,000 input and output tokens · 15–45 min")));
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryOpenSource")));
    ASSERT_EQ(rig.websitesOpened.size(), 1);
    // Compared in fully encoded form, so that the result does not depend on how QUrl prints an
    // address for display.
    EXPECT_EQ(rig.websitesOpened.first().toString(QUrl::FullyEncoded), gp1);
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryCopyContent")));
    // The clipboard is filled some time after the click, so the test waits for a value before it
    // reads it.
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard->current.has_value(); }));
    EXPECT_EQ(*rig.clipboard->current, QStringLiteral("Tally counter\n") + text);
}

// Follows one finding from proposal to task: before the approval the page offers Add task, after
// it the actions for copying the task and viewing its progress, and the text gains a status line.
TEST_F(BriefPageTest, ApprovingTurnsAddTaskIntoTheTaskActions)
{
    const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    rig.storeBriefs({shown});
    rig.load();
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    // A null result is taken to mean that the action is not on offer for this finding.
    EXPECT_EQ(page->findingAction(gp1, QStringLiteral("discoveryCopyTask")), nullptr);
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryAddTask")));
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::approve);
    ASSERT_NE(dialog, nullptr);
    // The two limits are checked on the dialog itself, whatever width it takes in this window;
    // TakesTheWidthItsTextAsks checks the actual widths.
    EXPECT_GE(dialog->minimumWidth(), 280);
    EXPECT_LE(dialog->maximumWidth(), 560);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("discoveryApproveText"))->text(),
              QStringLiteral(
                  "Save this task on this device? You can then copy it to your development workspace.\n\n"
                  "Add a tally mode"));
    rig.click(rig.dialogButton(discoveryDialogNames::approve, discoveryDialogNames::accept));
    ASSERT_TRUE(waitUntil([&] { return !rig.message().isEmpty(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Added to the development queue. Run this task on a computer."));
    // Approving leaves the user on the brief; only the progress action moves on to another page.
    EXPECT_EQ(rig.navigator->topPage(), page);
    EXPECT_EQ(page->findingAction(gp1, QStringLiteral("discoveryAddTask")), nullptr);
    EXPECT_NE(page->findingAction(gp1, QStringLiteral("discoveryCopyTask")), nullptr);
    EXPECT_NE(page->findingAction(gp1, QStringLiteral("discoveryViewProgress")), nullptr);
    EXPECT_TRUE(page->findingText(gp1).endsWith(QStringLiteral("\n\nAwaiting development")));
    {
        // Status text, not drawn in the links' colour.
        auto* text = page->findingCard(gp1)->findChild<FindingText*>();
        ASSERT_NE(text, nullptr);
        QTextCursor cursor(text->document());
        // At the end of the document charFormat gives the format of the character before the
        // cursor, which here is the last letter of the status line.
        cursor.movePosition(QTextCursor::End);
        const AppTheme& theme = ThemeContext::of(page);
        EXPECT_EQ(cursor.charFormat().foreground().color(), theme.scheme.onSurfaceVariant);
        EXPECT_NE(cursor.charFormat().foreground().color(), theme.scheme.primary);
    }
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryViewProgress")));
    EXPECT_NE(qobject_cast<DevelopmentTaskPage*>(rig.navigator->topPage()), nullptr);
}

TEST_F(BriefPageTest, OutsideTextStaysPlain)
{
    // Holds tags, an ampersand and a quoted attribute, so interpreting or escaping it anywhere on
    // the way would change what is shown.
    const QString markup = QStringLiteral("<b>Bold</b> & <a href='x'>link</a>");
    JsonValue json = withMember(findingJson(gp1), QStringLiteral("title"), markup);
    json = withMember(json, QStringLiteral("proposal"), markup);
    // The finding goes through restore, the way stored data comes in. value() needs it to succeed,
    // so markup must not be a reason to refuse a finding.
    const ProductFinding odd = ProductFinding::restore(json).value();
    const ProductBrief shown(instantAt("2026-03-05T09:00:00Z"), QStringLiteral("2026-03-05"), {odd},
                             DashboardTool::countdown, std::nullopt);
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    // The text must contain the markup letter for letter, and so must the title further down.
    EXPECT_TRUE(page->findingText(gp1).contains(markup));
    auto* card = page->findingCard(gp1);
    ASSERT_NE(card, nullptr);
    auto* title = card->findChild<AppHeading*>(QStringLiteral("discoveryFindingTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), markup);
}

// Covers the settings page. The schedule comes from the stored preferences, so a test that needs
// one writes it there before the load.
class SettingsPageTest : public ::testing::Test {
protected:
    DiscoveryScreensRig rig;
};

TEST_F(SettingsPageTest, NextCheckOnlyWhileAutomaticAndDue)
{
    DiscoverySchedule schedule;
    // The attempt of 5 March is there from the start, so the hidden date below is due to the
    // automatic checks being off and to nothing else.
    schedule.automatic = false;
    schedule.cadence = DiscoveryCadence::weekly;
    schedule.lastAttempt = instantAt("2026-03-05T08:00:00Z");
    rig.preferences->putString(ProductBriefStore::scheduleKey, schedule.toStoredText());
    rig.load();
    auto* page = rig.push(new DiscoverySettingsPage(rig.controller.get(), [] { return new QWidget; }));
    EXPECT_EQ(page->title(), QStringLiteral("Product watch settings"));
    ASSERT_EQ(page->cadenceChoices().size(), 6);
    // The choices keep a fixed order in which weekly is at 2 and monthly, used below, at 4.
    EXPECT_TRUE(page->cadenceChoices().at(2)->isChecked());
    EXPECT_TRUE(page->nextCheckLabel()->isHidden());
    rig.click(page->automaticSwitch());
    rig.settle();
    EXPECT_TRUE(rig.controller->schedule().automatic);
    EXPECT_FALSE(page->nextCheckLabel()->isHidden());
    // Counted from the last attempt: weekly makes it 5 March + 7 days, so 12 March. With monthly,
    // further down, it becomes the same day of the next month, 5 April.
    EXPECT_EQ(page->nextCheckLabel()->text(), QStringLiteral("Next check due \u2068Mar 12, 2026\u2069"));
    QRadioButton* monthly = page->cadenceChoices().at(4);
    // Pressed near the left end, where the indicator is, because a radio button may not react over
    // its whole width.
    QTest::mouseClick(monthly, Qt::LeftButton, {}, QPoint(8, monthly->height() / 2));
    rig.settle();
    EXPECT_EQ(rig.controller->schedule().cadence, DiscoveryCadence::monthly);
    EXPECT_EQ(page->nextCheckLabel()->text(), QStringLiteral("Next check due \u2068Apr 5, 2026\u2069"));
    EXPECT_TRUE(page->retryButton()->isHidden());
    EXPECT_TRUE(page->errorLabel()->isHidden());
}

TEST_F(SettingsPageTest, AutomaticWithoutAnAttemptShowsNoDate)
{
    DiscoverySchedule schedule;
    // No last attempt is set, so there is nothing to count the next check from.
    schedule.automatic = true;
    rig.preferences->putString(ProductBriefStore::scheduleKey, schedule.toStoredText());
    // Stay in the background so the due check does not start a run.
    finishTask(rig.controller->load());
    auto* page = rig.push(new DiscoverySettingsPage(rig.controller.get(), {}));
    EXPECT_TRUE(page->automaticSwitch()->isChecked());
    EXPECT_TRUE(page->nextCheckLabel()->isHidden());
}

TEST_F(SettingsPageTest, ChoicesAreDisabledWhileGenerating)
{
    rig.backend->settings = ModelSettings({discoveryModel("web", "web-model", true)});
    // Keeps the run below in its search until the test cancels it.
    rig.backend->holdSearch = true;
    rig.load();
    auto* page = rig.push(new DiscoverySettingsPage(rig.controller.get(), [] { return new QWidget; }));
    EXPECT_TRUE(page->cadenceChoices().first()->isEnabled());
    // Started from the controller and not from this page, so the page has to follow a run that
    // began elsewhere.
    startTask(rig.controller->generate(DashboardTool::countdown));
    ASSERT_TRUE(waitUntil([&] { return rig.backend->queries.size() == 1; }));
    drainEvents();
    for (QRadioButton* choice : page->cadenceChoices())
        EXPECT_FALSE(choice->isEnabled());
    EXPECT_FALSE(page->automaticSwitch()->isEnabled());
    rig.controller->cancel();
    rig.settle();
    // Cancelling must free the choices again, not only a run that ends by itself.
    EXPECT_TRUE(page->cadenceChoices().first()->isEnabled());
}

// Shows two different errors in turn on the same page: a failed load, which offers Retry, and a
// missing web model, which offers the link to the model settings.
TEST_F(SettingsPageTest, ErrorsAndRetry)
{
    rig.preferences->setReadsFail(true);
    finishTask(rig.controller->load());
    auto* page = rig.push(new DiscoverySettingsPage(rig.controller.get(), [] { return new QWidget; }));
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Could not save. Please try again."));
    EXPECT_TRUE(page->modelSettingsLink()->isHidden());
    EXPECT_FALSE(page->retryButton()->isHidden());
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    rig.preferences->setReadsFail(false);
    rig.click(page->retryButton());
    ASSERT_TRUE(waitUntil([&] { return rig.controller->loaded(); }));
    drainEvents();
    EXPECT_TRUE(page->retryButton()->isHidden());
    // No web model: the settings link follows the text.
    rig.controller->setForeground(true);
    // With no model set up the run ends by itself, so it can be waited for right here.
    finishTask(rig.controller->generate(DashboardTool::countdown));
    drainEvents();
    // The wording differs from the discovery page's for the same error: here it describes the way
    // to the model settings.
    EXPECT_EQ(page->errorLabel()->text(),
              QStringLiteral("Go to My space → Model settings and add a model that supports web search."));
    EXPECT_FALSE(page->modelSettingsLink()->isHidden());
}

} // namespace

namespace {

TEST(FindingTextMenu, KeepsTheMenuOnScreenNearTheBottom)
{
    DiscoveryScreensRig rig;
    auto* text = new FindingText(rig.navigator->rootPage());
    text->setPlainText(QStringLiteral("one\ntwo\nthree"));
    text->resize(300, 120);
    text->show();
    drainEvents();
    // A made-up screen is passed in, so the result does not depend on the display the tests run
    // on.
    const QRect screen(0, 0, 800, 600);
    // There is no selection, so the cursor's own rectangle gives the height. It is mapped to
    // global coordinates, the ones menuPosition works in.
    const int selectionTop =
        text->viewport()->mapToGlobal(text->cursorRect(text->textCursor()).topLeft()).y();
    struct Case {
        int requestedY;
        int expectedY;
    };
    // The lowest allowed top is 600 - kMenuRoom, and the first row sits exactly on it, so the
    // limit itself still counts as room enough. For 590 the menu moves up to the selection, held
    // between 0 and that limit. The x of 40 is the same before and after in each row.
    const Case cases[] = {
        // Room enough below: where asked.
        {600 - FindingText::kMenuRoom, 600 - FindingText::kMenuRoom},
        {100, 100},
        // Too close to the bottom: up at the selection's top, never below the limit.
        {590, std::clamp(selectionTop, 0, 600 - FindingText::kMenuRoom)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text->menuPosition(QPoint(40, c.requestedY), screen), QPoint(40, c.expectedY))
            << c.requestedY;
}

} // namespace

namespace {

TEST(ProductSourceFaviconTest, BuiltInMarksForTheMainSourcesAndTheCodeHostTinted)
{
    DiscoveryScreensRig rig;
    // Goes through all the sources, so a new main source without a mark of its own, or a mark for
    // another source, shows up here.
    for (ProductSource source : allProductSources)
        EXPECT_EQ(ProductSourceFavicon::hasBuiltInMark(source), productSourcePrimary(source)) << int(source);
    // Both themes are tried because the mark takes its colour from the theme, and a fixed colour
    // could match one of them by chance.
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const AppTheme theme = AppTheme::build(brightness);
        const QImage mark = ProductSourceFavicon::pixmap(ProductSource::github, 32, theme).toImage();
        ASSERT_EQ(mark.size(), QSize(32, 32));
        // The ring's solid pixels carry the theme's text colour.
        const QColor ring = mark.pixelColor(16, 3);
        // rgb() says nothing about opacity, so alpha is checked separately; on a half-transparent
        // edge pixel the colour would not be reliable.
        EXPECT_EQ(ring.alpha(), 255);
        EXPECT_EQ(ring.rgb(), theme.scheme.onSurface.rgb());
    }
    // Any other source draws the generic glyph at the size asked.
    EXPECT_EQ(
        ProductSourceFavicon::pixmap(ProductSource::fDroid, 18, AppTheme::build(Brightness::light)).size(),
        QSize(18, 18));
}

} // namespace

namespace {

// The approve question is as wide as its text asks up to 560 (and the window's margins), centred
// on the dimmed layer, tall enough to read whole without scrolling.
TEST(ApproveQuestion, TakesTheWidthItsTextAsks)
{
    const QString proposal = QStringLiteral(
        "Add a tally mode that keeps several named counters side by side, each with its own step and a "
        "reset that asks first.");
    struct Case {
        QSize window;
        int width;
    };
    // The first two windows have room to spare, so the dialog stops at 560. In the third a margin
    // of 16 on both sides leaves 400 - 32 = 368.
    for (const Case& c : {Case{{1280, 800}, 560}, Case{{720, 1000}, 560}, Case{{400, 800}, 400 - 2 * 16}}) {
        SCOPED_TRACE(c.window.width());
        DiscoveryScreensRig rig(c.window);
        // Focus is checked at the end of each pass, and a widget can have it only in an active
        // window.
        rig.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
        const ProductBrief shown(instantAt("2026-03-05T09:00:00Z"), QStringLiteral("2026-03-05"),
                                 {finding(gp1, proposal)}, DashboardTool::countdown, std::nullopt);
        rig.storeBriefs({shown});
        rig.load();
        auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
        QPushButton* addTask = page->findingAction(gp1, QStringLiteral("discoveryAddTask"));
        // Marks the button the keyboard has to return to once the question is closed.
        addTask->setFocus(Qt::OtherFocusReason);
        rig.click(addTask);
        QDialog* dialog = rig.waitForDialog(discoveryDialogNames::approve);
        ASSERT_NE(dialog, nullptr);
        drainEvents();
        EXPECT_FALSE(dialog->isWindow());
        auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
        ASSERT_NE(scrim, nullptr);
        // The layer covers the window completely, so nothing beside the dialog can be pressed
        // through it.
        EXPECT_EQ(scrim->geometry(), rig.window->rect());
        EXPECT_EQ(dialog->width(), c.width);
        EXPECT_LE(std::abs(dialog->geometry().center().x() - scrim->rect().center().x()), 1);
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("discoveryApproveText"));
        ASSERT_NE(text, nullptr);
        auto* body = dialog->findChild<QScrollArea*>();
        ASSERT_NE(body, nullptr);
        // The whole question is in view: the body does not scroll.
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
        // The label must also have the height its wrapped text needs at this width, as a body that
        // does not scroll could still cut it off.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        // The keyboard starts on the answer that changes nothing, and comes back to Add task.
        QPushButton* cancel = rig.dialogButton(discoveryDialogNames::approve, discoveryDialogNames::cancel);
        EXPECT_TRUE(cancel->hasFocus());
        rig.click(cancel);
        EXPECT_EQ(rig.dialog(discoveryDialogNames::approve), nullptr);
        EXPECT_TRUE(addTask->hasFocus());
    }
}

// A short question takes less than the most and still reads each paragraph on one line.
TEST(ApproveQuestion, AShortQuestionKeepsItsLinesWhole)
{
    DiscoveryScreensRig rig({1280, 800});
    // The fixed part of the question is shorter in this language, while the proposal stays in
    // English as given. The setting is shared by the tests, so it is put back at the end.
    Localization::instance().setLanguage(AppLanguage::simplifiedChinese);
    const ProductBrief shown(instantAt("2026-03-05T09:00:00Z"), QStringLiteral("2026-03-05"),
                             {finding(gp1, QStringLiteral("Add a tally"))}, DashboardTool::countdown,
                             std::nullopt);
    rig.storeBriefs({shown});
    rig.load();
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryAddTask")));
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::approve);
    ASSERT_NE(dialog, nullptr);
    drainEvents();
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("discoveryApproveText"));
    ASSERT_NE(text, nullptr);
    EXPECT_GE(dialog->width(), 280);
    // Less than 560 although the window has room for it, so the width comes from the text and not
    // from the upper limit.
    EXPECT_LT(dialog->width(), 560);
    const QFontMetrics metrics(text->font());
    // A paragraph whose full advance fits the label's contents needs no second line. The empty
    // paragraphs between the others have an advance of 0 and pass.
    for (const QString& paragraph : text->text().split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(paragraph), text->contentsRect().width())
            << paragraph.toStdString();
    // The question is closed and its events handled before the language goes back, so no open
    // dialog has to live through the change.
    dialog->reject();
    drainEvents();
    Localization::instance().setLanguage(AppLanguage::english);
}

// The rightmost column of ink in a widget's picture, or -1 for none.
int rightmostInk(QWidget* widget)
{
    const QImage picture = widget->grab().toImage();
    // The top left pixel stands for the background, so a widget is measured correctly only if
    // nothing is drawn in that corner.
    const QColor ground = picture.pixelColor(0, 0);
    int rightmost = -1;
    // Columns are visited from left to right, so the last one with a differing pixel is what
    // remains.
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) != ground)
                rightmost = x;
    return rightmost;
}

// On a brief page in Arabic the source headings, the findings' titles and texts (English from the
// model and the sources) and the notes of sources without results start at the right edge with the
// page; in English at the left.
TEST(DiscoveryArabic, FindingCardsAndSourceHeadingsStartAtTheWindowsStartEdge)
{
    DiscoveryScreensRig rig;
    const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    rig.storeBriefs({shown});
    rig.load();
    // Arabic comes first and English last, so the shared language is back to English when the loop
    // ends.
    for (const AppLanguage language : {AppLanguage::arabic, AppLanguage::english}) {
        const bool arabic = language == AppLanguage::arabic;
        SCOPED_TRACE(arabic ? "arabic" : "english");
        // Changed before the page is made, so each pass looks at a page built in its own language.
        Localization::instance().setLanguage(language);
        drainEvents();
        auto* briefPage = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
        drainEvents();
        QList<QWidget*> lines;
        // Other headings on the page are left out: only the source sections and the titles of
        // findings are collected.
        for (AppHeading* heading : briefPage->findChildren<AppHeading*>()) {
            if (briefPage->sectionTitles().contains(heading->text()) ||
                heading->objectName() == QLatin1String("discoveryFindingTitle"))
                lines.append(heading);
        }
        auto* text = briefPage->findChild<FindingText*>();
        ASSERT_NE(text, nullptr);
        // The text is drawn in the viewport, and its picture is free of any frame around the view.
        lines.append(text->viewport());
        for (QLabel* note : briefPage->findChildren<QLabel*>(QStringLiteral("discoveryNoSource")))
            lines.append(note);
        // Guards against a search that finds too little to check: three section headings, one
        // finding title and its text make five before the notes are counted.
        ASSERT_GE(lines.size(), 5);
        for (QWidget* line : lines) {
            SCOPED_TRACE(line->objectName().toStdString() + " " + line->metaObject()->className());
            if (arabic) {
                // Letters rarely touch the very edge, so up to 8 pixels may stay blank. A line
                // without ink gives -1 and fails.
                EXPECT_GE(rightmostInk(line), line->width() - 8);
            } else {
                // Mirrored, the leftmost ink is the rightmost one.
                auto* mirror = new QLabel;
                mirror->setPixmap(QPixmap::fromImage(line->grab().toImage().mirrored(true, false)));
                // The label is in no layout, so it gets the line's size by hand; otherwise its
                // picture would not match the width compared below.
                mirror->resize(line->size());
                EXPECT_GE(rightmostInk(mirror), line->width() - 8);
                // It has no parent that would delete it.
                delete mirror;
            }
        }
        // The page is removed before the language changes, so the next pass measures only its own
        // page.
        rig.navigator->pop();
        drainEvents();
    }
}

// In Arabic the lines that fall back to English start at the right edge with the Arabic lines
// around them, and the chevron that leads on to the progress points left.
TEST(DiscoveryArabic, EnglishLinesStartAtTheRightAndTheChevronPointsLeft)
{
    DiscoveryScreensRig rig;
    Localization::instance().setLanguage(AppLanguage::arabic);
    drainEvents();
    const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    rig.storeBriefs({shown});
    rig.load();
    auto* page = rig.push(new ProductDiscoveryPage(rig.controller.get(), rig.services()));
    // The rest of the test means nothing unless the page has really turned.
    ASSERT_EQ(page->layoutDirection(), Qt::RightToLeft);
    QList<QWidget*> lines{page->topicLabel()};
    // The labels are found by their text in the current language, asked from l10n(), so this works
    // whether a line is translated or falls back to English.
    for (QLabel* label : page->progressCard()->findChildren<QLabel*>())
        if (label->text() == l10n().discoveryProgress())
            lines.append(label);
    for (AppHeading* heading : page->findChildren<AppHeading*>())
        if (heading->text() == l10n().discoverySearchSources() ||
            heading->text() == l10n().discoveryArchive())
            lines.append(heading);
    for (ElidedLabel* title : page->findChildren<ElidedLabel*>(QStringLiteral("discoveryBriefTitle")))
        lines.append(title);
    // One topic line, one progress label, two headings and the title of the single stored brief.
    // Any other count means that a search missed its widget or matched too much.
    ASSERT_EQ(lines.size(), 5);
    for (QWidget* line : lines) {
        ASSERT_NE(line, nullptr);
        SCOPED_TRACE(line->objectName().toStdString() + " " + line->metaObject()->className());
        EXPECT_GE(rightmostInk(line), line->width() - 8);
    }

    auto* briefPage = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    // Shown once the finding is approved; its glyph is set from the start.
    auto* progress = briefPage->findChild<QPushButton*>(QStringLiteral("discoveryViewProgress"));
    ASSERT_NE(progress, nullptr);
    const AppTheme& theme = ThemeContext::of(progress);
    const QSize side(18, 18);
    // The expected glyph is drawn with the same colours and size as the button's, in its
    // left-to-right form. It serves both comparisons: mirrored for Arabic here, and as it is for
    // English below.
    const QImage forward = AppIcons::icon(AppIcon::forward, theme.scheme.primary, theme.scheme.onSurface, 18)
                               .pixmap(side)
                               .toImage();
    EXPECT_EQ(progress->icon().pixmap(side).toImage(), forward.mirrored(true, false));
    // Back in English it points right again (the cards may be made anew).
    Localization::instance().setLanguage(AppLanguage::english);
    drainEvents();
    // Looked up again, because the pointer from before the language change may belong to a deleted
    // card.
    progress = briefPage->findChild<QPushButton*>(QStringLiteral("discoveryViewProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->icon().pixmap(side).toImage(), forward);
}

} // namespace
