#pragma once

#include "features/toolbox/domain/dashboard_profile.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace velk {

class DashboardController;
class NoteEditor;
class NoteFocus;
class TextModel;
class ToolInputs;

// The quick-note tool: the note editor, and in the office mode the note actions that turn the note
// into a countdown, a reminder task or checklist items.
class QuickNoteTool : public QWidget {
    Q_OBJECT
public:
    // Asks for a countdown duration from the given view, starting at a suggested one.
    using DurationChooser = std::function<QCoro::Task<std::optional<std::chrono::microseconds>>(
        QWidget* context, std::chrono::microseconds suggested)>;
    // Makes the office mode's note actions; they belong to the mode workbenches.
    using NoteActionsFactory = std::function<QWidget*(DashboardController* controller, TextModel* note,
                                                      DurationChooser chooseDuration, QWidget* parent)>;

    QuickNoteTool(DashboardController* controller, ToolInputs* inputs, DashboardProfile profile,
                  bool expanded, bool autofocusNote, NoteFocus* noteFocus, QWidget* parent = nullptr);

    NoteEditor* editor() const { return m_editor; }
    // The office note actions, when the mode has them and they have been provided.
    QWidget* noteActions() const { return m_actions; }

    // The duration chooser handed to the note actions: the countdown's custom duration dialog.
    static DurationChooser durationChooser();
    // Where the office note actions come from; none leaves the office view to the editor alone.
    static void setNoteActionsFactory(NoteActionsFactory factory);

private:
    NoteEditor* m_editor;
    QWidget* m_actions = nullptr;
};

} // namespace velk
