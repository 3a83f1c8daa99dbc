/*
 * Turns dBm readings into words, icons and stage limits, and draws the ring, list cards and target
 * card that show them. Data goes in one direction: the caller hands a device, a scanning flag and
 * the elapsed seconds to a card, which rewrites its child widgets on each call. Colours and text
 * styles arrive separately, through theme handlers or when painting. The ring keeps a requested
 * value apart from the drawn one and lets an animation close the gap, spinning instead while no
 * value is set. What comes back from the user is a device card's activated signal.
 */
#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_parts.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velk {

namespace bluetooth_finder_parts_style {
constexpr int markSize = 48;
constexpr qreal ringWidth = 4;
constexpr int markIcon = 24;
constexpr int cardPaddingH = 16;
constexpr int cardPaddingV = 12;
constexpr int cardGap = 12;
constexpr int cardLineGap = 4;
constexpr int kindIcon = 24;
constexpr int barsIcon = 18;
constexpr int chevronIcon = 24;
constexpr int labelLines = 2;
constexpr qreal focusRing = 2;
constexpr int readingWeight = 600;
constexpr int progressMs = 200;
constexpr int spinMs = 1400;
constexpr qreal spinArcDegrees = 100;
// The two upper floors are shared by the stage limits, the strength words and the bars icon, so
// changing one moves all three together.
constexpr int strongFloor = -65;
constexpr int widerFloor = -82;
constexpr int allFloor = -127;
constexpr int listGap = 8;
} // namespace bluetooth_finder_parts_style

namespace {

// The switch has no default, so a compiler can warn about an enumerator left out; the return after
// it covers a value outside the enumeration.
AppIcon finderKindIcon(BluetoothFinderDeviceKind kind)
{
    switch (kind) {
    case BluetoothFinderDeviceKind::generic:
        return AppIcon::bluetooth;
    case BluetoothFinderDeviceKind::audio:
        return AppIcon::deviceAudio;
    case BluetoothFinderDeviceKind::input:
        return AppIcon::deviceInput;
    case BluetoothFinderDeviceKind::heartRate:
        return AppIcon::deviceHeartRate;
    }
    return AppIcon::bluetooth;
}

// Uses the same inclusive limits as bluetoothFinderStrength, so icon and wording agree: -65 is
// strong, -66 and -82 are medium, -83 is weak. Keep the two functions in step.
AppIcon finderBarsIcon(int dbm)
{
    if (dbm >= bluetooth_finder_parts_style::strongFloor)
        return AppIcon::signalStrong;
    if (dbm >= bluetooth_finder_parts_style::widerFloor)
        return AppIcon::signalMedium;
    return AppIcon::signalWeak;
}

// The trailing chevron: points the way reading goes on, so it turns in right-to-left layouts.
class FinderChevron : public QWidget {
public:
    explicit FinderChevron(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(bluetooth_finder_parts_style::chevronIcon, bluetooth_finder_parts_style::chevronIcon);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // Mirrors the drawing about the vertical centre: after the shift and the flip, x lands at
        // 24 - x in the 24 pixel box. Without the shift the flipped icon would fall left of the
        // widget.
        if (layoutDirection() == Qt::RightToLeft) {
            painter.translate(box.width(), 0);
            painter.scale(-1, 1);
        }
        // The colour is looked up at each paint, which is why the device card's theme handler
        // leaves the chevron out.
        AppIcons::paint(painter, box, AppIcon::forward, ThemeContext::of(this).scheme.onSurfaceVariant);
    }
};

} // namespace

// Each later stage has a lower floor, so it admits what the earlier ones did and more. An unlisted
// value gets the widest stage, as in bluetoothFinderStageText.
int bluetoothFinderStageFloor(BluetoothFinderScanStage stage)
{
    switch (stage) {
    case BluetoothFinderScanStage::strong:
        return bluetooth_finder_parts_style::strongFloor;
    case BluetoothFinderScanStage::wider:
        return bluetooth_finder_parts_style::widerFloor;
    case BluetoothFinderScanStage::all:
        return bluetooth_finder_parts_style::allFloor;
    }
    return bluetooth_finder_parts_style::allFloor;
}

