/*
 * Drives the assistant's composer as a widget in a test window and checks what it shows and what
 * reaches the chat state. Most tests build it through ComposerTest, change the state or send key,
 * mouse, wheel and clipboard input, then drain events or wait before looking, because much of the
 * outcome arrives in a later turn of the event loop. The tests outside that fixture check menu
 * placement and height arithmetic as plain functions. Tests that change process-wide settings,
 * such as language, appearance overrides or the application's layout direction, put them back at
 * their end.
 */
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/backdrop_blur.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/growing_text_view.h"
#include "core/widgets/safe_text.h"
#include "features/assistant/presentation/attachment_preview.h"
#include "features/assistant/presentation/composer_heights.h"
#include "features/assistant/presentation/composer_view.h"

#include "screens_fixture.h"
#include "support/contrast.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// Sharp black and white stripes, 8 wide, shifted by `offset`: what a conversation's text is to
// the blur.
class StripesWidget : public QWidget {
public:
    using QWidget::QWidget;
    // Changing this alone repaints nothing; the test calls update() after it.
    int offset = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // One black bar every 16 pixels over the white fill. With an offset of 4 the bars cover
        // columns 4 to 11, 20 to 27 and so on.
        for (int x = offset; x < width(); x += 16)
            painter.fillRect(QRect(x, 0, 8, height()), Qt::black);
    }
};

// The largest step between two neighbouring pixels along a row, in grey levels.
int sharpestStep(const QImage& image)
{
    // A hard edge between black and white gives 255. An even picture gives 0, and so does a null
    // image, whose loops do not run, so callers first wait for an image.
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 1; x < image.width(); ++x)
            most = std::max(most, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y))));
    return most;
}

// Holds one composer over the fixture's state and records what its callbacks are given. The
// composer pointer is plain and not deleted here: a test that builds a second composer in the same
// window deletes the first one itself.
class ComposerTest : public AssistantScreenTest {
protected:
    AssistantComposer* makeComposer()
    {
        AssistantComposer::Actions actions;
        actions.searchDirectory = [this](const QString& query) { searched.append(query); };
        actions.resize = [this](double d) { resizes.append(d); };
        composer = new AssistantComposer(state.get(), actions, window.get());
        // Sits in the window's top left corner. Tests that need something behind or below the
        // composer move it afterwards.
        composer->setGeometry(0, 0, 600, 200);
        showWindow();
        return composer;
    }
    // Tests put attachments into the chat directly; this tells the screen, as every state
    // operation does.
    void attach(const AssistantAttachment& attachment)
    {
        // Goes to whichever chat is current at the time, so a test that wants it in a new chat
        // calls newChat() first.
        state->currentChat()->attachments.append(attachment);
        state->setComposerFraction(state->composerFraction());
    }
    // The open menu's entries, top to bottom.
    static QList<QAbstractButton*> menuEntries(QWidget* menu)
    {
        // findChildren() follows the object tree, not the screen, so the entries are sorted by
        // their height in the menu. The menu must be laid out by then: entries that all stand at
        // the same y have no defined order.
        QList<QAbstractButton*> entries = menu->findChildren<QAbstractButton*>();
        std::sort(entries.begin(), entries.end(), [menu](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(menu, QPoint()).y() < b->mapTo(menu, QPoint()).y();
        });
        return entries;
    }
    // Reads the actions and not an open menu, so the states can be checked without opening one.
    QList<bool> menuEnabled()
    {
        QList<bool> enabled;
        for (QAction* action : composer->draftActions())
            enabled.append(action->isEnabled());
        return enabled;
    }

    AssistantComposer* composer = nullptr;
    QStringList searched;
    QList<double> resizes;
};

// The frame shows what lies behind it blurred: the copy of the stripes under it has lost their
// sharp edges. A copy is made once after the frame was painted, however often that happened in a
// turn, and blurred again only when what lies behind changed; high contrast copies nothing.
// Where the widget behind draws nothing, the copy shows the window's ground, not the colour the
// widget's own palette holds for a ground it never fills: a light window's composer turned grey.
TEST_F(ComposerTest, TheBlurShowsTheWindowsGroundWhereNothingIsDrawnBehind)
{
    // The window's ground is set to a colour of its own, so that a copy showing it cannot be
    // mistaken for the black below.
    QPalette ground = window->palette();
    ground.setColor(QPalette::Window, QColor(0xf4, 0xf5, 0xfa));
    window->setPalette(ground);
    // A plain child QWidget does not fill its background by default. Its black palette is the
    // trap: a copy that took its ground from this widget would come out black.
    auto* empty = new QWidget(window.get());
    QPalette own = empty->palette();
    own.setColor(QPalette::Window, Qt::black);
    empty->setPalette(own);
    empty->setGeometry(0, 0, 800, 600);
    makeComposer();
    composer->setGeometry(100, 300, 600, 200);
    composer->raise();
    composer->setBackdropSource(empty);
    BackdropBlur* blur = composer->backdrop();
    ASSERT_TRUE(waitUntil([blur] { return !blur->image().isNull(); }));
    const QImage copy = blur->image();
    // The centre is farthest from the edges, and blurring an even colour leaves that colour as it
    // was, so the values can be compared exactly.
    EXPECT_EQ(copy.pixelColor(copy.width() / 2, copy.height() / 2).rgb(), QColor(0xf4, 0xf5, 0xfa).rgb());
}

