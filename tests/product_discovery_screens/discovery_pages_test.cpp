#include "discovery_screens_rig.h"

#include "core/design/app_theme.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/filter_chip.h"
#include "features/product_discovery/domain/discovery_topic.h"
#include "features/product_discovery/presentation/development_pages.h"
#include "features/product_discovery/presentation/discovery_settings_page.h"
#include "features/product_discovery/presentation/product_discovery_page.h"

#include <QComboBox>
#include <QRadioButton>

using namespace velk;
using namespace velk::test;

namespace {

const QString gp1 = gpUrl("com.example.one");
const QString gp2 = gpUrl("com.example.two");
const DashboardTool topicOfTheDay = discoveryTopic(QDate(2026, 3, 5));

class DiscoveryPageTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(modes, (QStringList{QStringLiteral("Specific tool"), QStringLiteral("Explore new apps"),
                                  QStringLiteral("Random")}));
    EXPECT_TRUE(page->modeChips().at(2)->isChecked());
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
    rig.storeBriefs({brief("2026-03-05T09:00:00Z", topicOfTheDay, {gp1})});
    rig.load();
    ProductDiscoveryPage* page = open();
    // Random: today's brief of the topic of the day exists, so it opens.
    EXPECT_FALSE(page->openTodayButton()->isHidden());
    EXPECT_TRUE(page->generateButton()->isHidden());
    // Tool mode without a tool: Generate disabled, nothing to open.
    rig.click(page->modeChips().at(0));
    EXPECT_EQ(page->topicMode(), DiscoveryTopicMode::tool);
    EXPECT_FALSE(page->toolChoice()->isHidden());
    EXPECT_FALSE(page->generateButton()->isHidden());
    EXPECT_FALSE(page->generateButton()->isEnabled());
    EXPECT_TRUE(page->openTodayButton()->isHidden());
    // Choosing the topic of the day's tool finds the same brief.
    page->toolChoice()->setCurrentIndex(
        int(std::find(allDashboardTools().begin(), allDashboardTools().end(), topicOfTheDay) -
            allDashboardTools().begin()));
    emit page->toolChoice()->activated(page->toolChoice()->currentIndex());
    EXPECT_EQ(page->selectedTool(), topicOfTheDay);
    EXPECT_FALSE(page->openTodayButton()->isHidden());
    // New apps has no brief today: Generate again.
    rig.click(page->modeChips().at(1));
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
    rig.preferences->setReadsFail(true);
    rig.controller->setForeground(true);
    finishTask(rig.controller->load());
    ProductDiscoveryPage* page = open();
    EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(page->generateButton()->isEnabled());
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Could not save. Please try again."));
    EXPECT_TRUE(page->modelSettingsLink()->isHidden());
    EXPECT_FALSE(page->progressCard()->isEnabled());
    rig.preferences->setReadsFail(false);
    rig.click(page->generateButton());
    ASSERT_TRUE(waitUntil([&] { return rig.controller->loaded(); }));
    drainEvents();
    EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Generate and save today’s brief"));
    EXPECT_FALSE(page->errorLabel()->isVisible());
}

TEST_F(DiscoveryPageTest, NoWebModelAsksForOne)
{
    rig.load();
    ProductDiscoveryPage* page = open();
    rig.click(page->generateButton());
    rig.settle();
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Add a model with web search."));
    EXPECT_FALSE(page->modelSettingsLink()->isHidden());
    EXPECT_EQ(page->modelSettingsLink()->linkText(), QStringLiteral("Model settings"));
    rig.click(page->modelSettingsLink());
    EXPECT_EQ(rig.navigator->topName(), QStringLiteral("/model-settings"));
}

TEST_F(DiscoveryPageTest, CancelWhileGeneratingNotWhileSaving)
{
    useWebModel();
    rig.load();
    ProductDiscoveryPage* page = open();
    rig.backend->holdSearch = true;
    rig.click(page->generateButton());
    ASSERT_TRUE(waitUntil([&] { return rig.backend->queries.size() == 1; }));
    drainEvents();
    EXPECT_FALSE(page->cancelButton()->isHidden());
    EXPECT_TRUE(page->cancelButton()->isEnabled());
    EXPECT_FALSE(page->workingLabel()->isHidden());
    EXPECT_EQ(page->activeModelLabel()->text(), QStringLiteral("Model · web-model"));
    EXPECT_TRUE(page->generateButton()->isHidden());
    EXPECT_FALSE(page->modeChips().at(0)->isEnabled());
    // The answer arrives; the brief is being saved.
    rig.preferences->setWritesHeld(true);
    rig.backend->release();
    ASSERT_TRUE(waitUntil([&] { return rig.controller->saving(); }));
    drainEvents();
    EXPECT_FALSE(page->cancelButton()->isHidden());
    EXPECT_FALSE(page->cancelButton()->isEnabled());
    rig.preferences->setWritesHeld(false);
    rig.preferences->releaseWrites();
    rig.settle();
    EXPECT_TRUE(page->cancelButton()->isHidden());
    ASSERT_EQ(page->briefCards().size(), 1);
    EXPECT_FALSE(page->openTodayButton()->isHidden());
}

