/*
 * Turns an event name and a form link into a QR preview with a notice card. The shared draft holds
 * the state and the widgets mirror it: each edit is written to the draft, then refresh() reads the
 * draft back and brings error, preview, card and result text in line. generate() lets the draft
 * judge the link and make the result, turns a problem into an error text and then takes the same
 * path through refresh(). A draft that already has a result shows it as soon as the widget is
 * built.
 */
#include "features/toolbox/presentation/modes/check_in_flow.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/scenario_labels.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace check_in_flow_style {
constexpr int gap = 12;
constexpr int captionGap = 4;
constexpr qreal cardRadius = 12;
constexpr int cardInset = 16;
} // namespace check_in_flow_style

namespace {

// Returns a layout without an owner, so the caller has to add it to another layout. The caption
// belongs to parent, is handed back through the pointer for later texts and styles, and takes its
// object name from the field's name plus ".label".
QVBoxLayout* checkInCaptioned(QWidget* parent, QLabel** caption, const QString& name, QWidget* field)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(check_in_flow_style::captionGap);
    *caption = toolparts::label(parent, name + QStringLiteral(".label"));
    (*caption)->setBuddy(field);
    box->addWidget(*caption);
    box->addWidget(field);
    return box;
}

} // namespace

// drafts must not be null, as it is read at once. Sharing it keeps the entered texts and the
// result beyond the life of this widget for as long as another owner holds the draft.
CheckInFlow::CheckInFlow(std::shared_ptr<ScenarioDrafts> drafts, QWidget* parent)
    : QWidget(parent), m_drafts(std::move(drafts))
{
    setObjectName(QStringLiteral("scenario.checkIn"));
    const CheckInDraft& draft = m_drafts->checkIn;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(check_in_flow_style::gap);

    m_name = new LimitedLineEdit(nameLimit, TextLimitUnit::codePoints, this);
    m_name->setObjectName(QStringLiteral("scenario.checkIn.name"));
    // Filled before the signal is connected. Otherwise restoring the text would call refresh()
    // while m_error, m_result and the notice labels do not exist yet. The link field below keeps
    // the same order.
    m_name->setText(draft.eventName);
    column->addLayout(checkInCaptioned(this, &m_nameLabel, m_name->objectName(), m_name));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Writes the name alone and leaves the result in place, so refresh() can reword the notice
        // around the same code.
        m_drafts->checkIn.eventName = text;
        refresh();
    });

    m_link = new LimitedLineEdit(linkLimit, TextLimitUnit::codePoints, this);
    m_link->setObjectName(QStringLiteral("scenario.checkIn.link"));
    m_link->setPlaceholderText(QStringLiteral("https://"));
    // These only guide on-screen keyboards and do not check anything. Whether the link is accepted
    // is decided by the draft in generate().
    m_link->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    // Links read left to right in any interface.
    m_link->setLayoutDirection(Qt::LeftToRight);
    m_link->setText(draft.link);
    column->addLayout(checkInCaptioned(this, &m_linkLabel, m_link->objectName(), m_link));
    m_error = toolparts::errorLine(this, QStringLiteral("scenario.checkIn.error"));
    column->addWidget(m_error);
    connect(m_link, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A new link drops the code and the error, so a signal that brings the text already in the
        // draft must end here and leave both alone.
        if (text == m_drafts->checkIn.link)
            return;
        m_drafts->checkIn.setLink(text);
        m_errorText.clear();
        refresh();
    });

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    m_generate = new QPushButton(this);
    m_generate->setObjectName(QStringLiteral("scenario.checkIn.generate"));
    AppButtonStyles::setKind(m_generate, ButtonKind::filled);
    buttonRow->addWidget(m_generate);
    column->addLayout(buttonRow);
    connect(m_generate, &QPushButton::clicked, this, &CheckInFlow::generate);

    m_result = new QWidget(this);
    m_result->setObjectName(QStringLiteral("scenario.checkIn.result"));
    auto* result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(check_in_flow_style::gap);
    // The notice is the only fixed entry of the result column. The preview comes and goes, and
    // refresh() inserts it above the notice when there is a code.
    m_notice = new PanelBox(PanelBox::Kind::outlined, check_in_flow_style::cardRadius,
                            check_in_flow_style::cardInset, m_result);
    m_notice->setObjectName(QStringLiteral("scenario.checkIn.notice"));
    // The event name as the notice's heading, selectable like the rest of the card.
    m_noticeHeading = toolparts::label(m_notice, QStringLiteral("scenario.checkIn.heading"));
    m_noticeHeading->setWordWrap(true);
    m_noticeHeading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_instruction = toolparts::label(m_notice, QStringLiteral("scenario.checkIn.instruction"));
    m_instruction->setWordWrap(true);
    m_instruction->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_address = toolparts::label(m_notice, QStringLiteral("scenario.checkIn.address"));
    m_address->setWordWrap(true);
    m_address->setLayoutDirection(Qt::LeftToRight);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->column()->addWidget(m_noticeHeading);
    m_notice->column()->addWidget(m_instruction);
    m_notice->column()->addWidget(m_address);
    result->addWidget(m_notice);
    column->addWidget(m_result);

    // Both callbacks use the labels and buttons created above, so they are registered last. The
    // closing refresh() then shows what the draft holds.
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

