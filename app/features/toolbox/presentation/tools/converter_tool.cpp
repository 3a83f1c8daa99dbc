/*
 * Converts a typed length from one unit to another and shows the outcome as a large figure, with
 * an error line for text it can't use. The value text is held by the shared inputs and the two
 * units by the controller; the choosers and the swap button write only to the controller and leave
 * the redrawing to its changed signal. Each such signal, and each edit of the text, leads to
 * refresh(), which sends the text through converterResult() and fills the figure, the error line
 * and, on the full page, the result bar. The widgets hold no conversion state of their own, so
 * refresh() can run at any time.
 */
#include "features/toolbox/presentation/tools/converter_tool.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/number/number_text.h"
#include "core/text/text_measures.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/converter_state.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/tool_operations.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace converter_tool_style {
constexpr int rowGap = 8;
constexpr int captionGap = 4;
constexpr qsizetype valueLimit = 20;
constexpr int boxPadding = 16;
constexpr int boxRadius = 12;
// Opacity of the primary colour behind the result, from 0 to 1.
constexpr qreal boxTint = 0.07;
constexpr int figureWeight = 600;
constexpr int swapSize = 48;
constexpr int swapIcon = 24;
} // namespace converter_tool_style

// Settles the two special words itself and leaves every other text to parseDecimal(), whose none
// means that the text is not a number. The sign is cut off only for comparing the words;
// parseDecimal() gets the whole text with its sign, so "-1,5" reaches it as "-1.5".
std::optional<double> parseConverterValue(const QString& text)
{
    QString value = trimWhiteSpace(text).toString();
    // A comma is a decimal separator here and not a grouping mark: "1,234" is read as 1.234, not
    // as 1234.
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    // The view points into value's own buffer, so value must not change while body is still in
    // use.
    QStringView body(value);
    bool negative = false;
    if (body.startsWith(QLatin1Char('+')) || body.startsWith(QLatin1Char('-'))) {
        negative = body.front() == QLatin1Char('-');
        body = body.mid(1);
    }
    // The match is case-sensitive and covers the whole remaining text, so "-Infinity" gives minus
    // infinity while "infinity" goes on to parseDecimal().
    if (body == QLatin1String("Infinity"))
        return negative ? -INFINITY : INFINITY;
    if (body == QLatin1String("NaN"))
        return NAN;
    return parseDecimal(value);
}

