#include "core/design/app_style_sheet.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velk {

QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor overlay(const QColor& background, const QColor& layer, qreal opacity)
{
    const qreal a = std::clamp(opacity * layer.alphaF(), 0.0, 1.0);
    QColor result = QColor::fromRgbF(background.redF() * (1 - a) + layer.redF() * a,
                                     background.greenF() * (1 - a) + layer.greenF() * a,
                                     background.blueF() * (1 - a) + layer.blueF() * a, background.alphaF());
    if (background.alpha() == 0) {
        result = layer;
        result.setAlphaF(a);
    }
    return result;
}

namespace {

// Above and below an editable drop-down's text; the rest of the fields' padding goes to its line edit.
constexpr int kEditableDropDownPadding = 4;
// The side margin a line edit keeps inside itself (QLineEdit's own, not a style value).
constexpr int kLineEditSideMargin = 2;

QColor faded(QColor c, qreal alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

// Style sheets take images only from files: the glyph in one colour, written once per colour
// into the cache folder. Empty when the glyph is missing or cannot be written.
QString styleSheetIconFile(AppIcon icon, const QColor& color)
{
    const QString glyph = AppIcons::glyphName(icon);
    const QString hex = color.name(QColor::HexArgb).mid(1);
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                     QStringLiteral("/style-icons"));
    const QString target = cache.filePath(glyph + QLatin1Char('-') + hex + QStringLiteral(".svg"));
    // An empty file is one a power cut left unwritten (it goes in by rename without a flush).
    if (QFileInfo(target).size() > 0)
        return target;
    QFile source(QDir(AppIcons::directory()).filePath(glyph + QStringLiteral(".svg")));
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(cache.path()))
        return {};
    QByteArray svg = source.readAll();
    const QByteArray fill = QStringLiteral("<svg fill=\"%1\" fill-opacity=\"%2\" ")
                                .arg(color.name(QColor::HexRgb))
                                .arg(color.alphaF(), 0, 'f', 3)
                                .toUtf8();
    svg.replace("<svg ", fill);
    // A cache file, made again when missing: written whole under another name and renamed, but not
    // flushed to the disk, which made every theme's first start wait on the disk.
    QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
    if (!out.open() || out.write(svg) != svg.size() || !out.flush())
        return {};
    out.close();
    QFile::remove(target);
    if (!out.rename(target))
        return {};
    out.setAutoRemove(false);
    return target;
}

QString fontRule(const TextStyle& s)
{
    return QStringLiteral("font-size: %1px; font-weight: %2;").arg(qRound(s.size)).arg(s.weight);
}

} // namespace

