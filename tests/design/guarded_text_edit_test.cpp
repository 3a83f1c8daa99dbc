#include "design_test_support.h"

#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/kept_text_layout.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/line_paste_guard.h"
#include "core/widgets/text_field_menu.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

using namespace velk;

namespace {

struct Field {
    const char* name;
    std::function<std::unique_ptr<QAbstractScrollArea>()> make;
    std::function<QString(QAbstractScrollArea*)> text;
};

QString plainTextOf(QAbstractScrollArea* field)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return qobject_cast<QTextEdit*>(field)->toPlainText();
}

QMimeData* imageOnly()
{
    auto* mime = new QMimeData;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    mime->setImageData(image);
    return mime;
}

QMimeData* withText(const QString& text)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    return mime;
}

QMimeData* htmlOnly()
{
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    return mime;
}

const Field fields[] = {
    {"plain", [] { return std::make_unique<GuardedPlainTextEdit>(); }, plainTextOf},
    {"rich", [] { return std::make_unique<GuardedTextEdit>(); }, plainTextOf},
    {"limited", [] { return std::make_unique<LimitedPlainTextEdit>(100); }, plainTextOf},
};

// The entries of an open menu, top to bottom.
QList<QAbstractButton*> menuEntries(QWidget* menu)
{
    QList<QAbstractButton*> entries = menu->findChildren<QAbstractButton*>();
    std::sort(entries.begin(), entries.end(), [menu](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(menu, QPoint()).y() < b->mapTo(menu, QPoint()).y();
    });
    return entries;
}

QAbstractButton* menuEntry(QWidget* menu, const QString& label)
{
    for (QAbstractButton* entry : menuEntries(menu)) {
        if (entry->property("label").toString() == label)
            return entry;
    }
    return nullptr;
}

