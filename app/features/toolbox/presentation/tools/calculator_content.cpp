/*
 * Builds the calculator screen and keeps it in step with an expression text, a controller and a
 * few flags of its own. Typing, key presses and history picks change the text model or the
 * controller's calculation, and refresh() then works out readout, error line, result actions,
 * toolbar and keypad again from them. A calculation is looked up by its text, so the order of
 * steps matters: edit() and clear() drop the old calculation before they set a text, while a
 * history entry sets its text before it recalls its calculation. History writes and clipboard
 * copies are coroutines that may outlast the screen, so they hold it through a guarded pointer.
 * The expanded form has widgets whose pointers stay null in the compact one.
 */
#include "features/toolbox/presentation/tools/calculator_content.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/text/text_measures.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/calculator_state.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/domain/calculation/calculator.h"
#include "features/toolbox/domain/calculation/calculator_key_edit.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/calculator_history_page.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"
#include "platform/clipboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace calculator_content_style {
constexpr int groupMark = 20;
constexpr qsizetype fieldLimit = 256;
constexpr int sectionGap = 8;
constexpr int captionGap = 4;
constexpr int readoutMinHeight = 48;
constexpr int readoutWeight = 600;
constexpr int errorLines = 3;
constexpr int iconButton = 48;
constexpr int icon = 24;
constexpr int smallIcon = 18;
constexpr int groupMenuHeight = 48;
// In the compact form this is the one text that refresh() previews; another expression shows a
// number there only after it was calculated.
const QString initialExpression = QStringLiteral("128 + 64");
} // namespace calculator_content_style

// The number under the field: a result large in the primary colour, a preview smaller and muted;
// one left-to-right line at the end edge, shrunk (never grown) to fit.
class CalculatorReadout : public QWidget {
public:
    explicit CalculatorReadout(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("calculator.readout"));
        // Ignored across, so that a long number cannot widen the column; paintEvent() shrinks the
        // text to the width it is given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The theme supplies the font measured in sizeHint(), so a new theme needs a new layout as
        // well as a repaint.
        onThemeChanged(this, [this] {
            updateGeometry();
            update();
        });
        // The text scale comes from the platform and enters sizeHint(), so the layout has to ask
        // for the height again.
        connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this,
                [this] { updateGeometry(); });
    }

    // Called from each refresh(), even after a mere cursor move, so equal values return early
    // without a repaint. No new layout is asked for, because the height depends neither on the
    // text nor on its kind.
    void set(const QString& text, bool result)
    {
        if (text == m_text && result == m_result)
            return;
        m_text = text;
        m_result = result;
        setAccessibleName(text);
        update();
    }
    QString text() const { return m_text; }
    bool isResult() const { return m_result; }

    // Measures the result font even while a preview is shown, so that changing between the two
    // moves nothing below. The minimum grows with the text scale: 48 at a scale of 1.5 gives 72,
    // and a font taller than that wins.
    QSize sizeHint() const override
    {
        const qreal scale = PlatformAppearance::instance().textScale();
        const int least = int(std::ceil(calculator_content_style::readoutMinHeight * scale));
        return {0, qMax(least, int(std::ceil(QFontMetricsF(font(true)).height())))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_text.isEmpty())
            return;
        const AppTheme& theme = ThemeContext::of(this);
        QFont f = font(m_result);
        const qreal natural = QFontMetricsF(f).horizontalAdvance(m_text);
        // Scales only a text wider than the widget: 400 wide in a widget of 300 gives a factor of
        // 0.75, and a 36 pixel font becomes 27. Whole pixels are cut downwards, and 1 is the floor
        // because Qt does not accept a font size of zero.
        if (natural > width() && natural > 0) {
            const qreal scale = width() / natural;
            // A font set in points reports a pixel size of -1, so the size is scaled in the unit
            // in which it was set.
            if (f.pixelSize() > 0)
                f.setPixelSize(qMax(1, int(f.pixelSize() * scale)));
            else
                f.setPointSizeF(qMax<qreal>(1, f.pointSizeF() * scale));
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(f);
        painter.setPen(m_result ? theme.scheme.primary : theme.scheme.onSurfaceVariant);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        // The number ends at the field's end, which reads right in a left-to-right field.
        option.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        painter.drawText(QRectF(rect()), m_text, option);
    }

private:
    // Measuring and painting both take their font from here, so the height given by sizeHint()
    // matches the text drawn.
    QFont font(bool result) const
    {
        const AppTheme& theme = ThemeContext::of(this);
        const TextStyle style = (result ? theme.text.displaySmall : theme.text.headlineSmall)
                                    .withWeight(calculator_content_style::readoutWeight);
        QFont f = style.font();
        f.setStyleStrategy(QFont::PreferMatch);
        return f;
    }

    // An empty text means there is nothing to show, and paintEvent() then draws nothing.
    QString m_text;
    bool m_result = false;
};

