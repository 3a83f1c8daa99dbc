/*
 * Checks the usage views from the smallest piece up to the whole page. Plain records go into the
 * summary text, the details grid and the metadata labels, which are built directly and read back
 * through their accessors. The page tests instead write records to the rig's preferences, push a
 * page and wait for its state to leave loading before they look at it. The UI language is shared
 * by the whole process, so tests that compare label text set it first.
 */
#include "core/design/platform_appearance.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/bottom_sheet.h"
#include "features/ai/presentation/model_usage_page.h"
#include "features/ai/presentation/model_usage_views.h"
#include "model_pages_rig.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace velk {
namespace {

using test::drainEvents;
using test::ModelPagesRig;
using test::waitUntil;

const ModelUsageLocales kEnglishLocales{QLocale(QLocale::English, QLocale::UnitedStates),
                                        QLocale(QLocale::English, QLocale::UnitedStates)};

// An absent total means usage was not reported, which differs from a total of 0. Model, provider
// and time are the same for each record, so tests tell records apart by the fields they set.
ModelUsageRecord usageRecord(std::optional<qint64> total = std::nullopt)
{
    ModelUsageRecord record;
    record.model = QStringLiteral("gpt-5-mini");
    record.provider = QStringLiteral("OpenAI");
    record.time = Instant::fromMillisecondsSinceEpoch(1'765'000'000'000);
    record.total = total;
    return record;
}

// Collects label texts in the order findChildren returns them, so a grid cell can be compared as
// one list of title, value and note.
QStringList cellTexts(const QWidget* cell)
{
    QStringList texts;
    for (const QLabel* label : cell->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

TEST(ModelUsageSummaryTest, CountsInOrderOrTheUnknownText)
{
    const AppLocalizations texts = englishLocalizations();
    ModelUsageRecord record = usageRecord(15);
    record.input = 12;
    record.output = 3;
    record.reasoning = 1;
    // A value over 999 shows that the summary groups digits, giving "2,000".
    record.cachedInput = 2000;
    record.images = 2;
    EXPECT_EQ(usageSummary(record, texts, kEnglishLocales),
              QStringLiteral(
                  "Input 12 · Output 3 · Total 15 Tokens · Reasoning 1 · Cached input 2,000 · Images 2"));

    // Images alone do not count as reported usage: the unknown text stays and the image count is
    // appended to it.
    ModelUsageRecord imagesOnly = usageRecord();
    imagesOnly.images = 3;
    EXPECT_EQ(usageSummary(imagesOnly, texts, kEnglishLocales),
              QStringLiteral("Usage was not reported · Images 3"));
    EXPECT_EQ(usageSummary(usageRecord(), texts, kEnglishLocales), QStringLiteral("Usage was not reported"));
}

TEST(ModelUsageGridTest, ColumnsFollowWidthAndTextScale)
{
    // At scale 1 the third column needs a width of 304, and 303 falls back to two. Larger text
    // needs wider columns, so 720 at scale 3 holds two and 300 at scale 4 holds one. Width 0 still
    // gives one column, and scale 0 gives the same result at 720 as scale 1.
    const struct {
        int width;
        qreal scale;
        int columns;
    } cases[] = {{0, 1.0, 1},   {200, 1.0, 2}, {304, 1.0, 3}, {303, 1.0, 2}, {720, 1.0, 3},
                 {720, 3.0, 2}, {300, 4.0, 1}, {90, 1.0, 1},  {720, 0.0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(modelUsageGridColumns(c.width, c.scale), c.columns) << c.width << " at " << c.scale;
}

TEST(ModelUsageDetailsTest, TheGridShowsWhatWasReported)
{
    Localization::instance().setLanguage(AppLanguage::english);
    const AppLocalizations texts = englishLocalizations();

    // Cached input without an input count still makes an Input cell: a dash stands for the missing
    // value and the cached count sits below it.
    ModelUsageRecord cachedOnly = usageRecord();
    cachedOnly.cachedInput = 40;
    ModelUsageDetails cached(cachedOnly);
    ASSERT_NE(cached.grid(), nullptr);
    ASSERT_EQ(cached.grid()->cells().size(), 1);
    EXPECT_EQ(cellTexts(cached.grid()->cells()[0]), (QStringList{"Input", "—", "Cached input 40"}));

    // A total without input or output gets a single cell, and its value is marked as emphasized.
    ModelUsageDetails totalOnly(usageRecord(4));
    ASSERT_NE(totalOnly.grid(), nullptr);
    ASSERT_EQ(totalOnly.grid()->cells().size(), 1);
    auto* value = totalOnly.grid()->cells()[0]->findChild<QLabel*>(QStringLiteral("tokenMetricValue"));
    EXPECT_EQ(value->text(), QStringLiteral("4"));
    EXPECT_TRUE(value->property("emphasized").toBool());

    // With no figures at all there is no grid, so grid() is null and unknownLine() carries the
    // text instead. Callers have to check which of the two exists.
    ModelUsageDetails nothing(usageRecord());
    EXPECT_EQ(nothing.grid(), nullptr);
    ASSERT_NE(nothing.unknownLine(), nullptr);
    EXPECT_EQ(nothing.unknownLine()->text(), QStringLiteral("Usage was not reported"));

    // Images and cost stand outside the grid as extra labels, images first.
    ModelUsageRecord paid = usageRecord(10);
    paid.images = 3;
    paid.costUsd = 1.25;
    ModelUsageDetails withCost(paid);
    ASSERT_EQ(withCost.extraLabels().size(), 2);
    EXPECT_EQ(withCost.extraLabels()[0]->label(), QStringLiteral("Images 3"));
    EXPECT_EQ(withCost.extraLabels()[1]->label(), QStringLiteral("Reported cost 1.25 USD"));
    (void)texts;
}

TEST(ModelUsageDetailsTest, TheGridNarrowsToOneColumn)
{
    ModelUsageRecord record = usageRecord(30);
    record.input = 10;
    record.output = 20;
    ModelUsageDetails details(record);
    details.resize(600, 400);
    // Columns are worked out as layout and resize events arrive, so the widget is shown and the
    // events are drained before each reading.
    details.show();
    drainEvents();
    EXPECT_EQ(details.grid()->columns(), 3);
    details.resize(150, 400);
    drainEvents();
    EXPECT_EQ(details.grid()->columns(), 1);
    const QList<QWidget*> cells = details.grid()->cells();
    // The first cell ends above the start of the second, which shows that the cells are really
    // stacked and not just counted as one column.
    EXPECT_LT(cells[0]->geometry().bottom(), cells[1]->geometry().top());
}

TEST(ModelUsageMetadataTest, CompactShowsStatusAndTimeDetailedAddsKindAndDuration)
{
    Localization::instance().setLanguage(AppLanguage::english);
    ModelUsageRecord record = usageRecord();
    record.kind = ModelUsageKind::connectionTest;
    record.status = ModelUsageStatus::cancelled;
    // The record holds microseconds: 2,500,000 of them are 2500 ms, which the detailed view writes
    // as "2.5 s".
    record.duration = std::chrono::microseconds(2'500'000);
    ModelUsageMetadata compact(record, false);
    ASSERT_EQ(compact.labels().size(), 2);
    EXPECT_EQ(compact.labels()[0]->label(), QStringLiteral("Cancelled"));
    EXPECT_EQ(compact.labels()[0]->icon(), AppIcon::usageCancelled);

    ModelUsageMetadata detailed(record, true);
    ASSERT_EQ(detailed.labels().size(), 4);
    EXPECT_EQ(detailed.labels()[0]->label(), QStringLiteral("Connection test"));
    EXPECT_EQ(detailed.labels()[1]->label(), QStringLiteral("Cancelled"));
    // The time is compared with the compact view's label, so the test does not depend on how the
    // machine's time zone writes it.
    EXPECT_EQ(detailed.labels()[2]->label(), compact.labels()[1]->label());
    EXPECT_EQ(detailed.labels()[3]->label(), QStringLiteral("2.5 s"));

    // Part milliseconds are cut off, not rounded: 45,900 microseconds give 45 ms and not 46.
    record.duration = std::chrono::microseconds(45'900);
    EXPECT_EQ(ModelUsageMetadata(record, true).labels()[3]->label(), QStringLiteral("45 ms"));
    // Without a duration its label is left out altogether, which takes the detailed view from four
    // labels to three.
    record.duration.reset();
    record.kind = ModelUsageKind::webSearch;
    record.status = ModelUsageStatus::completed;
    ModelUsageMetadata search(record, true);
    ASSERT_EQ(search.labels().size(), 3);
    EXPECT_EQ(search.labels()[0]->label(), QStringLiteral("Search the web with AI"));
    EXPECT_EQ(search.labels()[1]->label(), QStringLiteral("Completed"));
}

TEST(ModelUsageLocalesTest, EgyptianArabicWritesNumbersWithArEg)
{
    Localization::instance().setLanguage(AppLanguage::egyptianArabic);
    const ModelUsageLocales locales = ModelUsageLocales::current();
    EXPECT_EQ(locales.number.name(), QStringLiteral("ar_EG"));
    // The language outlives this test in the shared instance, so it is put back for those that run
    // after it.
    Localization::instance().setLanguage(AppLanguage::english);
}

// Gives each test its own rig, so stored records and pushed pages do not carry over. Call store()
// before open(), because a page reads the records when it loads.
class ModelUsagePageTest : public ::testing::Test {
protected:
    void store(const QList<ModelUsageRecord>& records)
    {
        QStringList items;
        // Records are saved in their stored text form under the store's own key, so the page reads
        // them back through its normal parsing.
        for (const ModelUsageRecord& record : records)
            items.append(record.toStoredItem());
        rig.preferences->putStringList(ModelUsageStore::key, items);
    }
    // The page is still loading when this returns. Wait for loaded or failed before reading
    // totals, details or the empty state.
    ModelUsagePage* open()
    {
        auto* page = new ModelUsagePage(rig.services().usage);
        rig.navigator->push(QStringLiteral("/model-usage"), page);
        return page;
    }
    ModelPagesRig rig;
};

TEST_F(ModelUsagePageTest, TheSumIgnoresRecordsWithoutATotal)
{
    // The middle record has no total and adds nothing, so the sum is 8 + 4 = 12, yet it still gets
    // a details view, which makes three.
    store({usageRecord(8), usageRecord(), usageRecord(4)});
    ModelUsagePage* page = open();
    EXPECT_EQ(page->title(), QStringLiteral("Token usage"));
    EXPECT_EQ(page->state(), ModelUsagePage::State::loading);
    EXPECT_NE(page->loadingIndicator(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->state() == ModelUsagePage::State::loaded; }));
    ASSERT_NE(page->totalLabel(), nullptr);
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("12"));
    EXPECT_EQ(page->detailViews().size(), 3);
    EXPECT_EQ(page->detailViews()[0]->record().total, 8);
}

TEST_F(ModelUsagePageTest, NoRecordsShowTheEmptyStateAndNoTotalShowsUnknown)
{
    ModelUsagePage* page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state() == ModelUsagePage::State::loaded; }));
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("No usage records yet."));

