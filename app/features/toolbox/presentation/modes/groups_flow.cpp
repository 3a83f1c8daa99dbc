/*
 * Splits a list of names into random groups and shows each group as a card. Names, group count and
 * drawn groups live in the shared draft. Edits go to the draft and then to refresh(), which
 * updates error, count, visibility and result text. Cards are created only by rebuildCards(), so
 * generate() has to call it before refresh(), which can clear stale cards but does not add new
 * ones. A change of language or theme rebuilds the cards from the stored groups without a new
 * draw.
 */
#include "features/toolbox/presentation/modes/groups_flow.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/secure_random.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/scenario_labels.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/domain/scenario/scenario_operations.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace groups_flow_style {
constexpr int gap = 12;
constexpr int captionGap = 4;
constexpr int minLines = 4;
constexpr int maxLines = 8;
constexpr qreal cardRadius = 12;
constexpr int cardInset = 12;
constexpr int faceStart = 12;
constexpr int faceEnd = 8;
constexpr int caretSize = 16;
} // namespace groups_flow_style

namespace {

// Both limits are included: limits of 2 and 5 would give 2, 3, 4 and 5.
QList<int> groupCountChoices()
{
    QList<int> counts;
    for (int n = scenarioMinGroups; n <= scenarioMaxGroups; ++n)
        counts.append(n);
    return counts;
}

} // namespace

// drafts must not be null. random may be: generate() then uses the system's secure source, so a
// caller can pass its own to control the draw.
GroupsFlow::GroupsFlow(std::shared_ptr<ScenarioDrafts> drafts, std::shared_ptr<SecureRandom> random,
                       QWidget* parent)
    : QWidget(parent), m_drafts(std::move(drafts)), m_random(std::move(random))
{
    setObjectName(QStringLiteral("scenario.groups"));
    const GroupsDraft& draft = m_drafts->groups;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(groups_flow_style::gap);

    auto* namesBox = new QVBoxLayout;
    namesBox->setSpacing(groups_flow_style::captionGap);
    m_namesLabel = toolparts::label(this, QStringLiteral("scenario.groups.names.label"));
    m_names = new LimitedPlainTextEdit(namesLimit, TextLimitUnit::codePoints, this);
    m_names->setObjectName(QStringLiteral("scenario.groups.names"));
    // Tab moves on to the next control. Without this it would type a tab into the names and hold
    // keyboard users in the field.
    m_names->setTabChangesFocus(true);
    // Set before textChanged is connected, since the handler ends in refresh(), which needs
    // widgets that are created further down.
    m_names->setPlainText(draft.namesText);
    m_namesLabel->setBuddy(m_names);
    namesBox->addWidget(m_namesLabel);
    namesBox->addWidget(m_names);
    column->addLayout(namesBox);
    m_error = toolparts::errorLine(this, QStringLiteral("scenario.groups.error"));
    column->addWidget(m_error);
    connect(m_names, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_names->toPlainText();
        // This signal carries no text and Qt also sends it for changes of format. Comparing with
        // the draft keeps such a signal from passing unchanged names to setNames() and from
        // clearing the error.
        if (text == m_drafts->groups.namesText)
            return;
        m_drafts->groups.setNames(text);
        // Text and problem are reset together, because retranslate() makes the text again from
        // m_problem.
        m_errorText.clear();
        m_problem = GroupsProblem::none;
        refresh();
    });

    auto* countBox = new QVBoxLayout;
    countBox->setSpacing(groups_flow_style::captionGap);
    m_countLabel = toolparts::label(this, QStringLiteral("scenario.groups.count.label"));
    m_count = new AppDropdown<int>(
        QString(), draft.groupCount, groupCountChoices(), [](const int& n) { return QString::number(n); },
        [this](const int& n) {
            m_drafts->groups.setGroupCount(n);
            // Shows the count the draft holds after the call, not the one picked, so the dropdown
            // and the draft cannot disagree.
            m_count->setCurrent(m_drafts->groups.groupCount);
            m_errorText.clear();
            m_problem = GroupsProblem::none;
            refresh();
        },
        this);
    m_count->setObjectName(QStringLiteral("scenario.groups.count"));
    // The face: the chosen count and a caret.
    auto* face = new QWidget;
    auto* faceRow = new QHBoxLayout(face);
    faceRow->setContentsMargins(groups_flow_style::faceStart, 0, groups_flow_style::faceEnd, 0);
    faceRow->setSpacing(groups_flow_style::captionGap);
    m_countText = toolparts::label(face, QStringLiteral("scenario.groups.count.text"));
    m_countCaret = new IconView(AppIcon::expandMore, groups_flow_style::caretSize, face);
    faceRow->addWidget(m_countText);
    faceRow->addWidget(m_countCaret);
    // The face sets the height of the control, so it is kept at least as tall as the dropdown's
    // minimum size.
    face->setMinimumHeight(AppDropdownBase::kMinimumSize);
    m_count->setFaceWidget(face);
    countBox->addWidget(m_countLabel);
    // With an alignment the dropdown keeps its own width at the side where reading starts. Without
    // one the column would stretch it to full width.
    countBox->addWidget(m_count, 0, Qt::AlignLeading);
    column->addLayout(countBox);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    m_generate = new QPushButton(this);
    m_generate->setObjectName(QStringLiteral("scenario.groups.generate"));
    AppButtonStyles::setKind(m_generate, ButtonKind::filled);
    buttonRow->addWidget(m_generate);
    column->addLayout(buttonRow);
    connect(m_generate, &QPushButton::clicked, this, &GroupsFlow::generate);

    m_groups = new QWidget(this);
    m_groups->setObjectName(QStringLiteral("scenario.groups.result"));
    auto* groups = new QVBoxLayout(m_groups);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(groups_flow_style::gap);
    column->addWidget(m_groups);

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    // The draft may hold groups from before this widget existed. Their cards must be made here, as
    // the refresh() that follows only shows or hides their container.
    rebuildCards();
    refresh();
}

