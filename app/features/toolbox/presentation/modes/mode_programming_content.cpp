/*
 * Keeps a text editor, a row of action buttons and a result bar in step with each other. Edits,
 * draft changes and controller changes lead to refresh(), which takes one snapshot from state(),
 * sets the buttons by it and hands it to refreshResult(). format() and trim() draw nothing
 * themselves: the output goes into the shared inputs as a draft of source and value, and
 * refreshResult() shows it while the source equals the editor's text. Both the controller and the
 * inputs may be null or go away, so they are checked before use.
 */
#include "features/toolbox/presentation/modes/mode_programming_content.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/tool_operations.h"
#include "features/toolbox/presentation/modes/mode_parts.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/json_editor.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace mode_programming_content_style {
constexpr int minLines = 4;
constexpr int maxLines = 10;
constexpr int gap = 8;
constexpr int captionGap = 4;
} // namespace mode_programming_content_style

ModeProgrammingContent::ModeProgrammingContent(DashboardController* controller, ToolInputs* inputs,
                                               QWidget* parent)
    : QWidget(parent), m_controller(controller), m_inputs(inputs)
{
    setObjectName(QStringLiteral("workbench"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(mode_programming_content_style::gap);

    m_caption = toolparts::label(this, QStringLiteral("workbench.caption"));
    // Without inputs the card is still built, with a null model for the editor and none of the
    // model connections below.
    m_editor = new JsonEditor(inputs ? inputs->json() : nullptr, false, this);
    m_editor->field()->setObjectName(QStringLiteral("workbench.editor"));
    m_editor->setVisibleLines(mode_programming_content_style::minLines,
                              mode_programming_content_style::maxLines);
    m_caption->setBuddy(m_editor->field());
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(mode_programming_content_style::captionGap);
    fieldColumn->addWidget(m_caption);
    fieldColumn->addWidget(m_editor);
    column->addLayout(fieldColumn);

    m_actions = new QWidget(this);
    auto* flow =
        new FlowLayout(m_actions, mode_programming_content_style::gap, mode_programming_content_style::gap);
    flow->setContentsMargins(0, 0, 0, 0);
    m_format = modeparts::iconTextButton(m_actions, QStringLiteral("workbench.format"), ButtonKind::filled,
                                         AppIcon::modeFormat);
    m_compact = modeparts::iconTextButton(m_actions, QStringLiteral("workbench.compact"),
                                          ButtonKind::outlined, AppIcon::modeCompact);
    m_trim = modeparts::iconTextButton(m_actions, QStringLiteral("workbench.trim"), ButtonKind::outlined,
                                       AppIcon::modeTrim);
    m_translate = modeparts::iconTextButton(m_actions, QStringLiteral("workbench.translate"),
                                            ButtonKind::outlined, AppIcon::language);
    // refresh() walks the buttons in this same order to find the first one shown, so the two lists
    // must stay alike for the filled button to lead the row.
    for (QPushButton* button : {m_format, m_compact, m_trim, m_translate})
        flow->addWidget(button);
    column->addWidget(m_actions);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_format, &QPushButton::clicked, this, [this] { format(false); });
    connect(m_compact, &QPushButton::clicked, this, [this] { format(true); });
    connect(m_trim, &QPushButton::clicked, this, &ModeProgrammingContent::trim);
    connect(m_translate, &QPushButton::clicked, this, &ModeProgrammingContent::translate);
    // Any edit drops the JSON result, so undoing back to the same text does not bring it back.
    connect(m_editor, &JsonEditor::changed, this, [this] {
        // Only the JSON draft is dropped here; this handler leaves the trim draft alone.
        if (m_inputs && m_inputs->jsonDraft()->value())
            m_inputs->jsonDraft()->setValue(std::nullopt);
    });
    // No signal is connected for the trim draft, which is why trim() calls refresh() itself.
    if (inputs) {
        connect(inputs->json(), &TextModel::textChanged, this, &ModeProgrammingContent::refresh);
        connect(inputs->jsonDraft(), &ObservableNotifier::changed, this, &ModeProgrammingContent::refresh);
    }
    if (controller)
        connect(controller, &DashboardController::changed, this, &ModeProgrammingContent::refresh);
    // Button texts need escapeMnemonic() because QPushButton takes a single "&" in its text as a
    // shortcut marker and would not show it.
    bindRetranslate(this, [this] {
        m_caption->setText(l10n().modePasteHint());
        m_editor->field()->setAccessibleName(l10n().modePasteHint());
        m_format->setText(escapeMnemonic(l10n().toolFormatJson()));
        m_compact->setText(escapeMnemonic(l10n().toolCompactJson()));
        m_trim->setText(escapeMnemonic(l10n().toolTrimLines()));
        m_translate->setText(escapeMnemonic(l10n().modeTranslateDraft()));
    });
    // The bar's label takes its colours and font size when it is built. Deleting the bar empties
    // the QPointer, so refreshResult() cannot return early and builds a new one in the new theme.
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        m_shownResult.clear();
        if (m_result)
            delete m_result;
        refresh();
    });
}

