#include "core/localization/localization.h"
#include "core/widgets/long_text_view.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_response_body.h"
#include "features/assistant/presentation/conversation_entry_row.h"
#include "features/assistant/presentation/entry_height_estimate.h"
#include "features/assistant/presentation/passage_words.h"
#include "features/assistant/presentation/proposal_card.h"

#include "screens_fixture.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

Instant partsTime()
{
    return Instant::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime));
}

ToolProposal partsProposal(const QString& json)
{
    const auto value = JsonValue::parse(json);
    return *ToolProposal::parse(*value);
}

// The estimate follows the entry's text and parts: the lines its paragraphs wrap to at 80 % of the
// width, the time button, the attachments' strip, a card's fixed height, nothing for the live reply.
TEST(EntryHeightEstimateTest, FollowsTheEntrysTextAndParts)
{
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 12));
    const EntryHeightEstimate estimate(metrics);
    const int width = 500;
    const int perLine = int(width * 0.8) / metrics.averageCharWidth();
    const int line = metrics.lineSpacing();
    const int chrome = EntryHeightEstimate::kChrome;
    AssistantAttachment attachment;
    attachment.name = QStringLiteral("notes.txt");
    attachment.text = QStringLiteral("hello");
    const Message card =
        Message::assistant(AssistantReply(), std::nullopt,
                           partsProposal(R"({"tool":"notes","arguments":{"text":"this"}})"), partsTime());
    const Message recommendation = Message::recommend(DashboardTool::notes, partsTime());
    const struct {
        const char* name;
        std::optional<Message> message;
        bool showsTime;
        int height;
    } cases[] = {
        {"live reply", std::nullopt, true, 0},
        {"one line", Message::user(QStringLiteral("hi"), partsTime()), false, chrome + line},
        {"one line with its time", Message::user(QStringLiteral("hi"), partsTime()), true,
         EntryHeightEstimate::kTimeHeight + chrome + line},
        {"paragraphs and an empty line", Message::user(QStringLiteral("a\nb\n\nc"), partsTime()), false,
         chrome + 4 * line},
        {"a paragraph that wraps", Message::user(QString(2 * perLine + 1, u'w'), partsTime()), false,
         chrome + 3 * line},
        {"attachments", Message::user(QStringLiteral("hi"), partsTime(), {attachment}), false,
         chrome + EntryHeightEstimate::kAttachments + line},
        {"a proposal", card, false, EntryHeightEstimate::kCardHeight},
        {"a recommendation with its time", recommendation, true,
         EntryHeightEstimate::kTimeHeight + EntryHeightEstimate::kCardHeight},
        {"lines past the most",
         Message::user(QStringLiteral("\n").repeated(EntryHeightEstimate::kMostLines + 5), partsTime()),
         false, chrome + EntryHeightEstimate::kMostLines * line},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(estimate.of(entry.message ? &*entry.message : nullptr, entry.showsTime, width),
                  entry.height);
    }
}

