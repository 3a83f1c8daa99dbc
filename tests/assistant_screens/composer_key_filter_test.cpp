/*
 * Sends key and input method events to a plain text field that has a ComposerKeyFilter on it, and
 * checks whether each press starts a send or is left to the field. KeyRig wires field, filter and
 * workspace state together and counts how often the state asks for a backend. Events must be
 * drained before that count is read, which sent() does.
 */
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/composer_key_filter.h"
#include "support/test_support.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace velk {
namespace {

// A send asks for its backend first; the rig counts those asks and gives none, so the send ends.
struct KeyRig {
    KeyRig()
    {
        AssistantWorkspaceServices services;
        // The lambda holds this, so a rig has to stay at one address for as long as its state
        // lives.
        services.backends = [this](std::function<void()>) -> std::unique_ptr<AssistantBackend> {
            ++sends;
            return nullptr;
        };
        state = std::make_unique<AssistantWorkspaceState>(std::move(services));
        field = std::make_unique<QPlainTextEdit>();
        new ComposerKeyFilter(field.get(), state.get());
        // Only the draft gets text. The field is not filled from it here, which is why a swallowed
        // key can be checked against an empty field.
        state->draft()->setText(QStringLiteral("hello"));
    }
    // The count is not reset, so once a rig has sent, this stays true for it.
    bool sent()
    {
        test::drainEvents();
        return sends > 0;
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(field.get(), &event);
    }
    void preedit(const QString& text)
    {
        QInputMethodEvent event(text, {});
        QCoreApplication::sendEvent(field.get(), &event);
    }
    int sends = 0;
    // Members go in reverse order: the field is destroyed before the state its filter was given,
    // and the counter outlives both.
    std::unique_ptr<AssistantWorkspaceState> state;
    std::unique_ptr<QPlainTextEdit> field;
};

TEST(ComposerKeyFilterTest, ReturnSendsUnlessAnInputMethodComposes)
{
    KeyRig rig;
    rig.preedit(QStringLiteral("ni"));
    rig.press(Qt::Key_Return);
    EXPECT_FALSE(rig.sent());
    // An empty preedit ends the composition, so the next Return is a send again, here with Control
    // held.
    rig.preedit(QString());
    rig.press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(rig.sent());
}

TEST(ComposerKeyFilterTest, ShiftReturnAndKeypadEnterStayWithTheField)
{
    KeyRig rig;
    rig.field->setPlainText(QStringLiteral("ab"));
    rig.press(Qt::Key_Return, Qt::ShiftModifier);
    rig.press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(rig.sent());
    // toPlainText() gives a line separator and a paragraph break both as a newline, so the two
    // presses count as 2 whichever kind each one inserted.
    EXPECT_EQ(
        rig.field->toPlainText().count(QChar::ParagraphSeparator) + rig.field->toPlainText().count(u'\n'), 2);
}

TEST(ComposerKeyFilterTest, HeldReturnIsSwallowed)
{
    KeyRig rig;
    rig.press(Qt::Key_Return, {}, true);
    EXPECT_FALSE(rig.sent());
    EXPECT_EQ(rig.field->toPlainText(), QString());
}

} // namespace
} // namespace velk
