#include "features/toolbox/application/dashboard_record.h"
#include "workspace_rig.h"

#include "support/contrast.h"

#include "core/design/app_layout.h"
#include "core/design/theme_context.h"
#include "core/json/json_value.h"
#include "core/localization/app_date_time_format.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/growing_text_view.h"
#include "core/widgets/persistent_message_bar.h"
#include "features/ai/presentation/model_usage_page.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/presentation/analysis_record_list.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_tool_preview.h"
#include "features/assistant/presentation/composer_view.h"
#include "features/assistant/presentation/conversation_view.h"
#include "features/assistant/presentation/tool_recommendation_card.h"
#include "features/assistant/presentation/workspace_divider.h"
#include "features/assistant/presentation/workspace_panes.h"
#include "tarvel/presentation/drop_target.h"
#include "tarvel/presentation/tarvel_item.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace velk;
using namespace velk::test;

namespace {

class AssistantWorkspaceTest : public WorkspaceRig {
protected:
    ConversationEntries* entries() const { return workspace->conversation()->entries(); }
    ToolRecommendationCard* card() const
    {
        for (const MessagePointer& message : state().currentChat()->messages) {
            QWidget* row = entries()->rowOf(message);
            if (auto* found = row ? row->findChild<ToolRecommendationCard*>() : nullptr)
                return found;
        }
        return nullptr;
    }
    // The entries on screen: a message's text, a recommendation as its prompt, anything else by
    // its name.
    QStringList entryTexts() const
    {
        QStringList list;
        for (const MessagePointer& message : state().currentChat()->messages) {
            QWidget* row = entries()->rowOf(message);
            if (!row)
                list.append(QStringLiteral("[none]"));
            else if (AssistantMessage* shown = entries()->messageOf(message))
                list.append(shown->text());
            else if (auto* found = row->findChild<ToolRecommendationCard*>())
                list.append(QStringLiteral("[card] ") + found->prompt()->text());
            else if (row->findChild<QWidget*>(QStringLiteral("proposalCard")))
                list.append(QStringLiteral("[proposal]"));
            else
                list.append(QStringLiteral("[other]"));
        }
        return list;
    }
    QToolButton* headerButton(int index) const
    {
        return workspace->conversation()->headerButtons().at(index);
    }
    void drop(QList<std::shared_ptr<const tarvel::TarvelItem>> items)
    {
        tarvel::DropDetails details;
        details.items = std::move(items);
        ASSERT_TRUE(workspace->dropTarget()->dropEnabled());
        EXPECT_TRUE(completes(workspace->dropTarget()->dropCallback()(details)));
        drainEvents();
    }
    static std::shared_ptr<const tarvel::TarvelItem> fileItem(const QString& path)
    {
        tarvel::TarvelItem::Fields fields;
        fields.path = path;
        return std::make_shared<tarvel::DropFileItem>(fields, tarvel::TarvelItem::fileSystem(path), path);
    }
    static std::shared_ptr<const tarvel::TarvelItem> textItem(const QString& mime, const QString& text)
    {
        return std::make_shared<tarvel::DropStringItem>(mime, text);
    }
    QStringList pending() const
    {
        QStringList names;
        for (const AssistantAttachment& attachment : state().currentChat()->attachments)
            names.append(attachment.name);
        return names;
    }
};

ToolProposal workspaceProposal(const QString& json)
{
    const auto value = JsonValue::parse(json);
    return *ToolProposal::parse(*value);
}

} // namespace

TEST_F(AssistantWorkspaceTest, ARecommendationOpensItsToolAndTheChatIsListed)
{
    create();
    typeAndSend("open the stopwatch");
    EXPECT_EQ(entryTexts(), (QStringList{"open the stopwatch", "[card] Open Stopwatch?"}));
    EXPECT_TRUE(workspace->composerField()->toPlainText().isEmpty());
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->cancelButton()->text(), "Cancel");
    ASSERT_EQ(workspace->historyPane()->rows().size(), 1);
    EXPECT_EQ(workspace->historyPane()->rows()[0]->title(), "open the stopwatch");
    EXPECT_TRUE(workspace->historyPane()->rows()[0]->selected());

    QTest::mouseClick(card()->openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 1; }));
    EXPECT_EQ(navigator->topName(), "/tools/stopwatch");
    EXPECT_EQ(entryTexts(), QStringList{"open the stopwatch"});
}

