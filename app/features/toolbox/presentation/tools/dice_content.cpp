/*
 * Builds the dice tool's view and passes clicks and choices on to the controller's dice state. The
 * controller's changed signal runs DiceContent::rebuild, which deletes the pickers and the part
 * after the Roll button, makes them again from that state and hands the newest roll with the roll
 * count to the tray. The tray outlives these rebuilds, so it can tell a new roll from the one it
 * shows and let a tumble run on. It remakes its own cubes for a new roll, language or theme, and
 * again when the tumble ends, which reveals the total and the kept die.
 */
#include "features/toolbox/presentation/tools/dice_content.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/number/number_text.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/dice_state.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/dice_cube.h"

#include <QAccessible>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velk {

namespace dice_content_style {
constexpr int gap = 12;
constexpr int pageCube = 60;
constexpr int cardCube = 48;
constexpr int keptMark = 16;
// Shown on the single die before any roll, and also the face from which the first tumble starts.
constexpr int pendingFace = 5;
constexpr int dialogPadding = 24;
constexpr int dialogWidth = 320;
constexpr int dialogMargin = 16;
constexpr int captionGap = 4;
// The tray: a card's radius, room inside, and the strip its shadow falls on.
constexpr int trayPadding = 12;
constexpr int dropdownRadius = 8;
constexpr int trayGap = 16;
// Used three ways that must agree: the widest sideways spread of the shadow, the inset of
// panelRect() and the extra layout margin in the constructor.
constexpr int trayShadow = 2;
constexpr int trayShadowLayers = 3;
// Opacity of the innermost layer; the layers further out get two thirds and one third of it.
constexpr double trayShadowAlpha = 0.07;
} // namespace dice_content_style

namespace {

// The sum leaves the switch and shares the final return, so a value outside the enum is labelled
// as a sum too.
QString diceRuleLabel(DiceRule rule)
{
    switch (rule) {
    case DiceRule::highest:
        return l10n().toolDiceHighest();
    case DiceRule::lowest:
        return l10n().toolDiceLowest();
    case DiceRule::sum:
        break;
    }
    return l10n().toolDiceSum();
}

// Gathers all a cube needs to paint itself, so the cube gets its colours from here. An empty
// previous means there is no earlier face to start the tumble from.
DiceCube::Look diceCubeLook(const AppTheme& theme, int value, bool pips, int index,
                            std::optional<int> previous)
{
    DiceCube::Look look;
    look.value = value;
    look.pips = pips;
    look.index = index;
    look.previousFace = previous;
    look.primary = theme.scheme.primary;
    look.primaryContainer = theme.scheme.primaryContainer;
    look.surface = theme.scheme.surface;
    look.onSurface = theme.scheme.onSurface;
    look.shadow = theme.scheme.shadow;
    look.dark = theme.isDark();
    look.numberFont.setPixelSize(qRound(theme.text.titleMedium.size));
    look.numberFont.setWeight(QFont::Bold);
    return look;
}

// The visible face of a drop-down: the current choice and a small caret.
void setDiceDropdownFace(AppDropdownBase* dropdown, const QString& current)
{
    auto* face = new QWidget;
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(4);
    QLabel* text = toolparts::label(face, QStringLiteral("dice.dropdownText"));
    text->setText(current);
    // Inside a button a label would take the button's text colour.
    text->setForegroundRole(QPalette::WindowText);
    auto* caret = new IconView(AppIcon::expandMore, 16, face);
    // Styled where it ends up: the face is made before it is put into the toolbox's page.
    onThemeChanged(text, [text, caret] {
        const AppTheme& theme = ThemeContext::of(text);
        toolparts::setLabelStyle(text, theme.text.labelLarge, theme.scheme.onSurface);
        caret->setColor(theme.scheme.onSurfaceVariant);
    });
    row->addWidget(text);
    row->addWidget(caret);
    face->setMinimumHeight(AppDropdownBase::kMinimumSize);
    dropdown->setFaceWidget(face);
}

// A drop-down in its small outlined box with softened corners.
QWidget* outlinedDiceDropdown(AppDropdownBase* dropdown, QWidget* parent)
{
    // The box's name is derived from the drop-down's, for example "dice.count" gives
    // "dice.countBox", so the drop-down must be named before it is passed in.
    auto* box = new PanelBox(PanelBox::Kind::outlined, dice_content_style::dropdownRadius, 0, parent);
    box->setObjectName(dropdown->objectName() + QStringLiteral("Box"));
    box->column()->addWidget(dropdown);
    return box;
}

} // namespace

