/*
 * Covers the texts that the discovery screens show and copy, and what the user sees after a copy.
 * A finding's estimate appears in two forms: on screen its ranges carry direction marks in
 * right-to-left languages, while the copied task has none. The language is shared by the whole
 * process, so tests that switch to Arabic set English again for those that follow. The CopyTest
 * cases send a text through a rig whose clipboard can refuse it or give back another one, then
 * look at the message bar and the dialog.
 */
#include "discovery_screens_rig.h"

#include "core/localization/bidi_isolate.h"
#include "core/localization/display_numbers.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/product_discovery/presentation/development_pages.h"

#include "features/product_discovery/domain/development/development_status.h"

#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QTextLayout>

using namespace velk;
using namespace velk::test;

namespace {

ProductFinding findingWith(const QString& url, ChangeEffort effort, const JsonValue& target)
{
    // Starts from the fixture and replaces only effort and target. value() throws if restore
    // refuses the result, so a bad setup stops the test at once.
    JsonValue json = findingJson(url, QStringLiteral("useful"), JsonValue(), target);
    json = withMember(json, QStringLiteral("effort"), changeEffortName(effort));
    return ProductFinding::restore(json).value();
}

TEST(DiscoveryEstimate, RangesAreGroupedAndJoinedByAnEnDash)
{
    Localization::instance().setLanguage(AppLanguage::english);
    struct Case {
        ChangeEffort effort;
        QString expected;
    };
    // Left to right the ranges are their own characters only: no direction marks.
    const Case cases[] = {
        {ChangeEffort::small,
         QStringLiteral("Development estimate · 5,000–20,000 input and output tokens · 15–45 min")},
        {ChangeEffort::medium,
         QStringLiteral("Development estimate · 20,000–65,000 input and output tokens · 45–180 min")},
        {ChangeEffort::large,
         QStringLiteral("Development estimate · 65,000–200,000 input and output tokens · 180–720 min")},
    };
    for (const Case& c : cases) {
        // The short overload takes its language from the shared setting, the other is handed its
        // texts and number locale. In English both must give the same line.
        EXPECT_EQ(discoveryEstimate(c.effort), c.expected);
        EXPECT_EQ(
            discoveryEstimate(englishLocalizations(), c.effort, modelUsageNumberLocale(QStringLiteral("en"))),
            c.expected);
    }
    // Another number locale groups its own way.
    EXPECT_EQ(discoveryEstimate(englishLocalizations(), ChangeEffort::large, QLocale(QStringLiteral("de"))),
              QStringLiteral("Development estimate · 65.000–200.000 input and output tokens · 180–720 min"));
    // A right-to-left language isolates each range so that it reads low to high.
    Localization::instance().setLanguage(AppLanguage::arabic);
    const QString arabic = discoveryEstimate(ChangeEffort::large);
    // U+2068 opens an isolate and U+2069 closes it. One pair goes around the tokens and one around
    // the minutes, hence two of each.
    EXPECT_EQ(arabic.count(QChar(0x2068)), 2);
    EXPECT_EQ(arabic.count(QChar(0x2069)), 2);
    Localization::instance().setLanguage(AppLanguage::english);
}

namespace {

// Where the glyphs of a stretch of the laid out text sit.
QRectF glyphSpan(const QTextLayout& layout, qsizetype from, qsizetype length)
{
    // A stretch may be drawn in several glyph runs, so their rectangles are united. The null
    // rectangle at the start adds nothing, since united then returns the other one.
    QRectF span;
    for (const QGlyphRun& run : layout.glyphRuns(int(from), int(length)))
        span = span.united(run.boundingRect());
    return span;
}

} // namespace

// Checks the order on screen, not the order in the string: the Arabic text is laid out on one line
// and the x positions of each unit's parts are compared. Dates must run from right to left as day,
// month, year, and number ranges from left to right, low to high.
TEST(DiscoveryArabicText, NumbersDatesAndRangesLayOutAsUnits)
{
    Localization::instance().setLanguage(AppLanguage::arabic);
    const AppLocalizations texts = l10n();
    const QLocale numbers = modelUsageNumberLocale(texts.localeTag());
    const QDate day(2026, 12, 17);
    const QString month = QLocale(QStringLiteral("ar_EG")).monthName(12, QLocale::ShortFormat);
    const QString dash(QChar(0x2013));
    const auto range = [&](int low, int high) {
        return QStringList{displayInteger(low, numbers), dash, displayInteger(high, numbers)};
    };
    struct Case {
        QString text;
        QString lead;     // the words before the unit
        QStringList unit; // the unit's parts in reading order
        bool leftToRight; // how the unit's parts run on screen
    };
    const QString estimate = discoveryEstimate(ChangeEffort::small);
    // The last two cases use the same text. The lead of the first ends at the first U+2068; that
    // of the second ends at the next U+2068 after the first U+2069, so it holds the whole token
    // range as well.
    const Case cases[] = {
        {developmentStatusLabel(texts, DevelopmentStatus::pending) + QStringLiteral(" · ") +
             isolatedUnit(discoveryMediumDate(day)),
         developmentStatusLabel(texts, DevelopmentStatus::pending),
         {QStringLiteral("17"), month, QStringLiteral("2026")},
         false},
        {texts.discoveryRecent() + QStringLiteral(" · ") + isolatedUnit(discoveryMediumDate(day)),
         texts.discoveryRecent(),
         {QStringLiteral("17"), month, QStringLiteral("2026")},
         false},
        {texts.discoveryNextCheck(isolatedUnit(discoveryMediumDate(day))),
         QString(),
         {QStringLiteral("17"), month, QStringLiteral("2026")},
         false},
        {estimate, estimate.left(estimate.indexOf(QChar(0x2068))), range(5000, 20000), true},
        {estimate, estimate.left(estimate.indexOf(QChar(0x2068), estimate.indexOf(QChar(0x2069)))),
         range(15, 45), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The parts of a range are joined by U+200E, so the text to find is low, mark, dash, mark,
        // high inside the isolate; the parts of a date are joined by spaces. The search starts
        // after the lead, so nothing within the lead can match.
        const QString joined =
            c.unit.join(c.unit[1] == dash ? QStringLiteral("\u200e") : QStringLiteral(" "));
        const qsizetype start = c.text.indexOf(QChar(0x2068) + joined + QChar(0x2069), c.lead.size());
        ASSERT_GE(start, 0);

        QTextLayout layout(c.text);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        ASSERT_TRUE(line.isValid());
        // The width is meant to be far larger than the text needs, because x positions can only be
        // compared within one line.
        line.setLineWidth(10000);
        layout.endLayout();

        QList<QRectF> parts;
        // One past start skips the opening U+2068. Each search begins where the last part ended,
        // so a part cannot match the digits of an earlier one.
        qsizetype at = start + 1;
        for (const QString& part : c.unit) {
            at = c.text.indexOf(part, at);
            ASSERT_GE(at, 0);
            parts.append(glyphSpan(layout, at, part.size()));
            at += part.size();
        }
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (c.leftToRight)
                EXPECT_LT(parts[i - 1].center().x(), parts[i].center().x()) << i;
            else
                EXPECT_GT(parts[i - 1].center().x(), parts[i].center().x()) << i;
        }
        // The unit stays whole: nothing of the words before it lands among its parts.
        const QRectF unit = glyphSpan(layout, start, joined.size() + 2);
        // The next check case has an empty lead, as its words come from the translated sentence,
        // and so has nothing to measure. Trimming leaves out the blank between lead and unit.
        if (!c.lead.trimmed().isEmpty()) {
            const QRectF lead = glyphSpan(layout, 0, c.lead.trimmed().size());
            EXPECT_FALSE(lead.intersects(unit));
        }
    }
    Localization::instance().setLanguage(AppLanguage::english);
}

TEST(DiscoveryTaskText, BlocksInOrderJoinedByBlankLines)
{
    const AppLocalizations texts = englishLocalizations();
    const QString url = fdUrl("net.example.tally");
    const QLocale numbers = modelUsageNumberLocale(QStringLiteral("en"));
    struct Case {
        JsonValue target;
        QString third;
    };
    const Case cases[] = {
        {JsonValue(QStringLiteral("countdown")), QStringLiteral("countdown")},
        {JsonValue(), QStringLiteral("New Velk tool")},
    };
    for (const Case& c : cases) {
        const ProductFinding finding = findingWith(url, ChangeEffort::medium, c.target);
        const QStringList blocks = developmentTaskText(texts, finding, numbers).split(QStringLiteral("\n\n"));
        // Splitting at blank lines gives six blocks only as long as no block, the task rules
        // included, contains a blank line itself.
        ASSERT_EQ(blocks.size(), 6);
        EXPECT_EQ(blocks[0], texts.discoveryTaskRules());
        EXPECT_EQ(blocks[1], QStringLiteral("Add a tally mode"));
        // A finding with a target shows the tool's id, countdown, not the label Countdown that
        // briefTitle gives. A null target reads as a new tool.
        EXPECT_EQ(blocks[2], c.third);
        EXPECT_EQ(blocks[3], QStringLiteral("Acceptance check\nTapping twice shows 2"));
        EXPECT_EQ(
            blocks[4],
            QStringLiteral("Development estimate · 20,000–65,000 input and output tokens · 45–180 min"));
        EXPECT_EQ(blocks[5], QStringLiteral("Tally counter\n") + url);
    }
}

// The copied task is for other programs: in every language it holds no direction marks, so a
// search of it for a number finds it.
TEST(DiscoveryTaskText, NoDirectionMarksInAnyLanguage)
{
    const QString url = fdUrl("net.example.tally");
    const ProductFinding finding = findingWith(url, ChangeEffort::large, JsonValue());
    const QString english =
        developmentTaskText(englishLocalizations(), finding, modelUsageNumberLocale(QStringLiteral("en")));
    EXPECT_TRUE(english.contains(QStringLiteral("65,000–200,000")));
    EXPECT_TRUE(english.contains(QStringLiteral("180–720")));

    Localization::instance().setLanguage(AppLanguage::arabic);
    const AppLocalizations texts = l10n();
    const QLocale numbers = modelUsageNumberLocale(texts.localeTag());
    const QString arabic = developmentTaskText(texts, finding, numbers);
    Localization::instance().setLanguage(AppLanguage::english);
    for (const QString& text : {english, arabic}) {
        for (const QChar mark :
             {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069), QChar(0x200E), QChar(0x200F)})
            EXPECT_FALSE(text.contains(mark)) << text.toStdString();
    }
    // The range must stand in one piece in the locale's digits, without the U+200E that the screen
    // text puts on both sides of the dash.
    const QString range = displayInteger(65000, numbers) + QChar(0x2013) + displayInteger(200000, numbers);
    EXPECT_TRUE(arabic.contains(range)) << arabic.toStdString();
}