TEST_F(ComposerTest, TheFrameBlursWhatLiesBehindOnlyWhenItChanged)
{
    auto* stripes = new StripesWidget(window.get());
    stripes->setGeometry(0, 0, 800, 600);
    makeComposer();
    composer->setGeometry(100, 300, 600, 200);
    composer->raise();
    composer->setBackdropSource(stripes);
    BackdropBlur* blur = composer->backdrop();
    ASSERT_TRUE(waitUntil([blur] { return !blur->image().isNull(); }));
    // The counts are read further down, so a copy still under way has to finish first. If it ended
    // later it would be counted as one of the repaints.
    ASSERT_TRUE(waitUntil([blur] { return !blur->pending(); }));
    // The stripes themselves step by 255, so a limit of 40 leaves room for soft waves but not for
    // an edge.
    EXPECT_LT(sharpestStep(blur->image()), 40) << "stripes still sharp behind the frame";
    const QImage shown = composer->grab(QRect(40, 80, 520, 40)).toImage();
    EXPECT_LT(sharpestStep(shown), 40) << "the frame shows the stripes sharp";

    // Painted again with nothing changed behind: copied once more, not blurred again, and the
    // copy itself asks for no further one.
    const int copies = blur->copies();
    const int blurs = blur->blurs();
    // Qt merges updates asked for in one turn into a single paint, so five calls may add one copy,
    // not five.
    for (int i = 0; i < 5; ++i)
        composer->update();
    drainEvents();
    ASSERT_TRUE(waitUntil([blur, copies] { return blur->copies() > copies; }));
    // Drained once more so that a copy which asked for another would show up in the count below.
    drainEvents();
    EXPECT_EQ(blur->copies(), copies + 1);
    EXPECT_EQ(blur->blurs(), blurs);
    EXPECT_FALSE(blur->pending());

    // What lies behind moves: blurred again.
    stripes->offset = 4;
    stripes->update();
    // Waits for exactly one more blur. The repaints above left the count at blurs, so the whole
    // rise comes from the moved stripes.
    ASSERT_TRUE(waitUntil([blur, blurs] { return blur->blurs() == blurs + 1; }));

    // High contrast: opaque, nothing copied or drawn.
    PlatformAppearance::Overrides overrides;
    overrides.highContrast = true;
    PlatformAppearance::instance().setOverrides(overrides);
    drainEvents();
    // Taken after the switch to high contrast has settled, so that only copies caused by the
    // update below could raise it.
    const int before = blur->copies();
    composer->update();
    drainEvents();
    EXPECT_FALSE(blur->pending());
    EXPECT_TRUE(blur->image().isNull());
    EXPECT_EQ(blur->copies(), before);
    // The overrides belong to the whole process and would otherwise reach the tests that follow.
    PlatformAppearance::instance().clearOverrides();
}

TEST_F(ComposerTest, ControlsFollowTheDraftAttachmentsAndRequests)
{
    enum class Setup { empty, oneAttachment, text, otherChatInFlight, ownChatAwaiting };
    const struct {
        const char* what;
        Setup setup;
        // The same button sends and cancels, so it is enabled for an empty draft too while a
        // request runs, as the last row shows.
        bool sendEnabled;
        const char* sendTip;
        // The last four entries need draft text. The three before the directory search are also
        // off while a request runs in another chat: with the draft "second" waiting, just entry 7
        // of the four is on.
        QList<bool> menu; // entries 1 to 7
        bool fieldReadOnly;
        bool attachEnabled;
        bool modelEnabled;
        // Expected of each preview on screen. Rows without attachments have none to check, so
        // their value has no effect.
        bool removable;
    } cases[] = {
        {"empty draft, no attachment",
         Setup::empty,
         false,
         "Send",
         {true, true, true, false, false, false, false},
         false,
         true,
         true,
         false},
        {"one attachment",
         Setup::oneAttachment,
         true,
         "Send",
         {true, true, true, false, false, false, false},
         false,
         true,
         true,
         true},
        {"a draft",
         Setup::text,
         true,
         "Send",
         {true, true, true, true, true, true, true},
         false,
         true,
         true,
         false},
        {"another chat's request in flight",
         Setup::otherChatInFlight,
         true,
         "Cancel request",
         {true, true, true, false, false, false, true},
         false,
         true,
         true,
         true},
        {"own chat awaiting",
         Setup::ownChatAwaiting,
         true,
         "Cancel request",
         {true, true, true, false, false, false, false},
         true,
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is taken down and set up by hand so that each row starts with a fresh state
        // and window. The composer pointer is stale from here until makeComposer() sets it again.
        TearDown();
        SetUp();
        makeComposer();
        switch (c.setup) {
        case Setup::empty:
            break;
        case Setup::oneAttachment:
            attach(textAttachment(QStringLiteral("notes.txt"), QStringLiteral("x")));
            // The draft stays empty, so it is the attachment alone that makes sending possible in
            // this row.
            state->setDraft({});
            break;
        case Setup::text:
            state->setDraft(QStringLiteral("hello"));
            break;
        case Setup::otherChatInFlight:
            // The order matters: the request starts in the first chat, newChat() then puts another
            // one on screen, and the attachment and draft go into that one.
            send(QStringLiteral("first"));
            state->newChat();
            attach(textAttachment(QStringLiteral("notes.txt"), QStringLiteral("x")));
            state->setDraft(QStringLiteral("second"));
            break;
        case Setup::ownChatAwaiting:
            send(QStringLiteral("first"));
            // Attached after the send, so that the awaiting chat has a preview on screen whose
            // removable() can be checked.
            attach(textAttachment(QStringLiteral("notes.txt"), QStringLiteral("x")));
            break;
        }
        drainEvents();
        EXPECT_EQ(composer->sendButton()->isEnabled(), c.sendEnabled);
        EXPECT_EQ(composer->sendButton()->toolTip(), plainToolTip(QString::fromUtf8(c.sendTip)));
        EXPECT_EQ(menuEnabled(), c.menu);
        EXPECT_EQ(composer->field()->isReadOnly(), c.fieldReadOnly);
        EXPECT_EQ(composer->attachButton()->isEnabled(), c.attachEnabled);
        EXPECT_EQ(composer->modelButton()->isEnabled(), c.modelEnabled);
        EXPECT_EQ(composer->stripShown(), !state->currentChat()->attachments.isEmpty());
        EXPECT_EQ(composer->attachmentPreviews().size(), state->currentChat()->attachments.size());
        for (AttachmentPreview* preview : composer->attachmentPreviews())
            EXPECT_EQ(preview->removable(), c.removable);
    }
}

TEST_F(ComposerTest, CancelFromAnotherChatEndsThatRequest)
{
    makeComposer();
    send(QStringLiteral("first"));
    RequestPointer request = lastRequest();
    ASSERT_TRUE(request);
    state->newChat();
    state->setDraft(QStringLiteral("typing on"));
    // Lets the button take its cancel role for the new chat before it is clicked.
    drainEvents();
    EXPECT_FALSE(composer->field()->isReadOnly());
    // The draft on screen is not empty, so a click that sent instead of cancelling would clear it
    // and leave the cancel count at 0.
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return state->activeClient() == nullptr; }));
    EXPECT_EQ(backends->cancels, 1);
    // The draft of the chat on screen is untouched.
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("typing on"));
}