TEST_F(AssistantWorkspaceTest, RecommendationCardButtons)
{
    int opened = 0;
    onOpenTool = [&opened](QWidget*, DashboardTool) -> QCoro::Task<> {
        ++opened;
        co_return;
    };
    create();
    typeAndSend("open the stopwatch");
    ToolRecommendationCard* first = card();
    ASSERT_NE(first, nullptr);
    // Two quick presses: the second finds the entry gone.
    QTest::mouseClick(first->openButton(), Qt::LeftButton);
    QTest::mouseClick(first->openButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(entryTexts(), QStringList{"open the stopwatch"});

    // Cancel takes only the card.
    typeAndSend("open the stopwatch");
    ASSERT_NE(card(), nullptr);
    QTest::mouseClick(card()->cancelButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(entryTexts(), (QStringList{"open the stopwatch", "open the stopwatch"}));
    EXPECT_EQ(opened, 1);

    // A tool removed meanwhile: the unavailable message, and the card is gone all the same.
    typeAndSend("open the stopwatch");
    ASSERT_NE(card(), nullptr);
    clock->advance(40LL * 24 * 3600 * 1000000);
    ASSERT_TRUE(completes(controller->record().reviewTool(DashboardTool::stopwatch, true)));
    QTest::mouseClick(card()->openButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(bar->text(), "This tool is currently unavailable.");
    EXPECT_EQ(card(), nullptr);
}

TEST_F(AssistantWorkspaceTest, AReviewedProposalLeavesTheChatEvenWhenNotRun)
{
    create();
    const ChatPointer chat = state().currentChat();
    const auto user = std::make_shared<const Message>(Message::user("note this", clock->now()));
    const auto entry = std::make_shared<const Message>(Message::assistant(
        AssistantReply(), std::nullopt, workspaceProposal(R"({"tool":"notes","arguments":{"text":"this"}})"),
        clock->now()));
    chat->messages = {user, entry};
    emit state().changed();
    drainEvents();
    EXPECT_EQ(entryTexts(), (QStringList{"note this", "[proposal]"}));
    auto* review = workspace->findChild<QWidget*>(QStringLiteral("proposalCard"));
    ASSERT_NE(review, nullptr);
    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([this] { return qobject_cast<AssistantToolPreview*>(navigator->topPage()) != nullptr; }));
    EXPECT_EQ(entryTexts(), QStringList{"note this"});
    navigator->pop();
    drainEvents();
    EXPECT_EQ(entryTexts(), QStringList{"note this"});
    EXPECT_EQ(controller->record().note(), QString());
}

TEST_F(AssistantWorkspaceTest, DropsAddFilesOrInsertTheFirstPlainText)
{
    QTemporaryDir dir;
    auto file = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    create();
    workspace->composerField()->setFocus();
    QTest::keyClicks(workspace->composerField(), "ab");
    // A text-only drop: the first plain text at the cursor.
    drop({textItem("text/html", "<b>x</b>"), textItem("text/plain", "XY"), textItem("text/plain", "second")});
    EXPECT_EQ(workspace->composerField()->toPlainText(), "abXY");
    EXPECT_TRUE(pending().isEmpty());

    // A mixed drop adds only the files.
    drop({textItem("text/plain", "ignored"), fileItem(file("notes.txt", "alpha"))});
    EXPECT_EQ(pending(), QStringList{"notes.txt"});
    EXPECT_EQ(workspace->composerField()->toPlainText(), "abXY");
    EXPECT_EQ(workspace->conversation()->composer()->attachmentPreviews().size(), 1);

    // A dropped directory is no file: with text beside it, the text goes in.
    tarvel::TarvelItem::Fields folder;
    folder.path = dir.path();
    drop({std::make_shared<tarvel::DropDirectoryItem>(
              folder, tarvel::DropItemDirectory::fileSystem(dir.path()), dir.path()),
          textItem("text/plain", "Z")});
    EXPECT_EQ(pending(), QStringList{"notes.txt"});
    EXPECT_EQ(workspace->composerField()->toPlainText(), "abXYZ");

    // Three pending and two dropped: the limit notice and nothing added; one more is added.
    drop({fileItem(file("b.md", "b")), fileItem(file("c.csv", "c"))});
    ASSERT_EQ(pending().size(), 3);
    drop({fileItem(file("d.txt", "d")), fileItem(file("e.txt", "e"))});
    EXPECT_EQ(pending().size(), 3);
    EXPECT_TRUE(workspace->conversation()->noticeShown());
    EXPECT_EQ(workspace->conversation()->notice()->text(), "Add up to 4 attachments per message.");
    drop({fileItem(file("d.txt", "d"))});
    EXPECT_EQ(pending().size(), 4);
    EXPECT_FALSE(workspace->conversation()->noticeShown());

    // A text file holding a png name fails the drop with the attachment notice.
    state().currentChat()->attachments.clear();
    drop({fileItem(file("notes.png", "just text"))});
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_TRUE(workspace->conversation()->notice()->text().startsWith("Could not add the attachment."));
}

TEST_F(AssistantWorkspaceTest, ComposerKeysOnTheField)
{
    create();
    QPlainTextEdit* field = workspace->composerField();
    field->setFocus();

    // Enter while an input method composes stays with the field.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(state().currentChat()->messages.isEmpty());
    QInputMethodEvent commit;
    QCoreApplication::sendEvent(field, &commit);
    field->setPlainText(QStringLiteral("open the stopwatch"));
    field->moveCursor(QTextCursor::End);

    // Shift+Enter breaks the line; Ctrl+Shift+V is the field's own.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), "open the stopwatch\n");
    clipboard->image = QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    drainEvents();
    EXPECT_TRUE(pending().isEmpty());

    // Ctrl+V with an image on the clipboard adds it.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([this] { return !pending().isEmpty(); }));
    EXPECT_EQ(pending(), QStringList{"Clipboard image"});
    state().currentChat()->attachments.clear();

    // Holding Enter (a press and its repeats) sends once; Ctrl+Enter sends too.
    field->setPlainText("open the stopwatch");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendEvent(field, &repeat);
    QCoreApplication::sendEvent(field, &repeat);
    drainEvents();
    EXPECT_EQ(state().currentChat()->messages.size(), 2);
    field->setPlainText("open the stopwatch");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    drainEvents();
    EXPECT_EQ(state().currentChat()->messages.size(), 4);
}

TEST_F(AssistantWorkspaceTest, PastedTextReplacesTheSelection)
{
    create();
    QPlainTextEdit* field = workspace->composerField();
    field->setFocus();
    field->setPlainText(QStringLiteral("a😀bc"));
    QTextCursor cursor = field->textCursor();
    // Select "b" after the emoji (two UTF-16 units).
    cursor.setPosition(3);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    clipboard->current = QStringLiteral("XY");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([field] { return field->toPlainText() == QStringLiteral("a😀XYc"); }));
    EXPECT_EQ(field->textCursor().position(), 5);
    EXPECT_EQ(state().draft()->selectionStart(), 5);
    EXPECT_TRUE(pending().isEmpty());
}

// A megabyte without a space is cut to the draft's room before it goes in, whichever way it comes:
// the field never holds more than the room, the cursor ends after what went in, and the notice
// near the composer says so.
TEST_F(AssistantWorkspaceTest, TextPastDraftRoomIsCutBeforeItGoesIn)
{
    create();
    auto* field = qobject_cast<ComposerField*>(workspace->composerField());
    ASSERT_TRUE(field);
    field->setFocus();
    const qsizetype room = AssistantComposerInputs::kDraftRoom;
    const QString huge(1 << 20, u'w');
    const QString told = QStringLiteral("The text was cut to its first 100,000 characters.");
    const auto length = [field] { return field->text().size(); };
    const auto clearNotice = [this] {
        state().currentChat()->error.reset();
        emit state().changed();
        ASSERT_FALSE(workspace->conversation()->noticeShown());
    };

    // Ctrl+V: the workspace's paste, at the cursor.
    field->setPlainText(QStringLiteral("abc"));
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(2);
    field->setTextCursor(cursor);
    clipboard->current = huge;
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return length() > 3; }));
    EXPECT_EQ(length(), room);
    EXPECT_EQ(field->text(), QStringLiteral("ab") + QString(room - 3, u'w') + QStringLiteral("c"));
    EXPECT_EQ(field->textPosition(), room - 1);
    EXPECT_EQ(state().draft()->text().size(), room);
    // Laid out in folds of bounded length, so only those on screen are laid out.
    EXPECT_GE(field->foldCount(), room / kFoldedParagraph - 1);
    // A run that long has no words to keep whole: it wraps anywhere, which lays out quickly.
    EXPECT_EQ(field->wordWrapMode(), QTextOption::WrapAnywhere);
    ASSERT_TRUE(workspace->conversation()->noticeShown());
    EXPECT_EQ(workspace->conversation()->notice()->text(), told);

    // Full: a typed key is refused and told again.
    clearNotice();
    const QString full = field->text();
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(field->text(), full);
    EXPECT_EQ(field->textPosition(), room - 1);
    EXPECT_EQ(state().draft()->text(), full);
    EXPECT_TRUE(workspace->conversation()->noticeShown());

    // Shift+Insert, the workspace's paste too, over the selection Select All made.
    clearNotice();
    field->selectAll();
    clipboard->current = QStringLiteral("z").repeated(1 << 20);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([field] { return field->text().startsWith(u'z'); }));
    EXPECT_EQ(field->text(), QString(room, u'z'));
    EXPECT_EQ(field->textPosition(), room);
    EXPECT_TRUE(workspace->conversation()->noticeShown());

    // A text dropped on the conversation.
    clearNotice();
    field->setPlainText(QString());
    drop({textItem("text/plain", huge)});
    EXPECT_EQ(field->text(), QString(room, u'w'));
    EXPECT_EQ(field->textPosition(), room);
    EXPECT_TRUE(workspace->conversation()->noticeShown());

    // What fits is taken whole and tells nothing.
    clearNotice();
    field->setPlainText(QString());
    clipboard->current = QStringLiteral("short");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([field] { return field->text() == QStringLiteral("short"); }));
    EXPECT_FALSE(workspace->conversation()->noticeShown());
    EXPECT_EQ(field->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // Once the cut draft is deleted the notice goes with it; an edit that leaves text keeps it.
    clipboard->current = huge;
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return workspace->conversation()->noticeShown(); }));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(workspace->conversation()->noticeShown());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_TRUE(state().draft()->text().isEmpty());
    EXPECT_FALSE(workspace->conversation()->noticeShown());
}

