/*
 * Builds a page from a tool proposal, starts the run on a click and shows how it ended. The
 * constructor makes the fixed widgets once from the proposal held by m_run. A click only starts
 * the run; m_run then emits changed, and refresh reads the result and error back from it. Theme
 * changes go to restyle, which refresh also calls for the label it adds late.
 */
#include "features/assistant/presentation/assistant_tool_preview.h"

#include "core/design/app_button_styles.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_heading.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_result.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace assistant_tool_preview_style {
constexpr qreal kCardRadius = 12;
constexpr int kCardInset = 16;
constexpr int kFieldGap = 4;
constexpr int kSectionGap = 16;
} // namespace assistant_tool_preview_style

namespace {

// The plain format keeps QLabel from detecting rich text: a value of "<b>x</b>" is shown with its
// tags instead of in bold.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Values and names come from a model.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Reads the values at the moment of the call. As the constructor's default argument it is
// evaluated anew for each page that is made without settings.
ToolRunSettings AssistantToolPreview::currentSettings()
{
    ToolRunSettings settings;
    settings.texts = l10n();
    settings.use24HourTime = PlatformAppearance::instance().use24HourFormat();
    settings.reminderSound = supportsReminderSound();
    return settings;
}

// The widgets come first, then the connections, then the first refresh: refresh uses m_runRow,
// m_runButton and m_error without a null check, and restyle does the same with m_error.
AssistantToolPreview::AssistantToolPreview(ToolProposal proposal, DashboardController* controller,
                                           ToolRunSettings settings, QWidget* parent)
    : AiFullPage(parent), m_run(new ToolProposalRun(std::move(proposal), controller, settings, this)),
      m_controller(controller)
{
    using namespace assistant_tool_preview_style;
    setObjectName(QStringLiteral("assistantToolPreview"));
    const AppLocalizations texts = settings.texts;
    // The parameter has been moved into the run by now, so the proposal is read back from there.
    const ToolProposal& shown = m_run->proposal();
    setTitle(texts.aiToolPreview());

    auto* card = new PanelBox(PanelBox::Kind::outlined, kCardRadius, kCardInset, this);
    card->setObjectName(QStringLiteral("assistantToolPreview.card"));
    m_heading = new AppHeading(DashboardToolLabels::label(shown.tool(), texts), 2, 0, card);
    card->column()->addWidget(m_heading);
    for (const ToolProposal::Argument& argument : shown.arguments()) {
        auto* field = new QWidget(card);
        auto* fieldColumn = new QVBoxLayout(field);
        fieldColumn->setContentsMargins(0, 0, 0, 0);
        fieldColumn->setSpacing(kFieldGap);
        QLabel* name = plainLabel(ToolProposalRun::fieldName(texts, argument.first), field);
        QLabel* value = plainLabel(ToolProposalRun::fieldValue(texts, shown, argument), field);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        fieldColumn->addWidget(name);
        fieldColumn->addWidget(value);
        card->column()->addWidget(field);
        // Both lists grow in step, so entry i of one belongs to entry i of the other.
        m_fieldLabels.append(name);
        m_fieldValues.append(value);
    }
    // These lines tell the reader before the run what it will do to saved data. For other tools
    // m_divider stays null and m_supporting empty.
    if (savesResult()) {
        m_divider = new QFrame(card);
        m_divider->setFrameShape(QFrame::HLine);
        m_divider->setFrameShadow(QFrame::Plain);
        card->column()->addWidget(m_divider);
        m_supporting.append(plainLabel(shown.tool() == DashboardTool::notes ? texts.aiToolReplaceNote()
                                                                            : texts.aiToolAddChecklist(),
                                       card));
        // The reminder line is added only when the proposal carries a delay.
        if (shown.checklistDelay())
            m_supporting.append(plainLabel(texts.checklistReminderForeground(), card));
        for (QLabel* supporting : std::as_const(m_supporting))
            card->column()->addWidget(supporting);
    }
    column()->addWidget(card);
    column()->addSpacing(kSectionGap);

    // The button sits in a row of its own so that refresh can hide the whole row once there is a
    // result.
    m_runRow = new QWidget(this);
    auto* runRow = new QHBoxLayout(m_runRow);
    runRow->setContentsMargins(0, 0, 0, 0);
    runRow->addStretch(1);
    m_runButton = new QPushButton(texts.aiToolRun(), m_runRow);
    m_runButton->setObjectName(QStringLiteral("assistantToolPreview.run"));
    AppButtonStyles::setKind(m_runButton, ButtonKind::filled);
    runRow->addWidget(m_runButton);
    column()->addWidget(m_runRow);

    // An empty holder that keeps the place between the run row and the error line. The widget that
    // refresh makes later goes in here, not at the end of the page.
    auto* outcome = new QWidget(this);
    m_outcome = new QVBoxLayout(outcome);
    m_outcome->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(outcome);

    m_error = plainLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("assistantToolPreview.error"));
    m_error->hide();
    column()->addWidget(m_error);
    column()->addStretch(1);

