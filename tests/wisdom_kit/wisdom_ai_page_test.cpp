/*
 * Drives the AI interpretation page and its reply card with clicks and keys, and checks what they
 * show and what they send. The page tests steer a fake service through shared state: they set its
 * outcome, or hold it open, before sending, then read the page's turns, notice and widgets beside
 * the requests recorded in that state. The layout tests lay out a parsed reply or a usage record
 * without the page. Theme, language, layout direction and appearance overrides belong to the whole
 * process, so a test that depends on one sets it before building its widgets.
 */
#include "core/app_services/page_navigator.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/limited_line_edit.h"
#include "fake_wisdom_ai.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/wisdom/application/wisdom_interpretation_reply.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_ai_reply_card.h"
#include "support/test_support.h"
#include "wisdom_ai_page_rig.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextTable>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::FakeWisdomAiState;

// Both are compared word for word with noticeText(), so the tests that use them need the English
// texts to be in force.
const QString kCancelled = QStringLiteral("Request cancelled. You can try again.");
const QString kUnsupported = QStringLiteral(
    "The model did not return a supported interpretation. Try again or choose another text model.");

// A reply card alone on a scrolling page `width` wide, shown.
// The steps' table of a reply's document.
QTextTable* firstTable(QTextDocument* doc)
{
    // Looks only at the direct children of the root frame and takes the first table among them; a
    // table nested in another frame is not found. Callers check for null before using the result.
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

// Where the first line of `block` sits on the document.
qreal firstLineBaseline(QTextDocument* doc, const QTextBlock& block)
{
    const QTextLine line = block.layout()->lineAt(0);
    // Block top, plus the line's offset in the block, plus its ascent: a block at 40 with its line
    // at 0 and an ascent of 12 gives 52. Baselines can be compared between texts of different font
    // sizes, where the tops of the lines would differ.
    return doc->documentLayout()->blockBoundingRect(block).top() + line.y() + line.ascent();
}

// The scroll area takes ownership of the column and, through it, of the card, so the returned
// pointer is good only while `page` lives.
WisdomAiReplyCard* wisdomCardOnPage(QScrollArea& page, const WisdomAiResult& result, int width)
{
    // Lets the column follow the viewport's width, so that resizing the page later lays the card
    // out again.
    page.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* card = new WisdomAiReplyCard(test::fakeWisdomModel(), result, column);
    layout->addWidget(card);
    // Takes up the spare height, so the card need not be stretched to fill a page 900 high.
    layout->addStretch(1);
    page.setWidget(column);
    page.resize(width, 900);
    page.show();
    return card;
}

using PageRig = test::WisdomAiPageRig;

// Follows one conversation through its stages: the intro with no follow-up field, the first
// answer, a blank draft, then a real follow-up. The recorded requests show what each stage sent.
TEST(WisdomAiPage, FirstAnswerThenFollowUpsThatSendTheConversation)
{
    PageRig rig;
    ASSERT_TRUE(rig.page->model().has_value());
    EXPECT_TRUE(rig.page->introCard()->isVisible());
    EXPECT_EQ(rig.page->sendButton()->text(), QStringLiteral("Send for interpretation"));
    EXPECT_FALSE(rig.page->followUpField()->isVisible());
    EXPECT_EQ(rig.page->noticeText(), QString());

    // The first send has no question typed by the user, so its turn is kept with an empty optional
    // rather than an empty string.
    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 1);
    EXPECT_FALSE(rig.page->turns()[0].question.has_value());
    EXPECT_FALSE(rig.page->introCard()->isVisible());
    EXPECT_TRUE(rig.page->followUpField()->isVisible());
    EXPECT_EQ(rig.page->sendButton()->text(), QStringLiteral("Send follow-up"));
    ASSERT_EQ(rig.state->requests.size(), 1);
    // Two messages open each conversation: the system instruction and then the context as JSON,
    // which is why the language is looked for in message 1.
    EXPECT_EQ(rig.state->requests[0].size(), 2);
    EXPECT_TRUE(rig.state->requests[0][1]["content"].asString()->contains(
        QStringLiteral("\"language\":\"%1\"").arg(l10n().localeTag())));

    // Spaces only: nothing is sent.
    rig.typeFollowUp(QStringLiteral("   \n "));
    // The count of requests stays at 1, so the draft is judged after trimming and not by its raw
    // length.
    rig.send();
    EXPECT_EQ(rig.state->requests.size(), 1);

    rig.typeFollowUp(QStringLiteral("  And at work?  "));
    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 2);
    // The spaces around the draft are gone both from the turn and from the message sent.
    EXPECT_EQ(rig.page->turns()[1].question, QStringLiteral("And at work?"));
    EXPECT_TRUE(rig.page->followUpField()->toPlainText().isEmpty());
    const QList<JsonValue>& second = rig.state->requests[1];
    // 2 opening messages + 1 earlier answer + 1 new follow-up = 4. The first turn adds one message
    // instead of two, because it has no question to repeat.
    ASSERT_EQ(second.size(), 4);
    EXPECT_EQ(*second[2]["role"].asString(), QStringLiteral("assistant"));
    EXPECT_EQ(*second[3]["content"].asString(), QStringLiteral("And at work?"));
    // One backend for the page's whole life.
    EXPECT_EQ(rig.state->backendsMade, 1);
}