TEST_F(ComposerTest, TypingReachesTheDraftAndTheDraftReachesTheField)
{
    makeComposer();
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), QStringLiteral("hi there"));
    EXPECT_EQ(state->draft()->text(), QStringLiteral("hi there"));
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    state->setDraft(QStringLiteral("replaced"));
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("replaced"));
    // "replaced" has 8 characters, so the caret stands behind the last one.
    EXPECT_EQ(composer->field()->textCursor().position(), 8);
}

// A long draft is shown in folds of bounded length, while the draft, the caret and a copy see the
// text as it is: typing at the end and a selection over a fold reach the draft in its own offsets.
TEST_F(ComposerTest, ALongDraftIsShownFoldedAndKeptWhole)
{
    makeComposer();
    ComposerField* field = composer->field();
    field->setFocus();
    // 50,000 characters without a line break, many times the length of one fold.
    const QString line = QStringLiteral("0123456789").repeated(5000);
    state->setDraft(line);
    EXPECT_EQ(field->text(), line);
    // A text cut into n pieces has n - 1 folds between them, hence the minus one.
    EXPECT_GE(field->foldCount(), int(line.size() / kFoldedParagraph) - 1);
    // The position is counted in the draft's characters, so the folds before the caret add nothing
    // to it.
    EXPECT_EQ(field->textPosition(), line.size());
    QTest::keyClicks(field, QStringLiteral("!"));
    EXPECT_EQ(state->draft()->text(), line + QStringLiteral("!"));
    EXPECT_EQ(state->draft()->selectionEnd(), line.size() + 1);

    // Ten characters, "5678901234", with a fold expected among them. A copy or an offset that
    // counted the fold would come out longer or shifted.
    field->setTextSelection(2995, 3005);
    EXPECT_EQ(state->draft()->selectionStart(), 2995);
    EXPECT_EQ(state->draft()->selectionEnd(), 3005);
    field->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(2995, 10));
    QTest::keyClick(field, Qt::Key_Backspace);
    // The ten selected characters go and the typed "!" stays: 50,000 - 10 + 1 = 49,991 characters
    // are left.
    EXPECT_EQ(state->draft()->text(), QString(line).remove(2995, 10) + QStringLiteral("!"));
    EXPECT_EQ(state->draft()->selectionStart(), 2995);
    // The copy went to the application's real clipboard, which other tests share.
    QGuiApplication::clipboard()->clear();
}