// Clipboard data that counts every look at it: its formats or its content.
class CountedMimeData : public QMimeData {
public:
    explicit CountedMimeData(std::shared_ptr<int> looks) : m_looks(std::move(looks)) {}
    QStringList formats() const override
    {
        ++*m_looks;
        return QMimeData::formats();
    }
    bool hasFormat(const QString& type) const override
    {
        ++*m_looks;
        return QMimeData::hasFormat(type);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override
    {
        ++*m_looks;
        return QMimeData::retrieveData(type, meta);
    }

private:
    std::shared_ptr<int> m_looks;
};

// Calls back on each resize of the watched widget.
class ResizeWatch : public QObject {
public:
    explicit ResizeWatch(std::function<void()> resized) : m_resized(std::move(resized)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

} // namespace

// Qt 6.4 crashes inserting clipboard data that holds no text. Pasting or dropping such data into a
// multi-line field does nothing; text still goes in, and only as plain text.
TEST(GuardedTextEdit, PastesAndDropsOnlyText)
{
    const struct {
        const char* name;
        std::function<QMimeData*()> mime;
        QString inserted;
    } clips[] = {
        {"empty", [] { return new QMimeData; }, QString()},
        {"image only", imageOnly, QString()},
        {"empty text", [] { return withText(QString()); }, QString()},
        {"html only", htmlOnly, QString()},
        {"text", [] { return withText(QStringLiteral("line 1\nline 2")); }, QStringLiteral("line 1\nline 2")},
    };
    for (const Field& field : fields) {
        for (const auto& clip : clips) {
            SCOPED_TRACE(std::string(field.name) + ", " + clip.name);
            const std::unique_ptr<QAbstractScrollArea> edit = field.make();
            edit->resize(200, 100);
            edit->show();
            edit->setFocus();
            QGuiApplication::clipboard()->setMimeData(clip.mime());
            QTest::keySequence(edit.get(), QKeySequence::Paste);
            EXPECT_EQ(field.text(edit.get()), clip.inserted);

            // A drag of the same data is refused unless it holds text.
            const std::unique_ptr<QMimeData> dragged(clip.mime());
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, dragged.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(edit->viewport(), &enter);
            EXPECT_EQ(enter.isAccepted(), !clip.inserted.isEmpty());
        }
    }
    QGuiApplication::clipboard()->clear();
}

// A paste or drop far past a limited field's room is cut to the room before it goes in, so the
// document never holds (nor lays out) more than fits; the cursor ends after what went in, and the
// field says it was cut.
TEST(GuardedTextEdit, ALimitedFieldCutsAPasteOrDropBeforeItGoesIn)
{
    const QString huge(1 << 20, u'w');
    const auto largestInsertion = [](QPlainTextEdit& edit) {
        auto largest = std::make_shared<int>(0);
        QObject::connect(edit.document(), &QTextDocument::contentsChange, &edit,
                         [largest](int, int, int added) { *largest = std::max(*largest, added); });
        return largest;
    };

    LimitedPlainTextEdit pasted(10);
    pasted.resize(200, 100);
    pasted.show();
    pasted.setFocus();
    pasted.setPlainText(QStringLiteral("abcdef"));
    QTextCursor cursor = pasted.textCursor();
    cursor.setPosition(3);
    pasted.setTextCursor(cursor);
    int told = 0;
    QObject::connect(&pasted, &LimitedPlainTextEdit::limitReached, [&told] { ++told; });
    const auto largest = largestInsertion(pasted);
    QGuiApplication::clipboard()->setText(huge);
    QTest::keySequence(&pasted, QKeySequence::Paste);
    EXPECT_EQ(pasted.toPlainText(), QStringLiteral("abcwwwwdef"));
    EXPECT_EQ(pasted.textCursor().position(), 7);
    EXPECT_LE(*largest, 4);
    EXPECT_EQ(told, 1);
    // At the limit nothing goes in, and it says so again.
    QTest::keySequence(&pasted, QKeySequence::Paste);
    EXPECT_EQ(pasted.toPlainText(), QStringLiteral("abcwwwwdef"));
    EXPECT_EQ(told, 2);
    // A selection makes room: the paste takes its place up to the limit.
    pasted.selectAll();
    QTest::keySequence(&pasted, QKeySequence::Paste);
    EXPECT_EQ(pasted.toPlainText(), QString(10, u'w'));
    EXPECT_EQ(told, 3);

    // A drop is held to the same room.
    LimitedPlainTextEdit dropped(5);
    dropped.resize(200, 100);
    dropped.show();
    const auto largestDropped = largestInsertion(dropped);
    const std::unique_ptr<QMimeData> mime(withText(huge));
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropped.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropped.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropped.viewport(), &drop);
    EXPECT_EQ(dropped.toPlainText(), QString(5, u'w'));
    EXPECT_LE(*largestDropped, 5);

    // A field without a limit takes it whole.
    GuardedPlainTextEdit open;
    open.setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("x").repeated(20000));
    open.paste();
    EXPECT_EQ(open.toPlainText().size(), 20000);
    QGuiApplication::clipboard()->clear();
}