// In a short window the answer to a follow-up comes into view from its start, instead of the
// page jumping to the top; while typing, the send button stays in view under the growing field.
TEST(WisdomAiPage, TheNewAnswerAndTheSendButtonStayInView)
{
    PageRig rig;
    // Low enough that the conversation does not fit, otherwise there would be nothing to scroll.
    rig.page->resize(720, 500);
    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 1);
    auto* scroll = rig.page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Looks at the top edge alone: a reply taller than the viewport still counts as in view as
    // long as its start shows.
    const auto inView = [scroll](const QWidget* widget) {
        const int top = widget->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top < scroll->viewport()->height();
    };
    // A widget gets the keyboard focus only in an active window, so the activation is processed
    // before setFocus() is called.
    rig.page->activateWindow();
    test::drainEvents();
    rig.page->followUpField()->setFocus();
    for (const char* line : {"one", "two", "three"}) {
        QTest::keyClicks(rig.page->followUpField(), QString::fromLatin1(line));
        // No Return after the last word, so the field holds three lines and two breaks. Return
        // breaks the line here and does not send: there are just two turns after the click further
        // down.
        if (QLatin1String(line) != QLatin1String("three"))
            QTest::keyClick(rig.page->followUpField(), Qt::Key_Return);
    }
    // The field's growth and the scrolling that answers it have to settle before positions are
    // read.
    test::drainEvents();
    const QRect send(rig.page->sendButton()->mapTo(scroll->viewport(), QPoint(0, 0)),
                     rig.page->sendButton()->size());
    // Here the whole button has to be inside the viewport, bottom edge included, which is stricter
    // than inView().
    EXPECT_TRUE(scroll->viewport()->rect().contains(send))
        << send.top() << ".." << send.bottom() << " in " << scroll->viewport()->height() << " at "
        << scroll->verticalScrollBar()->value() << "/" << scroll->verticalScrollBar()->maximum();

    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 2);
    test::drainEvents();
    // Children come in the order they were added, so the last card is the newest answer.
    const QList<WisdomAiReplyCard*> replies = rig.page->findChildren<WisdomAiReplyCard*>();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_TRUE(inView(replies.last()))
        << replies.last()->mapTo(scroll->viewport(), QPoint(0, 0)).y() << " in "
        << scroll->viewport()->height() << " at " << scroll->verticalScrollBar()->value() << "/"
        << scroll->verticalScrollBar()->maximum();
    // Rules out the case where the answer is in view merely because everything fits with the page
    // still at its top.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// As in use: the answer arrives while the page waits, after a click on the send button, in a