TEST_F(ComposerTest, ASendKeepsTheFocusAndAReturnedDraftItsCaretUnlessTheUserMovedOn)
{
    enum class End { noModel, failed, focusMovedThenFailed, cancelled, answered };
    const struct {
        const char* what;
        End end;
        bool fieldFocused;
        QString fieldText;
    } cases[] = {
        {"no model chosen", End::noModel, true, QStringLiteral("hello")},
        {"the request failed", End::failed, true, QStringLiteral("hello")},
        {"focus moved elsewhere, then the request failed", End::focusMovedThenFailed, false,
         QStringLiteral("hello")},
        {"the request was cancelled", End::cancelled, true, QStringLiteral("hello")},
        {"answered: nothing comes back", End::answered, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The models are emptied after SetUp() and before the composer is built, so the Return
        // below finds none to send to.
        if (c.end == End::noModel)
            storeModels({});
        makeComposer();
        auto* elsewhere = new QLineEdit(window.get());
        // Placed at y 300, below the composer's 200 pixels, so that a click meant for it does not
        // land on the composer.
        elsewhere->setGeometry(0, 300, 200, 30);
        elsewhere->show();
        window->activateWindow();
        // hasFocus() is false for any widget in a window that is not active, so the focus checks
        // mean something only after this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        composer->field()->setFocus();
        QTest::keyClicks(composer->field(), QStringLiteral("hello"));
        QTest::keyClick(composer->field(), Qt::Key_Return);
        // The send leaves the keyboard in the composer.
        EXPECT_TRUE(composer->field()->hasFocus());
        switch (c.end) {
        case End::noModel:
            break;
        case End::failed:
            // The request starts in a later turn. Until it is there lastRequest() gives null, and
            // failing or answering it would go through a null pointer.
            ASSERT_TRUE(waitUntil([&] { return lastRequest() != nullptr; }));
            lastRequest()->fail(ModelFailure::network);
            break;
        case End::focusMovedThenFailed:
            ASSERT_TRUE(waitUntil([&] { return lastRequest() != nullptr; }));
            QTest::mouseClick(elsewhere, Qt::LeftButton);
            ASSERT_TRUE(elsewhere->hasFocus());
            lastRequest()->fail(ModelFailure::network);
            break;
        case End::cancelled:
            ASSERT_TRUE(waitUntil([&] { return lastRequest() != nullptr; }));
            // While the chat awaits its reply this button cancels, so no other control is needed
            // to end the request.
            QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
            break;
        case End::answered:
            ASSERT_TRUE(waitUntil([&] { return lastRequest() != nullptr; }));
            lastRequest()->answer(replyOf(QStringLiteral("hi")));
            break;
        }
        // The request must be over before the field is looked at. The drain after it lets the
        // returned draft and the focus settle.
        ASSERT_TRUE(waitUntil([&] { return state->activeClient() == nullptr; }));
        drainEvents();
        EXPECT_EQ(composer->field()->toPlainText(), c.fieldText);
        EXPECT_FALSE(composer->field()->isReadOnly());
        EXPECT_EQ(composer->field()->hasFocus(), c.fieldFocused);
        // The other field has the focus in one row only, the one that clicked it. A returned draft
        // must not pull the keyboard back.
        EXPECT_EQ(elsewhere->hasFocus(), c.end == End::focusMovedThenFailed);
        if (c.fieldFocused) {
            // The caret at the end, so typing goes on where it stopped.
            EXPECT_FALSE(composer->field()->textCursor().hasSelection());
            // Position 5 for a returned "hello", 0 after an answer, where the field is empty.
            EXPECT_EQ(composer->field()->textCursor().position(), c.fieldText.size());
            QTest::keyClicks(composer->field(), QStringLiteral(" again"));
            EXPECT_EQ(state->draft()->text(), c.fieldText + QStringLiteral(" again"));
        }
    }
}

TEST_F(ComposerTest, RemovingTheLastAttachmentDropsTheStrip)
{
    makeComposer();
    attach(imageAttachment(QStringLiteral("photo.png")));
    // Measured while the strip is shown, so that the difference after the removal is the strip's
    // height and nothing else.
    const int withStrip = composer->minimumInputHeight();
    ASSERT_EQ(composer->attachmentPreviews().size(), 1);
    AttachmentPreview* preview = composer->attachmentPreviews().first();
    EXPECT_TRUE(preview->isImage());
    EXPECT_EQ(preview->accessibleName(), QStringLiteral("photo.png"));
    EXPECT_EQ(preview->removeButton()->toolTip(), plainToolTip(QStringLiteral("Remove attachment")));
    QTest::mouseClick(preview->removeButton(), Qt::LeftButton);
    // The click changes the chat. The strip and the minimum height are read only after the pending
    // events have run.
    drainEvents();
    EXPECT_TRUE(state->currentChat()->attachments.isEmpty());
    EXPECT_FALSE(composer->stripShown());
    EXPECT_EQ(composer->minimumInputHeight(), withStrip - composerHeights::kAttachmentStrip);
}

TEST_F(ComposerTest, AnImagesRemoveButtonStandsOutOverAnyPicture)
{
    makeComposer();
    // Over a white picture its disc shows; over a black one its ring and cross do.
    const struct {
        QColor fill;
        // The least part of the button's rectangle that must stand out from the picture. A disc
        // filling a square covers about 0.79 of it, so 0.5 leaves room for the cross and soft
        // edges. Over black just thin lines count, so 0.1 is enough.
        double share;
    } cases[] = {{Qt::white, 0.5}, {Qt::black, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill.name().toStdString());
        QImage picture(200, 200, QImage::Format_RGB32);
        picture.fill(c.fill);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // PNG keeps the colour exactly, so the tile can be compared with the plain fill.
        picture.save(&buffer, "PNG");
        AssistantAttachment attachment = imageAttachment(QStringLiteral("photo.png"));
        attachment.bytes = png;
        // Both rows use the same chat and attach() appends, so without this the second row would
        // have two previews.
        state->currentChat()->attachments.clear();
        attach(attachment);
        ASSERT_EQ(composer->attachmentPreviews().size(), 1);
        AttachmentPreview* preview = composer->attachmentPreviews().first();
        // The thumbnail is not there at once. Grabbed too early, the tile would not show the
        // picture yet.
        ASSERT_TRUE(waitUntil([&] { return preview->thumbnail().has_value(); }));
        const QRect button = preview->removeButton()->geometry();
        // At the upper end corner, inside the tile.
        EXPECT_GT(button.left(), preview->width() / 2);
        EXPECT_GT(button.top(), 0);
        EXPECT_LE(button.right(), preview->width() - 1);
        const QImage tile = preview->grab().toImage();
        // Geometry is in logical pixels and the grabbed image in device pixels. At a ratio of 2
        // the point (10, 6) is read from pixel (20, 12).
        const qreal ratio = tile.devicePixelRatio();
        int standingOut = 0;
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x) {
                // 3 to 1 is the WCAG ratio for controls and graphics; the 4.5 further down is the
                // one for normal text.
                if (contrastRatio(tile.pixelColor((QPointF(x, y) * ratio).toPoint()), c.fill) >= 3.0)
                    ++standingOut;
            }
        }
        EXPECT_GE(standingOut, c.share * button.width() * button.height());
    }
    const ColorScheme& scheme = ThemeContext::instance().theme().scheme;
    EXPECT_GE(contrastRatio(scheme.onInverseSurface, scheme.inverseSurface), 4.5);
}

