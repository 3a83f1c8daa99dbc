/*
 * Drives FortuneContent from the outside, with mouse clicks and lifecycle changes, and checks both
 * what it shows and what it leaves in the preferences. A test typically opens the page, waits
 * until it is no longer busy, acts and waits again, because loads and saves finish through the
 * event loop. The fixture's clock fixes the daily sign, pushed numbers fix free draws, and
 * preference reads or writes can be made to fail or hang. Reduced motion is on unless a test calls
 * setMotion(false). Later tests cover the verse layout, the tool host, locales and the choice
 * card.
 */
#include "fortune_zodiac_fixture.h"

#include "core/widgets/app_text_link.h"
#include "core/widgets/filter_chip.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/presentation/fortune_content.h"
#include "features/wisdom/presentation/fortune_slip.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"
#include "features/wisdom/presentation/zodiac_content.h"
#include "features/wisdom/presentation/zodiac_wheel.h"

#include <QLabel>
#include <QPushButton>

namespace velk::test {
namespace {

// Daily and free signs have separate keys, so storing one kind leaves the other alone. The value
// reads deck/mode/sign/date, as in velk-wisdom-signs-1/daily/m03/2025-06-05; a free draw has no
// date but keeps the last slash.
const QString fortuneDailyKey = QStringLiteral("velk.wisdom.fortune.daily.v1");
const QString fortuneFreeKey = QStringLiteral("velk.wisdom.fortune.free.v1");

// Gives the tests one way to open the page and wait for it. Stored signs, failing preferences and
// the locale are set up before open(), motion and free draws usually after the first settled().
class FortunePageTest : public FortuneZodiacPageTest {
protected:
    // The page starts in daily mode and loads that sign without a click. Calling this again just
    // overwrites the pointer, so a test that reopens deletes the earlier page first.
    FortuneContent* open()
    {
        page = show(new FortuneContent(nullptr));
        return page;
    }
    // The lambda reads the member afresh on each poll, and a null page never counts as settled.
    // This proves no more than that nothing is running now: where work may start a little later,
    // tests wait for the expected result instead.
    bool settled()
    {
        return waitUntil([this] { return page && !page->busy(); });
    }
    // Returns an empty string while no slip is shown, so a comparison fails cleanly instead of
    // dereferencing null.
    QString header() const { return page->slip() ? page->slip()->headerLabel()->text() : QString(); }

    // Null until open() runs. A test that deletes the page without opening another resets this, so
    // that settled() cannot reach a deleted object.
    FortuneContent* page = nullptr;
};

// Pins the whole daily path for one date. The hash 669885251 is 18 * 37215847 + 5, so the
// remainder is 5 and the slip number 6; the same draw must appear in the header, the technical
// line, the stored string and the source link.
TEST_F(FortunePageTest, DailySignOfTheDayIsShownStoredAndExplained)
{
    open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->mode(), FortuneMode::daily);
    EXPECT_EQ(header(), QStringLiteral("Slip 6 of 18 · Money · 2025-06-05"));
    ASSERT_NE(page->technicalLine(), nullptr);
    EXPECT_EQ(page->technicalLine()->text(),
              QStringLiteral("FNV-1a(velk-wisdom-signs-1/2025-06-05) = 669885251\n669885251 % 18 + 1 = 6"));
    EXPECT_EQ(preferences->string(fortuneDailyKey),
              QStringLiteral("velk-wisdom-signs-1/daily/m03/2025-06-05"));
    auto* link = qobject_cast<AppTextLink*>(page->sourceLink());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->linkText(), QStringLiteral("Zhouyi source · 26 · Dà Chù"));
    ASSERT_NE(page->resultBar(), nullptr);
    EXPECT_TRUE(page->resultBar()->text().startsWith(page->slip()->titleLabel()->text() + QLatin1Char('\n') +
                                                     header()));
    EXPECT_FALSE(page->drawButton()->isVisible()) << "only free draws have a draw button";
    EXPECT_FALSE(page->failureLine()->isVisible());
}