QString bluetoothFinderStageText(const AppLocalizations& l10n, BluetoothFinderScanStage stage)
{
    switch (stage) {
    case BluetoothFinderScanStage::strong:
        return l10n.bluetoothFinderStageStrong();
    case BluetoothFinderScanStage::wider:
        return l10n.bluetoothFinderStageWider();
    case BluetoothFinderScanStage::all:
        return l10n.bluetoothFinderStageAll();
    }
    return l10n.bluetoothFinderStageAll();
}

// Tests run from the strongest limit down, so the second needs no upper bound: -70 fails the
// first, passes the second and reads as medium.
QString bluetoothFinderStrength(const AppLocalizations& l10n, int dbm)
{
    if (dbm >= bluetooth_finder_parts_style::strongFloor)
        return l10n.bluetoothFinderStrongSignal();
    if (dbm >= bluetooth_finder_parts_style::widerFloor)
        return l10n.bluetoothFinderMediumSignal();
    return l10n.bluetoothFinderWeakSignal();
}

QString bluetoothFinderReadingText(int dbm)
{
    return displayInteger(dbm) + QStringLiteral(" dBm");
}

namespace bluetooth_finder_parts {

// The parent owns the label. No text style is set here, so the creator has to apply one, as the
// cards do through setStyle in their theme handlers.
ElidedLabel* label(QWidget* parent, const QString& objectName)
{
    auto* made = new ElidedLabel(parent);
    made->setObjectName(objectName);
    return made;
}

void setStyle(ElidedLabel* label, const TextStyle& style, const QColor& color)
{
    label->setTextStyle(style.withColor(color));
}

// Keeps the accessible name equal to the visible text. The result lets a caller react to real
// changes only; showTarget relies on it to avoid announcing the same guidance on every update.
bool setText(ElidedLabel* label, const QString& text)
{
    if (label->text() == text)
        return false;
    label->setText(text);
    label->setAccessibleName(text);
    return true;
}

} // namespace bluetooth_finder_parts

// ---- BluetoothReadingLine

BluetoothReadingLine::BluetoothReadingLine(QWidget* parent) : QWidget(parent)
{
    // The height stays at the size hint, while the width may stretch; paintEvent therefore has to
    // place the text within a box wider than it needs.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BluetoothReadingLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The width depends on the text, so the layout must ask for the size again; the separate
    // update() repaints even when the size stays the same.
    updateGeometry();
    update();
}

void BluetoothReadingLine::setTextStyle(const TextStyle& style)
{
    m_style = style;
    updateGeometry();
    update();
}

QSize BluetoothReadingLine::sizeHint() const
{
    // Measures with the same font that paintEvent uses. Rounding up keeps a fraction of a pixel
    // from clipping the text: an advance of 51.2 asks for 52. minimumSizeHint returns this too, so
    // a layout is told not to squeeze the reading.
    const QFontMetricsF metrics(m_style.font());
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

void BluetoothReadingLine::paintEvent(QPaintEvent*)
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The painter's direction, not the text's first strong character, decides the order.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(font);
    // A style without a colour falls back to the palette's text colour, so the line can still be
    // drawn before a theme colour is set.
    painter.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    const qreal natural = metrics.horizontalAdvance(m_text);
    // Only the starting point follows the layout direction: in a right-to-left box 100 wide, a
    // text 60 wide starts at 40 and ends at the right edge.
    const qreal x = layoutDirection() == Qt::RightToLeft ? width() - natural : 0;
    // drawText takes the baseline, not the top, hence the added ascent: with height 30, font
    // height 20 and ascent 16, the baseline is at 5 + 16 = 21.
    painter.drawText(QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()), m_text);
}

// ---- BluetoothScanIndicator

