/*
 * Builds the context menu of a text field and runs the entry chosen. The field, a line edit or one
 * of the two multi-line editors, is first reduced to a snapshot of what is possible now plus one
 * closure per edit, so the menu code needs no knowledge of the widget's type. Those become a list
 * of actions, mirrored one for one into menu entries, and the index handed back on a choice picks
 * the action to run. The closures hold the field by plain pointer, so they are run only after a
 * guarded pointer shows the field still exists.
 */
#include "core/widgets/text_field_menu.h"

#include "core/localization/qt_translations.h"
#include "core/widgets/app_dropdown.h"

#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <utility>

namespace velk {

namespace {

// One entry: its label, whether it may be chosen now, and what it does to the field.
struct FieldAction {
    QString label;
    bool enabled = false;
    // Empty for a divider, and also for entries of an unsupported field.
    std::function<void()> run;
};

struct FieldState {
    bool editable = false;
    bool undo = false;
    bool redo = false;
    bool selection = false;
    // A password's selection is neither copied nor cut.
    bool copyable = false;
    bool selectAll = false;
};

FieldState stateOf(const QLineEdit* edit)
{
    FieldState state;
    state.editable = !edit->isReadOnly();
    state.undo = state.editable && edit->isUndoAvailable();
    state.redo = state.editable && edit->isRedoAvailable();
    state.selection = edit->hasSelectedText();
    state.copyable = state.selection && edit->echoMode() == QLineEdit::Normal;
    // Off once everything is selected: with "hello", a selection of 5 characters disables it and
    // one of 3 leaves it on.
    state.selectAll = !edit->text().isEmpty() && edit->selectedText().size() != edit->text().size();
    return state;
}

// A template because the two multi-line editors have these methods in common but no shared base
// class that declares them. Unlike for a line edit, select all stays enabled when the whole text
// is already selected.
template <typename Edit> FieldState textStateOf(const Edit* edit)
{
    FieldState state;
    state.editable = !edit->isReadOnly();
    const QTextDocument* document = edit->document();
    state.undo = state.editable && edit->isUndoRedoEnabled() && document->isUndoAvailable();
    state.redo = state.editable && edit->isUndoRedoEnabled() && document->isRedoAvailable();
    state.selection = edit->textCursor().hasSelection();
    state.copyable = state.selection;
    state.selectAll = !document->isEmpty();
    return state;
}

template <typename Edit> void deleteSelection(Edit* edit)
{
    // textCursor() returns a copy, so the cursor is handed back to the editor after the removal.
    QTextCursor cursor = edit->textCursor();
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

// What each entry does to `field`, by its kind.
struct FieldEdits {
    // Taken when the menu is built; it does not follow later changes to the field.
    FieldState state;
    std::function<void()> undo, redo, cut, copy, remove, selectAll;
};

template <typename Edit> FieldEdits textEdits(Edit* edit)
{
    return {textStateOf(edit),
            [edit] { edit->undo(); },
            [edit] { edit->redo(); },
            [edit] { edit->cut(); },
            [edit] { edit->copy(); },
            [edit] { deleteSelection(edit); },
            [edit] { edit->selectAll(); }};
}

FieldEdits editsOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        return {stateOf(line), [line] { line->undo(); }, [line] { line->redo(); }, [line] { line->cut(); },
                [line] { line->copy(); },
                // With a selection, del() takes the selection alone.
                [line] {
                    if (line->hasSelectedText())
                        line->del();
                },
                [line] { line->selectAll(); }};
    }
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own cast.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return textEdits(plain);
    if (auto* rich = qobject_cast<QTextEdit*>(field))
        return textEdits(rich);
    // Any other widget, or null, gets all flags false and empty closures, which leads to the
    // read-only menu with its entries disabled.
    return {};
}

} // namespace

QWidget* openTextFieldMenu(QWidget* field, const QPoint& globalPos, std::function<void()> paste)
{
    const FieldEdits edits = editsOf(field);
    const FieldState& state = edits.state;
    // An empty label is a divider.
    QList<FieldAction> actions;
    if (state.editable) {
        actions = {{toolkitTexts::undo(), state.undo, edits.undo},
                   {toolkitTexts::redo(), state.redo, edits.redo},
                   {},
                   {toolkitTexts::cut(), state.copyable, edits.cut},
                   {toolkitTexts::copy(), state.copyable, edits.copy},
                   {toolkitTexts::paste(), true, std::move(paste)},
                   {toolkitTexts::remove(), state.selection, edits.remove},
                   {},
                   {toolkitTexts::selectAll(), state.selectAll, edits.selectAll}};
    } else {
        // Without editing only copy and select all remain, and `paste` goes unused.
        actions = {{toolkitTexts::copy(), state.copyable, edits.copy},
                   {},
                   {toolkitTexts::selectAll(), state.selectAll, edits.selectAll}};
    }
    QList<AppMenuEntry> entries;
    // Dividers take a place too, keeping both lists in step: copy is index 4 in the editable menu
    // and 0 in the read-only one.
    for (const FieldAction& action : std::as_const(actions)) {
        if (action.label.isEmpty())
            entries.append(AppMenuEntry::line());
        else
            entries.append({action.label, false, std::nullopt, false, action.enabled});
    }
    AppMenuSize size;
    size.checkMarks = false;
    QPointer<QWidget> target(field);
    QWidget* menu = openAppMenuAt(
        field, globalPos, entries,
        [target, actions](int chosen) {
            // A negative index, a divider or an entry with no closure ends here.
            if (!target || chosen < 0 || chosen >= actions.size() || !actions.at(chosen).run)
                return;
            // Run from the event loop once the menu has gone and the field has its focus back.
            QMetaObject::invokeMethod(
                target,
                [target, run = actions.at(chosen).run] {
                    if (!target)
                        return;
                    // The popup reason matters: gaining focus by Tab can make a line edit select
                    // its whole text, which would change what the action works on.
                    target->setFocus(Qt::PopupFocusReason);
                    run();
                },
                Qt::QueuedConnection);
        },
        size);
    menu->setObjectName(QStringLiteral("textFieldMenu"));
    return menu;
}

} // namespace velk