TEST_F(FortunePageTest, ReopeningReadsTheStoredSignAndTheNextDayMovesOn)
{
    open();
    ASSERT_TRUE(settled());
    delete page;
    drainEvents();
    // Taken after the first page has saved its sign, so any further write must come from the
    // reopened page.
    const int writes = preferences->writeCount();
    open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(header(), QStringLiteral("Slip 6 of 18 · Money · 2025-06-05"));
    EXPECT_EQ(preferences->writeCount(), writes) << "the stored sign is read, not written again";
    delete page;
    drainEvents();

    // The clock moves while no page is open, so the new page has to notice at load time that the
    // stored sign belongs to an earlier day.
    clock->set(at("2025-06-06T09:00:00.000Z"));
    open();
    ASSERT_TRUE(settled());
    const FortuneDraw next = FortuneDeck::daily(QDate(2025, 6, 6));
    EXPECT_TRUE(header().endsWith(QStringLiteral(" · 2025-06-06")));
    EXPECT_EQ(page->shownDraw(), next);
    EXPECT_EQ(preferences->string(fortuneDailyKey), FortuneDeck::encode(next));
}

// Resuming is tried twice with the page left open: first on the same date, where the sign must
// stay, then two days later, where the page must reload and store the new day's sign.
TEST_F(FortunePageTest, ResumingOnALaterDayShowsThatDaysSign)
{
    open();
    ASSERT_TRUE(settled());
    lifecycle->setState(AppLifecycleState::hidden);
    lifecycle->setState(AppLifecycleState::resumed);
    drainEvents();
    EXPECT_EQ(page->shownDraw()->date, QStringLiteral("2025-06-05")) << "same day: nothing reloads";
    clock->set(at("2025-06-07T08:00:00.000Z"));
    lifecycle->setState(AppLifecycleState::hidden);
    lifecycle->setState(AppLifecycleState::resumed);
    // Waiting for the new date matters here, because settled() could succeed at once with the old
    // sign if the reload had not begun. The draw is tested before use since it may be empty during
    // the reload.
    ASSERT_TRUE(waitUntil(
        [&] { return page->shownDraw() && page->shownDraw()->date == QStringLiteral("2025-06-07"); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(preferences->string(fortuneDailyKey),
              FortuneDeck::encode(FortuneDeck::daily(QDate(2025, 6, 7))));
}

TEST_F(FortunePageTest, ThemeChipLimitsFreeDrawsToItsThreeSigns)
{
    open();
    ASSERT_TRUE(settled());
    QTest::mouseClick(page->freeChip(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->mode(), FortuneMode::free);
    EXPECT_FALSE(page->shownDraw()) << "no free draw stored yet";
    EXPECT_TRUE(page->drawButton()->isVisible());
    EXPECT_TRUE(page->allThemesChip()->isChecked());
    QTest::mouseClick(page->themeChip(WisdomTheme::study), Qt::LeftButton);
    EXPECT_EQ(page->theme(), WisdomTheme::study);
    EXPECT_TRUE(page->themeChip(WisdomTheme::study)->isChecked());
    EXPECT_FALSE(page->allThemesChip()->isChecked());
    EXPECT_FALSE(page->shownDraw()) << "choosing a theme draws nothing";

    QSet<QString> seen;
    // The values 3, 4, 5 and 17 lie beyond a pool of three, so a draw that ignored the theme could
    // bring in other signs. Collecting ids in a set checks two things at once: each study sign
    // turns up, and no sign from another theme does.
    for (const quint32 value : {0u, 1u, 2u, 3u, 4u, 5u, 17u}) {
        random->pushWhole(value);
        QTest::mouseClick(page->drawButton(), Qt::LeftButton);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(page->shownDraw());
        seen.insert(page->shownDraw()->sign.id);
        EXPECT_EQ(preferences->string(fortuneFreeKey), FortuneDeck::encode(*page->shownDraw()));
    }
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("s01"), QStringLiteral("s02"), QStringLiteral("s03")}));
    EXPECT_EQ(page->activity(), nullptr) << "reduced motion shows the sign at once";
}

// Runs the same draw twice, once cancelled and once left to finish. The stored w02 gives the page
// a previous sign to fall back to, so keeping it can be told apart from showing nothing.
TEST_F(FortunePageTest, CancellingAnAnimatedDrawKeepsThePreviousSignAndStoresNothing)
{
    preferences->putString(fortuneFreeKey, QStringLiteral("velk-wisdom-signs-1/free/w02/"));
    open();
    ASSERT_TRUE(settled());
    QTest::mouseClick(page->freeChip(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(page->shownDraw());
    EXPECT_EQ(page->shownDraw()->sign.id, QStringLiteral("w02"));

    // Motion is switched on after loading, so the draw is the first step that can animate. Without
    // it there would be no activity card and nothing to cancel.
    setMotion(false);
    // The baseline comes after the daily sign was saved on opening, which leaves the cancelled
    // draw as the only possible cause of a change.
    const int writes = preferences->writeCount();
    random->pushWhole(9);
    QTest::mouseClick(page->drawButton(), Qt::LeftButton);
    EXPECT_TRUE(page->drawing());
    ASSERT_NE(page->activity(), nullptr);
    EXPECT_EQ(page->resultView(), nullptr) << "the activity card stands in for the result";
    EXPECT_FALSE(page->drawButton()->isEnabled());
    EXPECT_FALSE(page->dailyChip()->isEnabled());
    auto* activity = qobject_cast<WisdomActivity*>(page->activity());
    ASSERT_NE(activity, nullptr);
    QPushButton* cancel = activity->cancelButton();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(page->drawing());
    EXPECT_EQ(page->shownDraw()->sign.id, QStringLiteral("w02"));
    EXPECT_NE(page->resultView(), nullptr);
    EXPECT_EQ(preferences->writeCount(), writes);
    EXPECT_EQ(preferences->string(fortuneFreeKey), QStringLiteral("velk-wisdom-signs-1/free/w02/"));

    // Left to run, the animation ends in the drawn sign, stored.
    random->pushWhole(9);
    // The number pushed is 9 again, so the expected sign is index 9, slip 10, whether or not the
    // cancelled draw used up its number.
    QTest::mouseClick(page->drawButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->drawing() && !page->busy(); }));
    EXPECT_EQ(page->shownDraw()->sign.id, FortuneDeck::signs().at(9).id);
    EXPECT_EQ(preferences->string(fortuneFreeKey), FortuneDeck::encode(*page->shownDraw()));
}

// A failed read must not lead to a freshly drawn sign, as that could hide one already stored. The
// page stays without a draw until a retry succeeds, and then clears the failure and hides the
// button.
TEST_F(FortunePageTest, FailedLoadOffersRetry)
{
    preferences->setReadsFail(true);
    open();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(page->failed());
    EXPECT_FALSE(page->shownDraw());
    EXPECT_TRUE(page->failureLine()->isVisible());
    EXPECT_EQ(page->failureLine()->text(), QStringLiteral("Could not restore your sign."));
    ASSERT_TRUE(page->retryButton()->isVisible());
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    preferences->setReadsFail(false);
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page->failed());
    EXPECT_EQ(header(), QStringLiteral("Slip 6 of 18 · Money · 2025-06-05"));
    EXPECT_FALSE(page->retryButton()->isVisible());
}