TEST(DiscoveryBriefTitle, ToolLabelOrExploreNewApps)
{
    const AppLocalizations texts = englishLocalizations();
    EXPECT_EQ(briefTitle(brief("2026-03-05T09:00:00Z", std::nullopt, {fdUrl("a.b")}), texts),
              QStringLiteral("Explore new apps"));
    EXPECT_EQ(briefTitle(brief("2026-03-05T09:00:00Z", DashboardTool::countdown, {fdUrl("a.b")}), texts),
              QStringLiteral("Countdown"));
    EXPECT_EQ(discoverySourceLabel(ProductSource::xiaomi, texts), QStringLiteral("Xiaomi App Store"));
    EXPECT_EQ(discoverySourceLabel(ProductSource::appGallery, texts), QStringLiteral("Huawei AppGallery"));
    EXPECT_EQ(discoverySourceLabel(ProductSource::fDroid, texts), QStringLiteral("F-Droid"));
}

class CopyTest : public ::testing::Test {
protected:
    DiscoveryScreensRig rig;
    // Members are initialized in the order of their declaration, and this one calls rig.push, so
    // rig has to stay above it.
    QWidget* page = rig.push(new DiscoveryScaffold);

    void copy(bool offerShare)
    {
        startTask(copyDiscoveryText(page, rig.clipboard, QStringLiteral("the task"), offerShare));
        drainEvents();
    }
};