// window the conversation no longer fits; the new answer comes into view.
TEST(WisdomAiPage, ALateAnswerToAFollowUpComesIntoView)
{
    // A wide and a narrow window: the same text wraps into far more lines at 400, so the answer's
    // height and the scroll range differ.
    for (const int width : {1280, 400}) {
        SCOPED_TRACE(width);
        PageRig rig;
        rig.page->resize(width, 720);
        // The line breaks are written out as backslash and n, to be decoded when the reply is
        // parsed as JSON.
        const QString longer = QStringLiteral("The cast speaks of **steady leadership**: the new project can "
                                              "go well if you take it on with a clear "
                                              "plan and people you trust.\\n\\nNothing here says you must "
                                              "decide today. Give yourself a week to look "
                                              "at the workload honestly.");
        rig.state->defaultOutcome.content = test::validWisdomReply(longer);
        rig.send();
        ASSERT_EQ(rig.page->turns().size(), 1);
        auto* scroll = rig.page->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        rig.page->activateWindow();
        test::drainEvents();
        // Starts from the bottom, where the follow-up field is, so the page itself has to bring
        // the start of the new answer into view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        rig.page->followUpField()->setFocus();
        QTest::keyClicks(rig.page->followUpField(), QStringLiteral("Is that a sign to wait?"));
        // Set only after the first answer has arrived, so that just the follow-up is left waiting.
        rig.state->hold = true;
        rig.send();
        ASSERT_TRUE(rig.page->isSending());
        // Requests are numbered from 0 in the order sent: 0 was the first interpretation, 1 is the
        // held follow-up.
        rig.state->answer(1, {test::validWisdomReply(longer), std::nullopt, false});
        test::drainEvents(20);
        ASSERT_EQ(rig.page->turns().size(), 2);
        const QList<WisdomAiReplyCard*> replies = rig.page->findChildren<WisdomAiReplyCard*>();
        ASSERT_EQ(replies.size(), 2);
        // The answer in view from its start, in the upper part of the view.
        const int answer = replies.last()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        EXPECT_GE(answer, 0);
        // The answer has to start above the last quarter of the viewport: with a height of 720,
        // 180 is added, so a start at 539 passes and one at 540 does not.
        EXPECT_LT(answer + scroll->viewport()->height() / 4, scroll->viewport()->height())
            << answer << " at " << scroll->verticalScrollBar()->value() << "/"
            << scroll->verticalScrollBar()->maximum();
        // Each reply's text shows from its first line.
        for (const WisdomAiReplyCard* reply : replies) {
            // A text view that had scrolled inside itself would hide its first lines even with the
            // card placed correctly.
            for (const QTextEdit* text : reply->findChildren<QTextEdit*>())
                EXPECT_EQ(text->verticalScrollBar()->value(), 0);
        }
    }
}

// Cancelling has to take effect on the page at the click, without waiting for the service, and an
// answer that still comes in for that request must change nothing.
TEST(WisdomAiPage, CancelShowsAtOnceAndALateReplyIsDropped)
{
    PageRig rig;
    rig.state->hold = true;
    // Leaves the request open after the cancel, so that the test can answer it later by hand.
    rig.state->cancelEndsRequests = false;
    rig.send();
    EXPECT_TRUE(rig.page->isSending());
    EXPECT_TRUE(rig.page->waitingCard()->isVisible());
    EXPECT_FALSE(rig.page->sendButton()->isEnabled());
    QTest::mouseClick(rig.page->cancelButton(), Qt::LeftButton);
    // Checked with no events processed in between: the click alone ends the sending state.
    EXPECT_FALSE(rig.page->isSending());
    EXPECT_EQ(rig.page->noticeText(), kCancelled);
    EXPECT_EQ(rig.state->cancels, 1);
    EXPECT_FALSE(rig.page->waitingCard()->isVisible());

    // Answers the cancelled request 0 with a valid reply, so it can be missing from the turns only
    // because the page dropped it, not because it failed to parse.
    rig.state->answer(0, {test::validWisdomReply(), std::nullopt, false});
    test::drainEvents();
    EXPECT_TRUE(rig.page->turns().isEmpty());
    EXPECT_EQ(rig.page->noticeText(), kCancelled);

    // The next send clears the notice and works.
    rig.state->hold = false;
    // A new request has to be told apart from the cancelled one: its answer is taken although the
    // earlier one was turned away.
    rig.send();
    EXPECT_EQ(rig.page->turns().size(), 1);
    EXPECT_EQ(rig.page->noticeText(), QString());
}

// cancelEndsRequests keeps its default here, unlike in the test above, so the held request ends
// with a failure of its own once it is cancelled.
TEST(WisdomAiPage, TheCancelledRequestsOwnFailureIsNotShown)
{
    PageRig rig;
    rig.state->hold = true;
    rig.send();
    QTest::mouseClick(rig.page->cancelButton(), Qt::LeftButton);
    // Gives that failure time to reach the page, which must not let it replace the notice already
    // shown.
    test::drainEvents();
    // Not the service's "cancelled" label: the page's own text.
    EXPECT_EQ(rig.page->noticeText(), kCancelled);
}