TEST_F(AssistantWorkspaceTest, DividersResizeTheirPanes)
{
    const struct {
        const char* what;
        Qt::LayoutDirection direction;
        bool history;
        int key;
    } cases[] = {
        {"history, right arrow", Qt::LeftToRight, true, Qt::Key_Right},
        {"history in a right-to-left language, left arrow", Qt::RightToLeft, true, Qt::Key_Left},
        {"analysis, left arrow", Qt::LeftToRight, false, Qt::Key_Left},
    };
    for (const auto& c : cases) {
        QGuiApplication::setLayoutDirection(c.direction);
        create();
        WorkspaceDivider* divider = c.history ? workspace->historyDivider() : workspace->analysisDivider();
        const int before = c.history ? workspace->historyWidth() : workspace->analysisWidth();
        const int other = c.history ? workspace->analysisWidth() : workspace->historyWidth();
        divider->setFocus();
        QTest::keyClick(divider, Qt::Key(c.key));
        EXPECT_EQ((c.history ? workspace->historyWidth() : workspace->analysisWidth()) - before, 8) << c.what;
        EXPECT_EQ(c.history ? workspace->analysisWidth() : workspace->historyWidth(), other) << c.what;
        // The pane really moved on screen.
        QWidget* pane =
            c.history ? static_cast<QWidget*>(workspace->historyPane()) : workspace->analysisPane();
        EXPECT_EQ(pane->width(), before + 8) << c.what;

        // The accessibility increase action grows it by 8 more, whatever the direction.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(divider);
        ASSERT_NE(access, nullptr);
        ASSERT_NE(access->actionInterface(), nullptr);
        access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ((c.history ? workspace->historyWidth() : workspace->analysisWidth()) - before, 16)
            << c.what;
        window.reset();
    }
}

TEST_F(AssistantWorkspaceTest, NarrowWorkspaceOffersThePanesFromItsHeader)
{
    create({799, 600});
    EXPECT_FALSE(workspace->historyPane()->isVisible());
    EXPECT_FALSE(workspace->analysisPane()->isVisible());
    EXPECT_TRUE(headerButton(0)->isVisible());
    window->resize(800, 600);
    drainEvents();
    EXPECT_TRUE(workspace->historyPane()->isVisible());
    EXPECT_FALSE(headerButton(0)->isVisible());
    EXPECT_EQ(workspace->historyWidth(), 172);
}

// "Token usage" in the narrow layout's Analysis sheet closes the sheet and opens the usage page,
// by the mouse and by Tab and Return alike.
TEST_F(AssistantWorkspaceTest, TokenUsageOpensFromTheNarrowAnalysisSheet)
{
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "mouse");
        create({600, 600});
        QTest::mouseClick(headerButton(2), Qt::LeftButton);
        drainEvents();
        BottomSheet* sheet = BottomSheet::openIn(workspace);
        ASSERT_NE(sheet, nullptr);
        auto* usage = sheet->findChild<QToolButton*>(QStringLiteral("assistantAnalysisPane.usage"));
        ASSERT_NE(usage, nullptr);
        if (byKeys) {
            for (int tab = 0; tab < 10 && !usage->hasFocus(); ++tab)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(usage->hasFocus());
            QTest::keyClick(usage, Qt::Key_Return);
        } else {
            QTest::mouseClick(usage, Qt::LeftButton);
        }
        EXPECT_TRUE(waitUntil([&] { return BottomSheet::openIn(workspace) == nullptr; }));
        EXPECT_NE(qobject_cast<ModelUsagePage*>(navigator->topPage()), nullptr);
        navigator->pop();
        drainEvents();
    }
}

