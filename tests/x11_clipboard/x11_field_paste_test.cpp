#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/line_paste_guard.h"

#include "support/test_support.h"
#include "x11_selection_owner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// A single-line field with its counter, shown and focused.
struct LineField {
    QWidget host;
    LimitedLineEdit* edit;
    TextCounter* counter;

    explicit LineField(qsizetype limit)
    {
        auto* layout = new QVBoxLayout(&host);
        edit = new LimitedLineEdit(limit, TextLimitUnit::graphemes, &host);
        layout->addWidget(edit);
        counter = TextCounter::attach(edit);
        host.resize(300, 100);
        host.show();
        host.activateWindow();
        edit->setFocus();
    }
};

// Opens the field's menu as a right click at (5, 5) does and chooses its Paste; false when the
// menu did not open or its Paste could not be chosen.
bool pasteFromMenu(QWidget* field, QWidget* target)
{
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &event);
    QWidget* menu = field->findChild<QWidget*>(QStringLiteral("textFieldMenu"));
    if (!menu)
        return false;
    for (QAbstractButton* entry : menu->findChildren<QAbstractButton*>()) {
        if (entry->property("label").toString() == toolkitTexts::paste() && entry->isEnabled()) {
            entry->click();
            return true;
        }
    }
    return false;
}

} // namespace

// The paste is read aside while the UI thread answers the X server for the clipboard this program
// owns; of two pastes in a row only the later goes in, and a field closed before its text arrives
// is left alone.
TEST(X11FieldPaste, APasteIsReadAsideAndOnlyTheLatestGoesIn)
{
    if (!qtOnX())
        GTEST_SKIP() << "needs Qt on an X server (QT_QPA_PLATFORM=xcb)";
    QGuiApplication::clipboard()->setText(QString(1 << 20, u'w'));

    LimitedPlainTextEdit edit(10);
    edit.resize(200, 100);
    edit.show();
    edit.setFocus();
    int told = 0;
    QObject::connect(&edit, &LimitedPlainTextEdit::limitReached, [&told] { ++told; });
    QTest::keySequence(&edit, QKeySequence::Paste);
    edit.pasteFromClipboard();
    EXPECT_TRUE(edit.toPlainText().isEmpty()); // nothing yet: the read is still aside
    ASSERT_TRUE(waitUntil([&told] { return told > 0; }));
    EXPECT_EQ(edit.toPlainText(), QString(10, u'w'));
    EXPECT_EQ(told, 1);

    auto closing = std::make_unique<LimitedPlainTextEdit>(10);
    closing->pasteFromClipboard();
    closing.reset();
    QGuiApplication::clipboard()->clear();
}