// Parses, converts, then checks the outcome: "5" from miles to kilometers gives 8.04672. None
// stands both for unreadable text and for a result that can't be shown, so a caller that must tell
// empty input from wrong input has to look at the text itself, as refresh() does.
std::optional<double> converterResult(const QString& text, LengthUnit from, LengthUnit to)
{
    const std::optional<double> value = parseConverterValue(text);
    if (!value)
        return std::nullopt;
    const double result = convertLength(*value, from, to);
    // Catches the parsed "Infinity" and "NaN" as well as a finite input so large that the
    // conversion overflows.
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

// The result figure: the number in the primary colour and, after a space, the unit in a smaller
// quieter style; one left-to-right line that shrinks to fit.
class ConverterFigure : public QWidget {
public:
    explicit ConverterFigure(bool large, QWidget* parent) : QWidget(parent), m_large(large)
    {
        setObjectName(QStringLiteral("converter.figure"));
        // The width hint is ignored so that a long number can't widen the card; the figure takes
        // the width it is given and paintEvent() shrinks the text into it. The height stays fixed
        // at one line of the number's font.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The theme supplies the fonts as well as the colours, so a change needs a new size hint
        // and not just a repaint.
        onThemeChanged(this, [this] {
            updateGeometry();
            update();
        });
    }

    // Takes number and unit apart because they are drawn in different fonts. An empty unit also
    // drops the space between them, both in text() and in the drawing.
    void setParts(const QString& number, const QString& unit)
    {
        m_number = number;
        m_unit = unit;
        updateGeometry();
        update();
    }
    QString text() const { return m_unit.isEmpty() ? m_number : m_number + QLatin1Char(' ') + m_unit; }

    QSize sizeHint() const override
    {
        const auto [numberFont, unitFont] = fonts();
        const QFontMetricsF n(numberFont);
        return {int(std::ceil(naturalWidth())), int(std::ceil(n.height()))};
    }
    // A zero minimum width lets the layout squeeze the figure below its natural width, which the
    // scaling in paintEvent() counts on.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ThemeContext::of(this);
        auto [numberFont, unitFont] = fonts();
        const qreal natural = naturalWidth();
        // Only shrinks, never enlarges: a natural width of 400 in a widget 300 wide gives 0.75,
        // while 200 in 300 stays at 1.
        const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The number comes before its unit in a right-to-left layout too; the widget's own
        // direction decides only which edge the line stands against.
        painter.setLayoutDirection(Qt::LeftToRight);
        const QFontMetricsF n(numberFont);
        // Scaled about the start edge; the baseline stays where it would be unscaled.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal drawnWidth = natural * scale;
        const qreal x0 = rtl ? width() - drawnWidth : 0;
        painter.translate(x0, (height() - n.height() * scale) / 2);
        painter.scale(scale, scale);
        painter.setFont(numberFont);
        painter.setPen(theme.scheme.primary);
        // The y of drawText() is the baseline, so the ascent puts the top of the line at 0. The
        // unit is drawn at the same y and so shares the number's baseline despite its smaller
        // font.
        painter.drawText(QPointF(0, n.ascent()), m_number);
        if (!m_unit.isEmpty()) {
            // The space is measured in the number's font, as in naturalWidth(). The two must
            // agree, or the unit would run past the width the scale was worked out for.
            const qreal x = n.horizontalAdvance(m_number + QLatin1Char(' '));
            painter.setFont(unitFont);
            painter.setPen(theme.scheme.onSurfaceVariant);
            painter.drawText(QPointF(x, n.ascent()), m_unit);
        }
    }

private:
    // The one source of both fonts for measuring and painting, read from the theme at each call so
    // that no stale font is kept.
    std::pair<QFont, QFont> fonts() const
    {
        const AppTheme& theme = ThemeContext::of(this);
        TextStyle number = (m_large ? theme.text.displayMedium : theme.text.displaySmall)
                               .withWeight(converter_tool_style::figureWeight);
        return {number.font(), theme.text.bodyLarge.font()};
    }
    // The unscaled width of the whole line: a number of 200, a space of 10 and a unit of 30 make
    // 240. sizeHint() reports it and paintEvent() derives the scale from it.
    qreal naturalWidth() const
    {
        auto [numberFont, unitFont] = fonts();
        const QFontMetricsF n(numberFont);
        qreal width = n.horizontalAdvance(m_number);
        if (!m_unit.isEmpty())
            width +=
                n.horizontalAdvance(QLatin1Char(' ')) + QFontMetricsF(unitFont).horizontalAdvance(m_unit);
        return width;
    }

    bool m_large;
    QString m_number;
    QString m_unit;
};

