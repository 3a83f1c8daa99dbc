/*
 * Builds the small pieces the simple tools share: plain-text labels, number fields, error lines, a
 * text line that scales itself, drawn icons, date and integer texts, and a dialog button row.
 * Captions and error lines both start from the same label builder, so they share its plain-text
 * format and start alignment. Widgets that depend on the theme register a callback with themselves
 * as context and read the current theme when it runs.
 */
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include "core/design/app_button_styles.h"
#include "core/localization/display_numbers.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"

#include <QAccessible>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace velk::toolparts {

QLabel* label(QWidget* parent, const QString& objectName)
{
    auto* result = new QLabel(parent);
    result->setTextFormat(Qt::PlainText);
    // A plain label aligns by its text's direction; a tool's captions keep to the window's start edge.
    keepAtWindowStart(result);
    if (!objectName.isEmpty())
        result->setObjectName(objectName);
    return result;
}

// The caption comes back through the out parameter, which must not be null, because its text is
// left for the caller to set and retranslate.
QLineEdit* numberField(QWidget* parent, QVBoxLayout* column, QLabel** caption, const QString& name,
                       int maxLength, int captionGap)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(captionGap);
    *caption = label(parent, name + QStringLiteral(".label"));
    // Counted in characters as the user sees them, and a paste past the limit keeps what was typed.
    auto* field = new LimitedLineEdit(maxLength, TextLimitUnit::graphemes, parent);
    field->setObjectName(name);
    // This steers on-screen keyboards; it does not stop letters from a hardware keyboard, so the
    // caller still has to parse the text.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    (*caption)->setBuddy(field);
    box->addWidget(*caption);
    box->addWidget(field);
    column->addLayout(box);
    return field;
}

void setLabelStyle(QLabel* label, const TextStyle& style, const QColor& color)
{
    label->setFont(style.font());
    // Starting from the label's own palette leaves its other roles as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel* errorLine(QWidget* parent, const QString& objectName)
{
    QLabel* line = label(parent, objectName);
    line->setWordWrap(true);
    // A hidden widget takes no room in a layout, so the line costs no space until showError has
    // something to say.
    line->hide();
    onThemeChanged(line, [line] {
        const AppTheme& theme = ThemeContext::of(line);
        setLabelStyle(line, theme.text.bodySmall, theme.scheme.error);
    });
    return line;
}

void showError(QLabel* line, const QString& text)
{
    // Worked out before the label is touched: true when the text differs or the visibility is
    // about to flip. Showing the same message twice gives false the second time, so it is
    // announced once. isHidden is used because isVisible would also be false when just a parent is
    // hidden.
    const bool changed = line->text() != text || line->isHidden() == !text.isEmpty();
    line->setText(text);
    line->setVisible(!text.isEmpty());
    if (changed && !text.isEmpty() && QAccessible::isActive()) {
        // A live region: tell assistive technologies the message appeared.
        QAccessibleEvent event(line, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

FitLine::FitLine(StyleOf style, QWidget* parent) : QWidget(parent), m_style(std::move(style))
{
    // The layout alone decides the width and the text shrinks into it; the height stays at the
    // hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    onThemeChanged(this, [this] {
        updateGeometry();
        update();
    });
}

void FitLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize FitLine::sizeHint() const
{
    const QFontMetricsF metrics(m_style(ThemeContext::of(this)).font());
    // Rounded up, since a line of 41.2 given 41 pixels would be scaled down for no reason.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize FitLine::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the line as far as it needs to; painting then scales the
    // text.
    return {0, sizeHint().height()};
}

void FitLine::paintEvent(QPaintEvent*)
{
    const TextStyle style = m_style(ThemeContext::of(this));
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const qreal natural = metrics.horizontalAdvance(m_text);
    // Text 200 wide in 150 pixels gets 0.75; text 100 wide in the same room stays at 1.0.
    const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setLayoutDirection(Qt::LeftToRight);
    // In a right-to-left view the line ends at the right edge: 200 wide in 300 pixels starts at
    // 100. Shrunk text fills the width, so it starts at 0.
    const qreal x0 = layoutDirection() == Qt::RightToLeft ? width() - natural * scale : 0;
    painter.translate(x0, (height() - metrics.height() * scale) / 2);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(style.color);
    // drawText takes the baseline, so the ascent puts the top of the line at zero.
    painter.drawText(QPointF(0, metrics.ascent()), m_text);
}

namespace {

QPixmap glyphPixmap(Glyph glyph, const QColor& color, int size, qreal ratio)
{
    // Size 18 at ratio 2 makes a 36 by 36 pixel image; with the ratio set on it, the painter still
    // works in 18 logical units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal s = size;
    if (glyph == Glyph::play) {
        QPainterPath path;
        path.moveTo(s * 0.30, s * 0.18);
        path.lineTo(s * 0.82, s * 0.50);
        path.lineTo(s * 0.30, s * 0.82);
        path.closeSubpath();
        painter.drawPath(path);
    } else {
        painter.drawRoundedRect(QRectF(s * 0.24, s * 0.2, s * 0.18, s * 0.6), s * 0.03, s * 0.03);
        painter.drawRoundedRect(QRectF(s * 0.58, s * 0.2, s * 0.18, s * 0.6), s * 0.03, s * 0.03);
    }
    return pixmap;
}

} // namespace

QIcon glyphIcon(Glyph glyph, const QColor& color, const QColor& disabledColor, int size)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(glyphPixmap(glyph, color, size, ratio), QIcon::Normal);
        // Without a valid disabled colour no pixmap is added for that mode, and QIcon derives one
        // from the normal pixmap.
        if (disabledColor.isValid())
            icon.addPixmap(glyphPixmap(glyph, disabledColor, size, ratio), QIcon::Disabled);
    }
    return icon;
}

QString compactDate(const QDate& date)
{
    const QLocale locale;
    // "M/d/yy" becomes "M/d/yyyy". The check for "yyyy" matters because the replacement would
    // match twice inside it and double it to eight letters.
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // The short form of some locales writes two-digit years; the compact form keeps the full year.
    if (!pattern.contains(QStringLiteral("yyyy")))
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    // ASCII digits in every locale, as the counters and the catalog's numbers have them.
    return formatDatePattern(pattern, date, QTime(), locale);
}

QString groupedInteger(qint64 value)
{
    return displayInteger(value);
}

DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* column, int spacing, const QString& namePrefix,
                               bool filledOk)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(spacing);
    actions->addStretch(1);
    DialogButtons buttons{new QPushButton(escapeMnemonic(toolkitTexts::cancel()), dialog),
                          new QPushButton(escapeMnemonic(toolkitTexts::ok()), dialog)};
    buttons.cancel->setObjectName(namePrefix + QStringLiteral(".cancel"));
    AppButtonStyles::setKind(buttons.cancel, ButtonKind::text);
    // An auto-default button becomes the default when it gets focus, which would take Enter away
    // from OK.
    buttons.cancel->setAutoDefault(false);
    buttons.ok->setObjectName(namePrefix + QStringLiteral(".ok"));
    AppButtonStyles::setKind(buttons.ok, filledOk ? ButtonKind::filled : ButtonKind::text);
    buttons.ok->setAutoDefault(false);
    // Enter in the dialog's one-line fields confirms it, as OK does (while OK is enabled).
    buttons.ok->setDefault(true);
    actions->addWidget(buttons.cancel);
    actions->addWidget(buttons.ok);
    column->addLayout(actions);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

} // namespace velk::toolparts