// From another program's owner that sends a large text in increments, by Ctrl+V and by the
// middle-click paste of the primary selection: the field takes what fits and says it was cut, and
// the owner is free for the next paste.
TEST(X11FieldPaste, APasteFromAnotherProgramIsCutToTheRoomAndTold)
{
    if (!qtOnX())
        GTEST_SKIP() << "needs Qt on an X server (QT_QPA_PLATFORM=xcb)";
    const QByteArray text = patterned(1 << 20);
    const QString told = l10n().toolTextCut(displayInteger(2000));
    const struct {
        const char* name;
        const char* selection;
        std::function<void(LimitedLineEdit*)> paste;
    } ways[] = {
        {"Ctrl+V", "CLIPBOARD",
         [](LimitedLineEdit* edit) { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }},
        {"the middle-click", "PRIMARY",
         [](LimitedLineEdit* edit) {
             const QPoint at(edit->width() - 5, edit->height() / 2);
             QTest::mousePress(edit, Qt::MiddleButton, {}, at);
             QTest::mouseRelease(edit, Qt::MiddleButton, {}, at);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        XSelectionOwner owner(text, way.selection);
        ASSERT_TRUE(owner.owns());
        LineField field(2000);
        field.edit->setText(QStringLiteral("ab"));
        way.paste(field.edit);
        EXPECT_EQ(field.edit->text(), QStringLiteral("ab")); // nothing yet: the read is still aside
        ASSERT_TRUE(waitUntil([&field] { return field.edit->text().size() > 2; }));
        EXPECT_EQ(field.edit->text(), QStringLiteral("ab") + QString::fromLatin1(text.first(1998)));
        EXPECT_EQ(field.counter->notice(), told);

        field.edit->setText(QString());
        way.paste(field.edit);
        ASSERT_TRUE(waitUntil([&field] { return !field.edit->text().isEmpty(); }));
        EXPECT_EQ(field.edit->text(), QString::fromLatin1(text.first(2000)));
        EXPECT_EQ(owner.finishedTransfers(), 2);
    }
}

// An owner that never answers: the paste fails by the reader's deadline and says so where the field
// tells its limits, the field as it was; Qt is not asked again on the UI thread.
TEST(X11FieldPaste, APasteWhoseOwnerNeverAnswersIsToldAndChangesNothing)
{
    if (!qtOnX())
        GTEST_SKIP() << "needs Qt on an X server (QT_QPA_PLATFORM=xcb)";
    const QString told = l10n().pasteUnreadable();
    {
        XSelectionOwner silent("never sent", "CLIPBOARD", XSelectionOwner::Mode::silent);
        ASSERT_TRUE(silent.owns());
        LineField field(2000);
        field.edit->setText(QStringLiteral("kept"));
        QTest::keyClick(field.edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&field] { return !field.counter->notice().isEmpty(); }));
        EXPECT_EQ(field.counter->notice(), told);
        EXPECT_EQ(field.edit->text(), QStringLiteral("kept"));

        LimitedPlainTextEdit multi(2000);
        multi.show();
        multi.setFocus();
        multi.setPlainText(QStringLiteral("kept"));
        bool failed = false;
        QObject::connect(&multi, &LimitedPlainTextEdit::pasteFailed, [&failed] { failed = true; });
        QTest::keyClick(&multi, Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&failed] { return failed; }));
        EXPECT_EQ(multi.toPlainText(), QStringLiteral("kept"));

        // The menu opens without asking the owner anything, and its Paste is told the same way.
        failed = false;
        ASSERT_TRUE(pasteFromMenu(&multi, multi.viewport()));
        ASSERT_TRUE(waitUntil([&failed] { return failed; }));
        EXPECT_EQ(multi.toPlainText(), QStringLiteral("kept"));
    }
    {
        // A plain single-line field under the window's guard: said to the window.
        XSelectionOwner silent("never sent", "CLIPBOARD", XSelectionOwner::Mode::silent);
        QWidget window;
        auto* plain = new QLineEdit(&window);
        QStringList toldWindow;
        auto* guard =
            new LinePasteGuard(&window, [&toldWindow](const QString& text) { toldWindow.append(text); });
        qApp->installEventFilter(guard);
        window.show();
        plain->setText(QStringLiteral("kept"));
        QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&toldWindow] { return !toldWindow.isEmpty(); }));
        EXPECT_EQ(toldWindow, QStringList{told});
        EXPECT_EQ(plain->text(), QStringLiteral("kept"));
        ASSERT_TRUE(pasteFromMenu(plain, plain));
        ASSERT_TRUE(waitUntil([&toldWindow] { return toldWindow.size() == 2; }));
        EXPECT_EQ(toldWindow, (QStringList{told, told}));
        EXPECT_EQ(plain->text(), QStringLiteral("kept"));
        delete guard;
    }
    XSelectionOwner silent("never sent", "PRIMARY", XSelectionOwner::Mode::silent);
    ASSERT_TRUE(silent.owns());
    LimitedPlainTextEdit multi(2000);
    multi.resize(200, 100);
    multi.show();
    multi.setPlainText(QStringLiteral("kept"));
    bool failed = false;
    QObject::connect(&multi, &LimitedPlainTextEdit::pasteFailed, [&failed] { failed = true; });
    QTest::mouseClick(multi.viewport(), Qt::MiddleButton, {}, QPoint(50, 10));
    ASSERT_TRUE(waitUntil([&failed] { return failed; }));
    EXPECT_EQ(multi.toPlainText(), QStringLiteral("kept"));
}