TEST_F(DiscoveryPageTest, BriefCardsKeepTheirWidgetsAndTitles)
{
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
    EXPECT_EQ(page->briefCards(), cards);
    rig.click(cards[0]);
    auto* briefPage = qobject_cast<BriefPage*>(rig.navigator->topPage());
    ASSERT_NE(briefPage, nullptr);
    EXPECT_EQ(briefPage->title(), QStringLiteral("Explore new apps"));
}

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
        int notes;
    };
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

TEST_F(BriefPageTest, FindingTextAndActions)
{
    const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    rig.storeBriefs({shown});
    rig.load();
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    const QString text = page->findingText(gp1);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Useful tool\n\nPublic evidence\nStore listing and changelog")));
    EXPECT_TRUE(text.contains(QStringLiteral("New Velk tool\nAdd a tally mode")));
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("Development estimate · 5,000–20,000 input and output tokens · 15–45 min")));
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryOpenSource")));
    ASSERT_EQ(rig.websitesOpened.size(), 1);
    EXPECT_EQ(rig.websitesOpened.first().toString(QUrl::FullyEncoded), gp1);
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryCopyContent")));
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard->current.has_value(); }));
    EXPECT_EQ(*rig.clipboard->current, QStringLiteral("Tally counter\n") + text);
}

TEST_F(BriefPageTest, ApprovingTurnsAddTaskIntoTheTaskActions)
{
    const ProductBrief shown = brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {gp1});
    rig.storeBriefs({shown});
    rig.load();
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    EXPECT_EQ(page->findingAction(gp1, QStringLiteral("discoveryCopyTask")), nullptr);
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryAddTask")));
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::approve);
    ASSERT_NE(dialog, nullptr);
    EXPECT_GE(dialog->minimumWidth(), 280);
    EXPECT_LE(dialog->maximumWidth(), 560);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("discoveryApproveText"))->text(),
              QStringLiteral(
                  "Save this task on this device? You can then copy it to your development workspace.\n\n"
                  "Add a tally mode"));
    rig.click(rig.dialogButton(discoveryDialogNames::approve, discoveryDialogNames::accept));
    ASSERT_TRUE(waitUntil([&] { return !rig.message().isEmpty(); }));
    EXPECT_EQ(rig.message(), QStringLiteral("Added to the development queue. Run this task on a computer."));
    EXPECT_EQ(rig.navigator->topPage(), page);
    EXPECT_EQ(page->findingAction(gp1, QStringLiteral("discoveryAddTask")), nullptr);
    EXPECT_NE(page->findingAction(gp1, QStringLiteral("discoveryCopyTask")), nullptr);
    EXPECT_NE(page->findingAction(gp1, QStringLiteral("discoveryViewProgress")), nullptr);
    EXPECT_TRUE(page->findingText(gp1).endsWith(QStringLiteral("\n\nAwaiting development")));
    rig.click(page->findingAction(gp1, QStringLiteral("discoveryViewProgress")));
    EXPECT_NE(qobject_cast<DevelopmentTaskPage*>(rig.navigator->topPage()), nullptr);
}