// After one good answer, four failures follow on the same page. Each must leave the single turn,
// the typed draft and a working send button, so the user can simply send again.
TEST(WisdomAiPage, FailuresKeepTheConversationAndTheFollowUp)
{
    PageRig rig;
    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 1);
    // An empty `notice` means that the wording is not fixed for that case; the page still has to
    // say something.
    struct Case {
        FakeWisdomAiState::Outcome outcome;
        QString notice;
    };
    // The first two arrive as answers but are refused by the parser, one for its empty list of
    // steps and one for not being JSON, and both give the same notice. The last two bring no
    // content at all: a named model failure, then a failure without a name.
    const QList<Case> cases{
        {{QStringLiteral("{\"summary\":\"s\",\"steps\":[],\"reflection\":\"r\"}"), std::nullopt, false},
         kUnsupported},
        {{QStringLiteral("I would rather chat."), std::nullopt, false}, kUnsupported},
        {{{}, ModelFailure::rateLimit, false}, QString()},
        {{{}, std::nullopt, true}, QStringLiteral("Couldn’t send the message. Try again.")},
    };
    for (const Case& c : cases) {
        rig.state->defaultOutcome = c.outcome;
        // Typed anew each round, so that a case cannot pass on a draft left over from the one
        // before.
        rig.typeFollowUp(QStringLiteral("more please"));
        rig.send();
        // Still 1 after each round: a failed follow-up leaves no half turn behind that later
        // requests would carry.
        EXPECT_EQ(rig.page->turns().size(), 1);
        EXPECT_EQ(rig.page->followUpField()->toPlainText(), QStringLiteral("more please"));
        EXPECT_TRUE(rig.page->sendButton()->isVisible());
        EXPECT_TRUE(rig.page->sendButton()->isEnabled());
        EXPECT_FALSE(rig.page->noticeText().isEmpty());
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(rig.page->noticeText(), c.notice);
        }
    }
}

// A usable model somewhere in the settings is not enough: the page looks at the default one and
// does not fall back to another. Without it the page offers the settings link in place of the
// intro and the send button.
TEST(WisdomAiPage, NoUsableModelOrUnreadableSettings)
{
    const CustomModel good = test::fakeWisdomModel();
    CustomModel image = test::fakeWisdomModel(QStringLiteral("img"));
    // An endpoint that makes pictures cannot answer a chat request, so this model is well formed
    // but of no use to the page.
    image.endpoint = QStringLiteral("https://models.example.com/v1/images/generations");
    CustomModel invalid = test::fakeWisdomModel(QStringLiteral("bad"));
    invalid.endpoint = QStringLiteral("http://models.example.com/v1/chat/completions");
    // In order: no model at all; an image model that is the default by being first; an image model
    // named as default; an invalid model named as default. The last three also hold a usable
    // model.
    for (const ModelSettings& settings :
         {ModelSettings(), ModelSettings({image, good}), ModelSettings({good, image}, image.id),
          ModelSettings({good, invalid}, invalid.id)}) {
        PageRig rig({}, settings);
        EXPECT_FALSE(rig.page->model().has_value());
        EXPECT_EQ(rig.page->noticeText(), QStringLiteral("Choose a default chat model in Model settings."));
        EXPECT_FALSE(rig.page->sendButton()->isVisible());
        EXPECT_FALSE(rig.page->introCard()->isVisible());
        ASSERT_NE(rig.page->settingsLink(), nullptr);
        EXPECT_TRUE(rig.page->settingsLink()->isVisible());
    }
    // Made without the rig, whose constructor loads the model at once and so leaves no moment to
    // set failLoad beforehand.
    auto state = std::make_shared<FakeWisdomAiState>();
    state->failLoad = true;
    WisdomAiPage page({}, {test::fakeWisdomAiFactory(state), {}});
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page.isLoadingModel(); }));
    // A failed read gets its own notice, so that it is not mistaken for settings without a model.
    EXPECT_EQ(page.noticeText(), QStringLiteral("Couldn’t read model settings."));
    EXPECT_FALSE(page.sendButton()->isVisible());
}

// The page's services carry an empty settingsLink, so a link can come only from the maker
// registered for the whole application. The page is built once before and once after registering
// one.
TEST(WisdomAiPage, WithoutItsOwnLinkThePageLinksToTheApplicationsModelSettings)
{
    auto state = std::make_shared<FakeWisdomAiState>();
    state->settings = ModelSettings();
    // No settings page named: no link.
    {
        WisdomAiPage page({}, {test::fakeWisdomAiFactory(state), {}});
        page.show();
        ASSERT_TRUE(test::waitUntil([&] { return !page.isLoadingModel(); }));
        EXPECT_EQ(page.settingsLink(), nullptr);
    }
    // Counts how often the maker is called, to show that the settings page is not built along with
    // the link.
    int pagesMade = 0;
    setWisdomAiSettingsPage([&pagesMade]() -> QWidget* {
        ++pagesMade;
        return new QLabel(QStringLiteral("model settings"));
    });
    {
        WisdomAiPage page({}, {test::fakeWisdomAiFactory(state), {}});
        page.show();
        ASSERT_TRUE(test::waitUntil([&] { return !page.isLoadingModel(); }));
        auto* link = qobject_cast<ModelSettingsLink*>(page.settingsLink());
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->isVisible());
        // Showing the link makes no settings page, so the cost of one falls on opening it.
        EXPECT_EQ(pagesMade, 0);
    }
    // The maker refers to the local counter, so it must not stay registered beyond this test.
    setWisdomAiSettingsPage({});
}