// The first and last columns of a box in a picture where a colour other than `background` shows.
std::pair<int, int> inkColumns(const QImage& shot, const QRect& box, QRgb background)
{
    int first = -1;
    int last = -1;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (shot.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Where a widget's drawn text lies across it: the first and last columns that differ from its
// background (its top-left pixel).
std::pair<int, int> inkColumns(QWidget* widget)
{
    const QImage shot = widget->grab().toImage();
    return inkColumns(shot, shot.rect(), shot.pixel(0, 0));
}

// Right to left, English texts (the fallback of an untranslated key, a chat's first words) sit at
// the leading edge like the rest of the window: the panes' headings and the history row's title
// beside its icon, the conversation's title at the header's start.
TEST_F(AssistantWorkspaceTest, RightToLeftTextsSitAtTheLeadingEdge)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    create({1280, 720});
    QTest::keyClicks(workspace->composerField(), QStringLiteral("hello there"));
    state().addMessage();
    drainEvents();
    ASSERT_EQ(workspace->historyPane()->rows().size(), 1);
    HistoryRow* row = workspace->historyPane()->rows().first();
    const QList<std::pair<const char*, QWidget*>> texts{
        std::pair<const char*, QWidget*>{"history heading",
                                         workspace->historyPane()->findChild<PaneHeader*>()->heading()},
        std::pair<const char*, QWidget*>{"analysis heading",
                                         workspace->analysisPane()->findChild<PaneHeader*>()->heading()},
        std::pair<const char*, QWidget*>{"history row title", row->titleLabel()},
    };
    for (const auto& [what, label] : texts) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(label->isVisible());
        const auto [first, last] = inkColumns(label);
        ASSERT_GE(first, 0);
        EXPECT_GE(last, label->width() - 4) << "the text ends at the far right";
        EXPECT_GT(first, label->width() / 4) << "a short text starts away from the left";
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// The first and last column of a box in a picture where a colour other than the box's commonest
// one shows: where its text and icons are.
std::pair<int, int> inkColumns(const QImage& shot, const QRect& box)
{
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    return inkColumns(shot, box, background);
}

// The Analysis sheet in a narrow window runs from the leading edge in either direction: the
// total's title and count, and each record's icon, names, summary and status line. English texts
// in a right-to-left window (an untranslated key, a Latin model name) sit at the right with the rest.
TEST_F(AssistantWorkspaceTest, TheAnalysisSheetRunsFromTheLeadingEdgeInEitherDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        const bool rightToLeft = direction == Qt::RightToLeft;
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        QGuiApplication::setLayoutDirection(direction);
        create({400, 720});
        QList<ModelUsageRecord> records;
        for (int i = 0; i < 2; ++i) {
            ModelUsageRecord record;
            record.model = QStringLiteral("m-%1").arg(i);
            record.provider = QStringLiteral("p");
            record.input = 5;
            record.output = 7;
            record.total = 12;
            records.append(record);
        }
        state().currentChat()->usageRecords = records;
        state().usageRevision()->setValue(2);
        drainEvents();
        QTest::mouseClick(headerButton(2), Qt::LeftButton);
        drainEvents();
        BottomSheet* sheet = BottomSheet::openIn(workspace);
        ASSERT_NE(sheet, nullptr);
        auto* pane = qobject_cast<AnalysisPane*>(sheet->content());
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->recordCount(), 2);

        for (QWidget* label :
             {static_cast<QWidget*>(pane->totalTitle()), static_cast<QWidget*>(pane->totalLine())}) {
            ASSERT_TRUE(label->isVisible());
            const auto [first, last] = inkColumns(label);
            ASSERT_GE(first, 0);
            if (rightToLeft) {
                EXPECT_GE(last, label->width() - 4) << "the text ends at the right";
                EXPECT_GT(first, label->width() / 4) << "a short text starts away from the left";
            } else {
                EXPECT_LE(first, 3);
                EXPECT_LT(last, label->width() * 3 / 4);
            }
        }

        AnalysisRecordList* list = pane->recordList();
        ASSERT_NE(list, nullptr);
        const QImage shot = list->viewport()->grab().toImage();
        for (int index = 0; index < 2; ++index) {
            SCOPED_TRACE(index);
            // Clear of the row's rounded corners, whose ground shows when the row is lit.
            const QRect row = pane->recordRect(index).adjusted(0, 16, 0, -12);
            ASSERT_TRUE(shot.rect().contains(row));
            const auto [first, last] = inkColumns(shot, row);
            ASSERT_GE(first, 0);
            // The row's padding is 8 at either side.
            if (rightToLeft) {
                EXPECT_GE(last, row.right() - 8 - 4) << "the icon and the lines end at the right";
                EXPECT_GT(first, row.width() / 5) << "short lines start away from the left";
            } else {
                EXPECT_LE(first, row.left() + 8 + 4);
                EXPECT_LT(last, row.width() * 4 / 5);
            }
        }
        sheet->close();
        drainEvents();
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// A long chat title stays on one line cut with an ellipsis: in the history row, which keeps to the
// pane's width (its selected fill rounded at both ends), and in the conversation's header, in the
// wide and the narrow layout.
TEST_F(AssistantWorkspaceTest, LongChatTitlesStayOnOneLineWithAnEllipsis)
{
    const QString title = QStringLiteral("Compare the opening hours of every library in the city centre "
                                         "and tell me which ones are open late on Sundays");
    for (const QSize size : {QSize(1280, 720), QSize(400, 700)}) {
        SCOPED_TRACE(size.width());
        create(size);
        state().draft()->setText(title);
        state().addMessage();
        drainEvents();
        ElidedLabel* header = workspace->conversation()->headerTitleLabel();
        ASSERT_TRUE(header->isVisible());
        EXPECT_EQ(header->text(), title);
        EXPECT_EQ(header->visibleLines().size(), 1);
        EXPECT_TRUE(header->isElided());
        EXPECT_TRUE(header->visibleLines().first().endsWith(QChar(0x2026)));
        EXPECT_LE(header->geometry().bottom(), workspace->conversation()->header()->height());
        // On the header buttons' middle line.
        EXPECT_NEAR(header->geometry().center().y(), workspace->conversation()->header()->height() / 2, 2);
        if (size.width() < 800)
            continue;
        ASSERT_EQ(workspace->historyPane()->rows().size(), 1);
        HistoryRow* row = workspace->historyPane()->rows().first();
        auto* list = row->parentWidget();
        ASSERT_TRUE(row->selected());
        QWidget* viewport = list->parentWidget();
        EXPECT_LE(row->mapTo(viewport, QPoint(row->width(), 0)).x(), viewport->width())
            << "the row ends inside the pane";
        EXPECT_LE(list->width(), viewport->width());
        EXPECT_EQ(row->titleLabel()->visibleLines().size(), 1);
        EXPECT_TRUE(row->titleLabel()->isElided());
        EXPECT_TRUE(row->titleLabel()->visibleLines().first().endsWith(QChar(0x2026)));
        EXPECT_LE(row->titleLabel()->mapTo(row, QPoint(row->titleLabel()->width(), 0)).x(), row->width());
    }
}

// Each cited source is a row showing its title over its address, as tall as both need, at the
// sheet's width; saving is a text button with its icon; a row opens its address and leaves the
// sheet open.
TEST_F(AssistantWorkspaceTest, TheSourcesSheetShowsEachSourcesTitleAndAddress)
{
    create({400, 700});
    const QList<WebsiteSource> sources{
        *WebsiteSource::restore(QStringLiteral("https://example.org/libraries/opening-hours/sundays")),
        *WebsiteSource::restore(QStringLiteral("https://city.example/")),
    };
    QList<QUrl> opened;
    int saved = 0;
    BottomSheet* sheet = openSourcesSheet(
        workspace, sources, [&] { ++saved; }, [&](QWidget*, const QUrl& url) { opened.append(url); });
    drainEvents();
    QWidget* content = sheet->findChild<QWidget*>(QStringLiteral("sourcesSheet"));
    ASSERT_NE(content, nullptr);
    EXPECT_NEAR(sheet->sheetGeometry().height(), 0.7 * 700, 2);
    auto* save = content->findChild<QPushButton*>(QStringLiteral("saveSources"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->property("appButton").toString(), QStringLiteral("text"));
    EXPECT_FALSE(save->icon().isNull());
    const QList<QAbstractButton*> rows = content->findChildren<QAbstractButton*>(QStringLiteral("sourceRow"));
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QAbstractButton* row = rows[i];
        EXPECT_EQ(qobject_cast<QPushButton*>(row), nullptr) << "a list row, not a filled button";
        auto* title = row->findChild<ElidedLabel*>(QStringLiteral("sourceTitle"));
        auto* address = row->findChild<ElidedLabel*>(QStringLiteral("sourceAddress"));
        ASSERT_TRUE(title && address);
        EXPECT_EQ(title->text(), sources[i].label());
        EXPECT_EQ(address->text(), sources[i].url().toDisplayString());
        EXPECT_TRUE(title->isVisible() && address->isVisible());
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        EXPECT_GE(address->height(), address->heightForWidth(address->width()));
        EXPECT_LT(title->geometry().bottom(), address->geometry().top());
        EXPECT_LE(address->geometry().bottom(), row->height());
        EXPECT_LE(row->mapTo(content, QPoint(row->width(), 0)).x(), content->width());
    }
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{sources[1].url()});
    EXPECT_TRUE(sheet->isVisible());
    QPointer<BottomSheet> guard(sheet);
    QTest::mouseClick(save, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(AssistantWorkspaceTest, HistoryShowsTheTimeOfTheMessageBeingAnswered)
{
    create();
    clock->advance(5LL * 60 * 1000000);
    typeAndSend("hello there");
    ASSERT_TRUE(waitUntil([this] { return state().pendingReply() != nullptr; }));
    ASSERT_EQ(workspace->historyPane()->rows().size(), 1);
    HistoryRow* row = workspace->historyPane()->rows()[0];
    EXPECT_EQ(row->title(), "hello there");
    const Instant asked = state().pendingReply()->message()->time;
    ASSERT_TRUE(row->time());
    EXPECT_EQ(*row->time(), AppDateTimeFormat::of(englishLocalizations()).conversation(asked.toDateTime()));
    held->release();
    ASSERT_TRUE(waitUntil([this] { return state().pendingReply() == nullptr; }));
}

// The time on the chat's row is body text on the selected row's fill: it reads in either theme,
// started in it or switched to with the row on screen.
TEST_F(AssistantWorkspaceTest, TheSelectedHistoryRowsTimeReadsOnItsFill)
{
    create();
    typeAndSend("hello there");
    ASSERT_EQ(workspace->historyPane()->rows().size(), 1);
    HistoryRow* row = workspace->historyPane()->rows()[0];
    ASSERT_TRUE(row->selected());
    ASSERT_TRUE(row->time());
    auto* text = row->timeLabel()->findChild<QLabel*>(QStringLiteral("aiMetadataText"));
    ASSERT_NE(text, nullptr);
    for (const Brightness brightness : {Brightness::light, Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(int(brightness));
        ThemeContext::instance().apply(brightness);
        drainEvents();
        const QColor fill = row->fill();
        EXPECT_GE(test::contrastRatio(row->timeLabel()->textColor(), fill), 4.5);
        // What is drawn: the text's strongest pixel against the fill.
        const QImage shot = row->grab().toImage();
        const QRect box(text->mapTo(row, QPoint(0, 0)), text->size());
        double strongest = 1.0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                strongest = std::max(strongest, test::contrastRatio(QColor(shot.pixel(x, y)), fill));
        EXPECT_GE(strongest, 4.5);
    }
    held->release();
    ASSERT_TRUE(waitUntil([this] { return state().pendingReply() == nullptr; }));
}

TEST_F(AssistantWorkspaceTest, AnalysisPaneReadsRecordsOnlyWhileShown)
{
    create({799, 600});
    AnalysisPane* pane = workspace->analysisPane();
    ASSERT_FALSE(pane->isVisible());
    ModelUsageRecord older;
    older.model = QStringLiteral("first");
    ModelUsageRecord newer;
    newer.model = QStringLiteral("second");
    state().currentChat()->usageRecords = {older, newer};
    state().usageRevision()->setValue(2);
    drainEvents();
    EXPECT_EQ(pane->recordCount(), 0) << "a hidden pane is not rebuilt";
    EXPECT_EQ(pane->recordList(), nullptr);

    window->resize(1000, 600);
    drainEvents();
    ASSERT_TRUE(pane->isVisible());
    ASSERT_EQ(pane->recordCount(), 2);
    EXPECT_EQ(pane->recordName(0), "second");
    AnalysisRecordList* list = pane->recordList();
    ASSERT_NE(list, nullptr);
    const int measured = list->measuredRecords();
    EXPECT_EQ(measured, 2);

    // A new record adds its row on top and measures only itself.
    ModelUsageRecord counted;
    counted.model = QStringLiteral("third");
    counted.total = 40;
    state().currentChat()->usageRecords.append(counted);
    state().usageRevision()->setValue(3);
    drainEvents();
    EXPECT_EQ(pane->recordList(), list);
    ASSERT_EQ(pane->recordCount(), 3);
    EXPECT_EQ(pane->recordName(0), "third");
    EXPECT_EQ(pane->recordName(1), "second");
    EXPECT_EQ(pane->totalLine()->text(), "40");
    EXPECT_EQ(list->measuredRecords(), measured + 1);
    // The new row is placed above the older ones, under the total.
    EXPECT_GT(pane->recordRect(0).top(), pane->totalLine()->mapTo(list->viewport(), QPoint(0, 0)).y());
    EXPECT_EQ(pane->recordRect(0).bottom() + 1, pane->recordRect(1).top());
}

// Each record was a tree of labels in one layout, so every new record measured them all again
// and a long chat held hundreds of widgets: the records are rows of a list that paints the ones
// in view and measures each once per width.
TEST_F(AssistantWorkspaceTest, AnalysisPaneRecordsAreRowsNotWidgets)
{
    create();
    QList<ModelUsageRecord> records;
    for (int i = 0; i < 100; ++i) {
        ModelUsageRecord record;
        record.model = QStringLiteral("model %1").arg(i);
        record.provider = QStringLiteral("a service with a long name that wraps in a narrow pane");
        record.input = 1200 + i;
        record.output = 300;
        record.total = 1500 + i;
        records.append(record);
    }
    AnalysisPane* pane = workspace->analysisPane();
    const qsizetype widgetsBefore = pane->findChildren<QWidget*>().size();
    state().currentChat()->usageRecords = records;
    state().usageRevision()->setValue(100);
    // A few records a turn, not all of them in the turn the chat shows.
    QCoreApplication::processEvents();
    ASSERT_NE(pane->recordList(), nullptr);
    EXPECT_LE(pane->recordList()->measuredRecords(), 2 * AnalysisRecordList::kBatch);
    drainEvents(40);
    ASSERT_EQ(pane->recordCount(), 100);
    EXPECT_EQ(pane->recordName(0), "model 99");
    EXPECT_EQ(pane->recordName(30), "model 69");
    EXPECT_EQ(pane->recordName(99), "model 0");
    // The list, its scroll bars and the total's labels: no widget per record.
    EXPECT_LT(pane->findChildren<QWidget*>().size(), widgetsBefore + 20);
    AnalysisRecordList* list = pane->recordList();
    ASSERT_NE(list, nullptr);
    // Each record once a width (with and without the scroll bar).
    EXPECT_LE(list->measuredRecords(), 200);
    // In order down the list, one under the other.
    for (int i = 1; i < 100; i += 11)
        EXPECT_EQ(pane->recordRect(i - 1).bottom() + 1, pane->recordRect(i).top()) << i;

    // Another hundred records measure only themselves.
    const int measured = list->measuredRecords();
    for (int i = 0; i < 100; ++i) {
        ModelUsageRecord record = records.at(i);
        record.model = QStringLiteral("later %1").arg(i);
        state().currentChat()->usageRecords.append(record);
        state().usageRevision()->setValue(101 + i);
        drainEvents(1);
    }
    drainEvents(40);
    EXPECT_EQ(pane->recordCount(), 200);
    EXPECT_EQ(pane->recordName(0), "later 99");
    EXPECT_EQ(list->measuredRecords(), measured + 100);
    EXPECT_LT(pane->findChildren<QWidget*>().size(), widgetsBefore + 20);

    // A click on a record opens its details; so does Return on the keyboard's row.
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pane->recordRect(0).center());
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(workspace);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->content()->objectName(), "modelUsageSheet");
    sheet->close();
    drainEvents();
}

TEST_F(AssistantWorkspaceTest, AnalysisListsRecordsNewestFirstAndFollowsNewOnes)
{
    create();
    AnalysisPane* pane = workspace->analysisPane();
    ASSERT_NE(pane->emptyState(), nullptr);
    EXPECT_EQ(pane->emptyState()->message(), "No analysis yet");

    ModelUsageRecord older;
    older.model = QStringLiteral("first");
    ModelUsageRecord newer;
    newer.model = QStringLiteral("second");
    state().currentChat()->usageRecords = {older, newer};
    state().usageRevision()->setValue(2);
    drainEvents();
    ASSERT_NE(pane->totalLine(), nullptr);
    EXPECT_EQ(pane->totalTitle()->text(), "Tokens reported");
    EXPECT_EQ(pane->totalLine()->text(), "Usage was not reported");
    ASSERT_EQ(pane->recordCount(), 2);
    EXPECT_EQ(pane->recordName(0), "second");
    EXPECT_EQ(pane->recordName(1), "first");

    // A record that arrives while the sheet is open appears at once.
    window->resize(700, 720);
    drainEvents();
    QTest::mouseClick(headerButton(2), Qt::LeftButton);
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(workspace);
    ASSERT_NE(sheet, nullptr);
    auto* sheetPane = qobject_cast<AnalysisPane*>(sheet->content());
    ASSERT_NE(sheetPane, nullptr);
    EXPECT_EQ(sheetPane->recordCount(), 2);
    ModelUsageRecord counted;
    counted.model = QStringLiteral("third");
    counted.total = 1200;
    state().currentChat()->usageRecords.append(counted);
    state().usageRevision()->setValue(3);
    drainEvents();
    ASSERT_EQ(sheetPane->recordCount(), 3);
    EXPECT_EQ(sheetPane->recordName(0), "third");
    EXPECT_EQ(sheetPane->totalLine()->text(), "1,200");
    sheet->close();
    drainEvents();
}

// The Analysis sheet's record row took Tab with no ring, and only Space opened its details: the
// row the keyboard is on shows the ring, and Return opens "Request details" as Space does.
TEST_F(AssistantWorkspaceTest, TheAnalysisSheetsRecordRowShowsARingAndOpensWithReturn)
{
    create({400, 720});
    ModelUsageRecord record;
    record.model = QStringLiteral("m-1");
    record.provider = QStringLiteral("p");
    record.total = 12;
    state().currentChat()->usageRecords = {record};
    state().usageRevision()->setValue(2);
    drainEvents();
    headerButton(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(headerButton(2), Qt::Key_Return);
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(workspace);
    ASSERT_NE(sheet, nullptr);
    auto* pane = qobject_cast<AnalysisPane*>(sheet->content());
    ASSERT_NE(pane, nullptr);
    AnalysisRecordList* list = pane->recordList();
    ASSERT_NE(list, nullptr);
    for (int tab = 0; tab < 10 && !list->hasFocus(); ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    drainEvents();
    const QRect row = pane->recordRect(0);
    const QColor ring = ThemeContext::of(list).scheme.onSurface;
    const QImage shot = list->viewport()->grab().toImage();
    bool ringShown = false;
    for (int x = row.left(); x <= row.right() && !ringShown; ++x)
        ringShown = shot.pixelColor(x, row.bottom() - 1).rgb() == ring.rgb() ||
                    shot.pixelColor(x, row.bottom()).rgb() == ring.rgb();
    EXPECT_TRUE(ringShown) << "the row the keyboard is on shows the ring";

    QTest::keyClick(list, Qt::Key_Return);
    QLabel* title = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        title = window->findChild<QLabel*>(QStringLiteral("usageSheetTitle"));
        return title && title->isVisible();
    }));
    if (BottomSheet* details = BottomSheet::openIn(workspace))
        details->close();
    drainEvents();
    if (BottomSheet* open = BottomSheet::openIn(workspace))
        open->close();
    drainEvents();
}

TEST_F(AssistantWorkspaceTest, HistorySheetSwitchesChats)
{
    create({700, 720});
    typeAndSend("open the stopwatch");
    const ChatPointer first = state().currentChat();
    QTest::mouseClick(headerButton(1), Qt::LeftButton);
    QTest::keyClicks(workspace->composerField(), "draft");
    ASSERT_NE(state().currentChat(), first);
    QTest::mouseClick(headerButton(0), Qt::LeftButton);
    drainEvents();
    BottomSheet* sheet = BottomSheet::openIn(workspace);
    ASSERT_NE(sheet, nullptr);
    auto* pane = qobject_cast<HistoryPane*>(sheet->content());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->newChatButton(), nullptr);
    ASSERT_EQ(pane->rows().size(), 1);
    QTest::mouseClick(pane->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return BottomSheet::openIn(workspace) == nullptr; }));
    drainEvents();
    EXPECT_EQ(state().currentChat(), first);
    // The chat left with a draft is remembered, titled by it.
    ASSERT_EQ(workspace->historyPane()->rows().size(), 2);
    EXPECT_EQ(workspace->historyPane()->rows()[0]->title(), "draft");
}