namespace {

// The switch has no default, so a compiler can warn when an error kind is added without a text.
// Until it gets one, the empty string returned at the end counts as no error in refresh().
QString calculatorErrorLabel(CalculatorError error)
{
    switch (error) {
    case CalculatorError::syntax:
        return l10n().toolInvalidExpression();
    case CalculatorError::domain:
        return l10n().calculatorDomainError();
    case CalculatorError::divisionByZero:
        return l10n().calculatorDivisionByZero();
    case CalculatorError::overflow:
        return l10n().calculatorOverflow();
    case CalculatorError::missingAnswer:
        return l10n().calculatorMissingAnswer();
    }
    return {};
}

} // namespace

// Builds all the widgets once, in the form that expanded chooses for the life of the screen.
// Signals are connected after that, because refresh() uses the readout and the error line without
// a null check. The controller and the text model may be null or go away first; the methods test
// for that and do nothing.
CalculatorContent::CalculatorContent(DashboardController* controller, TextModel* expression, bool expanded,
                                     std::function<void()> onOpenConverter, UseInAssistant onUseInAssistant,
                                     std::shared_ptr<Clipboard> clipboard, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_expression(expression), m_expanded(expanded),
      m_onOpenConverter(std::move(onOpenConverter)), m_clipboard(std::move(clipboard))
{
    setObjectName(QStringLiteral("calculator"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(calculator_content_style::sectionGap);

    // The column of the field and the readout, scrolled into view after a calculation.
    m_inputColumn = new QWidget(this);
    m_inputColumn->setObjectName(QStringLiteral("calculator.input"));
    auto* input = new QVBoxLayout(m_inputColumn);
    input->setContentsMargins(0, 0, 0, 0);
    input->setSpacing(calculator_content_style::captionGap);
    m_caption = toolparts::label(m_inputColumn, QStringLiteral("calculator.caption"));
    m_field = new ToolLineEdit(expression, calculator_content_style::fieldLimit, m_inputColumn);
    m_field->setObjectName(QStringLiteral("calculator.field"));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Expressions read left to right in every language.
    m_field->setLayoutDirection(Qt::LeftToRight);
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_caption->setBuddy(m_field);
    m_error = toolparts::errorLine(m_inputColumn, QStringLiteral("calculator.error"));
    m_error->setWordWrap(true);
    // The line keeps one line's room while hidden, so a message of one line moves nothing below.
    QSizePolicy errorPolicy = m_error->sizePolicy();
    errorPolicy.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(errorPolicy);
    input->addWidget(m_caption);
    input->addWidget(m_field);
    input->addWidget(m_error);

    auto* readoutRow = new QHBoxLayout;
    readoutRow->setSpacing(calculator_content_style::captionGap);
    m_readout = new CalculatorReadout(m_inputColumn);
    if (expanded) {
        m_more = new QToolButton(m_inputColumn);
        m_more->setObjectName(QStringLiteral("calculator.resultActions"));
        m_more->setAutoRaise(true);
        m_more->setCheckable(true);
        m_more->setFixedSize(calculator_content_style::iconButton, calculator_content_style::iconButton);
        m_more->setIconSize(QSize(calculator_content_style::icon, calculator_content_style::icon));
        // The flag decides whether the actions show, not the button's own check mark. Qt flips the
        // mark on a click, and refresh() then sets it again from the flag.
        connect(m_more, &QToolButton::clicked, this, [this] {
            m_showResultActions = !m_showResultActions;
            refresh();
        });
        readoutRow->addWidget(m_more, 0, Qt::AlignVCenter);
    }
    readoutRow->addWidget(m_readout, 1);
    input->addLayout(readoutRow);

    if (expanded) {
        m_actions = new QWidget(m_inputColumn);
        m_actions->setObjectName(QStringLiteral("calculator.actions"));
        auto* actions = new QVBoxLayout(m_actions);
        actions->setContentsMargins(0, 0, 0, 0);
        actions->setSpacing(calculator_content_style::captionGap);
        // Starts without a text; refresh() puts the number in before it makes the row visible.
        m_resultBar = new ToolResult(QString(), DashboardTool::calculator, controller,
                                     std::move(onUseInAssistant), false, nullptr, m_actions);
        m_copy = new QPushButton(m_actions);
        m_copy->setObjectName(QStringLiteral("calculator.copy"));
        AppButtonStyles::setKind(m_copy, ButtonKind::text);
        connect(m_copy, &QPushButton::clicked, this, &CalculatorContent::copyExpression);
        actions->addWidget(m_resultBar);
        auto* copyRow = new QHBoxLayout;
        copyRow->addWidget(m_copy);
        copyRow->addStretch(1);
        actions->addLayout(copyRow);
        input->addWidget(m_actions);
    }
    column->addWidget(m_inputColumn);

    if (expanded) {
        column->addWidget(buildToolbar());
        CalculatorKeypad::Actions keys;
        // The callbacks capture this without a guard, since the keypad is a child of this widget
        // and is destroyed with it.
        keys.edit = [this](const QString& text, bool backspace, const QString& suffix) {
            edit(text, backspace, suffix);
        };
        keys.clear = [this] { clear(); };
        keys.submit = [this] { submit(); };
        // Nothing here redraws the keys; that is left to the controller's changed signal,
        // connected further down. The same holds for memoryAdd().
        keys.memoryClear = [this] {
            if (m_controller)
                m_controller->calculator().clearCalculatorMemory();
        };
        keys.memoryAdd = [this](bool subtract) { memoryAdd(subtract); };
        m_keypad = new CalculatorKeypad(std::move(keys), this);
        column->addWidget(m_keypad);
    } else {
        m_calculate = new QPushButton(this);
        m_calculate->setObjectName(QStringLiteral("calculator.calculate"));
        AppButtonStyles::setKind(m_calculate, ButtonKind::tonal);
        // The compact form has no keypad, so this button and the Return key are its two ways to
        // submit().
        connect(m_calculate, &QPushButton::clicked, this, &CalculatorContent::submit);
        auto* row = new QHBoxLayout;
        row->addWidget(m_calculate);
        row->addStretch(1);
        column->addLayout(row);
    }

    connect(m_field, &QLineEdit::returnPressed, this, &CalculatorContent::submit);
    // The field calls refresh() on each change of selection or cursor, so refresh() must not touch
    // the field's text, selection or cursor itself, or it would set itself off again.
    connect(m_field, &QLineEdit::selectionChanged, this, &CalculatorContent::refresh);
    connect(m_field, &QLineEdit::cursorPositionChanged, this, &CalculatorContent::refresh);
    if (expression) {
        connect(expression, &TextModel::textChanged, this, &CalculatorContent::refresh);
        // Only what the user typed forgets the calculation; texts set by the keys do it themselves.
        connect(expression, &TextModel::userEdited, this, &CalculatorContent::invalidate);
    }
    if (controller)
        connect(controller, &DashboardController::changed, this, &CalculatorContent::refresh);
    // The widgets above are made bare. Their texts come from retranslate() and their icons from
    // restyle() or refresh(), so a new widget needs its lines there as well.
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

// Called only for the expanded form. It sets m_scientific, m_history, m_angle and m_groupButton
// together, which is why refresh() and retranslate() test m_scientific alone before they use the
// others. Only m_converter may stay null after it.
QWidget* CalculatorContent::buildToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("calculator.toolbar"));
    auto* flow =
        new FlowLayout(bar, calculator_content_style::sectionGap, calculator_content_style::sectionGap);
    flow->setContentsMargins(0, 0, 0, 0);

    m_scientific = new QPushButton(bar);
    m_scientific->setObjectName(QStringLiteral("calculator.scientific"));
    AppButtonStyles::setKind(m_scientific, ButtonKind::outlined);
    // Checked while the keys are shown: the expanded state as accessibility reads it.
    m_scientific->setCheckable(true);
    connect(m_scientific, &QPushButton::clicked, this, &CalculatorContent::toggleScientific);
    flow->addWidget(m_scientific);

    const auto iconButton = [bar](const QString& name) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setFixedSize(calculator_content_style::iconButton, calculator_content_style::iconButton);
        button->setIconSize(QSize(calculator_content_style::icon, calculator_content_style::icon));
        return button;
    };
    m_history = iconButton(QStringLiteral("calculator.history"));
    connect(m_history, &QToolButton::clicked, this, &CalculatorContent::openHistory);
    flow->addWidget(m_history);
    // Without a callback there is nowhere to go, so the button is not made at all.
    if (m_onOpenConverter) {
        m_converter = iconButton(QStringLiteral("calculator.converter"));
        connect(m_converter, &QToolButton::clicked, this, [this] {
            if (m_onOpenConverter)
                m_onOpenConverter();
        });
        flow->addWidget(m_converter);
    }

    m_angle = new QPushButton(bar);
    m_angle->setObjectName(QStringLiteral("calculator.angle"));
    AppButtonStyles::setKind(m_angle, ButtonKind::text);
    // Flips the controller's setting and keeps no copy here; refresh() reads the angle back for
    // the label, so a change made elsewhere shows too.
    connect(m_angle, &QPushButton::clicked, this, [this] {
        if (!m_controller)
            return;
        const bool degrees = m_controller->calculator().calculatorAngle() == CalculatorAngle::degrees;
        m_controller->calculator().setCalculatorAngle(degrees ? CalculatorAngle::radians
                                                              : CalculatorAngle::degrees);
    });
    flow->addWidget(m_angle);

    m_groupButton = new QPushButton(bar);
    m_groupButton->setObjectName(QStringLiteral("calculator.group"));
    AppButtonStyles::setKind(m_groupButton, ButtonKind::text);
    m_groupButton->setMinimumHeight(calculator_content_style::groupMenuHeight);
    // The opposite direction to the screen's puts the drop-down icon after the label, where Qt
    // would place it before.
    m_groupButton->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight
                                                                           : Qt::RightToLeft);
    connect(m_groupButton, &QPushButton::clicked, this, [this] {
        // Each click makes a new menu that deletes itself when closed, so the check marks are set
        // from m_group at every opening and never need updating. It lives on the heap because
        // popup() returns at once, while the menu is still open.
        auto* menu = new QMenu(m_groupButton);
        menu->setObjectName(QStringLiteral("calculator.groupMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The mark comes as the entries' icon, checked or blank: the menu then keeps a column for
        // it apart from the labels, where its own indicator was drawn against them.
        const int markSize = calculator_content_style::groupMark;
        QPixmap blank(markSize, markSize);
        blank.fill(Qt::transparent);
        QIcon mark;
        // Qt picks the On pixmap for a checked entry and the Off pixmap for the rest. Both have
        // the same size, so the labels line up.
        mark.addPixmap(AppIcons::pixmap(AppIcon::check, markSize, ThemeContext::of(this).scheme.primary),
                       QIcon::Normal, QIcon::On);
        mark.addPixmap(blank, QIcon::Normal, QIcon::Off);
        for (KeypadGroup group : allKeypadGroups) {
            // Qt menus and buttons read an ampersand in a label as a shortcut mark, so the text is
            // escaped first.
            QAction* action = menu->addAction(mark, escapeMnemonic(keypadGroupLabel(group)));
            action->setCheckable(true);
            action->setChecked(group == m_group);
            // The group is captured by value, as the loop variable is gone by the time an entry is
            // chosen.
            connect(action, &QAction::triggered, this, [this, group] { setGroup(group); });
        }
        // Above the button when the window has no room under it.
        QPoint at = m_groupButton->mapToGlobal(QPoint(0, m_groupButton->height()));
        // Only the height on the screen comes from the menu geometry; the horizontal place stays
        // at the button's left edge.
        at.setY(appMenuGeometry(m_groupButton, menu->sizeHint()).top());
        menu->popup(at);
    });
    flow->addWidget(m_groupButton);
    return bar;
}

// Works out everything visible from the text, the controller and the flags, so calling it once too
// often changes nothing. The number has three cases: a stored calculation with a value is a
// result, one with an error shows only its message, and with none stored a preview may be tried.
void CalculatorContent::refresh()
{
    if (!m_controller || !m_expression)
        return;
    const QString text = m_expression->text();
    const std::optional<CalculatorState::Calculation> stored =
        m_controller->calculator().calculationFor(text);
    const std::optional<double> result = stored ? stored->value : std::nullopt;
    // No preview is tried once a calculation is stored, so a failed one leaves the readout empty
    // above nothing but its message. The expanded form previews whatever is typed.
    std::optional<double> preview;
    if (!stored && (m_expanded || text == calculator_content_style::initialExpression))
        preview = m_controller->calculator().previewCalculation(text);
    // For "128 + 64" the preview 192 differs from the text and is shown. A typed 42 previews as 42
    // and is cleared below, but once submitted it is a result and stays.
    QString number;
    if (result)
        number = formatCalculatorNumber(*result);
    else if (preview)
        number = formatCalculatorNumber(*preview);
    // A preview that only repeats what was typed ("42") is not worth showing.
    if (!result && number == trimWhiteSpace(text))
        number.clear();
    m_readout->set(number, result.has_value());

    const QString error = stored && stored->error ? calculatorErrorLabel(*stored->error) : QString();
    toolparts::showError(m_error, error);
    // Measured at each refresh, as a theme can change the label's font. With a line spacing of 20
    // the label keeps 20 pixels at least and, when it has a message, takes 60 at most.
    const int line = m_error->fontMetrics().lineSpacing();
    m_error->setMinimumHeight(line);
    if (!error.isEmpty()) {
        // At most three lines of message.
        m_error->setMaximumHeight(line * calculator_content_style::errorLines);
    }

    // The flag is dropped, not just the row hidden, so that the next result starts with its
    // actions closed.
    if (!result)
        m_showResultActions = false;
    if (m_more) {
        m_more->setVisible(result.has_value());
        m_more->setChecked(m_showResultActions);
    }
    if (m_actions) {
        // Without a result the bar keeps its old text, which is not seen because the row is hidden
        // in the same step.
        if (result)
            m_resultBar->setText(number);
        m_actions->setVisible(result && m_showResultActions);
    }
    // Angle and group choice matter only to the scientific keys, so both buttons come and go with
    // them.
    if (m_scientific) {
        m_scientific->setIcon(AppIcons::icon(m_showScientific ? AppIcon::expandLess : AppIcon::expandMore,
                                             ThemeContext::of(this).scheme.primary, QColor(),
                                             calculator_content_style::smallIcon));
        m_scientific->setChecked(m_showScientific);
        m_angle->setVisible(m_showScientific);
        m_angle->setText(m_controller->calculator().calculatorAngle() == CalculatorAngle::degrees
                             ? QStringLiteral("DEG")
                             : QStringLiteral("RAD"));
        m_groupButton->setVisible(m_showScientific);
        m_groupButton->setText(escapeMnemonic(keypadGroupLabel(m_group)));
    }
    if (m_keypad) {
        CalculatorKeypad::State keys;
        keys.showScientific = m_showScientific;
        keys.group = m_group;
        // Only a submitted value is handed on as the result; a preview reaches the readout but not
        // the keypad.
        keys.result = result;
        keys.answer = m_controller->calculator().calculatorAnswer();
        keys.memory = m_controller->calculator().calculatorMemory();
        m_keypad->setState(keys);
    }
}

// Sets the texts that depend on the language alone. Those that also depend on state, such as the
// group's name and the error message, are made in the refresh() at the end.
void CalculatorContent::retranslate()
{
    m_caption->setText(l10n().toolExpression());
    m_field->setPlaceholderText(QStringLiteral("0"));
    if (m_calculate)
        m_calculate->setText(escapeMnemonic(l10n().toolCalculate()));
    // A button with only an icon has no text for a screen reader, so the words of its tooltip are
    // given as its accessible name too.
    if (m_more) {
        m_more->setToolTip(plainToolTip(toolkitTexts::menu()));
        m_more->setAccessibleName(toolkitTexts::menu());
    }
    if (m_copy)
        m_copy->setText(escapeMnemonic(l10n().calculatorCopyExpression()));
    if (m_scientific) {
        m_scientific->setText(escapeMnemonic(l10n().calculatorScientific()));
        m_history->setToolTip(plainToolTip(l10n().calculatorHistory()));
        m_history->setAccessibleName(l10n().calculatorHistory());
        if (m_converter) {
            m_converter->setToolTip(plainToolTip(l10n().converterTool()));
            m_converter->setAccessibleName(l10n().converterTool());
        }
        m_angle->setToolTip(plainToolTip(l10n().calculatorAngle()));
        m_groupButton->setToolTip(plainToolTip(l10n().calculatorKeypad()));
    }
    refresh();
}

// Icons are made in a colour of the theme, so each theme change has to make them again. The icon
// of m_scientific is not here because it also depends on whether the keys are open; refresh()
// makes it.
void CalculatorContent::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    if (m_more)
        m_more->setIcon(AppIcons::icon(AppIcon::moreHorizontal, theme.scheme.onSurfaceVariant, QColor(),
                                       calculator_content_style::icon));
    if (m_copy)
        m_copy->setIcon(AppIcons::icon(AppIcon::copy, theme.scheme.primary, QColor(),
                                       calculator_content_style::smallIcon));
    if (m_history)
        m_history->setIcon(AppIcons::icon(AppIcon::history, theme.scheme.onSurfaceVariant, QColor(),
                                          calculator_content_style::icon));
    if (m_converter)
        m_converter->setIcon(AppIcons::icon(AppIcon::toolConverter, theme.scheme.onSurfaceVariant, QColor(),
                                            calculator_content_style::icon));
    if (m_groupButton)
        m_groupButton->setIcon(AppIcons::icon(AppIcon::dropDown, theme.scheme.primary, QColor(),
                                              calculator_content_style::smallIcon));
    refresh();
}

QString CalculatorContent::readoutText() const
{
    return m_readout->text();
}

bool CalculatorContent::readoutIsResult() const
{
    return m_readout->isResult();
}

// Asks isHidden(), not isVisible(): a label with a message counts as not visible while the window
// around it is not shown, but it is not hidden.
QString CalculatorContent::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// Drops the calculation and closes its actions but leaves the text alone, so the refresh() at the
// end falls back to a preview or to an empty readout.
void CalculatorContent::invalidate()
{
    m_showResultActions = false;
    if (m_controller)
        m_controller->calculator().invalidateCalculation();
    refresh();
}

// The old calculation goes first, so the refresh that the emptied text sets off cannot meet it. No
// refresh() is needed here: invalidate() has one, and the model's textChanged signal brings
// another.
void CalculatorContent::clear()
{
    invalidate();
    if (m_expression)
        m_expression->setText(QString());
}

void CalculatorContent::submit()
{
    if (!m_controller || !m_expression)
        return;
    const QString text = m_expression->text();
    // A blank field is ignored and not reported as a wrong expression; an earlier calculation is
    // left as it is.
    if (isBlank(text))
        return;
    // Actions opened for an earlier result are closed, even when the same text is calculated
    // again.
    m_showResultActions = false;
    // The coroutine returns here at its first wait, so the refresh() below does not hold the
    // screen until the history is written.
    awaitHistoryWrite(this, m_controller->calculator().calculate(text));
    refresh();
    if (m_expanded)
        scrollInputIntoView();
}

void CalculatorContent::scrollInputIntoView()
{
    // After the next layout pass, when the readout has its new size.
    QPointer<CalculatorContent> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Climbs to the nearest scroll area around the screen and stops there, so outer ones
            // do not move. With none above, nothing happens.
            for (QWidget* w = self->parentWidget(); w; w = w->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                    scroll->ensureWidgetVisible(self->m_inputColumn, 0, 0);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

// Static and given a guarded pointer, because the screen can be closed while the write runs and a
// member would then resume on a deleted object. The task is held by value in the coroutine and
// lives until it is done. A failed write costs only a message; the calculation on the screen is
// not taken back.
QCoro::Task<> CalculatorContent::awaitHistoryWrite(QPointer<CalculatorContent> self, QCoro::Task<> write)
{
    bool saved = true;
    try {
        co_await std::move(write);
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved && self)
        TransientMessageBar::show(self, l10n().personalSaveFailed());
}

// Describes the field as plain values, lets calculatorKeyEdit() work out the new text and cursor,
// and writes the answer back. What a key means is therefore decided there and not in this method.
void CalculatorContent::edit(const QString& text, bool backspace, const QString& suffix)
{
    if (!m_expression || !m_controller)
        return;
    const QString current = m_expression->text();
    CalculatorFieldState field;
    field.text = current;
    // Start and end are positions between characters: in "12+3" with "2+" selected they are 1 and
    // 3. Without a selection both are the cursor, an empty range.
    if (m_field->hasSelectedText()) {
        field.start = m_field->selectionStart();
        field.end = m_field->selectionEnd();
    } else {
        field.start = field.end = m_field->cursorPosition();
    }
    // After a failed calculation the stored value is empty, so the key edit sees the same as with
    // no result.
    if (const auto stored = m_controller->calculator().calculationFor(current))
        field.result = stored->value;
    const std::optional<CalculatorFieldEdit> change = calculatorKeyEdit(field, text, backspace, suffix);
    // No change means the key does nothing here: text, cursor and calculation all stay.
    if (!change)
        return;
    // Comes before setText(), so the refresh that the new text sets off does not find the old
    // calculation. An edit that leaves the text equal and moves only the cursor keeps the result
    // on show.
    if (change->text != current)
        invalidate();
    m_expression->setText(change->text);
    // The position counts in the new text, so it is set after it; QLineEdit would cut a larger one
    // down to the length of the old text.
    m_field->setCursorPosition(int(change->cursor));
    refresh();
}

// Takes only a submitted value, so a preview or an error leaves the memory as it is. Subtracting
// adds the negated value: with a result of 192 it adds -192.
void CalculatorContent::memoryAdd(bool subtract)
{
    if (!m_controller || !m_expression)
        return;
    const auto stored = m_controller->calculator().calculationFor(m_expression->text());
    if (!stored || !stored->value)
        return;
    // A false answer is told to the user as an overflow.
    if (!m_controller->calculator().addToCalculatorMemory(subtract ? -*stored->value : *stored->value))
        TransientMessageBar::show(this, l10n().calculatorOverflow());
}

void CalculatorContent::setGroup(KeypadGroup group)
{
    m_group = group;
    refresh();
}

void CalculatorContent::toggleScientific()
{
    m_showScientific = !m_showScientific;
    // Opening starts at the functions each time, whatever group was chosen before; closing leaves
    // the group alone.
    if (m_showScientific)
        m_group = KeypadGroup::functions;
    refresh();
}

void CalculatorContent::openHistory()
{
    if (!m_controller)
        return;
    // Otherwise the field could keep the keyboard focus behind the page that now covers it.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    // Made only after a navigator was found, because the page has no parent yet that would delete
    // it.
    auto* page = new CalculatorHistoryPage(m_controller->calculator().calculatorHistory());
    DashboardPalette::scope(page);
    QPointer<CalculatorContent> self(this);
    // The screen may be gone when the page closes, hence the guarded pointer. A QVariant that
    // holds no entry fails canConvert(), and the text then stays as it was.
    navigator->push(QStringLiteral("calculator.history"), page, [self](const QVariant& result) {
        if (self && result.canConvert<CalculatorHistoryEntry>())
            self->applyHistoryEntry(result.value<CalculatorHistoryEntry>());
    });
}

void CalculatorContent::applyHistoryEntry(const CalculatorHistoryEntry& entry)
{
    if (!m_controller || !m_expression)
        return;
    m_showResultActions = false;
    m_expression->setText(entry.expression);
    m_field->setCursorPosition(int(entry.expression.size()));
    // The reverse order of edit(): the entry's text is already in the model, so the refresh()
    // below looks the recalled calculation up by that text.
    m_controller->calculator().recallCalculation(entry);
    refresh();
}

// Copies the text as typed with the number shown, such as "128 + 64 = 192". Its button sits in the
// row that refresh() shows only with a result, so a click finds a number in the readout.
void CalculatorContent::copyExpression()
{
    if (!m_expression)
        return;
    const QString text = m_expression->text() + QStringLiteral(" = ") + m_readout->text();
    copyText(this, m_clipboard, text);
}

// Clipboard and text are taken by value, so they live on in the coroutine when the screen is
// closed during the copy; only the message is then left out.
QCoro::Task<> CalculatorContent::copyText(QPointer<CalculatorContent> self,
                                          std::shared_ptr<Clipboard> clipboard, QString text)
{
    // Stays false without a clipboard, which the user is told in the same words as a failed copy.
    bool copied = false;
    if (clipboard) {
        try {
            auto setTextTask = clipboard->setText(text);
            co_await setTextTask;
            copied = true;
        } catch (const std::exception&) {
            copied = false;
        }
    }
    if (self)
        TransientMessageBar::show(self, copied ? l10n().toolCopied() : l10n().calculatorCopyFailed());
}

} // namespace velk