BluetoothScanIndicator::BluetoothScanIndicator(QWidget* parent)
    : QWidget(parent), m_sweep(new QVariantAnimation(this)), m_spinner(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    // Decoration only: the status line beside it says what it shows.
    setFocusPolicy(Qt::NoFocus);
    m_sweep->setDuration(bluetooth_finder_parts_style::progressMs);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        update();
    });
    m_spinner->setDuration(bluetooth_finder_parts_style::spinMs);
    // A full turn ends at the angle where it began, so the endless loop (count -1) shows no jump.
    // It runs until syncSpinner stops it.
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_spin = value.toReal();
        update();
    });
}

QSize BluetoothScanIndicator::sizeHint() const
{
    return {bluetooth_finder_parts_style::markSize, bluetooth_finder_parts_style::markSize};
}

bool BluetoothScanIndicator::spinning() const
{
    return m_spinner->state() == QAbstractAnimation::Running;
}

// Takes a fraction from 0 to 1, clamped, so 1.2 becomes 1.0; no value asks for the spinner.
// Repeating the same arguments does nothing, which lets a sweep under way finish instead of
// restarting.
void BluetoothScanIndicator::setProgress(std::optional<qreal> progress, bool reducedMotion)
{
    if (progress)
        progress = std::clamp(*progress, 0.0, 1.0);
    // Compares with the requested value, not the drawn one, which may still be on its way. A
    // change of reducedMotion alone also counts, so turning it on in mid-sweep puts the ring at
    // its target at once.
    const bool changed = progress != m_target || reducedMotion != m_reducedMotion;
    m_reducedMotion = reducedMotion;
    if (!changed)
        return;
    m_target = progress;
    m_sweep->stop();
    if (progress) {
        // The ring jumps when motion is reduced, when nobody can see it, or when the value falls,
        // as on a restart from 0.8 to 0; only forward progress is animated.
        if (reducedMotion || !isVisible() || *progress < m_shown) {
            m_shown = *progress;
        } else {
            // Starts from what is drawn, so a sweep cut short continues smoothly: stopped at 0.3
            // on its way to 0.4, it goes on from 0.3 to a new 0.5.
            m_sweep->setStartValue(m_shown);
            m_sweep->setEndValue(*progress);
            m_sweep->start();
        }
    } else {
        // Empties the ring so that the next determinate value grows from zero, not from an old
        // position.
        m_shown = 0;
    }
    // Has to follow the assignments to m_target and m_reducedMotion, because syncSpinner decides
    // from them.
    syncSpinner();
    update();
}

// Brings the spinner in line with the target, the motion setting and visibility. Call it after any
// of these changes; a spinner already running is left alone and keeps its angle.
void BluetoothScanIndicator::syncSpinner()
{
    const bool spin = !m_target && !m_reducedMotion && isVisible();
    if (spin && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!spin)
        m_spinner->stop();
}

// Visibility is one of the spinner's conditions, so showing and hiding both check it again;
// otherwise a spinner requested while hidden would not start, and a hidden one would keep
// animating.
void BluetoothScanIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    syncSpinner();
}

void BluetoothScanIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    syncSpinner();
}

void BluetoothScanIndicator::paintEvent(QPaintEvent*)
{
    namespace s = bluetooth_finder_parts_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the ring is inset by half its width: 2 pixels per side
    // leave a 44 pixel circle whose 4 pixel stroke stays inside the 48 pixel mark.
    const QRectF ring =
        QRectF(rect()).adjusted(s::ringWidth / 2, s::ringWidth / 2, -s::ringWidth / 2, -s::ringWidth / 2);
    QPen pen(theme.scheme.primary, s::ringWidth, Qt::SolidLine, Qt::RoundCap);
    if (m_target) {
        QPen track = pen;
        track.setColor(theme.scheme.surfaceContainerHighest);
        painter.setPen(track);
        // The full track goes first so that the progress arc lies on top of it.
        painter.drawEllipse(ring);
        // Clockwise from twelve o'clock; mirrored in right-to-left layouts.
        const int span = int(std::lround(-m_shown * 360 * 16));
        painter.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock, so 90 *
        // 16 is the top and a negative span runs clockwise. At 0.25 the span is -1440, a quarter
        // turn to the right; right-to-left layouts use +1440.
        painter.drawArc(ring, 90 * 16, layoutDirection() == Qt::RightToLeft ? -span : span);
    } else if (!m_reducedMotion) {
        painter.setPen(pen);
        // The arc's length is fixed at 100 degrees and only its start moves: m_spin 0 starts at
        // the top, 90 at three o'clock. With reduced motion and no value neither branch runs,
        // leaving just the icon.
        painter.drawArc(ring, int(std::lround((90 - m_spin) * 16)), int(-s::spinArcDegrees * 16));
    }
    const QRectF icon((width() - s::markIcon) / 2.0, (height() - s::markIcon) / 2.0, s::markIcon,
                      s::markIcon);
    AppIcons::paint(painter, icon, AppIcon::bluetoothSearching, theme.scheme.primary);
}