// Defined here because the header only forward declares PanelBox, and turning its pointer into a
// QWidget pointer needs the full type.
QWidget* CheckInFlow::noticeCard() const
{
    return m_notice;
}

void CheckInFlow::retranslate()
{
    m_nameLabel->setText(l10n().scenarioEventName());
    m_linkLabel->setText(l10n().scenarioFormLink());
    // Qt reads an ampersand in a button text as a shortcut mark, so the translated text is escaped
    // first.
    m_generate->setText(escapeMnemonic(l10n().scenarioCheckInGenerate()));
    m_instruction->setText(l10n().scenarioCheckInInstruction());
    // The notice is worded from the current translations. Going through refresh() rebuilds it and
    // tells listeners if the text has changed.
    refresh();
}

void CheckInFlow::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_nameLabel, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_linkLabel, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    const TextStyle supporting = AppTypography::supportingText(theme);
    toolparts::setLabelStyle(m_instruction, supporting, supporting.color);
    toolparts::setLabelStyle(m_address, theme.text.bodyLarge, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_noticeHeading, AppHeading::styleFor(2, theme), theme.scheme.onSurface);
}

// The draft stores the result itself and returns only the kind of problem. A success clears the
// error of an earlier try.
void CheckInFlow::generate()
{
    switch (m_drafts->checkIn.generate()) {
    case CheckInProblem::none:
        m_errorText.clear();
        break;
    case CheckInProblem::link:
        m_errorText = l10n().scenarioLinkError();
        break;
    case CheckInProblem::tooLong:
        m_errorText = l10n().toolQrTooLong();
        break;
    }
    // refresh() builds a preview only when there is none, so the old one must go first or it would
    // keep showing the previous symbol. Deletion waits for the event loop: hiding takes the widget
    // off the screen now, and the pointer is cleared by hand because QPointer resets itself only
    // once the object is gone.
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    refresh();
}

void CheckInFlow::refresh()
{
    const CheckInDraft& draft = m_drafts->checkIn;
    toolparts::showError(m_error, m_errorText);
    std::optional<QString> text;
    if (draft.result) {
        // While the code is unchanged, as when the name is edited, the existing preview is reused.
        if (!m_preview) {
            m_preview = new ToolQrPreview(draft.result->symbol, currentDevicePlatform(), m_result);
            m_preview->setObjectName(QStringLiteral("scenario.checkIn.qr"));
            // The cast holds because the constructor gave m_result a QVBoxLayout. QLayout itself
            // has no insertWidget().
            static_cast<QVBoxLayout*>(m_result->layout())->insertWidget(0, m_preview);
        }
        // Trimmed for the heading alone, so a name of nothing but spaces hides it. checkInNotice()
        // gets the name as it was typed.
        const QString name = draft.eventName.trimmed();
        m_noticeHeading->setText(name);
        m_noticeHeading->setVisible(!name.isEmpty());
        m_address->setText(draft.result->address);
        text = checkInNotice(l10n(), draft.eventName, draft.result->address);
    } else if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    m_result->setVisible(draft.result.has_value());
    // An empty optional differs from any text, so gaining or losing the code counts as a change
    // too. The new value is stored before the signal, so a slot that calls resultText() already
    // reads it.
    if (text != m_resultText) {
        m_resultText = text;
        emit resultTextChanged();
    }
}

} // namespace velk