// The rig keeps the callback that the page hands to its settings link. Calling it stands for
// coming back from settings: the page loads the model again, then keeps or drops the conversation
// depending on whether the model is still the same.
TEST(WisdomAiPage, ReturningFromSettingsWithAnotherModelStartsOver)
{
    WisdomAiContext context;
    context.interpretation = WisdomInterpretation::iChing;
    // The question in the context is what gives the page a box to tick; it is not sent until the
    // user agrees.
    context.question = QStringLiteral("Shall I move?");
    PageRig rig(context);
    ASSERT_NE(rig.page->questionBox(), nullptr);
    EXPECT_EQ(rig.page->questionBox()->text(), QStringLiteral("Include my saved question"));
    // Where the box and its label are (the row itself is wider).
    QTest::mouseClick(rig.page->questionBox(), Qt::LeftButton, {},
                      QPoint(8, rig.page->questionBox()->height() / 2));
    EXPECT_TRUE(rig.page->includesQuestion());
    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 1);
    // The question is the last key of the context object, so the end of the message, closing brace
    // included, shows that it was added once and in its place.
    EXPECT_TRUE(rig.state->requests[0][1]["content"].asString()->endsWith(
        QStringLiteral(",\"question\":\"Shall I move?\"}")));
    rig.typeFollowUp(QStringLiteral("draft"));
    // The link, and with it the callback, is made although a usable model was loaded, so the user
    // can change models in the middle of a conversation.
    ASSERT_TRUE(rig.returnFromSettings);

    // The same model: everything stays.
    rig.returnFromSettings();
    // Returning starts a new load, and the page has to be compared after it ends, not while it
    // runs.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.page->isLoadingModel(); }));
    EXPECT_EQ(rig.page->noticeText(), QString());
    EXPECT_EQ(rig.page->turns().size(), 1);
    EXPECT_TRUE(rig.page->includesQuestion());
    EXPECT_EQ(rig.page->followUpField()->toPlainText(), QStringLiteral("draft"));

    // A changed key: the conversation belongs to another model now.
    const CustomModel rekeyed = test::fakeWisdomModel(QStringLiteral("m1"), QStringLiteral("k2"));
    // Only the stored settings change; nothing on the page is touched, so the reset below has to
    // come from the reload.
    rig.state->settings = ModelSettings({rekeyed}, rekeyed.id);
    rig.returnFromSettings();
    ASSERT_TRUE(test::waitUntil([&] { return !rig.page->isLoadingModel(); }));
    EXPECT_TRUE(rig.page->turns().isEmpty());
    // The consent to include the question goes too, both in the page's state and in the box's
    // tick, since it was given for the earlier model.
    EXPECT_FALSE(rig.page->includesQuestion());
    EXPECT_FALSE(rig.page->questionBox()->isChecked());
    EXPECT_TRUE(rig.page->followUpField()->toPlainText().isEmpty());
    EXPECT_TRUE(rig.page->introCard()->isVisible());
}

// Destroys the page while its request is held open. The request has to be cancelled exactly once
// by that, with no click on the cancel button.
TEST(WisdomAiPage, ClosingThePageCancelsItsRequest)
{
    auto rig = std::make_unique<PageRig>();
    rig->state->hold = true;
    rig->send();
    ASSERT_TRUE(rig->page->isSending());
    auto state = rig->state;
    rig->page.reset();
    EXPECT_EQ(state->cancels, 1);
    // Whatever the cancelled request still has queued runs now, with the page gone.
    test::drainEvents();
}

