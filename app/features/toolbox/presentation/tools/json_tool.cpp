/*
 * Puts Format and Compact buttons under a JsonEditor and shows the formatted text below them. The
 * text, its inspection and the last formatting live in ToolInputs, and this widget mirrors them. A
 * click runs format(), which starts the coroutine formatLater(); a finished formatting arrives
 * through the jsonDraft() notifier, while a refusal for depth comes back as the coroutine's answer
 * and is kept in m_refusalAt. Both lead to refresh(), which sets the buttons and the issue line
 * and then lets refreshDraft() build, keep or remove the result bar.
 */
#include "features/toolbox/presentation/tools/json_tool.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/json_editor.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTask>

namespace velk {

namespace json_tool_style {
constexpr int pageMinLines = 5;
constexpr int pageMaxLines = 12;
constexpr int cardMinLines = 2;
constexpr int cardMaxLines = 4;
constexpr int gap = 8;
constexpr int captionGap = 4;
} // namespace json_tool_style

namespace {

QFont codeFont(const TextStyle& style)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(style.size));
    return font;
}

// Line and column of an offset, counted in UTF-16 units from 1, as the editor's issues are.
std::pair<int, int> jsonToolLineAndColumn(const QString& text, qsizetype offset)
{
    const QStringView before = QStringView(text).left(qBound<qsizetype>(0, offset, text.size()));
    return {int(before.count(u'\n')) + 1, int(before.size() - (before.lastIndexOf(u'\n') + 1)) + 1};
}

} // namespace