TEST_F(BriefPageTest, OutsideTextStaysPlain)
{
    const QString markup = QStringLiteral("<b>Bold</b> & <a href='x'>link</a>");
    JsonValue json = withMember(findingJson(gp1), QStringLiteral("title"), markup);
    json = withMember(json, QStringLiteral("proposal"), markup);
    const ProductFinding odd = ProductFinding::restore(json).value();
    const ProductBrief shown(instantAt("2026-03-05T09:00:00Z"), QStringLiteral("2026-03-05"), {odd},
                             DashboardTool::countdown, std::nullopt);
    auto* page = rig.push(new BriefPage(rig.controller.get(), rig.services(), shown));
    EXPECT_TRUE(page->findingText(gp1).contains(markup));
    auto* card = page->findingCard(gp1);
    ASSERT_NE(card, nullptr);
    auto* title = card->findChild<AppHeading*>(QStringLiteral("discoveryFindingTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), markup);
}

class SettingsPageTest : public ::testing::Test {
protected:
    DiscoveryScreensRig rig;
};

TEST_F(SettingsPageTest, NextCheckOnlyWhileAutomaticAndDue)
{
    DiscoverySchedule schedule;
    schedule.automatic = false;
    schedule.cadence = DiscoveryCadence::weekly;
    schedule.lastAttempt = instantAt("2026-03-05T08:00:00Z");
    rig.preferences->putString(ProductBriefStore::scheduleKey, schedule.toStoredText());
    rig.load();
    auto* page = rig.push(new DiscoverySettingsPage(rig.controller.get(), [] { return new QWidget; }));
    EXPECT_EQ(page->title(), QStringLiteral("Product watch settings"));
    ASSERT_EQ(page->cadenceChoices().size(), 6);
    EXPECT_TRUE(page->cadenceChoices().at(2)->isChecked());
    EXPECT_TRUE(page->nextCheckLabel()->isHidden());
    rig.click(page->automaticSwitch());
    rig.settle();
    EXPECT_TRUE(rig.controller->schedule().automatic);
    EXPECT_FALSE(page->nextCheckLabel()->isHidden());
    EXPECT_EQ(page->nextCheckLabel()->text(), QStringLiteral("Next check due Mar 12, 2026"));
    QRadioButton* monthly = page->cadenceChoices().at(4);
    QTest::mouseClick(monthly, Qt::LeftButton, {}, QPoint(8, monthly->height() / 2));
    rig.settle();
    EXPECT_EQ(rig.controller->schedule().cadence, DiscoveryCadence::monthly);
    EXPECT_EQ(page->nextCheckLabel()->text(), QStringLiteral("Next check due Apr 5, 2026"));
    EXPECT_TRUE(page->retryButton()->isHidden());
    EXPECT_TRUE(page->errorLabel()->isHidden());
}

TEST_F(SettingsPageTest, AutomaticWithoutAnAttemptShowsNoDate)
{
    DiscoverySchedule schedule;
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
    rig.backend->holdSearch = true;
    rig.load();
    auto* page = rig.push(new DiscoverySettingsPage(rig.controller.get(), [] { return new QWidget; }));
    EXPECT_TRUE(page->cadenceChoices().first()->isEnabled());
    startTask(rig.controller->generate(DashboardTool::countdown));
    ASSERT_TRUE(waitUntil([&] { return rig.backend->queries.size() == 1; }));
    drainEvents();
    for (QRadioButton* choice : page->cadenceChoices())
        EXPECT_FALSE(choice->isEnabled());
    EXPECT_FALSE(page->automaticSwitch()->isEnabled());
    rig.controller->cancel();
    rig.settle();
    EXPECT_TRUE(page->cadenceChoices().first()->isEnabled());
}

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
    finishTask(rig.controller->generate(DashboardTool::countdown));
    drainEvents();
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
    const QRect screen(0, 0, 800, 600);
    const int selectionTop =
        text->viewport()->mapToGlobal(text->cursorRect(text->textCursor()).topLeft()).y();
    struct Case {
        int requestedY;
        int expectedY;
    };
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
    for (ProductSource source : allProductSources)
        EXPECT_EQ(ProductSourceFavicon::hasBuiltInMark(source), productSourcePrimary(source)) << int(source);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const AppTheme theme = AppTheme::build(brightness);
        const QImage mark = ProductSourceFavicon::pixmap(ProductSource::github, 32, theme).toImage();
        ASSERT_EQ(mark.size(), QSize(32, 32));
        // The ring's solid pixels carry the theme's text colour.
        const QColor ring = mark.pixelColor(16, 3);
        EXPECT_EQ(ring.alpha(), 255);
        EXPECT_EQ(ring.rgb(), theme.scheme.onSurface.rgb());
    }
    // Any other source draws the generic glyph at the size asked.
    EXPECT_EQ(
        ProductSourceFavicon::pixmap(ProductSource::fDroid, 18, AppTheme::build(Brightness::light)).size(),
        QSize(18, 18));
}

} // namespace