// The sheets' panes fill with the sheet's own colour: no seam under the drag handle.
TEST_F(AssistantWorkspaceTest, SheetPanesShareTheSheetsColour)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        create({400, 700});
        for (const int button : {0, 2}) {
            SCOPED_TRACE(button);
            QTest::mouseClick(headerButton(button), Qt::LeftButton);
            drainEvents();
            BottomSheet* sheet = BottomSheet::openIn(workspace);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->content()->palette().color(QPalette::Window),
                      ThemeContext::of(sheet).dialogBackground);
            sheet->close();
            drainEvents();
        }
    }
    ThemeContext::instance().apply(Brightness::light);
}

// Tab reaches the conversation before the side panes, and visits the history rows as they read,
// top to bottom, though the newest chat's row was made last.
TEST_F(AssistantWorkspaceTest, TabVisitsTheConversationFirstAndHistoryRowsTopToBottom)
{
    create();
    for (const char* text : {"open the stopwatch", "open the dice", "open the compass"}) {
        typeAndSend(text);
        QTest::mouseClick(headerButton(1), Qt::LeftButton);
        drainEvents();
    }
    const QList<HistoryRow*> rows = workspace->historyPane()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->title(), "open the compass");
    // The window's Tab order, from the workspace round to it again.
    QList<QWidget*> order;
    for (QWidget* next = workspace->nextInFocusChain(); next && next != workspace;
         next = next->nextInFocusChain())
        order.append(next);
    const auto at = [&order](QWidget* widget) { return order.indexOf(widget); };
    ASSERT_GE(at(workspace->composerField()), 0);
    EXPECT_LT(at(workspace->composerField()), at(workspace->historyPane()->newChatButton()));
    EXPECT_LT(at(workspace->historyPane()->newChatButton()), at(rows[0]));
    EXPECT_LT(at(rows[0]), at(rows[1]));
    EXPECT_LT(at(rows[1]), at(rows[2]));
    EXPECT_LT(at(rows[2]), at(workspace->analysisPane()));
}