    // The first page has already loaded its empty list, so a second page is opened to read the new
    // record. One record without a total gives the unknown text, not a sum of 0.
    store({usageRecord()});
    ModelUsagePage* second = open();
    ASSERT_TRUE(waitUntil([&] { return second->state() == ModelUsagePage::State::loaded; }));
    EXPECT_EQ(second->totalLabel()->text(), QStringLiteral("Usage was not reported"));
}

TEST_F(ModelUsagePageTest, AFailedLoadRetries)
{
    store({usageRecord(5)});
    // Reads must fail before the page opens, since its first load is the one that has to end in
    // failed.
    rig.preferences->setReadsFail(true);
    ModelUsagePage* page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state() == ModelUsagePage::State::failed; }));
    EXPECT_EQ(page->emptyState()->message(), QStringLiteral("Couldn’t load usage records."));
    rig.preferences->setReadsFail(false);
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    // The click moves the page back to loading at once, before the new read has finished, so this
    // is checked without draining events.
    EXPECT_EQ(page->state(), ModelUsagePage::State::loading);
    ASSERT_TRUE(waitUntil([&] { return page->state() == ModelUsagePage::State::loaded; }));
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("5"));
}

TEST_F(ModelUsagePageTest, LongListsAreBuiltAsTheyScroll)
{
    QList<ModelUsageRecord> many;
    // Two full batches and five more records need the first build and two further ones, the last
    // of them only partly filled.
    for (int i = 0; i < ModelUsagePage::kBatch * 2 + 5; ++i)
        many.append(usageRecord(i));
    store(many);
    ModelUsagePage* page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state() == ModelUsagePage::State::loaded; }));
    EXPECT_EQ(page->detailViews().size(), ModelUsagePage::kBatch);
    // Ten steps are more than the two expected, and the limit ends the loop if scrolling stops
    // adding views.
    for (int step = 0; step < 10 && page->detailViews().size() < many.size(); ++step) {
        // The maximum grows as views are added, so it is read again on each pass to reach the new
        // end.
        page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
        drainEvents();
    }
    EXPECT_EQ(page->detailViews().size(), many.size());
}

TEST_F(ModelUsagePageTest, TheDetailsSheetTakesAtMostTwoThirdsOfTheWindow)
{
    // The task stays pending while the sheet is open and finishes only after it closes, so its
    // result has to be kept in a variable until then.
    auto shown = test::startTask(ModelUsageDetails::show(rig.window.get(), usageRecord(7)));
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(rig.window.get());
    ASSERT_NE(sheet, nullptr);
    // A share of 0.65 stays just under two thirds of the window height.
    EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.65);
    auto* title = sheet->findChild<QLabel*>(QStringLiteral("usageSheetTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Request details"));
    EXPECT_NE(sheet->findChild<ModelUsageDetails*>(), nullptr);
    EXPECT_FALSE(shown->done);
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return shown->done; }));
}

} // namespace
} // namespace velk