TEST_F(CopyTest, CopiedSaysSoWithoutShareOnLinux)
{
    copy(true);
    EXPECT_EQ(rig.clipboard->current, QStringLiteral("the task"));
    EXPECT_EQ(rig.message(), QStringLiteral("Copied to this device’s clipboard"));
    EXPECT_EQ(rig.bar->actionButton(), nullptr);
    EXPECT_EQ(rig.dialog(discoveryDialogNames::copyFailed), nullptr);
}

TEST_F(CopyTest, AnotherTextReadBackOpensTheCopyFailedDialog)
{
    // The copy is judged by what the clipboard gives back, not by the write alone: a different
    // text counts as a failure. The dialog then shows the text that was meant to be copied, and no
    // message appears.
    rig.clipboard->readBackAs = QStringLiteral("something else");
    copy(true);
    QDialog* dialog = rig.waitForDialog(discoveryDialogNames::copyFailed);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Copy failed. You can select the text below."));
    auto* text =
        dialog->findChild<QPlainTextEdit*>(QString::fromLatin1(discoveryDialogNames::copyFailedText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("the task"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // No share sheet on Linux: only Close.
    EXPECT_EQ(rig.dialogButton(discoveryDialogNames::copyFailed, discoveryDialogNames::share), nullptr);
    rig.click(rig.dialogButton(discoveryDialogNames::copyFailed, discoveryDialogNames::close));
    EXPECT_EQ(rig.dialog(discoveryDialogNames::copyFailed), nullptr);
    EXPECT_EQ(rig.message(), QString());
}

TEST_F(CopyTest, WithAShareSheetBothOutcomesOfferShare)
{
    ShareSheetScope share;
    // Copied: the message carries the share action.
    copy(true);
    ASSERT_NE(rig.bar->actionButton(), nullptr);
    EXPECT_EQ(rig.bar->actionButton()->text(), QStringLiteral("Share"));
    rig.click(rig.bar->actionButton());
    // The list of shared texts keeps growing over the test: this share makes one entry, and the
    // later one from the dialog makes two.
    ASSERT_TRUE(waitUntil([&] { return share.service->texts.size() == 1; }));
    EXPECT_EQ(share.service->texts.first(), QStringLiteral("the task"));

    // Refused: the dialog carries a share button, which shares the text.
    rig.clipboard->refuseWrites = true;
    copy(true);
    ASSERT_NE(rig.waitForDialog(discoveryDialogNames::copyFailed), nullptr);
    rig.click(rig.dialogButton(discoveryDialogNames::copyFailed, discoveryDialogNames::share));
    ASSERT_TRUE(waitUntil([&] { return share.service->texts.size() == 2; }));

    // Without share asked for, neither carries it.
    rig.clipboard->refuseWrites = false;
    // The share sheet is still in place and writing works again, so the missing button follows
    // from the false argument.
    copy(false);
    EXPECT_EQ(rig.bar->actionButton(), nullptr);
}

TEST_F(CopyTest, NothingIsShownOnceAnotherPageCoversIt)
{
    // The new page goes on top before the copy starts. The text still reaches the clipboard; only
    // the message is held back, because the page that asked is no longer in front.
    rig.push(new QWidget);
    copy(true);
    EXPECT_EQ(rig.message(), QString());
    EXPECT_EQ(rig.clipboard->current, QStringLiteral("the task"));
}

} // namespace