// The model's name stands level with the attach and send buttons and its drop-down sign. The
// label draws its line at its own top, so it must be one line high and centred, not stretched
// over the whole button (the name sat at the top of the taller button).
TEST_F(ComposerTest, TheModelLabelIsCentredOnTheToolbar)
{
    makeComposer();
    QPushButton* button = composer->modelButton();
    auto* label = button->findChild<ElidedLabel*>();
    ASSERT_NE(label, nullptr);
    // The button has to be taller than one line of the label, otherwise a stretched label and a
    // centred one would look the same here.
    ASSERT_GT(button->height(), label->heightForWidth(label->width()));
    EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
    // Only direct children are compared, since geometry() is relative to the parent and so shares
    // the button's coordinates. One pixel is allowed because the centre of an even height is
    // rounded.
    for (const QWidget* part : button->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_NEAR(part->geometry().center().y(), button->rect().center().y(), 1)
            << part->metaObject()->className();
}

TEST_F(ComposerTest, TheSendArrowPointsTheWayTheTextReads)
{
    makeComposer();
    QToolButton* send = composer->sendButton();
    const QSize size = send->iconSize();
    const QImage leftToRight = send->icon().pixmap(size).toImage();
    window->setLayoutDirection(Qt::RightToLeft);
    // The direction change reaches the button as an event, and the icon is read again only after
    // that.
    drainEvents();
    const QImage rightToLeft = send->icon().pixmap(size).toImage();
    // Needed beside the mirror check: an icon that is the same on both sides would pass that one
    // without ever turning.
    EXPECT_NE(rightToLeft, leftToRight);
    // Brought to one format first, because images of different formats do not compare equal even
    // where their pixels look the same.
    EXPECT_EQ(rightToLeft.convertToFormat(leftToRight.format()), leftToRight.mirrored(true, false));
    window->setLayoutDirection(Qt::LeftToRight);
    drainEvents();
    EXPECT_EQ(send->icon().pixmap(size).toImage(), leftToRight);
}

// An empty field's caret stands where its hint starts: at the right edge in a right-to-left window
// (Qt alone puts an empty line's caret at the left whatever the direction), and it is drawn there.
TEST_F(ComposerTest, TheEmptyFieldsCaretStandsAtTheStartEdge)
{
    makeComposer();
    ComposerField* field = composer->field();
    // Both edges are measured from this margin, which Qt keeps free around the text of a document.
    const int margin = int(field->document()->documentMargin());
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        window->setLayoutDirection(direction);
        field->setFocus();
        drainEvents();
        ASSERT_TRUE(field->toPlainText().isEmpty());
        const QRect caret = field->caretRect();
        const int width = field->viewport()->width();
        if (direction == Qt::RightToLeft) {
            // QRect::right() is the last pixel inside the rectangle. In a viewport 500 wide with a
            // margin of 4, columns 496 to 499 are margin and the caret ends at 500 - 4 - 1 = 495.
            EXPECT_EQ(caret.right(), width - margin - 1);
            EXPECT_EQ(field->cursorWidth(), 0); // Qt's own, at the left, is not drawn
            const QImage shot = field->viewport()->grab().toImage();
            // The geometry alone would not prove that anything is painted, so the pixel at the
            // caret's centre is compared with the text colour.
            EXPECT_EQ(shot.pixelColor(caret.center()), field->palette().color(QPalette::Text));
        } else {
            EXPECT_LE(caret.left(), margin + 1);
            EXPECT_GT(field->cursorWidth(), 0);
        }
        // Typed text places the caret as Qt does.
        QTest::keyClicks(field, QStringLiteral("a"));
        EXPECT_EQ(field->caretRect(), field->cursorRect());
        EXPECT_GT(field->cursorWidth(), 0);
        // The next direction has to start from an empty field again, as the assertion above
        // demands.
        field->clear();
    }
    window->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(ComposerTest, AnEnglishHintKeepsItsEllipsisAtItsEndInARightToLeftWindow)
{
    makeComposer();
    const QString hint = composer->field()->placeholderText();
    // The hint ends in the single character U+2026, not in three dots. Without it indexOf() gives
    // -1 and the assertion below stops the test.
    const qsizetype ellipsis = hint.indexOf(QChar(0x2026));
    // A letter inside the run: the cursor at the run's edge is ambiguous in mixed directions.
    const qsizetype word = hint.indexOf(QStringLiteral("message"));
    ASSERT_GT(ellipsis, word);
    // Laid out as the field lays out its hint in a right-to-left window.
    QTextLayout layout(hint, composer->field()->font());
    QTextOption option;
    // The base direction is forced, as in a right-to-left window. A trailing neutral character
    // then moves to the left of an English text unless something in the hint holds it in place.
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(600);
    layout.endLayout();
    // The larger x lies further right, so the ellipsis stands behind the word, where an English
    // reader expects it.
    EXPECT_GT(line.cursorToX(int(ellipsis)), line.cursorToX(int(word)));
}

TEST_F(ComposerTest, DraftMenuEntriesFitTheMenuWidthOrSayTheRestInATip)
{
    makeComposer();
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        Localization::instance().setLanguage(language);
        // Fetched after the language was set, so that the expected labels are in the language the
        // menu is about to open in.
        const AppLocalizations texts = l10n();
        const QStringList labels = {texts.chatPickFiles(),     toolkitTexts::paste(), texts.chatPasteImage(),
                                    texts.chatAddMessage(),    texts.aiPlanTool(),    texts.chatWebSearch(),
                                    texts.directoryRecommend()};
        composer->toggleDraftMenu();
        QWidget* menu = composer->draftMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        EXPECT_LE(menu->width(), AssistantComposer::kMenuMaxWidth);
        const QList<QAbstractButton*> entries = menuEntries(menu);
        ASSERT_EQ(entries.size(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(entries.at(i)->property("label").toString(), labels.at(i));
            // Whole on the entry, else whole in its tip.
            const QFontMetrics metrics(ThemeContext::of(menu).text.bodyLarge.font());
            // The sum adds 62 pixels to the text's width: a label of 200 pixels needs an entry of
            // 262. A narrower entry must carry the whole label in its tip.
            if (metrics.horizontalAdvance(labels.at(i)) + 2 * 12 + 24 + 12 + 2 > entries.at(i)->width()) {
                EXPECT_EQ(entries.at(i)->toolTip(), plainToolTip(labels.at(i))) << i;
            }
        }
        composer->toggleDraftMenu();
        // Waits until the menu is gone, because the next toggle would otherwise meet the old one,
        // with labels in the old language.
        EXPECT_TRUE(waitUntil([&] { return !composer->draftMenu(); }));
    }
    Localization::instance().setLanguage(AppLanguage::english);
}

TEST_F(ComposerTest, MenuSearchesTheDirectoryWithTheTrimmedDraft)
{
    makeComposer();
    state->setDraft(QStringLiteral("  weather sites \n"));
    // Index 6 is the directory search, the last of the seven. Triggering the action needs no open
    // menu.
    composer->draftActions().at(6)->trigger();
    // The blanks at both ends and the newline are cut off; the one between the words stays.
    EXPECT_EQ(searched, QStringList{QStringLiteral("weather sites")});
    const QStringList labels = [&] {
        QStringList texts;
        for (QAction* action : composer->draftActions())
            texts.append(action->text());
        return texts;
    }();
    EXPECT_EQ(labels,
              (QStringList{"Choose files", toolkitTexts::paste(), "Paste image", "Add message to this chat",
                           "Find a tool with AI", "Search the web with AI", "Search the website directory"}));
}

// The field's menu is the app's, its Paste the workspace's paste (which reads the clipboard off the
// UI thread); while the chat awaits its reply the field only shows its text, and so does the menu.
TEST_F(ComposerTest, TheFieldsMenuPastesThroughTheWorkspace)
{
    makeComposer();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    composer->field()->setFocus();
    // The text is put into the fixture's clipboard, not the system's, so finding it in the draft
    // shows which way the paste went.
    clipboard->current = QStringLiteral("pasted");
    const auto labels = [this](QWidget* menu) {
        QStringList texts;
        for (QAbstractButton* entry : menuEntries(menu))
            texts.append(entry->property("label").toString());
        return texts;
    };
    QWidget* menu = composer->openFieldMenu(composer->field()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(labels(menu), (QStringList{toolkitTexts::undo(), toolkitTexts::redo(), toolkitTexts::cut(),
                                         toolkitTexts::copy(), toolkitTexts::paste(), toolkitTexts::remove(),
                                         toolkitTexts::selectAll()}));
    // Index 4 is Paste, as the list above has just confirmed.
    menuEntries(menu).at(4)->click();
    // The clipboard is read outside this turn, so the text arrives in the draft some time after
    // the click.
    EXPECT_TRUE(waitUntil([&] { return state->draft()->text() == QLatin1String("pasted"); }));

    send(QStringLiteral("question"));
    QWidget* awaiting = composer->openFieldMenu(composer->field()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(awaiting);
    // With the field read-only, only the entries that change nothing are left.
    EXPECT_EQ(labels(awaiting), (QStringList{toolkitTexts::copy(), toolkitTexts::selectAll()}));
    awaiting->close();
}

// The draft menu opens at the composer's lower start corner, flips above the composer when the
// window has no room below, and otherwise slides along the window's edges: never onto the desktop.
TEST(DraftMenuPosition, StaysInsideTheWindowInEitherDirection)
{
    // contains() further down counts whole pixels, so a menu may end exactly at the edge: x 212
    // with a width of 288 ends at 500.
    const QRect window(100, 100, 400, 600); // right edge 500, bottom 700
    const QSize menu(288, 300);
    const struct {
        const char* what;
        // Gives y. Below means 8 under the composer: 200 + 136 + 8 = 344, and 344 + 300 still fits
        // above 700. A composer at 556 would put the menu's end at 1000, so it goes above: 556 - 8
        // - 300 = 248. With no room either way it rests on the window's bottom: 400 - 260 = 140.
        QRect composer;
        QSize menu;
        QRect window;
        // Gives x. Left to right the menu starts at the composer's left edge, 116; right to left
        // it ends at the right edge: 116 + 368 - 288 = 196. Past an edge it slides back: 300
        // becomes 500 - 288 = 212, and 100 + 200 - 288 = 12 becomes 100.
        bool rtl;
        QPoint expected;
    } cases[] = {
        {"room below", {116, 200, 368, 136}, menu, window, false, {116, 344}},
        {"room below, right to left", {116, 200, 368, 136}, menu, window, true, {196, 344}},
        {"no room below: above", {116, 556, 368, 136}, menu, window, false, {116, 248}},
        {"no room below, right to left", {116, 556, 368, 136}, menu, window, true, {196, 248}},
        {"no room either side", {116, 256, 368, 136}, {288, 260}, {100, 100, 400, 300}, false, {116, 140}},
        {"start corner past the right edge", {300, 200, 150, 136}, menu, window, false, {212, 344}},
        {"start corner past the left edge", {100, 200, 200, 136}, menu, window, true, {100, 344}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = AssistantComposer::draftMenuPosition(c.menu, c.composer, c.window, c.rtl);
        EXPECT_EQ(at, c.expected);
        // Also guards the table itself: an expected point that put the menu outside the window
        // would fail here.
        EXPECT_TRUE(c.window.contains(QRect(at, c.menu)));
    }
}

TEST_F(ComposerTest, TheDraftMenuOpensInsideANarrowWindow)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        // Set for the whole application before the composer is built, and put back after the loop.
        QGuiApplication::setLayoutDirection(direction);
        window->resize(400, 600);
        makeComposer();
        // The composer starts at 600 - 8 - 136 = 456 and leaves 8 pixels below it, so the menu has
        // to open above.
        composer->setGeometry(16, 600 - 8 - 136, 368, 136);
        drainEvents();
        composer->toggleDraftMenu();
        // A QPointer turns null when the menu is deleted, so the closing check below may look at
        // it in either case.
        QPointer<QWidget> menu = composer->draftMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // The menu's geometry is compared in screen coordinates, so the window and the composer
        // are mapped to them too.
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect own(composer->mapToGlobal(QPoint(0, 0)), composer->size());
        EXPECT_TRUE(area.contains(menu->geometry())) << menu->geometry().x() << "," << menu->geometry().y()
                                                     << " " << menu->width() << "x" << menu->height();
        // Above the composer, from its start edge.
        EXPECT_LE(menu->geometry().bottom(), own.top());
        if (direction == Qt::RightToLeft)
            EXPECT_EQ(menu->geometry().right(), own.right());
        else
            EXPECT_EQ(menu->geometry().left(), own.left());
        composer->toggleDraftMenu();
        EXPECT_TRUE(waitUntil([&] { return !menu || !menu->isVisible(); }));
        // Each pass builds its own composer in the same window, so the old one has to go first.
        delete composer;
        composer = nullptr;
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// In a short window the menu keeps its limit (0.65 of the window's height) and scrolls inside it:
// the arrow keys reach every entry and keep it in view (Up from the top goes round to the last,
// which Return then chooses), and the wheel brings every entry under the mouse, which chooses it.
TEST_F(ComposerTest, EveryDraftMenuEntryIsReachableInAShortWindow)
{
    for (const QSize size : {QSize(400, 420), QSize(1280, 500)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        makeComposer();
        composer->setGeometry(16, size.height() - 8 - 136, size.width() - 32, 136);
        // Draft text turns on all seven entries. With an empty one the last four would be disabled
        // and could be neither focused nor chosen.
        state->setDraft(QStringLiteral("weather sites"));
        drainEvents();
        const auto open = [&] {
            composer->toggleDraftMenu();
            QWidget* menu = composer->draftMenu();
            EXPECT_NE(menu, nullptr);
            EXPECT_TRUE(menu && waitUntil([&] { return menu->isVisible(); }));
            return menu;
        };
        // True only when the whole entry lies in the visible part of the scroll area; one that is
        // cut off does not count.
        const auto inView = [](QWidget* menu, QWidget* entry) {
            auto* scroll = menu->findChild<QScrollArea*>();
            const QRect shown(entry->mapTo(scroll->viewport(), QPoint()), entry->size());
            return scroll->viewport()->rect().contains(shown);
        };

        QPointer<QWidget> menu = open();
        ASSERT_TRUE(menu);
        // At most 273 pixels in the window 420 high and 325 in the one 500 high.
        EXPECT_LE(menu->height(), int(size.height() * 0.65));
        QList<QAbstractButton*> entries = menuEntries(menu);
        ASSERT_EQ(entries.size(), 7);
        // Makes sure there is something to scroll. If all entries fitted, the checks below would
        // pass without any scrolling.
        EXPECT_FALSE(inView(menu, entries.last())) << "the list is longer than the menu";
        for (int i = 0; i < 7; ++i) {
            // No key is pressed for the first entry, so this also checks that an opened menu puts
            // the focus there.
            if (i > 0)
                QTest::keyClick(menu->focusWidget(), Qt::Key_Down);
            EXPECT_EQ(menu->focusWidget(), entries.at(i)) << i;
            EXPECT_TRUE(inView(menu, entries.at(i))) << i;
        }
        QTest::keyClick(menu->focusWidget(), Qt::Key_Home);
        EXPECT_TRUE(inView(menu, entries.first()));
        QTest::keyClick(menu->focusWidget(), Qt::Key_Up);
        EXPECT_EQ(menu->focusWidget(), entries.last());
        EXPECT_TRUE(inView(menu, entries.last()));
        QTest::keyClick(menu->focusWidget(), Qt::Key_Return);
        // The last entry searches the directory, so one more recorded query proves that Return
        // chose it.
        EXPECT_TRUE(waitUntil([&] { return searched.size() == 1; }));
        EXPECT_TRUE(waitUntil([&] { return !menu; }));

        menu = open();
        ASSERT_TRUE(menu);
        // The earlier list points into the menu that has just been destroyed, so it is read anew.
        entries = menuEntries(menu);
        auto* viewport = menu->findChild<QScrollArea*>()->viewport();
        for (int i = 0; i < 7; ++i) {
            // The limit of 20 notches ends the loop if the wheel has no effect, and the check
            // after it then fails instead of hanging.
            for (int turn = 0; turn < 20 && !inView(menu, entries.at(i)); ++turn) {
                const QPoint at = viewport->rect().center();
                // An angle of 120 is one notch of a usual wheel; the minus sign scrolls towards
                // the end of the list.
                QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &wheel);
            }
            EXPECT_TRUE(inView(menu, entries.at(i))) << i;
        }
        QTest::mouseClick(entries.last(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return searched.size() == 2; }));
        EXPECT_TRUE(waitUntil([&] { return !menu; }));
        delete composer;
        composer = nullptr;
        // The next window size counts its queries from 1 again.
        searched.clear();
    }
}

// An image given to the field as data without text (the system's own paste of an image) becomes a
// pending attachment named like a clipboard image; text still goes in as text; an image of another
// type, empty image data and an awaiting chat's read-only field are handled as the inputs say.
TEST_F(ComposerTest, AnImageHandedToTheFieldAsDataBecomesAnAttachment)
{
    makeComposer();
    ComposerField* field = composer->field();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    QMimeData image;
    image.setData(QStringLiteral("image/png"), png);
    // The field asks this before it accepts a paste or drop, so a refusal here would keep the
    // image from ever being inserted.
    EXPECT_TRUE(field->canInsertFromMimeData(&image));
    field->insertFromMimeData(&image);
    ASSERT_TRUE(waitUntil([&] { return state->currentChat()->attachments.size() == 1; }));
    EXPECT_EQ(state->currentChat()->attachments.first().name, QStringLiteral("Clipboard image"));
    // The attachment holds the bytes as they were handed over, not a picture encoded again.
    EXPECT_EQ(state->currentChat()->attachments.first().bytes, png);
    EXPECT_TRUE(state->draft()->text().isEmpty());

    QMimeData both;
    both.setData(QStringLiteral("image/png"), png);
    both.setText(QStringLiteral("words"));
    field->insertFromMimeData(&both);
    drainEvents();
    // With both kinds present the text wins, and the count below shows that the image is not added
    // as well.
    EXPECT_EQ(state->draft()->text(), QStringLiteral("words"));
    EXPECT_EQ(state->currentChat()->attachments.size(), 1);

    QMimeData gif;
    // The header is all there is. The type alone has to be enough for the refusal.
    gif.setData(QStringLiteral("image/gif"), QByteArray("GIF89a"));
    EXPECT_FALSE(field->canInsertFromMimeData(&gif));

    QMimeData empty;
    // A type the field takes, but without content: it passes the first question and fails only
    // when inserted, which the user sees as a notice in the chat.
    empty.setData(QStringLiteral("image/webp"), QByteArray());
    EXPECT_TRUE(field->canInsertFromMimeData(&empty));
    field->insertFromMimeData(&empty);
    ASSERT_TRUE(waitUntil([&] { return state->currentChat()->error.has_value(); }));
    EXPECT_EQ(state->currentChat()->error->notice, ChatNotice::attachmentFailed);
    EXPECT_EQ(state->currentChat()->attachments.size(), 1);

    // A text-only request, so that it starts and the chat awaits its reply.
    state->currentChat()->attachments.clear();
    send(QStringLiteral("question"));
    drainEvents();
    ASSERT_TRUE(field->isReadOnly());
    // The same image was accepted at the start, so the difference comes from the awaiting chat
    // alone.
    EXPECT_FALSE(field->canInsertFromMimeData(&image));
}

TEST_F(ComposerTest, PasteFollowsTheUiLanguage)
{
    Localization::instance().setLanguage(AppLanguage::german);
    // The text comes from the toolkit's strings, which have to follow the app's language as its
    // own strings do.
    EXPECT_EQ(toolkitTexts::paste(), QStringLiteral("Einfügen"));
    Localization::instance().setLanguage(AppLanguage::english);
    EXPECT_EQ(toolkitTexts::paste(), QStringLiteral("Paste"));
}

TEST(ComposerHeightsTest, ResizeAndMinimumsFollowTheRules)
{
    const TextTheme text = TextTheme::defaults();
    const int least = composerHeights::minimumInputHeight(text, false);
    // Two lines of 16 px body text at a line height of 24, plus 88.
    EXPECT_EQ(least, 136);
    // The attachment strip adds 80, whatever the text size.
    EXPECT_EQ(composerHeights::minimumInputHeight(text, true), least + 80);

    const double tall = 700;
    const int display = composerHeights::minimumDisplayHeight(tall, least, text, false);
    EXPECT_EQ(display, 112);
    // A short window without a notice keeps at least 48 (one title line is 24); a notice 112.
    EXPECT_EQ(composerHeights::minimumDisplayHeight(least + 119, least, text, false), 48);
    EXPECT_EQ(composerHeights::minimumDisplayHeight(least + 120, least, text, false), 112);
    EXPECT_EQ(composerHeights::minimumDisplayHeight(least + 119, least, text, true), 112);

    const struct {
        const char* what;
        // The new height is present plus delta, kept within bounds: 136 - 40 = 96 is raised to
        // 136, 136 + 64 = 200 stands, and 136 + 2000 is cut to 700 - 8 - 112 = 580.
        double present;
        double delta;
        double height;
        // The share of the height without the gap of 8: 200 / 692 in the third row, 580 / 692 in
        // the last. At the minimum there is none, so the input goes back to following its least
        // height.
        std::optional<double> fraction;
    } cases[] = {
        {"below least", double(least), -40, double(least), std::nullopt},
        {"back to least", 200, -64, double(least), std::nullopt},
        {"taller", double(least), 64, double(least + 64), (least + 64) / (tall - 8)},
        {"up to the conversation's minimum", double(least), 2000, tall - 8 - display,
         (tall - 8 - display) / (tall - 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const composerHeights::Resized r = composerHeights::resize(c.present, c.delta, tall, least, display);
        EXPECT_DOUBLE_EQ(r.height, c.height);
        EXPECT_EQ(r.fraction.has_value(), c.fraction.has_value());
        // A mismatch is already reported above without ending the test, so both are checked before
        // they are read.
        if (r.fraction && c.fraction) {
            EXPECT_DOUBLE_EQ(*r.fraction, *c.fraction);
        }
    }
    // A kept share applies to a new height within the bounds.
    EXPECT_DOUBLE_EQ(composerHeights::height(tall, least, display, std::nullopt), least);
    // Half of 692 is 346, which lies between 136 and 580 and is taken as it is.
    EXPECT_DOUBLE_EQ(composerHeights::height(tall, least, display, 0.5), (tall - 8) * 0.5);
    // Half of 252 is 126, below the least height, so 136 is used.
    EXPECT_DOUBLE_EQ(composerHeights::height(260, least, 112, 0.5), least);
}

TEST(ComposerHeightsTest, LargerTextRaisesBothMinimums)
{
    PlatformAppearance::Overrides overrides;
    overrides.textScale = 1.5;
    PlatformAppearance::instance().setOverrides(overrides);
    // The theme is built when it is applied, so the new scale shows in it only after this call,
    // and the cleared one only after the second.
    ThemeContext::instance().apply(Brightness::light);
    // A copy, not a reference, so it keeps the scaled sizes when the theme is applied again below.
    const TextTheme scaled = ThemeContext::instance().theme().text;
    PlatformAppearance::instance().clearOverrides();
    ThemeContext::instance().apply(Brightness::light);
    const TextTheme normal = ThemeContext::instance().theme().text;

    const int least = composerHeights::minimumInputHeight(normal, false);
    const int scaledLeast = composerHeights::minimumInputHeight(scaled, false);
    EXPECT_GT(scaledLeast, least);
    // The title line only counts once it is above the floor: compare at a large scale too.
    TextTheme huge = normal;
    // Only the title size differs between the two themes compared next, and both calls get the
    // same least height, so a larger result can come from the title line alone.
    huge.titleMedium.size *= 6;
    EXPECT_GT(composerHeights::minimumDisplayHeight(800, least, huge, true),
              composerHeights::minimumDisplayHeight(800, least, normal, true));
}

} // namespace
} // namespace velk::test