void GroupsFlow::retranslate()
{
    m_namesLabel->setText(l10n().scenarioNames());
    m_countLabel->setText(l10n().scenarioGroupCount());
    m_count->setTooltipText(l10n().scenarioGroupCount());
    m_generate->setText(escapeMnemonic(l10n().scenarioGroupGenerate()));
    // Error texts and group headings follow the language.
    if (!m_errorText.isEmpty())
        generateErrorText();
    rebuildCards();
    refresh();
}

void GroupsFlow::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_namesLabel, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_countLabel, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_countText, theme.text.labelLarge, theme.scheme.onSurface);
    m_countCaret->setColor(theme.scheme.onSurfaceVariant);
    // The height limits are whole text lines plus the frame and document margin on both sides.
    // With a line spacing of 20, a frame of 1 and a margin of 4, the extra is 2 * (1 + 4) = 10, so
    // the field is between 4 * 20 + 10 = 90 and 8 * 20 + 10 = 170 high.
    const int line = QFontMetrics(m_names->font()).lineSpacing();
    const int frame = 2 * (m_names->frameWidth() + int(m_names->document()->documentMargin()));
    m_names->setMinimumHeight(groups_flow_style::minLines * line + frame);
    m_names->setMaximumHeight(groups_flow_style::maxLines * line + frame);
    // The name labels in the cards take their style when they are created, so new colours reach
    // them by building the cards again.
    rebuildCards();
}

void GroupsFlow::generate()
{
    // The draft keeps the groups and returns just the problem, which is stored so that its text
    // can follow a later change of language.
    m_problem = m_drafts->groups.generate(m_random ? *m_random : systemSecureRandom());
    generateErrorText();
    rebuildCards();
    refresh();
}

void GroupsFlow::generateErrorText()
{
    // There is no default branch: a problem added to the enum needs its own case here, or the
    // previous text would stay.
    switch (m_problem) {
    case GroupsProblem::none:
        m_errorText.clear();
        break;
    case GroupsProblem::tooFewPeople:
        m_errorText = l10n().scenarioGroupCountError();
        break;
    case GroupsProblem::duplicates:
        m_errorText = l10n().scenarioGroupDuplicates();
        break;
    }
}

// Replaces the whole set of cards with one per group in the draft. It draws nothing at random, so
// calling it again shows the same people in the same groups.
void GroupsFlow::rebuildCards()
{
    // Old cards are deleted later by the event loop, so they are hidden now to keep them from
    // showing beside the new ones. std::as_const() stops the loop from detaching, and so copying,
    // a shared Qt list.
    for (PanelBox* card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    // The pointers would dangle once the cards are deleted. refresh() also takes an empty list to
    // mean that no cards are left to clear.
    m_cards.clear();
    const auto& groups = m_drafts->groups.groups;
    if (!groups)
        return;
    const AppTheme& theme = ThemeContext::of(this);
    for (qsizetype i = 0; i < groups->size(); ++i) {
        auto* card = new PanelBox(PanelBox::Kind::outlined, groups_flow_style::cardRadius,
                                  groups_flow_style::cardInset, m_groups);
        card->setObjectName(QStringLiteral("scenario.groups.group"));
        // The index starts at 0 and the heading at 1, so the entry at index 0 is titled as group
        // 1.
        auto* heading = new AppHeading(l10n().scenarioGroupNumber(int(i + 1)), 3, 0, card);
        auto* names = toolparts::label(card, QStringLiteral("scenario.groups.group.names"));
        names->setWordWrap(true);
        names->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // One name per line: a group of three names becomes three lines in a single label, which
        // can be selected in one go.
        names->setText(groups->at(i).join(u'\n'));
        toolparts::setLabelStyle(names, theme.text.bodyLarge, theme.scheme.onSurface);
        card->column()->addWidget(heading);
        card->column()->addWidget(names);
        m_groups->layout()->addWidget(card);
        m_cards.append(card);
    }
}

void GroupsFlow::refresh()
{
    toolparts::showError(m_error, m_errorText);
    m_countText->setText(QString::number(m_drafts->groups.groupCount));
    // The face may need another width, for instance when the count goes from 9 to 10, so the
    // layout is told to ask for the size again.
    m_count->updateGeometry();
    const auto& groups = m_drafts->groups.groups;
    // An edit can leave the draft without groups. The cards of the last draw no longer match the
    // input then, and rebuildCards() removes them and returns early.
    if (!groups && !m_cards.isEmpty())
        rebuildCards();
    m_groups->setVisible(groups.has_value());
    std::optional<QString> text;
    if (groups)
        text = groupsResultText(l10n(), *groups);
    // Signals only a real change, including a switch between no text and some text. m_resultText
    // is set first, so listeners that read it back get the new value.
    if (text != m_resultText) {
        m_resultText = text;
        emit resultTextChanged();
    }
}

} // namespace velk
