#include "discovery_screens_rig.h"

#include "features/ai/presentation/model_usage_format.h"
#include "features/product_discovery/presentation/development_pages.h"

#include <QPlainTextEdit>

using namespace velk;
using namespace velk::test;

namespace {

ProductFinding findingWith(const QString& url, ChangeEffort effort, const JsonValue& target)
{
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
    const Case cases[] = {
        {ChangeEffort::small,
         QStringLiteral("Development estimate · 5,000–20,000 input and output tokens · 15–45 min")},
        {ChangeEffort::medium,
         QStringLiteral("Development estimate · 20,000–65,000 input and output tokens · 45–180 min")},
        {ChangeEffort::large,
         QStringLiteral("Development estimate · 65,000–200,000 input and output tokens · 180–720 min")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(discoveryEstimate(c.effort), c.expected);
        EXPECT_EQ(
            discoveryEstimate(englishLocalizations(), c.effort, modelUsageNumberLocale(QStringLiteral("en"))),
            c.expected);
    }
    // Another number locale groups its own way.
    EXPECT_EQ(discoveryEstimate(englishLocalizations(), ChangeEffort::large, QLocale(QStringLiteral("de"))),
              QStringLiteral("Development estimate · 65.000–200.000 input and output tokens · 180–720 min"));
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
        ASSERT_EQ(blocks.size(), 6);
        EXPECT_EQ(blocks[0], texts.discoveryTaskRules());
        EXPECT_EQ(blocks[1], QStringLiteral("Add a tally mode"));
        EXPECT_EQ(blocks[2], c.third);
        EXPECT_EQ(blocks[3], QStringLiteral("Acceptance check\nTapping twice shows 2"));
        EXPECT_EQ(
            blocks[4],
            QStringLiteral("Development estimate · 20,000–65,000 input and output tokens · 45–180 min"));
        EXPECT_EQ(blocks[5], QStringLiteral("Tally counter\n") + url);
    }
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
    copy(false);
    EXPECT_EQ(rig.bar->actionButton(), nullptr);
}

TEST_F(CopyTest, NothingIsShownOnceAnotherPageCoversIt)
{
    rig.push(new QWidget);
    copy(true);
    EXPECT_EQ(rig.message(), QString());
    EXPECT_EQ(rig.clipboard->current, QStringLiteral("the task"));
}

} // namespace