// A passage's first words read the same in the Markdown source and in the text written out: marks,
// a list item's number or bullet and empty lines are passed over, lines are joined by a space, and
// the words stop at 40 characters. The characters before the first word are counted.
TEST(PassageWordsTest, ReadsTheSameInTheSourceAndTheWrittenText)
{
    const struct {
        const char* name;
        QString text;
        QString words;
        qsizetype skipped;
    } cases[] = {
        {"plain", QStringLiteral("one two"), QStringLiteral("one two"), 0},
        {"marked words", QStringLiteral("**one** two"), QStringLiteral("one** two"), 2},
        {"a heading after empty lines", QStringLiteral("\n\n## Title\nnext"), QStringLiteral("Title next"),
         5},
        {"a numbered item", QStringLiteral("12. First point"), QStringLiteral("First point"), 4},
        {"a bullet", QStringLiteral("- point\n+ other"), QStringLiteral("point other"), 2},
        {"a number that is no item", QStringLiteral("2026 was"), QStringLiteral("2026 was"), 0},
        {"paragraph separators", QStringLiteral("one\u2029two\u2028three"), QStringLiteral("one two three"),
         0},
        {"only marks", QStringLiteral("**\n> \n"), QString(), -1},
        {"long", QStringLiteral("word ").repeated(20), QStringLiteral("word ").repeated(8), 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        qsizetype skipped = 0;
        EXPECT_EQ(passageWords(entry.text, &skipped), entry.words);
        EXPECT_EQ(skipped, entry.skipped);
    }
}

class ConversationPartsTest : public AssistantScreenTest {};

// The proposal card names its tool, or "Scheduled task" for a delayed checklist; a tap on the card
// reviews, the close button closes, and the usage button shows only for a reply with usage.
TEST_F(ConversationPartsTest, ProposalCardNamesItsToolAndRunsItsActions)
{
    ModelUsageRecord usage;
    usage.model = QStringLiteral("alpha");
    usage.total = 1050;
    const struct {
        const char* name;
        QString json;
        std::optional<ModelUsageRecord> usage;
        QString title;
    } cases[] = {
        {"a tool", QStringLiteral(R"({"tool":"notes","arguments":{"text":"this"}})"), std::nullopt,
         QStringLiteral("label 1")},
        {"a delayed checklist with usage",
         QStringLiteral(R"({"tool":"checklist","arguments":{"items":"a","delaySeconds":"60"}})"), usage,
         QStringLiteral("Scheduled task")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        int reviews = 0;
        int closes = 0;
        int usages = 0;
        ProposalCard::Actions actions;
        actions.toolLabel = [](DashboardTool tool) { return QStringLiteral("label %1").arg(int(tool)); };
        actions.review = [&reviews] { ++reviews; };
        actions.close = [&closes] { ++closes; };
        actions.showUsage = [&usages] { ++usages; };
        auto* card = new ProposalCard(partsProposal(entry.json), entry.usage, actions, window.get());
        card->resize(500, card->sizeHint().height());
        showWindow();
        if (entry.title.startsWith(u'l'))
            EXPECT_EQ(card->title()->text(), QStringLiteral("label %1").arg(int(DashboardTool::notes)));
        else
            EXPECT_EQ(card->title()->text(), entry.title);
        EXPECT_EQ(card->card()->objectName(), QStringLiteral("proposalCard"));
        QTest::mouseClick(card->card(), Qt::LeftButton, {}, QPoint(20, card->card()->height() / 2));
        EXPECT_EQ(reviews, 1);
        EXPECT_EQ(closes, 0);
        QTest::mouseClick(card->closeButton(), Qt::LeftButton);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(reviews, 1);
        EXPECT_EQ(card->usageButton() != nullptr, entry.usage.has_value());
        if (card->usageButton()) {
            QTest::mouseClick(card->usageButton(), Qt::LeftButton);
            EXPECT_EQ(usages, 1);
        }
        delete card;
    }
}

// A row shows its time button only when asked, and is taller by it; a long reply's row is written
// only once its text is in, and settled only once the text is also laid out in the shown row.
TEST_F(ConversationPartsTest, EntryRowShowsItsTimeAndTellsWhenItsTextIsIn)
{
    auto* row = new ConversationEntryRow(window.get());
    AssistantMessage::Parts shortParts;
    shortParts.text = QStringLiteral("short");
    row->setContent(new AssistantMessage(std::move(shortParts), nullptr, row));
    showWindow();
    EXPECT_TRUE(row->written());
    EXPECT_TRUE(row->settled());
    EXPECT_EQ(row->markdown(), nullptr);
    const int without = row->heightAt(500);
    row->showTime(QDateTime(QDate(2026, 3, 2), QTime(9, 5)), false);
    EXPECT_FALSE(row->timeButton()->isHidden());
    EXPECT_FALSE(row->timeButton()->text().isEmpty());
    EXPECT_GT(row->heightAt(500), without);
    row->showTime(std::nullopt, false);
    EXPECT_TRUE(row->timeButton()->isHidden());
    EXPECT_EQ(row->heightAt(500), without);

    QString content;
    for (int i = 0; i < 3000; ++i)
        content += QStringLiteral("Paragraph %1 with **marked** words.\n\n").arg(i);
    auto* reply = new ConversationEntryRow(window.get());
    AssistantMessage::Parts parts;
    parts.body = new AssistantResponseBody(replyOf(content), QUrl(QStringLiteral("http://127.0.0.1:1/v1")),
                                           ArtifactServices());
    reply->setContent(new AssistantMessage(std::move(parts), nullptr, reply));
    ASSERT_NE(reply->markdown(), nullptr);
    EXPECT_FALSE(reply->written());
    EXPECT_FALSE(reply->settled());
    // Written while hidden: whole, but not yet laid out in the row.
    QTimer wake;
    wake.start(5);
    while (!reply->markdown()->complete())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(reply->written());
    EXPECT_FALSE(reply->settled());
    reply->setGeometry(0, 0, 500, 400);
    reply->show();
    drainEvents();
    EXPECT_TRUE(reply->settled());
}

} // namespace
} // namespace velk::test