// A single-line field takes a paste by every way in (Ctrl+V, Shift+Insert, the menu's Paste) only
// as far as it has room, never holding more, and the counter under it tells the cut; a drop is
// cut the same way before it reaches the field, and a read-only field takes nothing.
TEST(LimitedLineEdit, EveryPasteAndADropAreCutBeforeTheyGoInAndTold)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* edit = new LimitedLineEdit(10, TextLimitUnit::graphemes, &host);
    layout->addWidget(edit);
    TextCounter* counter = TextCounter::attach(edit);
    host.resize(300, 100);
    host.show();
    edit->setFocus();
    qsizetype largest = 0;
    QObject::connect(edit, &QLineEdit::textChanged,
                     [&largest](const QString& text) { largest = std::max(largest, text.size()); });
    const QString told = l10n().toolTextCut(QStringLiteral("10"));
    const QString huge(1 << 20, u'w');
    QGuiApplication::clipboard()->setText(huge);
    const auto fromMenu = [edit] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(edit, &event);
        QWidget* menu = edit->findChild<QWidget*>(QStringLiteral("textFieldMenu"));
        ASSERT_TRUE(menu);
        menuEntry(menu, toolkitTexts::paste())->click();
        velk::test::drainEvents();
    };
    const struct {
        const char* name;
        std::function<void()> paste;
    } ways[] = {
        {"Ctrl+V", [edit] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [edit] { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the menu's Paste", fromMenu},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        edit->setText(QStringLiteral("abc"));
        edit->setCursorPosition(1);
        EXPECT_TRUE(counter->notice().isEmpty());
        largest = 0;
        way.paste();
        EXPECT_EQ(edit->text(), QStringLiteral("a") + QString(7, u'w') + QStringLiteral("bc"));
        EXPECT_EQ(edit->cursorPosition(), 8);
        EXPECT_EQ(largest, 10);
        EXPECT_EQ(counter->notice(), told);
        EXPECT_EQ(counter->text(), QStringLiteral("10/10"));
    }
    // A paste that fits says nothing.
    edit->setText(QStringLiteral("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abcxy"));
    EXPECT_TRUE(counter->notice().isEmpty());

    // A drop.
    edit->setText(QStringLiteral("abc"));
    largest = 0;
    const std::unique_ptr<QMimeData> mime(withText(huge));
    const QPoint at(edit->width() - 5, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);
    EXPECT_EQ(edit->text(), QStringLiteral("abc") + QString(7, u'w'));
    EXPECT_EQ(largest, 10);
    EXPECT_EQ(counter->notice(), told);

    edit->setText(QStringLiteral("abc"));
    edit->setReadOnly(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    QGuiApplication::clipboard()->clear();
}

// Every editable text field opens the app's menu with the standard entries, enabled from the
// field's own state: Paste whenever the field is editable, without a look at the clipboard (Qt's
// own menu asks its owner on the UI thread, which one that never answers holds for seconds), and a
// password's selection neither copied nor cut. Its Paste is the field's own, cut to the room and told.
TEST(TextFieldMenu, PasteIsEnabledWithoutAClipboardReadAndCutToTheRoom)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QStringList guardTold;
    auto* guard = new LinePasteGuard(&window, [&guardTold](const QString& text) { guardTold.append(text); });
    qApp->installEventFilter(guard);
    auto* limitedLine = new LimitedLineEdit(10, TextLimitUnit::graphemes, &window);
    auto* plainLine = new QLineEdit(&window);
    plainLine->setMaxLength(10);
    auto* password = new QLineEdit(&window);
    password->setMaxLength(10);
    password->setEchoMode(QLineEdit::Password);
    auto* limitedText = new LimitedPlainTextEdit(10, TextLimitUnit::graphemes, &window);
    for (QWidget* field : {static_cast<QWidget*>(limitedLine), static_cast<QWidget*>(plainLine),
                           static_cast<QWidget*>(password), static_cast<QWidget*>(limitedText)})
        layout->addWidget(field);
    int limitedTold = 0;
    QObject::connect(limitedLine, &LimitedLineEdit::limitReached, [&limitedTold] { ++limitedTold; });
    QObject::connect(limitedText, &LimitedPlainTextEdit::limitReached, [&limitedTold] { ++limitedTold; });
    window.resize(400, 400);
    window.show();

    const auto lineText = [](QWidget* field) { return qobject_cast<QLineEdit*>(field)->text(); };
    const auto setLine = [](QWidget* field) {
        auto* edit = qobject_cast<QLineEdit*>(field);
        edit->setText(QStringLiteral("abc"));
        edit->setSelection(1, 1);
    };
    const auto plainText = [](QWidget* field) { return qobject_cast<QPlainTextEdit*>(field)->toPlainText(); };
    const auto setPlain = [](QWidget* field) {
        auto* edit = qobject_cast<QPlainTextEdit*>(field);
        edit->setPlainText(QStringLiteral("abc"));
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    };
    const QStringList labels{toolkitTexts::undo(),     toolkitTexts::redo(),  toolkitTexts::cut(),
                             toolkitTexts::copy(),     toolkitTexts::paste(), toolkitTexts::remove(),
                             toolkitTexts::selectAll()};
    const QList<bool> withSelection{false, false, true, true, true, true, true};
    const QList<bool> passwordSelection{false, false, false, false, true, true, true};
    const QString told = l10n().toolTextCut(QStringLiteral("10"));
    const struct {
        const char* name;
        QWidget* field;
        std::function<void(QWidget*)> set;
        std::function<QString(QWidget*)> text;
        QList<bool> enabled;
        // How the cut is told: the field's signal, or the guard's message.
        bool byGuard;
    } cases[] = {
        {"limited line", limitedLine, setLine, lineText, withSelection, false},
        {"plain line under the guard", plainLine, setLine, lineText, withSelection, true},
        {"password", password, setLine, lineText, passwordSelection, true},
        {"limited text", limitedText, setPlain, plainText, withSelection, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(c.field);
        c.field->setFocus();
        const auto looks = std::make_shared<int>(0);
        auto* data = new CountedMimeData(looks);
        data->setText(QString(1 << 20, u'w'));
        QGuiApplication::clipboard()->setMimeData(data);
        *looks = 0;
        limitedTold = 0;
        guardTold.clear();

        QWidget* target = c.field;
        if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(c.field))
            target = scrolled->viewport();
        const QPoint at = target->mapToGlobal(QPoint(5, 5));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), at);
        QCoreApplication::sendEvent(target, &event);
        QWidget* menu = c.field->findChild<QWidget*>(QStringLiteral("textFieldMenu"));
        ASSERT_TRUE(menu);
        // Its start edge at the point, right below or above it.
        EXPECT_EQ(menu->x(), at.x());
        EXPECT_TRUE(menu->geometry().adjusted(0, -1, 0, 1).contains(at));
        QStringList shown;
        QList<bool> enabled;
        for (const QAbstractButton* entry : menuEntries(menu)) {
            shown.append(entry->property("label").toString());
            enabled.append(entry->isEnabled());
        }
        EXPECT_EQ(shown, labels);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(*looks, 0);

        // "b" gives way to what fits of the paste.
        menuEntry(menu, toolkitTexts::paste())->click();
        ASSERT_TRUE(velk::test::waitUntil([&] { return c.text(c.field) != QStringLiteral("abc"); }));
        EXPECT_EQ(c.text(c.field), QStringLiteral("a") + QString(8, u'w') + QStringLiteral("c"));
        if (c.byGuard)
            EXPECT_EQ(guardTold, QStringList{told});
        else
            EXPECT_EQ(limitedTold, 1);
    }

    // A field that only shows its text keeps Qt's menu, which has no Paste.
    limitedLine->setReadOnly(true);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), limitedLine->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(limitedLine, &event);
    EXPECT_FALSE(limitedLine->findChild<QWidget*>(QStringLiteral("textFieldMenu")));
    delete guard;
    QGuiApplication::clipboard()->clear();
}