    connect(m_runButton, &QPushButton::clicked, this, [this] {
        // Nothing waits for the run here; its outcome arrives through the changed signal below.
        auto running = m_run->run();
        Q_UNUSED(running);
    });
    connect(m_run, &ToolProposalRun::changed, this, &AssistantToolPreview::refresh);
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

// Decides two things that must agree: whether the constructor adds the supporting lines, and
// whether refresh shows a saved line or a result bar.
bool AssistantToolPreview::savesResult() const
{
    const DashboardTool tool = m_run->proposal().tool();
    return tool == DashboardTool::notes || tool == DashboardTool::checklist;
}

// Runs on each change of the run and once at construction, so it has to give the same page when
// nothing new has happened.
void AssistantToolPreview::refresh()
{
    const std::optional<QString>& result = m_run->result();
    m_runRow->setVisible(!result);
    m_runButton->setEnabled(m_run->canRun());
    // The outcome widget is made once, on the first refresh that finds a result. The two null
    // checks keep later changes from adding a second one.
    if (result && !m_saved && !m_resultBar) {
        if (savesResult()) {
            m_saved = plainLabel(*result, m_outcome->parentWidget());
            m_saved->setObjectName(QStringLiteral("assistantToolPreview.saved"));
            m_outcome->addWidget(m_saved);
            // The label did not exist when the others were styled, so its font and colour are set
            // now.
            restyle();
            announce(m_saved);
        } else {
            m_resultBar = new ToolResult(*result, m_run->proposal().tool(), m_controller.data(), {}, true,
                                         nullptr, m_outcome->parentWidget());
            m_outcome->addWidget(m_resultBar);
        }
    }
    // Handled apart from the result: when the error is gone the line is emptied and hidden again.
    const std::optional<QString>& error = m_run->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    if (error)
        announce(m_error);
}

// Can run before there is a result and for tools without supporting lines, hence the null checks
// on m_saved and m_divider.
void AssistantToolPreview::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // Starts from the label's own palette and changes one role, the one QLabel draws its text
    // with; the other roles stay as they are.
    auto colour = [](QLabel* label, const TextStyle& style) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.color);
        label->setPalette(palette);
        label->setFont(style.font());
    };
    for (QLabel* name : std::as_const(m_fieldLabels))
        colour(name, theme.text.labelLarge.withColor(theme.scheme.onSurfaceVariant));
    for (QLabel* value : std::as_const(m_fieldValues))
        colour(value, theme.text.bodyLarge.withColor(theme.scheme.onSurface));
    for (QLabel* supporting : std::as_const(m_supporting))
        colour(supporting, AppTypography::supportingText(theme));
    if (m_saved)
        colour(m_saved, theme.text.titleMedium.withColor(theme.scheme.onSurface));
    colour(m_error, theme.text.bodyMedium.withColor(theme.scheme.error));
    if (m_divider) {
        QPalette palette = m_divider->palette();
        // A plain horizontal line is drawn in the WindowText colour, so the divider's colour is
        // set through that role.
        palette.setColor(QPalette::WindowText, theme.dividerColor);
        m_divider->setPalette(palette);
    }
}

} // namespace velk