// The reply mixes HTML, a Markdown link, a picture and an entity. HTML has to show as the
// characters typed, a link is cut down to its words and a picture to its alternative text, while
// the app adds its own headings and numbers.
TEST(WisdomAiReplyCard, ModelTextStaysTextAndLinksLeadNowhere)
{
    PageRig rig;
    rig.state->defaultOutcome.content =
        QStringLiteral("{\"summary\":\"<b>raw</b> and [a link](https://example.com/x) and ![alt "
                       "words](https://example.com/i.png) "
                       "**bold**\",\"steps\":[\"<img src=x onerror=alert(1)>\",\"Step "
                       "*two*\"],\"reflection\":\"&amp; why?\"}");
    rig.send();
    ASSERT_EQ(rig.page->turns().size(), 1);
    auto* card = rig.page->findChild<WisdomAiReplyCard*>();
    ASSERT_NE(card, nullptr);
    QTextDocument* doc = card->text()->document();
    const QString plain = doc->toPlainText();
    EXPECT_TRUE(plain.contains(QStringLiteral("Interpretation")));
    EXPECT_TRUE(plain.contains(QStringLiteral("a link")));
    EXPECT_FALSE(plain.contains(QStringLiteral("https://example.com/x")));
    EXPECT_TRUE(plain.contains(QStringLiteral("alt words")));
    EXPECT_TRUE(plain.contains(QStringLiteral("<img src=x onerror=alert(1)>")));
    EXPECT_TRUE(plain.contains(QStringLiteral("1.")));
    EXPECT_TRUE(plain.contains(QStringLiteral("2.")));
    EXPECT_TRUE(plain.contains(QStringLiteral("Reflection question")));
    // Markdown decodes the entity, so the five characters of the ampersand's code show as one.
    EXPECT_TRUE(plain.contains(QStringLiteral("& why?")));
    // No anchor, no picture anywhere in the document.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.isAnchor()) << it.fragment().text().toStdString();
            EXPECT_FALSE(format.isImageFormat());
        }
    EXPECT_TRUE(card->text()->isReadOnly());
    EXPECT_TRUE(card->text()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The figures of the request.
    ASSERT_NE(card->metrics(), nullptr);
    const auto metrics = card->metrics()->metrics();
    // Token usage, duration and completion time, in that order. The token value is the sum of its
    // detail: 100 in + 20 out = 120.
    ASSERT_EQ(metrics.size(), 3);
    EXPECT_EQ(metrics[0].label, QStringLiteral("Token usage"));
    EXPECT_EQ(metrics[0].value, QStringLiteral("120 Tokens"));
    EXPECT_EQ(metrics[0].detail, QStringLiteral("Input 100 · Output 20"));
    EXPECT_EQ(metrics[1].value, QStringLiteral("1.5 s"));
    EXPECT_EQ(metrics[2].label, QStringLiteral("Completed at"));
}

TEST(WisdomAiReplyCard, EachStepsNumberSitsOnItsFirstLine)
{
    PageRig rig;
    rig.state->defaultOutcome.content =
        QStringLiteral("{\"summary\":\"A steady week.\",\"steps\":[\"Take a short walk after "
                       "lunch.\",\"Write one line about "
                       "what went well.\",\"Call a friend.\"],\"reflection\":\"Why?\"}");
    rig.send();
    auto* card = rig.page->findChild<WisdomAiReplyCard*>();
    ASSERT_NE(card, nullptr);
    QTextDocument* doc = card->text()->document();
    // Fixes the width at which the text wraps, so the lines measured do not depend on the window's
    // size.
    doc->setTextWidth(600);
    QTextTable* table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    // One row for each step, the number in column 0 and the step's text in column 1.
    ASSERT_EQ(table->rows(), 3);
    const auto baseline = [doc](const QTextBlock& block) { return firstLineBaseline(doc, block); };
    for (int row = 0; row < table->rows(); ++row) {
        SCOPED_TRACE(row);
        const QTextBlock number = table->cellAt(row, 0).firstCursorPosition().block();
        const QTextBlock step = table->cellAt(row, 1).firstCursorPosition().block();
        EXPECT_EQ(number.text(), QStringLiteral("%1.").arg(row + 1));
        // Within one pixel, to allow for rounding in the layout.
        EXPECT_NEAR(baseline(number), baseline(step), 1.0);
        // Steps stand apart by more than their line height.
        if (row > 0) {
            const QTextBlock above = table->cellAt(row - 1, 1).firstCursorPosition().block();
            EXPECT_GE(baseline(step) - baseline(above), above.layout()->lineAt(0).height() + 6);
        }
    }
}

// A theme change re-polishes every widget while it walks a list made beforehand: the reply card,
// shown with every kind of Markdown block, must come through switches both ways.
TEST(WisdomAiReplyCard, ThemeSwitchesWithEveryKindOfBlockShown)
{
    // The summary holds a heading, a code block, a table, a quote and a link, and the first step
    // holds a list, so the card builds blocks, tables and lists inside its own table of steps.
    const WisdomAiResult result{
        WisdomInterpretationReply::parse(QStringLiteral("{\"summary\":\"# Head\\n\\n```\\ncode\\n```\\n\\n| "
                                                        "a | b |\\n|---|---|\\n| 1 | 2 |\\n\\n> quoted\\n\\n"
                                                        "[a link](https://example.com/x)\",\"steps\":[\"- "
                                                        "one\\n- two\",\"Step\"],\"reflection\":\"Why?\"}")),
        FakeWisdomAiState::usage()};
    QScrollArea page;
    WisdomAiReplyCard* card = wisdomCardOnPage(page, result, 600);
    test::drainEvents();
    const QString before = card->text()->toPlainText();
    // Without this, a card that failed to show the reply would have nothing to lose in the
    // switches below.
    ASSERT_TRUE(before.contains(QStringLiteral("quoted")));
    // Dark first, so there is a real change in each direction when the test starts in light;
    // ending on light also leaves that theme in force.
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        ThemeContext::instance().apply(brightness);
        test::drainEvents();
    }
    EXPECT_EQ(card->text()->toPlainText(), before);
    EXPECT_TRUE(card->isVisible());
}