// A plain single-line field under the guard takes a paste only as far as its length allows, never
// holding more, and the cut is told to the window; a field that guards itself, or one outside the
// guarded window, is left alone.
TEST(LinePasteGuard, APlainFieldsPasteIsHeldToItsLengthAndTold)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(&window);
    plain->setMaxLength(10);
    auto* limited = new LimitedLineEdit(4, TextLimitUnit::graphemes, &window);
    layout->addWidget(plain);
    layout->addWidget(limited);
    QLineEdit outside;
    outside.setMaxLength(10);
    QStringList told;
    auto* guard = new LinePasteGuard(&window, [&told](const QString& text) { told.append(text); });
    qApp->installEventFilter(guard);
    window.show();
    qsizetype largest = 0;
    QObject::connect(plain, &QLineEdit::textChanged,
                     [&largest](const QString& text) { largest = std::max(largest, text.size()); });
    QGuiApplication::clipboard()->setText(QString(1 << 20, u'w'));

    plain->setText(QStringLiteral("abc"));
    plain->setCursorPosition(1);
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain->text(), QStringLiteral("a") + QString(7, u'w') + QStringLiteral("bc"));
    EXPECT_EQ(largest, 10);
    EXPECT_EQ(told, QStringList{l10n().toolTextCut(QStringLiteral("10"))});

    QTest::keyClick(limited, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(limited->text(), QString(4, u'w'));
    QTest::keyClick(&outside, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(outside.text(), QString(10, u'w'));
    EXPECT_EQ(told.size(), 1);

    // A paste that fits says nothing.
    plain->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain->text(), QStringLiteral("xy"));
    EXPECT_EQ(told.size(), 1);
    delete guard;
    QGuiApplication::clipboard()->clear();
}