std::optional<int> parseDiceModifier(const QString& text)
{
    // Only the first U+2212 is swapped for an ASCII minus, and parseInteger decides whether the
    // result is a number. "−5" becomes "-5" and gives -5.
    QString trimmed = text.trimmed();
    const qsizetype minus = trimmed.indexOf(QChar(0x2212));
    if (minus >= 0)
        trimmed.replace(minus, 1, u'-');
    const std::optional<qint64> value = parseInteger(trimmed);
    // Checked while the value is still 64 bits wide, so the narrowing to int below cannot lose
    // anything. 99 passes, 100 gives none.
    if (!value || *value < -99 || *value > 99)
        return std::nullopt;
    return int(*value);
}

// ---------------------------------------------------------------- tray

DiceTray::DiceTray(bool expanded, QWidget* parent) : QWidget(parent), m_expanded(expanded)
{
    setObjectName(QStringLiteral("dice.tray"));
    m_motion = new QVariantAnimation(this);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    m_motion->setDuration(rollMilliseconds);
    connect(m_motion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { showMotion(v.toDouble()); });
    // By the time finished is emitted the animation is no longer running, so this rebuild sees
    // animating() as false and draws the resting state: total visible, kept die marked, result in
    // the accessible name.
    connect(m_motion, &QVariantAnimation::finished, this, &DiceTray::rebuild);

    // The dice and the texts, each a centred item of a centred wrap: side by side when both fit,
    // the texts under the dice on a narrow card.
    using namespace dice_content_style;
    auto* wrap = new FlowLayout(this, trayGap, trayGap);
    wrap->setCentred(true);
    // The side and bottom margins add the shadow strip that panelRect() leaves out, 2 + 12 = 14,
    // while the top has no strip and stays at 12. Measured from the painted panel, the room inside
    // is 12 on every side.
    wrap->setContentsMargins(trayShadow + trayPadding, trayPadding, trayShadow + trayPadding,
                             trayShadow + trayPadding);
    m_dice = new QWidget(this);
    m_dice->setObjectName(QStringLiteral("dice.cubes"));
    auto* cubes = new FlowLayout(m_dice, 8, 8);
    cubes->setCentred(true);
    wrap->addWidget(m_dice);
    m_texts = new QWidget(this);
    m_texts->setObjectName(QStringLiteral("dice.texts"));
    auto* column = new QVBoxLayout(m_texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_caption = toolparts::label(m_texts, QStringLiteral("dice.caption"));
    m_total = toolparts::label(m_texts, QStringLiteral("dice.total"));
    m_total->installEventFilter(this);
    m_rule = toolparts::label(m_texts, QStringLiteral("dice.rule"));
    for (QLabel* label : {m_caption, m_total, m_rule}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    wrap->addWidget(m_texts);
    // Bound last, because rebuild() uses the animation, the cube group and all three labels made
    // above.
    bindRetranslate(this, [this] { rebuild(); });
    onThemeChanged(this, [this] { rebuild(); });
}

bool DiceTray::animating() const
{
    return m_motion->state() == QAbstractAnimation::Running;
}

QList<DiceCube*> DiceTray::cubes() const
{
    // Returns a list of its own, in the order the cubes were added, so rebuild() can delete the
    // cubes while going through it.
    return m_dice->findChildren<DiceCube*>(Qt::FindDirectChildrenOnly);
}

void DiceTray::setRoll(const std::optional<DiceRoll>& roll, quint64 count)
{
    // DiceContent calls this on each of its rebuilds. Returning early when nothing changed keeps a
    // running tumble from being cut short by a stop and a rebuild.
    if (m_shown && count == m_count && roll == m_roll)
        return;
    // A tray built for a roll made earlier shows it at rest; only a roll made meanwhile tumbles.
    const bool fresh = m_shown && roll && count != m_count;
    m_shown = true;
    if (fresh)
        m_previous = m_roll;
    m_roll = roll;
    m_count = count;
    // The animation is started or stopped before rebuild(), which asks animating() how to draw the
    // cubes, the total and the accessible name.
    if (fresh && !PlatformAppearance::instance().reducedMotion())
        m_motion->start();
    else
        m_motion->stop();
    rebuild();
}

void DiceTray::styleTotal()
{
    const AppTheme& theme = ThemeContext::of(this);
    TextStyle big = m_expanded ? theme.text.headlineLarge : theme.text.headlineSmall;
    big.weight = 600;
    big.tabularFigures = true;
    // Transparent rather than hidden while rolling, so the label keeps its room and the panel does
    // not change size when the total appears.
    toolparts::setLabelStyle(m_total, big, animating() ? QColor(Qt::transparent) : theme.scheme.primary);
}

bool DiceTray::eventFilter(QObject* watched, QEvent* event)
{
    // The style sheet's polish at the first show puts the label's font back to its own; the total
    // takes its headline style again after it.
    if (watched == m_total && event->type() == QEvent::Polish)
        styleTotal();
    return QWidget::eventFilter(watched, event);
}

void DiceTray::paintEvent(QPaintEvent*)
{
    // A card's surface raised a little off the tool's: a soft shadow of a few widening, fading
    // outlines under its lower edge.
    using namespace dice_content_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    const qreal radius = theme.card.radius;
    painter.setPen(Qt::NoPen);
    QColor shadow = theme.scheme.shadow.isValid() ? theme.scheme.shadow : QColor(Qt::black);
    // Painted from the outside in, so the layers add up towards the panel's edge. Layer 3 spreads
    // 3 * 2 / 3 = 2 pixels at an alpha of about 0.023, and layer 1 spreads about 0.67 pixels at
    // 0.07.
    for (int layer = trayShadowLayers; layer >= 1; --layer) {
        shadow.setAlphaF(trayShadowAlpha * (trayShadowLayers - layer + 1) / trayShadowLayers);
        painter.setBrush(shadow);
        const qreal spread = layer * qreal(trayShadow) / trayShadowLayers;
        painter.drawRoundedRect(panel.adjusted(-spread, 0, spread, spread + 1), radius + spread,
                                radius + spread);
    }
    painter.setBrush(theme.card.color.isValid() ? theme.card.color : theme.scheme.surface);
    painter.drawRoundedRect(panel, radius, radius);
}

QRectF DiceTray::panelRect() const
{
    using namespace dice_content_style;
    // The top is not inset, because the shadow layers grow sideways and downwards but not above
    // the panel.
    return QRectF(rect()).adjusted(trayShadow, 0, -trayShadow, -trayShadow);
}

void DiceTray::showMotion(double value)
{
    // Each animation step only moves the existing cubes; remaking them is left to rebuild().
    for (DiceCube* cube : cubes())
        cube->setMotion(value);
}

void DiceTray::rebuild()
{
    // Reduced motion may be switched on during a tumble. Stopping here, before the state is read
    // into moving, lets the rest of this rebuild draw the roll at rest.
    if (PlatformAppearance::instance().reducedMotion() && animating())
        m_motion->stop();
    const AppTheme& theme = ThemeContext::of(this);
    const bool moving = animating();
    const int size = m_expanded ? dice_content_style::pageCube : dice_content_style::cardCube;
    // Deleted at once instead of with deleteLater(), so the layout has let go of the old cubes
    // before the new ones are added and cubes() never returns both sets.
    qDeleteAll(cubes());
    const auto addCube = [&](const DiceCube::Look& look, bool kept) {
        auto* cube = new DiceCube(m_dice);
        cube->setFixedSize(size, size);
        cube->setLook(look);
        // A rebuild in mid-tumble, such as after a theme change, gives the new cubes the
        // animation's current position, so they carry on from there instead of starting over. No
        // value means the cube is at rest.
        cube->setMotion(moving ? std::optional<double>(m_motion->currentValue().toDouble()) : std::nullopt);
        if (kept) {
            // The filled check circle (the glyph the usage records mark completion with).
            auto* mark = new IconView(AppIcon::usageCompleted, dice_content_style::keptMark, cube);
            mark->setObjectName(QStringLiteral("dice.kept"));
            mark->setColor(theme.scheme.primary);
            // The mark sits in the top trailing corner: on the page's 60 pixel cube at x = 60 - 16
            // = 44, or at 0 in a right-to-left layout. It is a child of the cube and is deleted
            // along with it.
            const int x = layoutDirection() == Qt::RightToLeft ? 0 : size - dice_content_style::keptMark;
            mark->move(x, 0);
        }
        m_dice->layout()->addWidget(cube);
    };
    QString accessible;
    // Before the first roll a single die stands in for the result, and the total and the rule are
    // hidden so that they take no room in the column.
    if (!m_roll) {
        addCube(diceCubeLook(theme, dice_content_style::pendingFace, true, 0, std::nullopt), false);
        m_caption->setText(l10n().toolDicePending());
        toolparts::setLabelStyle(m_caption, theme.text.labelLarge, theme.scheme.onSurface);
        m_total->clear();
        m_total->hide();
        m_rule->hide();
        accessible = l10n().toolDicePending();
    } else {
        // Only six-sided dice are drawn with pips; dice with any other number of sides show their
        // value as a number.
        const bool pips = m_roll->setup().sides == 6;
        const QList<int>& values = m_roll->values();
        for (int i = 0; i < values.size(); ++i) {
            std::optional<int> previous;
            // The first roll tumbles from the pending face. Later ones start from the same die of
            // the roll before, if that was six-sided and had as many dice: going from 2d6 to 3d6,
            // the third die has no previous face.
            if (!m_previous)
                previous = dice_content_style::pendingFace;
            else if (m_previous->setup().sides == 6 && m_previous->values().size() > i)
                previous = m_previous->values().at(i);
            addCube(diceCubeLook(theme, values.at(i), pips, i, previous),
                    !moving && m_roll->keptIndex() == i);
        }
        m_caption->setText(l10n().toolDiceTotal() + QStringLiteral(" \u00b7 ") +
                           m_roll->setup().expression());
        toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        // Invisible while rolling, but holding its place.
        m_total->setText(QString::number(m_roll->total()));
        m_total->show();
        styleTotal();
        m_rule->setText(diceRuleLabel(m_roll->setup().rule));
        // A plain sum needs no explanation, so the line is shown only when the highest or lowest
        // rule applies.
        m_rule->setVisible(m_roll->setup().rule != DiceRule::sum);
        // While the dice tumble the accessible name stays at the pending text, so that assistive
        // technology does not learn the result before it is shown.
        accessible = moving ? l10n().toolDicePending() : l10n().toolOutput() + u' ' + m_roll->summary();
    }
    toolparts::setLabelStyle(m_rule, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    update();
    // Compared before setAccessibleName() replaces the old name. After a tumble the name changes
    // from pending to the result and the event below is sent; a theme change at rest finds the
    // same name and skips it.
    const bool announce = accessibleName() != accessible && !moving;
    setAccessibleName(accessible);
    if (announce && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// ---------------------------------------------------------------- content

DiceContent::DiceContent(DashboardController* controller, bool expanded, UseInAssistant onUseInAssistant,
                         QWidget* parent)
    : QWidget(parent), m_controller(controller), m_expanded(expanded),
      m_onUseInAssistant(std::move(onUseInAssistant))
{
    setObjectName(QStringLiteral("dice"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(dice_content_style::gap);
    m_tray = new DiceTray(expanded, this);
    m_roll = new QPushButton(this);
    m_roll->setObjectName(QStringLiteral("dice.roll"));
    // Keeps Enter from pressing this button when the tool is placed inside a dialog.
    m_roll->setAutoDefault(false);
    AppButtonStyles::setKind(m_roll, ButtonKind::filled);
    connect(m_roll, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->dice().roll();
    });
    m_column->addWidget(m_tray);
    m_column->addWidget(m_roll, 0, Qt::AlignLeading);
    if (controller)
        connect(controller, &DashboardController::changed, this, &DiceContent::rebuild);
    // Bound last, since rebuild() fills the tray and the Roll button and inserts into the column,
    // all of which must exist by then.
    bindRetranslate(this, [this] { rebuild(); });
}

bool DiceContent::enabled() const
{
    // A record that has not loaded yet counts as disabled, so the controls stay inactive until it
    // is known whether the tool is switched on.
    return m_controller && m_controller->record().loaded() &&
           m_controller->record().isToolEnabled(DashboardTool::dice);
}

void DiceContent::rebuild()
{
    const bool on = enabled();
    const DiceSetup setup = m_controller ? m_controller->dice().diceSetup() : DiceSetup{};
    const QList<DiceRoll> rolls = m_controller ? m_controller->dice().diceRolls() : QList<DiceRoll>{};
    // Turns a change to the setup into a handler for a drop-down. The handler reads the setup when
    // a choice is made, not when the drop-down was built, so it alters one value and keeps the
    // others as they are by then.
    const auto configure = [this](auto change) {
        return [this, change](const auto& value) {
            if (m_controller)
                m_controller->dice().configureDice(change(m_controller->dice().diceSetup(), value));
        };
    };
    // Both are guarded pointers and become null here. m_modifier and m_notation point into the
    // body and clear with it, so their accessors return null unless this rebuild makes them again.
    delete m_body;
    delete m_after;

    m_body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(dice_content_style::gap);
    auto* pickers = new QWidget(m_body);
    auto* flow = new FlowLayout(pickers, 8, 8);
    auto* count = new AppDropdown<int>(
        l10n().toolDiceCount(), setup.count, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
        [](const int& n) { return l10n().toolDiceCountValue(n); },
        on ? AppDropdown<int>::OnSelected(configure([](DiceSetup s, int n) { return s.copyWith(n); }))
           : AppDropdown<int>::OnSelected(),
        pickers);
    count->setObjectName(QStringLiteral("dice.count"));
    setDiceDropdownFace(count, l10n().toolDiceCountValue(setup.count));
    auto* sides = new AppDropdown<int>(
        l10n().toolDiceSides(), setup.sides, {4, 6, 8, 10, 12, 20, 100},
        [](const int& n) { return l10n().toolDiceSidesValue(n); },
        on ? AppDropdown<int>::OnSelected(
                 configure([](DiceSetup s, int n) { return s.copyWith(std::nullopt, n); }))
           : AppDropdown<int>::OnSelected(),
        pickers);
    sides->setObjectName(QStringLiteral("dice.sides"));
    setDiceDropdownFace(sides, l10n().toolDiceSidesValue(setup.sides));
    flow->addWidget(outlinedDiceDropdown(count, pickers));
    flow->addWidget(outlinedDiceDropdown(sides, pickers));
    // The card has no rules section, so a rule or modifier set on the full page would affect its
    // rolls unseen. The expression is shown there as soon as either differs from a plain sum.
    if (!m_expanded && (setup.rule != DiceRule::sum || setup.modifier != 0)) {
        m_notation = toolparts::label(pickers, QStringLiteral("dice.notation"));
        m_notation->setText(setup.expression());
        flow->addWidget(m_notation);
    }
    bodyColumn->addWidget(pickers);

    if (m_expanded) {
        auto* rules = new QWidget;
        auto* rulesRow = new FlowLayout(rules, 8, 8);
        auto* rule = new AppDropdown<DiceRule>(
            l10n().toolDiceRules(), setup.rule, {DiceRule::sum, DiceRule::highest, DiceRule::lowest},
            [](const DiceRule& r) { return diceRuleLabel(r); },
            on ? AppDropdown<DiceRule>::OnSelected(configure(
                     [](DiceSetup s, DiceRule r) { return s.copyWith(std::nullopt, std::nullopt, r); }))
               : AppDropdown<DiceRule>::OnSelected(),
            rules);
        rule->setObjectName(QStringLiteral("dice.rule"));
        setDiceDropdownFace(rule, diceRuleLabel(setup.rule));
        // escapeMnemonic keeps an ampersand in the translated text from being read as a shortcut
        // marker.
        m_modifier =
            new QPushButton(escapeMnemonic(l10n().toolDiceModifier() + u' ' + setup.modifierLabel()), rules);
        m_modifier->setObjectName(QStringLiteral("dice.modifier"));
        m_modifier->setAutoDefault(false);
        m_modifier->setEnabled(on);
        AppButtonStyles::setKind(m_modifier, ButtonKind::outlined);
        connect(m_modifier, &QPushButton::clicked, this, &DiceContent::editModifier);
        rulesRow->addWidget(outlinedDiceDropdown(rule, rules));
        rulesRow->addWidget(m_modifier);
        QString subtitle = diceRuleLabel(setup.rule);
        if (setup.modifier != 0)
            subtitle += QStringLiteral(" \u00b7 ") + setup.modifierLabel();
        // The title carries the current rule, and the modifier when it is not 0, so both can be
        // read while the section is closed. The section is new on every rebuild, so its open state
        // is kept in m_rulesOpen.
        auto* section = new CollapsibleSection(l10n().toolDiceRules() + QStringLiteral(" \u00b7 ") + subtitle,
                                               rules, m_rulesOpen, m_body);
        section->setObjectName(QStringLiteral("dice.rules"));
        connect(section, &CollapsibleSection::expandedChanged, this,
                [this](bool open) { m_rulesOpen = open; });
        bodyColumn->addWidget(section);
    }
    // Index 0 puts the new body back above the tray and the Roll button, which stay in the column
    // across rebuilds.
    m_column->insertWidget(0, m_body);

    // The first roll in the list is the newest. The count goes with it, because two rolls in a row
    // can have equal values.
    m_tray->setRoll(rolls.isEmpty() ? std::nullopt : std::optional<DiceRoll>(rolls.first()),
                    m_controller ? m_controller->dice().diceRollCount() : 0);
    m_roll->setText(escapeMnemonic(l10n().toolRoll()));
    m_roll->setIcon(AppIcons::icon(AppIcon::toolDice, ThemeContext::of(this).scheme.onPrimary));
    m_roll->setEnabled(on);

    // Without rolls m_after stays null after the deletion above, and the page ends with the Roll
    // button.
    if (m_expanded && !rolls.isEmpty()) {
        m_after = new QWidget(this);
        auto* afterColumn = new QVBoxLayout(m_after);
        afterColumn->setContentsMargins(0, 0, 0, 0);
        afterColumn->setSpacing(dice_content_style::gap);
        afterColumn->addWidget(new ToolResult(rolls.first().summary(), DashboardTool::dice, m_controller,
                                              m_onUseInAssistant, false, nullptr, m_after));
        auto* list = new QWidget;
        auto* listColumn = new QVBoxLayout(list);
        for (const DiceRoll& roll : rolls) {
            auto* line = new QWidget(list);
            auto* lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 0, 0, 0);
            QLabel* text = toolparts::label(line, QStringLiteral("dice.recent.text"));
            text->setText(roll.summary());
            auto* repeat = new QToolButton(line);
            repeat->setObjectName(QStringLiteral("dice.repeat"));
            repeat->setToolTip(l10n().toolDiceRepeat());
            repeat->setAccessibleName(l10n().toolDiceRepeat());
            repeat->setIcon(
                AppIcons::icon(AppIcon::toolDice, ThemeContext::of(this).scheme.onSurfaceVariant));
            repeat->setEnabled(on);
            // Copied for the handler, because the list of rolls is local to this function and gone
            // by the time the button is clicked. The button repeats that roll's own setup, not the
            // one now chosen in the pickers.
            const DiceSetup again = roll.setup();
            connect(repeat, &QToolButton::clicked, this, [this, again] {
                if (m_controller)
                    m_controller->dice().roll(again);
            });
            lineRow->addWidget(text, 1);
            lineRow->addWidget(repeat);
            listColumn->addWidget(line);
        }
        auto* recent = new CollapsibleSection(l10n().toolDiceRecent(), list, m_recentOpen, m_after);
        recent->setObjectName(QStringLiteral("dice.recent"));
        connect(recent, &CollapsibleSection::expandedChanged, this,
                [this](bool open) { m_recentOpen = open; });
        afterColumn->addWidget(recent);
        m_column->addWidget(m_after);
    }
}

void DiceContent::editModifier()
{
    // While a dialog exists a second request does nothing. m_dialog is a guarded pointer and
    // clears itself when the dialog is destroyed.
    if (!m_controller || m_dialog)
        return;
    auto* dialog = new QDialog(window());
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("dice.modifierDialog"));
    dialog->setWindowTitle(l10n().toolDiceModifier());
    auto* column = new QVBoxLayout(dialog);
    const int pad = dice_content_style::dialogPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(dice_content_style::gap);
    // The dialog grows with its error instead of squeezing the field under it.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->addWidget(new AppHeading(l10n().toolDiceModifier(), 2, 0, dialog));
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(dice_content_style::captionGap);
    auto* caption = toolparts::label(dialog);
    caption->setText(l10n().toolInputValue());
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    auto* field = new QLineEdit(m_controller->dice().diceSetup().modifierLabel(), dialog);
    field->setObjectName(QStringLiteral("dice.modifierField"));
    field->setAccessibleName(l10n().toolDiceModifier());
    caption->setBuddy(field);
    QLabel* error = toolparts::errorLine(dialog, QStringLiteral("dice.modifierError"));
    error->setWordWrap(true);
    fieldBox->addWidget(caption);
    fieldBox->addWidget(field);
    fieldBox->addWidget(error);
    column->addLayout(fieldBox);
    const toolparts::DialogButtons buttons =
        toolparts::addDialogButtons(dialog, column, 8, QStringLiteral("dice.modifier"), true);
    // The dialog belongs to the window, not to this widget, so the tool may be destroyed while the
    // dialog is open. The handler then skips the change and only closes the dialog.
    QPointer<DiceContent> self(this);
    const auto submit = [self, dialog, field, error] {
        const std::optional<int> value = parseDiceModifier(field->text());
        // Input that cannot be read, or lies out of range like 100, leaves the dialog open with
        // the error under the field and the setup untouched.
        if (!value) {
            toolparts::showError(error, l10n().toolDiceModifierError());
            return;
        }
        // Applied to the setup as it is now, so a change made meanwhile survives.
        if (self && self->m_controller)
            self->m_controller->dice().configureDice(self->m_controller->dice().diceSetup().copyWith(
                std::nullopt, std::nullopt, std::nullopt, *value));
        dialog->accept();
    };
    connect(buttons.ok, &QPushButton::clicked, dialog, submit);
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    DialogScrim::open(
        this, dialog,
        {dice_content_style::dialogWidth, dice_content_style::dialogMargin, /*pressBesideRejects=*/true},
        field);
    // With the current modifier selected, the first key typed replaces it.
    field->selectAll();
}

} // namespace velk