namespace {

// Drags a divider by `dx` with the left button, as the pointer would.
void dragDivider(QWidget* divider, int dx)
{
    const QPointF local(divider->width() / 2.0, divider->height() / 2.0);
    const QPointF global = divider->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(divider, &press);
    const QPointF moved = global + QPointF(dx, 0);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(dx, 0), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(divider, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(dx, 0), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(divider, &release);
    drainEvents();
}

} // namespace

TEST_F(AssistantWorkspaceTest, TheHistoryDividerStopsAtTheConversationMinimum)
{
    create();
    const int analysis = workspace->analysisWidth();
    dragDivider(workspace->historyDivider(), 900);
    EXPECT_EQ(workspace->dropTarget()->width(), AssistantWorkspace::kConversationMinimum);
    EXPECT_EQ(workspace->conversation()->width(), AssistantWorkspace::kConversationMinimum);
    EXPECT_EQ(workspace->analysisWidth(), analysis);
    EXPECT_EQ(workspace->analysisPane()->width(), analysis);
    EXPECT_EQ(workspace->historyPane()->width(), 1280 - 32 - 300 - analysis);
    // Back the other way it stops at the pane's minimum.
    dragDivider(workspace->historyDivider(), -2000);
    EXPECT_EQ(workspace->historyPane()->width(), AssistantWorkspace::kPaneMinimum);
    EXPECT_EQ(workspace->analysisWidth(), analysis);
}

TEST_F(AssistantWorkspaceTest, NarrowThenWideKeepsTheConversationAndBothPaneWidths)
{
    create();
    dragDivider(workspace->historyDivider(), 60);
    dragDivider(workspace->analysisDivider(), -40);
    const int history = workspace->historyWidth();
    const int analysis = workspace->analysisWidth();
    EXPECT_EQ(analysis, qRound(0.23 * 1248) + 40);
    AssistantConversation* conversation = workspace->conversation();
    QTest::keyClicks(workspace->composerField(), "kept");

    window->resize(640, 720);
    drainEvents();
    EXPECT_FALSE(workspace->historyPane()->isVisible());
    EXPECT_FALSE(workspace->analysisPane()->isVisible());
    EXPECT_FALSE(conversation->wide());
    EXPECT_TRUE(headerButton(0)->isVisible());
    EXPECT_EQ(conversation->width(), 640);

    window->resize(1280, 720);
    drainEvents();
    EXPECT_EQ(workspace->conversation(), conversation);
    EXPECT_TRUE(conversation->wide());
    EXPECT_FALSE(headerButton(0)->isVisible());
    EXPECT_EQ(workspace->historyPane()->width(), history);
    EXPECT_EQ(workspace->analysisPane()->width(), analysis);
    EXPECT_EQ(workspace->composerField()->toPlainText(), "kept");
}

TEST_F(AssistantWorkspaceTest, AShortWindowScrollsTheWholeWorkspace)
{
    create();
    QScrollBar* bar = workspace->scrollArea()->verticalScrollBar();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(workspace->historyPane()->height(), workspace->height());

    const int required = workspace->conversation()->requiredHeight(120);
    ASSERT_GT(required, 120);
    window->resize(1280, 120);
    drainEvents();
    ASSERT_EQ(workspace->height(), 120);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(workspace->scrollArea()->widget()->height(), required);
    // Nothing is squeezed: the panes and the conversation keep the required height.
    EXPECT_EQ(workspace->historyPane()->height(), required);
    EXPECT_EQ(workspace->conversation()->height(), required);
    EXPECT_GE(workspace->conversation()->composer()->height(),
              workspace->conversation()->composer()->minimumInputHeight());

    window->resize(1280, 720);
    drainEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(workspace->conversation()->height(), 720);

    // A navigation bar floating over the bottom edge: the conversation ends above it.
    workspace->setProperty(AppLayout::kBottomObstructionProperty, 88);
    drainEvents();
    EXPECT_EQ(workspace->conversation()->height(), 720 - 88);
    EXPECT_LE(workspace->conversation()->composer()->mapTo(workspace, QPoint(0, 0)).y() +
                  workspace->conversation()->composer()->height(),
              720 - 88);
}

TEST_F(AssistantWorkspaceTest, RightToLeftPutsTheHistoryAtTheRight)
{
    create();
    EXPECT_EQ(workspace->historyPane()->x(), 0);
    // Switched while shown, as a change of language does.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    drainEvents();
    const int right = workspace->scrollArea()->widget()->width();
    EXPECT_EQ(workspace->historyPane()->geometry().right(), right - 1);
    EXPECT_EQ(workspace->analysisPane()->x(), 0);
    EXPECT_LT(workspace->dropTarget()->x(), workspace->historyDivider()->x());
    EXPECT_GT(workspace->dropTarget()->x(), workspace->analysisDivider()->x());
}

// Stretched across the pane, a push button with an icon drew "New chat" at the far end from its
// "+" in right to left; it is as wide as its label, at the start edge, in either direction.
TEST_F(AssistantWorkspaceTest, NewChatKeepsItsPlusBesideItsLabelInRightToLeft)
{
    create();
    QAbstractButton* button = workspace->historyPane()->newChatButton();
    ASSERT_NE(button, nullptr);
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        QGuiApplication::setLayoutDirection(direction);
        drainEvents();
        const QWidget* list = button->parentWidget();
        ASSERT_GT(list->width(), button->sizeHint().width());
        EXPECT_EQ(button->width(), button->sizeHint().width());
        if (direction == Qt::RightToLeft)
            EXPECT_EQ(button->geometry().right(), list->width() - 1);
        else
            EXPECT_EQ(button->x(), 0);
    }
}