// A field with a limit of its own, which it keeps by cutting what goes past it, is told with that
// limit, not QLineEdit's length of 32,767.
TEST(LinePasteGuard, AFieldsOwnLimitIsTheOneTold)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setProperty(kTextLimitProperty, 5);
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        if (text.size() > 5)
            field->setText(text.left(5));
    });
    layout->addWidget(field);
    QStringList told;
    auto* guard = new LinePasteGuard(&window, [&told](const QString& text) { told.append(text); });
    qApp->installEventFilter(guard);
    window.show();

    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefgh"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("abcde"));
    EXPECT_EQ(told, QStringList{l10n().toolTextCut(QStringLiteral("5"))});
    // One that fits says nothing.
    field->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("xy"));
    EXPECT_EQ(told.size(), 1);
    delete guard;
    QGuiApplication::clipboard()->clear();
}

// A paste that overflows the field goes in with the scroll bar already shown: a bar that shows
// only after the text is laid out narrows the field, and the whole text is laid out again.
TEST(GuardedTextEdit, APasteThatOverflowsIsLaidOutAtTheFieldsFinalWidth)
{
    const auto limited = [](auto edit) {
        edit->setPasteLimit(16000);
        QTextDocument* document = edit->document();
        return std::pair<std::unique_ptr<QAbstractScrollArea>, QTextDocument*>(std::move(edit), document);
    };
    const struct {
        const char* name;
        std::function<std::pair<std::unique_ptr<QAbstractScrollArea>, QTextDocument*>()> make;
    } cases[] = {
        {"plain", [&] { return limited(std::make_unique<GuardedPlainTextEdit>()); }},
        {"rich", [&] { return limited(std::make_unique<GuardedTextEdit>()); }},
    };
    QGuiApplication::clipboard()->setText(QString(1 << 20, u'w'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [edit, document] = c.make();
        edit->resize(200, 100);
        edit->show();
        edit->setFocus();
        QCoreApplication::processEvents();
        bool inserted = false;
        QObject::connect(document, &QTextDocument::contentsChange, edit.get(),
                         [&inserted] { inserted = true; });
        int narrowedAfter = 0;
        ResizeWatch watch([&] { narrowedAfter += inserted; });
        edit->viewport()->installEventFilter(&watch);

        QTest::keySequence(edit.get(), QKeySequence::Paste);
        QCoreApplication::processEvents();
        EXPECT_EQ(plainTextOf(edit.get()).size(), 16000);
        EXPECT_TRUE(edit->verticalScrollBar()->isVisible());
        EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(narrowedAfter, 0);
    }
    QGuiApplication::clipboard()->clear();
}

// The field's own document is swapped for one whose paragraphs stay shaped: what the field was set up
// with stays, and every paragraph, also one made later by typing, keeps its layout.
TEST(KeptTextLayout, TheFieldKeepsItsSetUpAndEveryParagraphStaysShaped)
{
    GuardedPlainTextEdit field;
    QFont font = field.font();
    font.setPointSize(17);
    field.setFont(font);
    field.document()->setDocumentMargin(9);
    field.setWordWrapMode(QTextOption::WrapAnywhere);
    keepShapedParagraphs(&field);
    EXPECT_EQ(field.document()->defaultFont().pointSize(), 17);
    EXPECT_EQ(field.document()->documentMargin(), 9);
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAnywhere);

    field.resize(300, 200);
    field.show();
    field.setPlainText(QString(20000, u'x'));
    field.moveCursor(QTextCursor::End);
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClicks(&field, QStringLiteral("next"));
    ASSERT_EQ(field.document()->blockCount(), 2);
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_TRUE(block.layout()->cacheEnabled()) << block.blockNumber();
        EXPECT_GT(block.layout()->lineCount(), 0) << block.blockNumber();
    }
    EXPECT_EQ(field.toPlainText(), QString(20000, u'x') + QStringLiteral("\nnext"));
    field.undo();
    EXPECT_FALSE(field.toPlainText().contains(u"next"));
}