// Null inputs are accepted: the editor then gets no controller, no input signals are connected,
// and refresh() and format() return at once.
JsonTool::JsonTool(DashboardController* controller, ToolInputs* inputs, bool expanded, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_inputs(inputs), m_expanded(expanded)
{
    setObjectName(QStringLiteral("json"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(json_tool_style::gap);

    m_caption = toolparts::label(this, QStringLiteral("json.caption"));
    m_editor = new JsonEditor(inputs ? inputs->json() : nullptr, true, this);
    m_editor->field()->setObjectName(QStringLiteral("json.editor"));
    m_editor->setVisibleLines(expanded ? json_tool_style::pageMinLines : json_tool_style::cardMinLines,
                              expanded ? json_tool_style::pageMaxLines : json_tool_style::cardMaxLines);
    // The buddy ties the caption to the field for keyboard and accessibility use.
    m_caption->setBuddy(m_editor->field());
    m_issue = toolparts::errorLine(this, QStringLiteral("json.issue"));
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(json_tool_style::captionGap);
    fieldColumn->addWidget(m_caption);
    fieldColumn->addWidget(m_editor);
    column->addLayout(fieldColumn);

    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, json_tool_style::gap, json_tool_style::gap);
    m_format = new QPushButton(row);
    m_format->setObjectName(QStringLiteral("json.format"));
    m_compact = new QPushButton(row);
    m_compact->setObjectName(QStringLiteral("json.compact"));
    for (QPushButton* button : {m_format, m_compact}) {
        AppButtonStyles::setKind(button, ButtonKind::tonal);
        button->setAutoDefault(false);
        flow->addWidget(button);
    }
    column->addWidget(row);
    column->addWidget(m_issue);

    connect(m_format, &QPushButton::clicked, this, [this] { format(false); });
    connect(m_compact, &QPushButton::clicked, this, [this] { format(true); });
    if (inputs) {
        // A change typed into the editor drops the shown formatting.
        connect(inputs->json(), &TextModel::userEdited, this, [this] {
            // The draft is written only when there is one to drop, so ordinary typing does not set
            // it on each key.
            if (m_inputs && m_inputs->jsonDraft()->value())
                m_inputs->jsonDraft()->setValue(std::nullopt);
        });
        connect(inputs->json(), &TextModel::textChanged, this, [this] {
            // The offset belongs to the text it was reported for, so it must be dropped before
            // refresh() could turn it into a line and column of another text.
            m_refusalAt = -1;
            refresh();
        });
        connect(inputs->jsonDraft(), &ObservableNotifier::changed, this, &JsonTool::refresh);
    }
    bindRetranslate(this, [this] {
        m_caption->setText(l10n().toolInputText());
        m_editor->field()->setAccessibleName(l10n().toolInputText());
        m_format->setText(escapeMnemonic(l10n().toolFormatJson()));
        m_compact->setText(escapeMnemonic(l10n().toolCompactJson()));
        refresh();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        // The result's colours and fonts are fixed when it is built. Forgetting the shown value
        // makes refreshDraft() see a difference and build it again in the new theme.
        m_shownDraft.clear();
        refresh();
    });
}

// Clears an earlier refusal straight away, so the old message does not stand while the new request
// runs.
void JsonTool::format(bool compact)
{
    if (!m_inputs)
        return;
    m_refusalAt = -1;
    refresh();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without its handle.
    formatLater(compact);
}

// Needs m_inputs to be set, which format() has checked. Only the refusal and the use count are
// handled here; the formatted text itself is shown through the draft.
QCoro::Task<> JsonTool::formatLater(bool compact)
{
    QPointer<JsonTool> self(this);
    QPointer<ToolInputs> inputs = m_inputs;
    QCoro::Task<ToolInputs::JsonFormatAnswer> request = inputs->formatJsonDraft(compact);
    const ToolInputs::JsonFormatAnswer answer = co_await request;
    // The widget may have been deleted during the wait. From here on members are reached through
    // self, and only after this check.
    if (!self)
        co_return;
    switch (answer.kind) {
    case ToolInputs::JsonFormatAnswer::Kind::formatted:
        // A use is counted only for a formatting that succeeded, not for each click.
        if (self->m_controller)
            self->m_controller->record().recordUse(DashboardTool::json);
        break;
    case ToolInputs::JsonFormatAnswer::Kind::tooDeep:
        // refresh() turns this offset into the line and column of the message.
        self->m_refusalAt = answer.offset;
        self->refresh();
        break;
    case ToolInputs::JsonFormatAnswer::Kind::notFormatted:
        break;
    }
}

void JsonTool::refresh()
{
    if (!m_inputs)
        return;
    const JsonInspection& inspection = m_inputs->json()->inspection();
    const bool valid = inspection.valid();
    // Both buttons follow the same inspection as the editor's status, so neither can be clicked on
    // a text that is not valid.
    m_format->setEnabled(valid);
    m_compact->setEnabled(valid);
    // The editor shows the text's own issues; this line only says why indenting was refused.
    if (valid && m_refusalAt >= 0) {
        const auto [line, column] = jsonToolLineAndColumn(m_inputs->json()->text(), m_refusalAt);
        const QString message =
            QStringLiteral("Nested deeper than %1 levels: too deep to indent; Compact JSON still works")
                .arg(ToolInputs::maxFormatDepth);
        toolparts::showError(m_issue, l10n().jsonIssueAt(line, column, message));
    } else {
        toolparts::showError(m_issue, QString());
    }
    refreshDraft();
}

// Uses m_inputs without a check, so it must be reached through refresh(), which returns early when
// the inputs are gone.
void JsonTool::refreshDraft()
{
    const std::optional<ToolDraft>& draft = m_inputs->jsonDraft()->value();
    // A formatting shows only while the editor still holds what it was made from.
    const bool show = draft && draft->source == m_inputs->json()->text();
    const QString value = show ? draft->value : QString();
    // refresh() runs for many reasons. Keeping an unchanged result in place spares the user's
    // selection in the output, which a rebuild would lose.
    if (show && m_result && value == m_shownDraft)
        return;
    // Deleting the widget also takes it out of the layout and turns the QPointer null, so
    // resultBar() reports none until a new one is made.
    if (m_result)
        delete m_result;
    m_shownDraft = value;
    if (!show)
        return;
    const AppTheme& theme = ThemeContext::of(this);
    // Made without a parent because it is handed to the ToolResult below.
    QLabel* output = toolparts::label(nullptr, QStringLiteral("json.output"));
    output->setText(value);
    output->setLayoutDirection(Qt::LeftToRight);
    output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output->setWordWrap(false);
    toolparts::setLabelStyle(output, theme.text.bodyLarge, theme.scheme.onSurface);
    // The fixed-width font is set after the label style, so that it is the last font the label is
    // given.
    output->setFont(codeFont(theme.text.bodyLarge));
    m_result = new ToolResult(value, DashboardTool::json, m_controller, m_inputs->useInAssistant, true,
                              output, this);
    // The cast relies on the constructor having installed a QVBoxLayout; another kind of layout
    // there would break it. The result is added at the end, below the issue line.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_result);
}

} // namespace velk

namespace velk {
ToolResult* JsonTool::resultBar() const
{
    return m_result.data();
}
ToolTextEdit* JsonTool::editor() const
{
    return m_editor->field();
}
} // namespace velk