// The "+" is tinted like its label in either theme (it kept the light theme's blue in the dark).
TEST_F(AssistantWorkspaceTest, NewChatIconFollowsTheTheme)
{
    create();
    QAbstractButton* button = workspace->historyPane()->newChatButton();
    ASSERT_NE(button, nullptr);
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        ThemeContext::instance().apply(brightness);
        drainEvents();
        const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
        EXPECT_EQ(glyph.pixelColor(glyph.width() / 2, glyph.height() / 2).rgb(),
                  ThemeContext::of(button).scheme.primary.rgb());
    }
}

TEST_F(AssistantWorkspaceTest, NoDropWhileTheChatAwaitsItsReply)
{
    create();
    const tarvel::DropTarget::Options& options = workspace->dropTarget()->options();
    AssistantConversation* conversation = workspace->conversation();
    EXPECT_TRUE(workspace->dropTarget()->dropEnabled());
    typeAndSend("hello there");
    ASSERT_TRUE(waitUntil([this] { return state().pendingReply() != nullptr; }));

    EXPECT_FALSE(workspace->dropTarget()->dropEnabled());
    options.onDragEntered(tarvel::DragDetails());
    drainEvents();
    EXPECT_FALSE(state().dropHover()->value());
    EXPECT_FALSE(conversation->overlayShown());
    tarvel::DropDetails details;
    details.items = {textItem("text/plain", "dropped")};
    EXPECT_TRUE(completes(workspace->dropTarget()->dropCallback()(details)));
    drainEvents();
    EXPECT_TRUE(workspace->composerField()->toPlainText().isEmpty());
    options.onDragExited();

    // The reply in, the same drag shows the overlay and the drop lands.
    held->release();
    ASSERT_TRUE(waitUntil([this] { return state().pendingReply() == nullptr; }));
    EXPECT_TRUE(workspace->dropTarget()->dropEnabled());
    options.onDragEntered(tarvel::DragDetails());
    drainEvents();
    EXPECT_TRUE(conversation->overlayShown());
    EXPECT_TRUE(completes(workspace->dropTarget()->dropCallback()(details)));
    options.onDragExited();
    drainEvents();
    EXPECT_FALSE(conversation->overlayShown());
    EXPECT_EQ(workspace->composerField()->toPlainText(), "dropped");
}