TEST(WisdomAiReplyCard, TheWholeTextShowsAtEveryWidth)
{
    // At a narrow width the figures wrap onto a second row; the card grows for them instead of
    // cutting the text short.
    const WisdomAiResult result{
        WisdomInterpretationReply::parse(QStringLiteral(
            "{\"summary\":\"A steady week with room to rest. Keep the plans small and the evenings free.\","
            "\"steps\":[\"Take a short walk after lunch, even when the weather is grey.\",\"Write one "
            "line.\","
            "\"Call a friend.\"],\"reflection\":\"What would you do with one free hour?\"}")),
        FakeWisdomAiState::usage()};
    // Each width on a page of its own, and one page resized through them.
    QScrollArea resized;
    // Starts wide; the loop then narrows it to 320 and widens it to 1200 again, which would show a
    // height that grew for a narrow page and never came back.
    WisdomAiReplyCard* resizedCard = wisdomCardOnPage(resized, result, 1200);
    test::drainEvents();
    for (const int width : {800, 400, 320, 1200}) {
        SCOPED_TRACE(width);
        QScrollArea page;
        WisdomAiReplyCard* card = wisdomCardOnPage(page, result, width);
        resized.resize(width, 900);
        test::drainEvents();
        for (WisdomAiReplyCard* shown : {card, resizedCard}) {
            GrowingTextView* text = shown->text();
            // The view has to be exactly as tall as its text needs at its present width: less
            // would cut the text, more would leave a gap.
            EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
            // The document's height is cut to whole pixels, so 103.6 asks for at least 103.
            EXPECT_GE(text->height(), int(text->document()->size().height()));
            EXPECT_EQ(text->verticalScrollBar()->value(), 0);
            // The figures may be given more height than they need, but not less, or a wrapped
            // second row would be lost.
            EXPECT_GE(shown->metrics()->height(),
                      shown->metrics()->heightForWidth(shown->metrics()->width()));
            // Reading starts at the top.
            EXPECT_EQ(text->textCursor().position(), 0);
        }
    }
}

// Without usage, the label takes the configured model's name and the host of its endpoint. With
// usage, what the service reported about itself replaces both.
TEST(WisdomAiModelLabel, NamesTheReportedModelElseTheConfiguredOne)
{
    const CustomModel model = test::fakeWisdomModel();
    const auto plain = WisdomAiModelLabel::identityFor(model, std::nullopt);
    EXPECT_EQ(plain.model, QStringLiteral("text-model"));
    ASSERT_TRUE(plain.provider.has_value());
    EXPECT_EQ(*plain.provider, QStringLiteral("models.example.com"));
    const auto reported = WisdomAiModelLabel::identityFor(model, FakeWisdomAiState::usage());
    EXPECT_EQ(reported.model, QStringLiteral("reported-model"));
    EXPECT_EQ(reported.provider, QStringLiteral("Reported service"));
}

TEST(WisdomAiButton, PushesThePageOnItsNavigator)
{
    PageNavigator navigator;
    auto* root = new QWidget;
    navigator.setRootPage(root);
    // The button is given no navigator, only a parent that sits in one, and has to reach it from
    // there.
    auto* button =
        new WisdomAiButton({}, {test::fakeWisdomAiFactory(std::make_shared<FakeWisdomAiState>()), {}}, root);
    navigator.resize(720, 800);
    navigator.show();
    EXPECT_EQ(button->text(), QStringLiteral("AI interpretation"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The depth counts pages above the root: 0 at the start, 1 with the page pushed, 0 again after
    // the pop.
    ASSERT_EQ(navigator.depth(), 1);
    auto* page = qobject_cast<WisdomAiPage*>(navigator.topPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("AI interpretation"));
    navigator.pop();
    test::drainEvents();
    EXPECT_EQ(navigator.depth(), 0);
}

TEST(WisdomAiPage, ReducedMotionWaitsWithoutABar)
{
    // Set before the rig is built, so the page finds reduced motion in force when it makes its
    // waiting card.
    PlatformAppearance::Overrides o;
    o.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(o);
    {
        PageRig rig;
        rig.state->hold = true;
        rig.send();
        EXPECT_TRUE(rig.page->waitingCard()->isVisible());
        EXPECT_EQ(rig.page->waitingCard()->findChild<QProgressBar*>(), nullptr);
    }
    PlatformAppearance::instance().clearOverrides();
}

} // namespace
} // namespace velk

