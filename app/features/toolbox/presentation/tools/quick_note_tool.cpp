/*
 * Puts the note editor in a column and, for the office profile, adds a widget of note actions
 * below it. Those actions come from a factory set once for the whole program, and editor and
 * actions receive the same note model.
 */
#include "features/toolbox/presentation/tools/quick_note_tool.h"

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/tools/countdown_duration_picker.h"
#include "features/toolbox/presentation/tools/note_editor.h"

#include <QVBoxLayout>

namespace velk {

namespace quick_note_tool_style {
constexpr int gap = 8;
} // namespace quick_note_tool_style

namespace {
// Held in a function so that it exists on first use; it starts empty.
QuickNoteTool::NoteActionsFactory& noteActionsFactory()
{
    static QuickNoteTool::NoteActionsFactory factory;
    return factory;
}
} // namespace

QuickNoteTool::QuickNoteTool(DashboardController* controller, ToolInputs* inputs, DashboardProfile profile,
                             bool expanded, bool autofocusNote, NoteFocus* noteFocus, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(quick_note_tool_style::gap);
    TextModel* note = inputs ? inputs->note() : nullptr;
    m_editor = new NoteEditor(controller, note, expanded, autofocusNote, noteFocus, this);
    column->addWidget(m_editor);
    if (profile == DashboardProfile::officeAdministration && noteActionsFactory()) {
        m_actions = noteActionsFactory()(controller, note, durationChooser(), this);
        // The factory may decline by returning null, which leaves the editor alone.
        if (m_actions)
            column->addWidget(m_actions);
    }
}

// Captures nothing, so the chooser can outlive the tool that handed it out.
QuickNoteTool::DurationChooser QuickNoteTool::durationChooser()
{
    return [](QWidget* context, std::chrono::microseconds suggested) {
        return pickCountdownDuration(context, suggested);
    };
}

// Read while a tool is being built; tools that already exist keep what they have.
void QuickNoteTool::setNoteActionsFactory(NoteActionsFactory factory)
{
    noteActionsFactory() = std::move(factory);
}

} // namespace velk