// Creates all the child widgets first and only then connects signals and registers the language
// and theme callbacks, because those callbacks reach into nearly all of them. The controller and
// the inputs may each be null: the matching connections are then left out and refresh() does
// nothing.
ConverterTool::ConverterTool(DashboardController* controller, ToolInputs* inputs, bool expanded,
                             QWidget* parent)
    : QWidget(parent), m_controller(controller), m_inputs(inputs), m_expanded(expanded)
{
    setObjectName(QStringLiteral("converter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(converter_tool_style::rowGap);

    // The result box: caption, figure; the invalid-input line under it.
    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("converter.result"));
    auto* boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(converter_tool_style::boxPadding, converter_tool_style::boxPadding,
                                  converter_tool_style::boxPadding, converter_tool_style::boxPadding);
    boxColumn->setSpacing(converter_tool_style::captionGap);
    m_boxCaption = toolparts::label(m_box, QStringLiteral("converter.result.caption"));
    m_figure = new ConverterFigure(expanded, m_box);
    boxColumn->addWidget(m_boxCaption);
    boxColumn->addWidget(m_figure);
    m_invalid = toolparts::errorLine(this, QStringLiteral("converter.invalid"));

    m_value =
        new ToolLineEdit(inputs ? inputs->converterValue() : nullptr, converter_tool_style::valueLimit, this);
    m_value->setObjectName(QStringLiteral("converter.value"));
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* valueCaption = toolparts::label(this, QStringLiteral("converter.value.caption"));
    valueCaption->setBuddy(m_value);

    m_from = makeChooser(QStringLiteral("converter.from"), true);
    m_to = makeChooser(QStringLiteral("converter.to"), false);
    m_swap = new QToolButton(this);
    m_swap->setObjectName(QStringLiteral("converter.swap"));
    m_swap->setFixedSize(converter_tool_style::swapSize, converter_tool_style::swapSize);
    m_swap->setIconSize(QSize(converter_tool_style::swapIcon, converter_tool_style::swapIcon));

    auto* unitRow = new QHBoxLayout;
    unitRow->setSpacing(converter_tool_style::rowGap);
    // The caption is handed back through the pointer argument. On the card no caption is made and
    // the member stays null, which is why retranslate() and restyle() test it.
    auto chooserColumn = [this, expanded](QWidget* chooser, QLabel** caption) {
        auto* box = new QVBoxLayout;
        box->setSpacing(converter_tool_style::captionGap);
        if (expanded) {
            *caption = toolparts::label(this);
            (*caption)->setBuddy(chooser);
            box->addWidget(*caption);
        }
        box->addWidget(chooser);
        return box;
    };
    unitRow->addLayout(chooserColumn(m_from, &m_fromCaption), 1);
    // Bottom alignment keeps the button level with the choosers when captions stand above them.
    unitRow->addWidget(m_swap, 0, Qt::AlignBottom);
    unitRow->addLayout(chooserColumn(m_to, &m_toCaption), 1);

    // The card puts the result above the input, the full page below it. Only the full page makes
    // m_result, so it is null on the card.
    if (!expanded) {
        column->addWidget(m_box);
        column->addWidget(m_invalid);
    }
    auto* valueColumn = new QVBoxLayout;
    valueColumn->setSpacing(converter_tool_style::captionGap);
    valueColumn->addWidget(valueCaption);
    valueColumn->addWidget(m_value);
    column->addLayout(valueColumn);
    column->addLayout(unitRow);
    if (expanded) {
        column->addWidget(m_box);
        column->addWidget(m_invalid);
        m_result = new ToolResult(QString(), DashboardTool::converter, controller,
                                  inputs ? inputs->useInAssistant : ToolResult::UseInAssistant(), false,
                                  nullptr, this);
        // Stays hidden until refresh() finds a result to put in it.
        m_result->hide();
        column->addWidget(m_result);
    }

    // Typing alone doesn't count as a use here; pressing Enter does.
    connect(m_value, &QLineEdit::returnPressed, this, [this] {
        if (m_controller)
            m_controller->record().recordUse(DashboardTool::converter);
    });
    // Both units are read before the call, so mile to kilometer becomes kilometer to mile. The
    // typed number stays: 5 miles turns into 5 kilometers, not into 8.04672.
    connect(m_swap, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->converter().setLengthUnits(m_controller->converter().lengthTo(),
                                                     m_controller->converter().lengthFrom());
    });
    // The chooser and swap handlers don't refresh by themselves, so the display follows the units
    // through this signal.
    if (controller)
        connect(controller, &DashboardController::changed, this, &ConverterTool::refresh);
    // The figure follows every change of the value at once, not only the controller's.
    if (inputs)
        connect(inputs->converterValue(), &TextModel::textChanged, this, &ConverterTool::refresh);

    // valueCaption is a local and not a member, so both callbacks capture it, and its text and
    // style are set here rather than in retranslate() and restyle().
    bindRetranslate(this, [this, valueCaption] {
        valueCaption->setText(l10n().toolInputValue());
        retranslate();
    });
    onThemeChanged(this, [this, valueCaption] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(valueCaption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        restyle();
    });
    refresh();
}