namespace velk {
namespace {

// The request's figures start level: the token count has a detail line under it, and its
// neighbours (duration, completion time) used to sit at the middle of that taller row.
TEST(WisdomRequestMetricsLayout, TheFiguresStartLevel)
{
    // Fixes theme and language, since both are shared by the process and the labels' texts and
    // sizes depend on them.
    ThemeContext::instance().apply(Brightness::light);
    Localization::instance().setLanguage(AppLanguage::english);
    // The figures agree with each other: 412 in + 96 out = 508 in total.
    ModelUsageRecord usage;
    usage.time = *Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));
    usage.duration = std::chrono::microseconds(29'000);
    usage.input = 412;
    usage.output = 96;
    usage.total = 508;
    WisdomRequestMetrics metrics(usage);
    ASSERT_EQ(metrics.metrics().size(), 3);
    // The detail line is what makes the first figure taller than its neighbours; without it the
    // row would be level whatever the alignment.
    ASSERT_FALSE(metrics.metrics().first().detail.isEmpty());
    metrics.resize(640, metrics.heightForWidth(640));
    metrics.show();
    test::drainEvents();
    QList<int> tops;
    // Finds each figure's label by its text, and takes its top in the coordinates of the whole
    // widget, because the labels may sit in different parents.
    for (QLabel* label : metrics.findChildren<QLabel*>()) {
        for (const WisdomRequestMetrics::Metric& metric : metrics.metrics()) {
            if (label->text() == metric.label)
                tops.append(label->mapTo(&metrics, QPoint(0, 0)).y());
        }
    }
    // Exactly one label for each figure: a missing or doubled one would make the comparison below
    // meaningless.
    ASSERT_EQ(tops.size(), 3);
    EXPECT_EQ(tops[0], tops[1]);
    EXPECT_EQ(tops[1], tops[2]);
}

} // namespace
} // namespace velk

namespace velk {
namespace {

// In Arabic a step's number (in ASCII digits, as every number on screen) still sits on its step's
// first line, whatever script the model answered in.
TEST(WisdomAiReplyCard, InArabicEachStepsNumberSitsOnItsFirstLine)
{
    ThemeContext::instance().apply(Brightness::light);
    Localization::instance().setLanguage(AppLanguage::arabic);
    // Set by the test itself, apart from the language, so that the card is laid out from right to
    // left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The same layout with an answer in Latin script and one in Arabic script, whose fonts can
    // differ in ascent from the number's.
    const QString replies[] = {
        QStringLiteral(
            "{\"summary\":\"A steady week.\",\"steps\":[\"Take a short walk after lunch.\",\"Write one "
            "line about what went well.\"],\"reflection\":\"Why?\"}"),
        QString::fromUtf8("{\"summary\":\"أسبوع هادئ.\",\"steps\":[\"امشِ قليلًا بعد الغداء.\",\"اكتب سطرًا عمّا "
                          "سار على ما يرام.\"],\"reflection\":\"لماذا؟\"}"),
    };
    for (const QString& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        QScrollArea page;
        // No usage is given, so only the text matters here.
        WisdomAiReplyCard* card = wisdomCardOnPage(
            page, WisdomAiResult{WisdomInterpretationReply::parse(reply), std::nullopt}, 720);
        test::drainEvents();
        QTextDocument* doc = card->text()->document();
        QTextTable* table = firstTable(doc);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rows(), 2);
        const auto baseline = [doc](const QTextBlock& block) { return firstLineBaseline(doc, block); };
        for (int row = 0; row < table->rows(); ++row) {
            SCOPED_TRACE(row);
            const QTextBlock number = table->cellAt(row, 0).firstCursorPosition().block();
            const QTextBlock step = table->cellAt(row, 1).firstCursorPosition().block();
            // QString::number() writes ASCII digits whatever the language, so a number in Arabic
            // digits would fail.
            EXPECT_EQ(number.text(), QString::number(row + 1) + QLatin1Char('.'));
            EXPECT_NEAR(baseline(number), baseline(step), 1.0);
        }
    }
    // Direction and language hold for the whole application, and other tests compare English
    // texts.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    Localization::instance().setLanguage(AppLanguage::english);
}

} // namespace
} // namespace velk