// Without inputs all fields keep their defaults, so refresh() hides the four buttons and the row
// that holds them.
ModeProgrammingContent::State ModeProgrammingContent::state() const
{
    State s;
    if (!m_inputs)
        return s;
    JsonEditingController* json = m_inputs->json();
    s.text = json->text();
    // Blank text counts as none, but s.text itself stays untrimmed because drafts are matched
    // against the exact text.
    s.hasText = !s.text.trimmed().isEmpty();
    s.structured = json->looksStructured();
    s.jsonEnabled = m_controller && m_controller->record().isToolEnabled(DashboardTool::json);
    s.textVisible = m_controller && m_controller->record().visibleTools().contains(DashboardTool::text);
    if (s.structured && s.jsonEnabled) {
        // The inspection is read only for structured text with the JSON tool on; in other cases
        // canFormat stays false.
        const JsonInspection& inspection = json->inspection();
        s.canFormat = inspection.hasText && inspection.issues.isEmpty();
    }
    return s;
}

void ModeProgrammingContent::refresh()
{
    const State s = state();
    m_editor->setInspect(s.structured && s.jsonEnabled);
    // This condition and the next exclude each other: trim needs text that is not structured,
    // while the JSON pair needs structured text or none. Blank, unstructured input therefore shows
    // format and compact, but disabled.
    const bool jsonActions = (s.structured || !s.hasText) && s.jsonEnabled;
    const bool trimAction = !s.structured && s.hasText && s.textVisible;
    const bool translateAction = m_inputs && bool(m_inputs->useInAssistant);
    m_format->setVisible(jsonActions);
    m_compact->setVisible(jsonActions);
    m_trim->setVisible(trimAction);
    m_translate->setVisible(translateAction);
    m_format->setEnabled(s.canFormat);
    m_compact->setEnabled(s.canFormat);
    m_trim->setEnabled(true);
    m_translate->setEnabled(s.hasText);
    // The first action shown is the filled one.
    bool first = true;
    // isHidden() tells whether the button itself was hidden above. isVisible() would also be false
    // while the card or a parent is not on screen, and then no button would count as shown.
    for (QPushButton* button : {m_format, m_compact, m_trim, m_translate}) {
        if (button->isHidden())
            continue;
        const ButtonKind kind = first ? ButtonKind::filled : ButtonKind::outlined;
        modeparts::setButtonKind(button, kind);
        first = false;
    }
    // first is still true only when all the buttons were skipped; hiding the empty row also saves
    // its spacing in the column.
    m_actions->setVisible(!first);
    refreshResult(s);
}