// ---- BluetoothDeviceCard

BluetoothDeviceCard::BluetoothDeviceCard(QWidget* parent) : QFrame(parent)
{
    namespace s = bluetooth_finder_parts_style;
    setObjectName(QStringLiteral("bluetoothFinder.device"));
    setProperty("appCard", QStringLiteral("outlined"));
    // Allows focus by Tab as well as by click. With the button role below, this makes a plain
    // frame behave as a button; keyPressEvent supplies the keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleRole(this, QAccessible::Button);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s::cardPaddingH, s::cardPaddingV, s::cardPaddingH, s::cardPaddingV);
    row->setSpacing(s::cardGap);
    m_kindIcon = new IconView(AppIcon::bluetooth, s::kindIcon, this);
    row->addWidget(m_kindIcon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(s::cardLineGap);
    m_label = new ElidedLabel(this);
    m_label->setObjectName(QStringLiteral("bluetoothFinder.device.label"));
    m_label->setMaxLines(s::labelLines);
    column->addWidget(m_label);
    auto* line = new QHBoxLayout;
    line->setSpacing(s::cardLineGap * 2);
    m_bars = new IconView(AppIcon::signalWeak, s::barsIcon, this);
    line->addWidget(m_bars);
    m_strength = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.device.strength"));
    m_strength->setMaxLines(1);
    line->addWidget(m_strength);
    m_reading = new BluetoothReadingLine(this);
    m_reading->setObjectName(QStringLiteral("bluetoothFinder.device.reading"));
    line->addWidget(m_reading);
    // The stretch takes the spare width, keeping bars, strength and reading together at the start
    // edge.
    line->addStretch(1);
    column->addLayout(line);
    row->addLayout(column, 1);

    m_chevron = new FinderChevron(this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    // Registered after the child widgets are created, because the handler uses them through the
    // member pointers; a new themed child must also be made before this point.
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_kindIcon->setColor(theme.scheme.primary);
        m_bars->setColor(theme.scheme.onSurfaceVariant);
        m_label->setTextStyle(theme.text.titleSmall.withColor(theme.scheme.onSurface));
        bluetooth_finder_parts::setStyle(m_strength, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        m_reading->setTextStyle(AppTypography::technicalText(theme).withColor(theme.scheme.onSurfaceVariant));
    });
}

// Refreshes the whole card from the device's present state, so one card can be updated repeatedly
// as readings arrive. elapsed has to be on the same clock in seconds as the signal's lastSecond().
void BluetoothDeviceCard::showDevice(const Device& device, bool scanning, int elapsed)
{
    const AppLocalizations texts = l10n();
    m_kind = device.kind();
    m_kindIcon->setIcon(finderKindIcon(device.kind()));
    const QString label = device.label(texts);
    if (m_label->text() != label)
        m_label->setText(label);
    const BluetoothFinderSignal& signal = device.signal();
    // With no current reading the card shows the weakest value instead of a blank, unlike the
    // target card, which hides its reading.
    const int current = signal.current().value_or(Device::weakestRssi);
    // A device counts as silent only during a scan and only if it was heard before: last heard at
    // second 7, it is still current at 11 and silent from 12. Once scanning ends, the strength
    // wording returns.
    const bool silent =
        scanning && signal.lastSecond() && elapsed - *signal.lastSecond() >= bluetoothFinderRecentSeconds;
    m_bars->setIcon(finderBarsIcon(current));
    // Only the wording changes for a silent device; the bars and the figure keep showing the
    // current value.
    bluetooth_finder_parts::setText(m_strength, silent ? texts.bluetoothFinderSignalLost()
                                                       : bluetoothFinderStrength(texts, current));
    m_reading->setText(bluetoothFinderReadingText(current));
    // Built from the child texts, so it must come after they are set. Focus lands on the card, not
    // its labels, so its name has to carry label, strength and reading together.
    setAccessibleName(label + QStringLiteral(", ") + m_strength->text() + QStringLiteral(", ") +
                      m_reading->text());
    // The name comes from whatever device is nearby: never read as markup.
    setToolTip(plainToolTip(label));
}

QString BluetoothDeviceCard::label() const
{
    return m_label->text();
}
QString BluetoothDeviceCard::strengthText() const
{
    return m_strength->text();
}
QString BluetoothDeviceCard::readingText() const
{
    return m_reading->text();
}

void BluetoothDeviceCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Qt keeps sending mouse events to the pressed widget even outside it, so the bounds check
    // lets the user cancel by dragging off the card before releasing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

// The activating keys stop here, while others go to the base class, which ignores what it does not
// handle and so lets parent widgets see it.
void BluetoothDeviceCard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        emit activated();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void BluetoothDeviceCard::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // The ring needs Tab focus to be allowed as well as focus itself, so a card taken out of the
    // Tab order shows none even while focused.
    if (!hasFocus() || !(focusPolicy() & Qt::TabFocus))
        return;
    namespace s = bluetooth_finder_parts_style;
    // Keyboard users see which device Enter would follow.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    painter.setPen(QPen(theme.scheme.primary, s::focusRing));
    painter.setBrush(Qt::NoBrush);
    // Half the pen width, 1 pixel, keeps the 2 pixel stroke within the widget; at the bare edge
    // its outer half would be clipped.
    const qreal inset = s::focusRing / 2;
    const qreal radius = theme.card.radius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

// ---- BluetoothTargetCard

BluetoothTargetCard::BluetoothTargetCard(QWidget* parent) : QFrame(parent)
{
    namespace s = bluetooth_finder_parts_style;
    setObjectName(QStringLiteral("bluetoothFinder.target"));
    setProperty("appCard", QStringLiteral("outlined"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(s::cardPaddingH, s::cardPaddingV, s::cardPaddingH, s::cardPaddingV);
    column->setSpacing(s::listGap);

    auto* head = new QHBoxLayout;
    head->setSpacing(s::cardGap);
    m_kindIcon = new IconView(AppIcon::bluetooth, s::kindIcon, this);
    head->addWidget(m_kindIcon, 0, Qt::AlignTop);
    m_label = new ElidedLabel(this);
    m_label->setObjectName(QStringLiteral("bluetoothFinder.target.label"));
    head->addWidget(m_label, 1);
    column->addLayout(head);

    m_reading = new BluetoothReadingLine(this);
    m_reading->setObjectName(QStringLiteral("bluetoothFinder.target.reading"));
    column->addWidget(m_reading);
    m_strength = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.target.strength"));
    column->addWidget(m_strength);
    m_message = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.target.message"));
    // Marks the guidance as a status text for assistive technology; showTarget announces its
    // changes.
    setAccessibleRole(m_message, QAccessible::StatusBar);
    column->addWidget(m_message);
    m_position = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.target.position"));
    column->addWidget(m_position);

    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_kindIcon->setColor(theme.scheme.primary);
        m_label->setTextStyle(theme.text.titleMedium.withColor(theme.scheme.onSurface));
        bluetooth_finder_parts::setStyle(m_strength, theme.text.bodyMedium, theme.scheme.onSurface);
        bluetooth_finder_parts::setStyle(m_message, theme.text.bodyMedium, theme.scheme.onSurface);
        bluetooth_finder_parts::setStyle(m_position, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        // The reading is the card's one large figure.
        TextStyle big = theme.text.displaySmall.withWeight(bluetooth_finder_parts_style::readingWeight);
        // Digits of equal width keep the large figure from shifting sideways as the reading
        // changes.
        big.tabularFigures = true;
        m_reading->setTextStyle(big.withColor(theme.scheme.primary));
    });
}

// Decides first whether the signal is lost, then picks the guidance, then shows or hides reading
// and message. The signal is passed apart from the device, so strength and trend come from it,
// while the device gives only icon and label.
void BluetoothTargetCard::showTarget(const Device& device, const BluetoothFinderSignal& signal, bool scanning,
                                     int elapsed)
{
    const AppLocalizations texts = l10n();
    m_kindIcon->setIcon(finderKindIcon(device.kind()));
    const QString label = device.label(texts);
    if (m_label->text() != label)
        m_label->setText(label);
    setToolTip(plainToolTip(label));

    const std::optional<int> last = signal.lastSecond();
    // A device not heard at all is lost once 5 seconds have elapsed; otherwise the gap since the
    // last reading counts, so last 7 and elapsed 12 means lost. Unlike on the list card, this also
    // applies after scanning, where it decides whether a last reading stays visible.
    m_lost = last ? elapsed - *last >= bluetoothFinderRecentSeconds : elapsed >= bluetoothFinderRecentSeconds;
    const std::optional<int> current = signal.current();
    const bool showReading = current && !m_lost;

    QString message;
    // Loss outranks the trend, since a trend from old readings would mislead. A signal without a
    // trend yet gets the collecting text.
    if (m_lost) {
        message = texts.bluetoothFinderSignalLost();
    } else if (const auto trend = signal.trend()) {
        switch (*trend) {
        case BluetoothFinderSignalTrend::stronger:
            message = texts.bluetoothFinderStronger();
            break;
        case BluetoothFinderSignalTrend::steady:
            message = texts.bluetoothFinderSteady();
            break;
        case BluetoothFinderSignalTrend::weaker:
            message = texts.bluetoothFinderWeaker();
            break;
        }
    } else {
        message = texts.bluetoothFinderCollecting();
    }

    if (showReading) {
        m_reading->setText(bluetoothFinderReadingText(*current));
        m_reading->setVisible(true);
        bluetooth_finder_parts::setText(m_strength, bluetoothFinderStrength(texts, *current));
        m_strength->setVisible(true);
    } else {
        m_reading->setText(QString());
        m_reading->setVisible(false);
        m_strength->setText(QString());
        m_strength->setVisible(false);
    }

    // After scanning, guidance no longer applies: a reading still shown is labelled as the last
    // one, and without a reading the text stays empty and the line is hidden.
    QString shownMessage;
    if (scanning)
        shownMessage = message;
    else if (showReading)
        shownMessage = texts.bluetoothFinderLastSignal();
    const bool messageChanged = bluetooth_finder_parts::setText(m_message, shownMessage);
    m_message->setVisible(!shownMessage.isEmpty());
    // Announces only a changed message and only during a scan, so screen readers do not repeat the
    // same guidance on every update. The text and visibility are set beforehand.
    if (messageChanged && scanning)
        announce(m_message);
    bluetooth_finder_parts::setText(m_position, texts.bluetoothFinderPositionUnavailable());
}

QString BluetoothTargetCard::label() const
{
    return m_label->text();
}
QString BluetoothTargetCard::readingText() const
{
    // isHidden() tests the line's own hidden flag, not whether it is on screen, so the text can be
    // read even while the card's window is not shown; strengthText and message do the same.
    return m_reading->isHidden() ? QString() : m_reading->text();
}
QString BluetoothTargetCard::strengthText() const
{
    return m_strength->isHidden() ? QString() : m_strength->text();
}
QString BluetoothTargetCard::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

} // namespace velk