// Here reading works and saving the new daily sign fails. The page counts as failed and offers a
// retry, yet still has a draw, so failed() does not imply that shownDraw() is empty.
TEST_F(FortunePageTest, FailedFirstSaveStillShowsTheSign)
{
    preferences->setWritesFail(true);
    open();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(page->failed());
    ASSERT_TRUE(page->shownDraw());
    EXPECT_EQ(header(), QStringLiteral("Slip 6 of 18 · Money · 2025-06-05"));
    EXPECT_EQ(page->failureLine()->text(), QStringLiteral("Could not save. Please try again."));
    EXPECT_TRUE(page->retryButton()->isVisible());
}

// A failed free save is handled differently from a failed daily one: it is reported through a
// message, failed() stays false and the draw button remains usable.
TEST_F(FortunePageTest, FailedFreeSaveKeepsTheDrawAndSaysSo)
{
    open();
    ASSERT_TRUE(settled());
    QTest::mouseClick(page->freeChip(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // Writes begin to fail after the daily sign has been saved, so the message can only concern
    // the free draw.
    preferences->setWritesFail(true);
    random->pushWhole(4);
    QTest::mouseClick(page->drawButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(page->shownDraw());
    EXPECT_EQ(page->shownDraw()->sign.id, FortuneDeck::signs().at(4).id);
    EXPECT_FALSE(page->failed());
    EXPECT_TRUE(page->drawButton()->isEnabled());
    EXPECT_EQ(message(), QStringLiteral("Could not save. Please try again."));
}

// Declining and accepting the confirmation are both tried on the same page, with the sign and the
// stored key checked after each answer.
TEST_F(FortunePageTest, ClearForgetsTheStoredSignOnlyWhenConfirmed)
{
    open();
    ASSERT_TRUE(settled());
    ASSERT_NE(page->clearButton(), nullptr);
    EXPECT_EQ(page->clearButton()->text(), QStringLiteral("Forget last sign"));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(answerConfirm(false));
    EXPECT_TRUE(page->shownDraw());
    EXPECT_TRUE(preferences->contains(fortuneDailyKey));

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(answerConfirm(true));
    // Checking busy() alone could succeed before the clearing starts, so the wait also requires
    // the draw to be gone. The page then stays empty until a chip is pressed.
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !page->shownDraw(); }));
    EXPECT_FALSE(preferences->contains(fortuneDailyKey));
    EXPECT_EQ(page->resultView(), nullptr);
    // Tapping "Daily sign" again draws and stores the day's sign anew.
    QTest::mouseClick(page->dailyChip(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(preferences->string(fortuneDailyKey),
              QStringLiteral("velk-wisdom-signs-1/daily/m03/2025-06-05"));
}

// Deletes the page while its read is still held back, then lets the read finish. The result must
// reach neither the deleted page nor the preferences.
TEST_F(FortunePageTest, ALoadEndingAfterThePageClosedIsDropped)
{
    preferences->setReadsHeld(true);
    open();
    // Makes sure a read is really waiting before the page is deleted; otherwise the test could
    // pass without covering the late result.
    ASSERT_TRUE(waitUntil([&] { return preferences->heldReads() > 0; }));
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->dailyChip()->isEnabled()) << "the screen is locked while loading";
    delete page;
    page = nullptr;
    preferences->setReadsHeld(false);
    preferences->releaseReads();
    // Gives a late callback the chance to run, since a check made straight away would miss its
    // write.
    drainEvents(20);
    EXPECT_FALSE(preferences->contains(fortuneDailyKey)) << "a closed page stores no sign";
}

// Couplets need room for two lines and a gap of 12, so the switch lies at 2 * w + 12. With w = 200
// that is 412: the test tries about 452, then 382, then 452 again, to show that the layout follows
// the width both ways.
TEST_F(FortunePageTest, VerseTurnsIntoOneBlockWhenCoupletsDoNotFit)
{
    const FortuneSign& sign = FortuneDeck::signs().at(0);
    auto* slip = new FortuneSlip(QStringLiteral("h"), QStringLiteral("t"), QStringLiteral("i"), sign.hexagram,
                                 sign.verse.en);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(slip);
    layout->addStretch(1);
    show(holder);
    FortuneVerse* verse = slip->verse();
    const qreal w = verse->lineWidth();
    ASSERT_GT(w, 0);
    const QFont font = ThemeContext::of(verse).text.titleSmall.font(verse->font());
    EXPECT_EQ(w, fortuneVerseLineWidth(sign.verse.en, font));
    // The space the slip takes up around the verse. Adding it to the wanted verse width gives the
    // size to set on the root.
    const int extra = slip->width() - verse->viewport()->width();
    // Returns the width actually reached, because the layout has the last word. The asserts on it
    // make sure each check runs on the intended side of the limit.
    const auto widthFor = [&](int verseWidth) {
        root->resize(verseWidth + extra, root->height());
        drainEvents();
        return verse->viewport()->width();
    };
    const int wide = widthFor(int(2 * w + 12) + 40);
    ASSERT_GE(wide, 2 * w + 12);
    EXPECT_TRUE(verse->showsCouplets());
    EXPECT_EQ(verse->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);
    widthFor(int(2 * w + 12) - 30);
    ASSERT_LT(verse->viewport()->width(), 2 * w + 12);
    EXPECT_FALSE(verse->showsCouplets());
    widthFor(int(2 * w + 12) + 40);
    EXPECT_TRUE(verse->showsCouplets()) << "widening brings the couplets back";
    // One text holds all of it, so one selection spans the whole verse.
    verse->selectAll();
    // Qt puts paragraph separators instead of newlines in selectedText(), so the verse is looked
    // up line by line rather than as one string.
    const QString selected = verse->textCursor().selectedText();
    for (const QString& line : sign.verse.en.split(QLatin1Char('\n')))
        EXPECT_TRUE(selected.contains(line)) << line.toStdString();
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(FortunePageTest, VerseIsMeasuredAtTheTextScale)
{
    const FortuneSign& sign = FortuneDeck::signs().at(0);
    auto* verse = new FortuneVerse;
    verse->setVerse(sign.verse.en, Qt::black);
    show(verse);
    const qreal normal = verse->lineWidth();
    PlatformAppearance::Overrides larger;
    // These overrides start from a fresh object, so reduced motion has to be set again next to the
    // new scale.
    larger.reducedMotion = true;
    larger.textScale = 1.5;
    PlatformAppearance::instance().setOverrides(larger);
    drainEvents();
    const qreal scaled = verse->lineWidth();
    // Puts the fixture's usual overrides back, which also ends the larger text scale. The
    // appearance object is shared, so the scale would otherwise stay in force beyond this point.
    setMotion(true);
    drainEvents();
    // A scale of 1.5 should give about 1.5 times the width; 1.3 leaves room for rounding and font
    // metrics. A normal width of 200 would have to exceed 260.
    EXPECT_GT(scaled, normal * 1.3);
    EXPECT_EQ(verse->lineWidth(), normal);
}

// Builds each tool twice, expanded and as a card. The full page must appear in the first case and
// must not be embedded in the second.
TEST_F(FortunePageTest, ToolHostBuildsTheWisdomPagesOnTheirFullPage)
{
    installWisdomToolViews(ToolViewRegistry::instance());
    for (const DashboardTool tool : {DashboardTool::dailyFortune, DashboardTool::zodiacDaily}) {
        ToolContentArgs args;
        args.tool = tool;
        args.expanded = true;
        auto* content = new ToolContent(args);
        show(content);
        if (tool == DashboardTool::dailyFortune)
            EXPECT_NE(content->findChild<FortuneContent*>(), nullptr);
        else
            EXPECT_NE(content->findChild<ZodiacContent*>(), nullptr);
        args.expanded = false;
        auto* card = new ToolContent(args);
        show(card);
        EXPECT_EQ(card->findChild<FortuneContent*>(), nullptr) << "a card shows its own preview";
        EXPECT_EQ(card->findChild<ZodiacContent*>(), nullptr);
    }
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

TEST_F(FortunePageTest, TraditionalChineseSlipUsesTheSignsOwnTexts)
{
    Localization::instance().setLocale(LocaleTag(QStringLiteral("zh"), QStringLiteral("Hant")));
    preferences->putString(fortuneFreeKey, QStringLiteral("velk-wisdom-signs-1/free/s01/"));
    open();
    ASSERT_TRUE(settled());
    QTest::mouseClick(page->freeChip(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_NE(page->slip(), nullptr);
    const FortuneSign& sign = page->shownDraw()->sign;
    EXPECT_EQ(page->slip()->titleLabel()->text(), QStringLiteral("翻到空白頁"));
    EXPECT_EQ(page->slip()->verse()->verse(), sign.verse.hant);
    EXPECT_TRUE(page->slip()->imageryLabel()->text().endsWith(sign.hexagramName.hant));
    EXPECT_TRUE(page->resultBar()->text().contains(sign.image.hant));
    // Serves as the second half of the test and also returns the shared Localization object to
    // English.
    Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
    drainEvents();
    EXPECT_EQ(page->slip()->verse()->verse(), sign.verse.en) << "a language switch rebuilds the result";
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// Follows the motif through a daily sign, an empty free mode, a running draw and a finished one.
// chooseCard() is asked again at each step because the card can be replaced when the motif
// changes.
TEST_F(FortunePageTest, MotifStandsBehindTheChoiceOnlyWhileNoResultIsShown)
{
    open();
    ASSERT_TRUE(settled());
    ASSERT_NE(page->chooseCard(), nullptr);
    EXPECT_FALSE(page->chooseCard()->watermarkKind()) << "a shown sign takes the motif's place";
    QTest::mouseClick(page->freeChip(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->chooseCard()->watermarkKind(), WisdomWatermarkKind::fortune);
    EXPECT_TRUE(page->drawButton()->isVisible()) << "the controls move into the new card";
    setMotion(false);
    random->pushWhole(2);
    QTest::mouseClick(page->drawButton(), Qt::LeftButton);
    // The motif stays during the animation, since a draw in progress has no result view yet.
    EXPECT_EQ(page->chooseCard()->watermarkKind(), WisdomWatermarkKind::fortune);
    ASSERT_TRUE(waitUntil([&] { return !page->drawing() && !page->busy(); }));
    EXPECT_FALSE(page->chooseCard()->watermarkKind());
    EXPECT_NE(qobject_cast<WisdomResultReveal*>(page->resultView()), nullptr) << "a free draw is revealed";
}

// The button must pass on the draw on screen, so its context is compared with fortuneLocalResult()
// built from shownDraw() in the page's language.
TEST_F(FortunePageTest, InterpretationButtonCarriesTheShownResult)
{
    open();
    ASSERT_TRUE(settled());
    ASSERT_NE(page->aiButton(), nullptr);
    EXPECT_EQ(page->aiButton()->context().interpretation, WisdomInterpretation::dailySign);
    EXPECT_EQ(page->aiButton()->context().localResult, fortuneLocalResult(*page->shownDraw(), u"en"));
    ASSERT_NE(page->basis(), nullptr);
    EXPECT_FALSE(page->basis()->isOpen()) << "how the result was produced starts closed";
}

} // namespace
} // namespace velk::test