QString appStyleSheet(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    const ButtonStyle& base = AppButtonStyles::base();
    const ButtonStyle& text = AppButtonStyles::text();
    const QColor transparent(0, 0, 0, 0);
    const QColor disabledFill = faded(s.onSurface, 0.12);
    const QColor disabledText = faded(s.onSurface, 0.38);
    const InputDecorationStyle& in = theme.input;
    const int focusedPadding = in.contentPadding - (in.focusedBorderWidth - in.borderWidth);

    QString css;
    auto rule = [&css](const QString& selector, const QString& body) {
        css += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    auto c = [](const QColor& color) { return cssColor(color); };

    rule(QStringLiteral("QToolTip"),
         QStringLiteral(
             "color: %1; background-color: %2; border: none; border-radius: 4px; padding: 4px 8px; %3")
             .arg(c(s.onInverseSurface), c(s.inverseSurface), fontRule(theme.text.bodySmall)));

    // Buttons: filled by default; the appButton property picks the other looks. Every button keeps
    // a 2px border, transparent until it has the keyboard focus, so the focus ring never moves
    // the layout; the outlined look trades its 1px outline for the ring.
    const QColor focusRing = s.onSurface;
    constexpr int ring = 2;
    const auto buttonShape = [&](const ButtonStyle& style, int border) {
        return QStringLiteral(
                   "min-height: %1px; min-width: %2px; padding: %3px %4px; border-radius: %5px; %6")
            .arg(qMax(0, style.minimumHeight - 2 * border))
            .arg(style.minimumWidth)
            .arg(qMax(0, style.paddingVertical - border))
            .arg(qMax(0, style.paddingHorizontal - border))
            .arg(style.radius)
            .arg(fontRule(theme.text.labelLarge));
    };
    rule(QStringLiteral("QPushButton"),
         buttonShape(base, ring) +
             // Said outright: without it Qt centres an icon and its text apart from each other in a
             // stretched button when the whole application runs right to left.
             QStringLiteral(" border: %1px solid transparent; color: %2; background-color: %3;"
                            " text-align: center;")
                 .arg(ring)
                 .arg(c(s.onPrimary), c(s.primary)));
    rule(QStringLiteral("QPushButton:hover"),
         QStringLiteral("background-color: %1;").arg(c(overlay(s.primary, s.onPrimary, 0.08))));
    rule(QStringLiteral("QPushButton:pressed"),
         QStringLiteral("background-color: %1;").arg(c(overlay(s.primary, s.onPrimary, 0.12))));
    rule(QStringLiteral("QPushButton:focus"),
         QStringLiteral("outline: none; border-color: %1;").arg(c(focusRing)));
    rule(QStringLiteral("QPushButton[mouseFocus=\"true\"]:focus"),
         QStringLiteral("border-color: transparent;"));

    rule(QStringLiteral("QPushButton[appButton=\"tonal\"]"),
         QStringLiteral("color: %1; background-color: %2;")
             .arg(c(s.onSecondaryContainer), c(s.secondaryContainer)));
    rule(QStringLiteral("QPushButton[appButton=\"tonal\"]:hover"),
         QStringLiteral("background-color: %1;")
             .arg(c(overlay(s.secondaryContainer, s.onSecondaryContainer, 0.08))));
    rule(QStringLiteral("QPushButton[appButton=\"outlined\"]"),
         buttonShape(base, 1) +
             QStringLiteral(" color: %1; background-color: transparent; border: 1px solid %2;")
                 .arg(c(s.primary), c(s.outline)));
    rule(QStringLiteral("QPushButton[appButton=\"outlined\"]:hover"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.primary, 0.08))));
    rule(QStringLiteral("QPushButton[appButton=\"outlined\"]:focus"),
         buttonShape(base, ring) + QStringLiteral(" border: %1px solid %2;").arg(ring).arg(c(focusRing)));
    rule(QStringLiteral("QPushButton[appButton=\"outlined\"][mouseFocus=\"true\"]:focus"),
         buttonShape(base, 1) + QStringLiteral(" border: 1px solid %1;").arg(c(s.outline)));
    rule(QStringLiteral("QPushButton[appButton=\"text\"]"),
         buttonShape(text, ring) +
             QStringLiteral(" color: %1; background-color: transparent;").arg(c(s.primary)));
    rule(QStringLiteral("QPushButton[appButton=\"text\"]:hover"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.primary, 0.08))));
    rule(QStringLiteral("QPushButton[appButton=\"text\"]:pressed"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.primary, 0.12))));
    // Disabled looks last, so that no kind's own colours outrank them.
    rule(QStringLiteral("QPushButton:disabled, QPushButton[appButton=\"tonal\"]:disabled"),
         QStringLiteral("color: %1; background-color: %2;").arg(c(disabledText), c(disabledFill)));
    rule(QStringLiteral("QPushButton[appButton=\"outlined\"]:disabled"),
         QStringLiteral("color: %1; background-color: transparent; border-color: %2;")
             .arg(c(disabledText), c(disabledFill)));
    rule(QStringLiteral("QPushButton[appButton=\"text\"]:disabled"),
         QStringLiteral("color: %1; background-color: transparent;").arg(c(disabledText)));

    // Icon buttons and other tool buttons: flat, a state layer on hover.
    rule(QStringLiteral("QToolButton"),
         QStringLiteral(
             "color: %1; background-color: transparent; border: %2px solid transparent; border-radius: 8px; "
             "padding: %3px;")
             .arg(c(s.onSurfaceVariant))
             .arg(ring)
             .arg(4 - ring));
    rule(QStringLiteral("QToolButton:focus"), QStringLiteral("border-color: %1;").arg(c(focusRing)));
    rule(QStringLiteral("QToolButton[mouseFocus=\"true\"]:focus"),
         QStringLiteral("border-color: transparent;"));
    rule(QStringLiteral("QToolButton:hover"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.onSurface, 0.08))));
    rule(QStringLiteral("QToolButton:pressed, QToolButton:checked"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.onSurface, 0.12))));
    rule(QStringLiteral("QToolButton::menu-indicator"), QStringLiteral("image: none; width: 0px;"));

    // Text fields.
    const QString fieldBackground = in.filled ? c(in.fillColor) : QStringLiteral("transparent");
    const QString fields =
        QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox");
    rule(fields,
         QStringLiteral("color: %1; background-color: %2; border: %3px solid %4; border-radius: %5px; "
                        "padding: %6px; selection-background-color: %7; selection-color: %8;")
             .arg(c(s.onSurface), fieldBackground)
             .arg(in.borderWidth)
             .arg(c(in.border))
             .arg(in.radius)
             .arg(in.contentPadding)
             .arg(c(s.primary), c(s.onPrimary)));
    rule(QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, "
                        "QComboBox:focus"),
         QStringLiteral("border: %1px solid %2; padding: %3px;")
             .arg(in.focusedBorderWidth)
             .arg(c(in.focusedBorder))
             .arg(focusedPadding));
    rule(QStringLiteral(
             "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled, "
             "QComboBox:disabled"),
         QStringLiteral("color: %1; border-color: %2; background-color: %3;")
             .arg(c(disabledText), c(disabledFill), c(faded(s.onSurface, 0.04))));
    // An editable drop-down's text sits in a line edit inside the padding: with the fields' padding
    // above and below it was a strip too low for Arabic letters' dots. Its screen keeps it as high
    // as the other fields.
    // Its sides give the line edit's own margin back, so its text starts where the others' does.
    const int editableSide = in.contentPadding - kLineEditSideMargin;
    rule(QStringLiteral("QComboBox:editable"),
         QStringLiteral("padding: %1px %2px;").arg(kEditableDropDownPadding).arg(editableSide));
    rule(QStringLiteral("QComboBox:editable:focus"),
         QStringLiteral("padding: %1px %2px;")
             .arg(kEditableDropDownPadding - (in.focusedBorderWidth - in.borderWidth))
             .arg(editableSide - (in.focusedBorderWidth - in.borderWidth)));
    // The drop-down arrow sits inside the rounded field, inside its padding like a field's trailing
    // icon (at the padding's edge it touched the outline): no box of its own, a small triangle.
    rule(QStringLiteral("QComboBox::drop-down"),
         QStringLiteral(
             "subcontrol-origin: content; subcontrol-position: center right; width: 20px; border: none; "
             "background: transparent;"));
    const QString arrow = styleSheetIconFile(AppIcon::dropDown, s.onSurfaceVariant);
    const QString disabledArrow = styleSheetIconFile(AppIcon::dropDown, disabledText);
    if (!arrow.isEmpty())
        rule(QStringLiteral("QComboBox::down-arrow"),
             QStringLiteral("image: url(%1); width: 20px; height: 20px;").arg(arrow));
    if (!disabledArrow.isEmpty())
        rule(QStringLiteral("QComboBox::down-arrow:disabled"),
             QStringLiteral("image: url(%1);").arg(disabledArrow));
    rule(QStringLiteral("QLineEdit[appError=\"true\"], QPlainTextEdit[appError=\"true\"]"),
         QStringLiteral("border-color: %1;").arg(c(s.error)));
    // A plain list under the field, sized to its rows: the menu-like popup left the last row half
    // hidden behind a scroll arrow above an empty strip.
    rule(QStringLiteral("QComboBox"), QStringLiteral("combobox-popup: 0;"));
    // The current row in the theme's selected colours: the fields' on-primary over a faint layer
    // of on-surface read at about 1.2:1.
    rule(QStringLiteral("QComboBox QAbstractItemView"),
         QStringLiteral(
             "background-color: %1; color: %2; selection-background-color: %3; selection-color: %4; "
             "border: none;")
             .arg(c(theme.menu.background), c(s.onSurface), c(s.secondaryContainer),
                  c(s.onSecondaryContainer)));

    // Tick boxes drawn from the theme: the style's own box all but vanishes on the dark palette.
    // Unticked, an outline in on-surface-variant (at least 3:1 on surfaces); ticked, filled in
    // primary with the tick in on-primary.
    rule(QStringLiteral("QCheckBox::indicator"),
         QStringLiteral(
             "width: 14px; height: 14px; border-radius: 2px; border: 2px solid %1; background: transparent;")
             .arg(c(s.onSurfaceVariant)));
    const QString tick = styleSheetIconFile(AppIcon::check, s.onPrimary);
    rule(QStringLiteral("QCheckBox::indicator:checked"),
         QStringLiteral("border-color: %1; background-color: %1;%2")
             .arg(c(s.primary), tick.isEmpty() ? QString() : QStringLiteral(" image: url(%1);").arg(tick)));
    rule(QStringLiteral("QCheckBox::indicator:disabled"),
         QStringLiteral("border-color: %1;").arg(c(disabledText)));
    rule(QStringLiteral("QCheckBox::indicator:checked:disabled"),
         QStringLiteral("background-color: %1;").arg(c(disabledText)));
    // Radio buttons the same way: an outlined ring, a dot in primary when chosen.
    rule(QStringLiteral("QRadioButton::indicator"),
         QStringLiteral(
             "width: 14px; height: 14px; border-radius: 9px; border: 2px solid %1; background: transparent;")
             .arg(c(s.onSurfaceVariant)));
    rule(QStringLiteral("QRadioButton::indicator:checked"),
         QStringLiteral(
             "border-color: %1; background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, "
             "fy: 0.5, stop: 0 %1, stop: 0.55 %1, stop: 0.6 transparent, stop: 1 transparent);")
             .arg(c(s.primary)));
    rule(QStringLiteral("QRadioButton::indicator:disabled"),
         QStringLiteral("border-color: %1;").arg(c(disabledText)));

    // Tabs: flat on the surface, the chosen one in primary with a line under it, and the keyboard's
    // tab in the buttons' ring (the style's own mark is a faint dotted line, lost on either theme).
    rule(QStringLiteral("QTabBar::tab"),
         QStringLiteral("color: %1; background-color: transparent; border: %2px solid transparent; "
                        "border-radius: 8px; padding: 6px 12px; margin: 2px;")
             .arg(c(s.onSurfaceVariant))
             .arg(ring));
    rule(QStringLiteral("QTabBar::tab:hover"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.onSurface, 0.08))));
    rule(QStringLiteral("QTabBar::tab:selected"),
         QStringLiteral("color: %1; border-bottom-color: %1;").arg(c(s.primary)));
    rule(QStringLiteral("QTabBar::tab:focus"), QStringLiteral("border-color: %1;").arg(c(focusRing)));

    // Menus.
    rule(QStringLiteral("QMenu"),
         QStringLiteral(
             "background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 8px 0px;")
             .arg(c(theme.menu.background), c(s.onSurface), c(s.outlineVariant))
             .arg(theme.menu.radius));
    rule(QStringLiteral("QMenu::item"),
         QStringLiteral("padding: 0px 16px; min-height: 48px; background-color: transparent; %1")
             .arg(fontRule(theme.text.bodyLarge)));
    rule(QStringLiteral("QMenu::item:selected"),
         QStringLiteral("background-color: %1;").arg(c(faded(s.onSurface, 0.08))));
    rule(QStringLiteral("QMenu::item:disabled"), QStringLiteral("color: %1;").arg(c(disabledText)));
    rule(QStringLiteral("QMenu::separator"),
         QStringLiteral("height: 1px; background-color: %1; margin: 8px 0px;").arg(c(theme.dividerColor)));

    // Scroll areas stay transparent over the page; slim scroll bars.
    rule(QStringLiteral("QScrollArea"), QStringLiteral("background: transparent; border: none;"));
    rule(QStringLiteral("QScrollArea > QWidget > QWidget"), QStringLiteral("background: transparent;"));
    rule(QStringLiteral("QScrollBar:vertical"),
         QStringLiteral("background: transparent; width: 10px; margin: 0px;"));
    rule(QStringLiteral("QScrollBar:horizontal"),
         QStringLiteral("background: transparent; height: 10px; margin: 0px;"));
    rule(QStringLiteral("QScrollBar::handle"),
         QStringLiteral("background: %1; border-radius: 4px; min-height: 32px; min-width: 32px; margin: 2px;")
             .arg(c(faded(s.onSurfaceVariant, 0.45))));
    rule(QStringLiteral("QScrollBar::handle:hover"),
         QStringLiteral("background: %1;").arg(c(s.onSurfaceVariant)));
    rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
         QStringLiteral("width: 0px; height: 0px; border: none; background: none;"));
    rule(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"), QStringLiteral("background: none;"));

    // Surfaces the screens mark by property.
    rule(QStringLiteral("QFrame[appCard=\"true\"]"),
         QStringLiteral("background-color: %1; border: none; border-radius: %2px;")
             .arg(c(theme.card.color))
             .arg(theme.card.radius));
    rule(QStringLiteral("QFrame[appCard=\"outlined\"]"),
         QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: %3px;")
             .arg(c(theme.card.color), c(s.outlineVariant))
             .arg(theme.card.radius));
    rule(QStringLiteral("QFrame[appDivider=\"true\"]"),
         QStringLiteral("background-color: %1; border: none; min-height: 1px; max-height: 1px;")
             .arg(c(theme.dividerColor)));
    rule(QStringLiteral("QDialog"), QStringLiteral("background-color: %1;").arg(c(theme.dialogBackground)));
    rule(QStringLiteral("QWidget[appTopBar=\"true\"]"),
         QStringLiteral("background-color: %1; color: %2;")
             .arg(c(theme.topBar.background), c(theme.topBar.foreground)));
    rule(QStringLiteral("QProgressBar"),
         QStringLiteral(
             "background-color: %1; border: none; border-radius: 2px; max-height: 4px; text-align: center;")
             .arg(c(s.surfaceContainerHighest)));
    rule(QStringLiteral("QProgressBar::chunk"),
         QStringLiteral("background-color: %1; border-radius: 2px;").arg(c(s.primary)));
    return css;
}

} // namespace velk