// Builds either chooser; source tells which half of the unit pair a choice replaces, while the
// other half is read from the controller and passed back unchanged. The starting unit, mile or
// kilometer, holds only until refresh() sets the controller's.
AppDropdown<LengthUnit>* ConverterTool::makeChooser(const QString& objectName, bool source)
{
    const QList<LengthUnit> units(allLengthUnits.begin(), allLengthUnits.end());
    auto* chooser = new AppDropdown<LengthUnit>(
        QString(), source ? LengthUnit::mile : LengthUnit::kilometer, units,
        [](const LengthUnit& unit) { return lengthUnitSymbol(unit); },
        [this, source](const LengthUnit& unit) {
            // The pointer is a QPointer and turns null when the controller is destroyed, which can
            // happen before this widget goes.
            if (!m_controller)
                return;
            ConverterState& converter = m_controller->converter();
            if (source)
                converter.setLengthUnits(unit, converter.lengthTo());
            else
                converter.setLengthUnits(converter.lengthFrom(), unit);
        },
        this);
    chooser->setObjectName(objectName);
    // The two share the row beside the swap button equally.
    chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return chooser;
}

// Ends in refresh() because the error line's text comes from the catalog too and is set there.
void ConverterTool::retranslate()
{
    m_boxCaption->setText(l10n().toolOutput());
    m_swap->setToolTip(plainToolTip(l10n().toolSwapUnits()));
    m_swap->setAccessibleName(l10n().toolSwapUnits());
    if (m_fromCaption)
        m_fromCaption->setText(l10n().toolFromUnit());
    if (m_toCaption)
        m_toCaption->setText(l10n().toolToUnit());
    m_from->setTooltipText(l10n().toolFromUnit());
    m_to->setTooltipText(l10n().toolToUnit());
    refresh();
}

// Colours are baked into the style sheet and the icon, so both are made anew whenever the theme
// changes.
void ConverterTool::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    QColor tint = theme.scheme.primary;
    tint.setAlphaF(converter_tool_style::boxTint);
    // The dot in the object name is escaped, since a selector would otherwise read what follows it
    // as a class. Selecting by name keeps the background off the labels inside, which are QFrames
    // as well. Alpha is passed on the 0 to 255 scale, where 0.07 is about 18.
    m_box->setStyleSheet(QStringLiteral("QFrame#converter\\.result { background-color: rgba(%1, %2, %3, %4); "
                                        "border-radius: %5px; border: none; }")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alpha())
                             .arg(converter_tool_style::boxRadius));
    toolparts::setLabelStyle(m_boxCaption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    for (QLabel* caption : {m_fromCaption, m_toCaption})
        if (caption)
            toolparts::setLabelStyle(caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    m_swap->setIcon(AppIcons::icon(AppIcon::toolConverter, theme.scheme.onSurfaceVariant, QColor(),
                                   converter_tool_style::swapIcon));
}

// Reads units and text afresh and sets every part that depends on them, so callers need not say
// what changed. It needs both the controller and the inputs; without either, the widgets stay as
// they are.
void ConverterTool::refresh()
{
    if (!m_controller || !m_inputs)
        return;
    const LengthUnit from = m_controller->converter().lengthFrom();
    const LengthUnit to = m_controller->converter().lengthTo();
    m_from->setCurrent(from);
    m_from->setFieldText(lengthUnitSymbol(from));
    m_to->setCurrent(to);
    m_to->setFieldText(lengthUnitSymbol(to));

    const QString text = m_inputs->converterValue()->text();
    const std::optional<double> result = converterResult(text, from, to);
    if (result) {
        m_figure->setParts(formatToolNumber(*result), lengthUnitSymbol(to));
    } else {
        m_figure->setParts(QStringLiteral("\u2014"), QString());
    }
    // Blank text shows the dash without an error, since nothing has been entered yet. "abc" is
    // reported, and so is "Infinity": it parses, but its result is not finite.
    const bool invalid = !result && !isBlank(text);
    toolparts::showError(m_invalid, invalid ? l10n().toolInvalidInput() : QString());
    // The bar gets the figure's own text, so the two can't differ. Without a result it keeps its
    // last text but is hidden.
    if (m_result) {
        if (result)
            m_result->setText(m_figure->text());
        m_result->setVisible(bool(result));
    }
}

QString ConverterTool::figureText() const
{
    return m_figure->text();
}

// isHidden() tests the line's own state and not whether its parents are on screen, so the answer
// also holds while the tool itself is not visible.
bool ConverterTool::showsInvalidInput() const
{
    return !m_invalid->isHidden();
}

} // namespace velk