TEST_F(AssistantWorkspaceTest, PastedImageNameAndDividerNamesFollowALiveLanguageChange)
{
    create();
    Localization::instance().setLanguage(AppLanguage::simplifiedChinese);
    drainEvents();
    const AppLocalizations chinese = l10n();
    const QList<QPair<WorkspaceDivider*, QString>> dividers = {
        {workspace->historyDivider(), chinese.resizeChatHistory()},
        {workspace->analysisDivider(), chinese.resizeChatAnalysis()},
        {workspace->conversation()->composer()->handle(), chinese.resizeChatInput()},
    };
    for (const auto& [divider, name] : dividers) {
        EXPECT_EQ(divider->accessibleName(), name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(divider);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }

    QPlainTextEdit* field = workspace->composerField();
    field->setFocus();
    clipboard->image = QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([this] { return !pending().isEmpty(); }));
    EXPECT_EQ(pending(), QStringList{chinese.chatClipboardImage()});
    EXPECT_NE(chinese.chatClipboardImage(), englishLocalizations().chatClipboardImage());
    Localization::instance().setLanguage(AppLanguage::english);
}

// While a message bar sits above the composer, the conversation keeps room for it: the last entry
// scrolls up clear of the bar, and comes back down once the bar is gone.
TEST_F(AssistantWorkspaceTest, TheConversationLeavesRoomForAMessageBarAboveTheComposer)
{
    create({1000, 600});
    for (int i = 0; i < 12; ++i) {
        QTest::keyClicks(workspace->composerField(), QStringLiteral("Entry %1 with a line of text").arg(i));
        state().addMessage();
        drainEvents();
    }
    ConversationEntries* list = entries();
    const int before = list->bottomInset();
    const auto lastRowBottom = [&] {
        const QList<QWidget*> rows = list->rows();
        return rows.isEmpty() ? -1 : rows.last()->mapTo(window.get(), QPoint(0, rows.last()->height())).y();
    };
    ASSERT_TRUE(waitUntil([&] { return list->distanceFromBottom() == 0 && lastRowBottom() > 0; }));

    auto* message = new PersistentMessageBar(window.get());
    message->showMessage(QStringLiteral("Could not open the link. Copy it to use in your browser."),
                         QStringLiteral("Copy"), [] {});
    drainEvents();
    EXPECT_EQ(list->bottomInset(), before + message->height() + 8);
    ASSERT_TRUE(waitUntil([&] { return lastRowBottom() <= message->geometry().top(); }))
        << lastRowBottom() << " under the bar at " << message->geometry().top();

    message->dismiss();
    drainEvents();
    EXPECT_EQ(list->bottomInset(), before);
}

TEST_F(AssistantWorkspaceTest, AWaitingMessageSitsAboveTheComposerNotOverItsButtons)
{
    for (const QSize size : {QSize(1280, 720), QSize(400, 720)}) {
        SCOPED_TRACE(size.width());
        create(size);
        auto* message = new PersistentMessageBar(window.get());
        message->showMessage(QStringLiteral("Could not open the link. Copy it to use in your browser."),
                             QStringLiteral("Copy"), [] {});
        drainEvents();
        AssistantComposer* composer = workspace->conversation()->composer();
        const QRect composerInWindow(composer->mapTo(window.get(), QPoint(0, 0)), composer->size());
        EXPECT_LE(message->geometry().bottom(), composerInWindow.top());
        EXPECT_GE(message->geometry().top(), 0);

        // It follows the composer when that grows, and goes back down once it is gone.
        QTest::keyClick(composer->handle(), Qt::Key_Up);
        QTest::keyClick(composer->handle(), Qt::Key_Up);
        drainEvents();
        const QRect grown(composer->mapTo(window.get(), QPoint(0, 0)), composer->size());
        EXPECT_LE(message->geometry().bottom(), grown.top());
        workspace->hide();
        drainEvents();
        EXPECT_EQ(message->geometry().bottom(), window->height() - PersistentMessageBar::kMargin - 1);
    }
}