void ModeProgrammingContent::refreshResult(const State& s)
{
    // The kind of the current text picks the draft, so a JSON draft is not shown for plain text,
    // nor a trim draft for JSON.
    std::optional<ToolDraft> pair;
    if (m_inputs)
        pair = s.structured ? m_inputs->jsonDraft()->value() : m_inputs->trimDraft();
    // The match is exact: a draft made from "a " is not shown once the editor holds "a".
    const bool show = pair && pair->source == s.text && (s.structured ? s.jsonEnabled : s.textVisible);
    // Keeping the same bar when nothing changed preserves a text selection in it, since refresh()
    // also runs on controller changes that have nothing to do with the result.
    if (show && m_result && pair->value == m_shownResult && s.structured == m_shownStructured)
        return;
    if (m_result)
        delete m_result;
    if (!show) {
        m_shownResult.clear();
        return;
    }
    m_shownResult = pair->value;
    m_shownStructured = s.structured;
    const AppTheme& theme = ThemeContext::of(this);
    QLabel* output = toolparts::label(nullptr, QStringLiteral("workbench.output"));
    output->setText(pair->value);
    // Output stays left to right and left aligned even when the interface language runs right to
    // left.
    output->setLayoutDirection(Qt::LeftToRight);
    output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // JSON lines are not wrapped, so their indentation stays readable; trimmed text may wrap.
    output->setWordWrap(!s.structured);
    toolparts::setLabelStyle(output, theme.text.bodyMedium, theme.scheme.onSurface);
    // Set after setLabelStyle() so that this font has the last word. QFont takes whole pixels, so
    // a size of 13.5 becomes 14.
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    code.setPixelSize(qRound(theme.text.bodyMedium.size));
    output->setFont(code);
    // m_inputs needs no check here: show is true only if a draft was read from it.
    m_result = new ToolResult(pair->value, s.structured ? DashboardTool::json : DashboardTool::text,
                              m_controller, m_inputs->useInAssistant, true, output, this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_result);
}

QCoro::Task<> ModeProgrammingContent::format(bool compact)
{
    // Checked again although the buttons are disabled in this case, because the method is public
    // and can be called directly.
    if (!m_inputs || !state().canFormat)
        co_return;
    // The card or the controller can be destroyed during the wait. These guarded copies live in
    // the coroutine's frame, so the code after co_await must use them and not the members.
    QPointer<ModeProgrammingContent> self(this);
    QPointer<DashboardController> controller = m_controller;
    QCoro::Task<ToolInputs::JsonFormatAnswer> formatting = m_inputs->formatJsonDraft(compact);
    const ToolInputs::JsonFormatAnswer answer = co_await formatting;
    switch (answer.kind) {
    case ToolInputs::JsonFormatAnswer::Kind::formatted:
        // The result is shared with the JSON tool's page, so the use counts even if the card went.
        if (controller)
            controller->record().recordUse(DashboardTool::json);
        break;
    case ToolInputs::JsonFormatAnswer::Kind::tooDeep:
        if (modeparts::stillShown(self))
            TransientMessageBar::show(self, l10n().toolInvalidInput());
        break;
    // No use is counted and no message is shown for this answer.
    case ToolInputs::JsonFormatAnswer::Kind::notFormatted:
        break;
    }
}

void ModeProgrammingContent::trim()
{
    const State s = state();
    if (!m_inputs || s.structured || !s.hasText)
        return;
    // Source and result come from the same snapshot, so the refresh() that follows finds a match
    // and shows the bar. The draft must be stored before that call.
    m_inputs->setTrimDraft(ToolDraft{s.text, processText(s.text, TextOperation::trim)});
    refresh();
    if (m_controller)
        m_controller->record().recordUse(DashboardTool::text);
}

// Takes structured text as well as plain, and sends it untrimmed after the prompt and an empty
// line.
void ModeProgrammingContent::translate()
{
    const State s = state();
    if (!m_inputs || !m_inputs->useInAssistant || !s.hasText)
        return;
    m_inputs->useInAssistant(l10n().modeTranslatePrompt() + QStringLiteral("\n\n") + s.text);
}

} // namespace velk

namespace velk {
// Becomes null by itself when the bar is deleted. A refresh can replace the bar, so callers should
// ask again rather than keep the pointer.
ToolResult* ModeProgrammingContent::resultBar() const
{
    return m_result.data();
}
} // namespace velk
