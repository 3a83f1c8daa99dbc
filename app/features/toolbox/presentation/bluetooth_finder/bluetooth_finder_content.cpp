#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_content.h"

#include "core/app_services/app_lifecycle.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velk {

namespace bluetooth_finder_content_style {
constexpr int gap = 12;
constexpr int headerGap = 12;
constexpr int statusGap = 2;
constexpr int listGap = 8;
constexpr int buttonGap = 8;
constexpr int markSize = 48;
constexpr qreal ringWidth = 4;
constexpr int markIcon = 24;
constexpr int headerIcon = 32;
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
constexpr int strongFloor = -65;
constexpr int widerFloor = -82;
constexpr int allFloor = -127;
constexpr int strongStageUntil = 3; // seconds 0 to 3 list strong signals only
constexpr int widerStageUntil = 8;  // seconds 4 to 8 list the wider match
} // namespace bluetooth_finder_content_style

namespace {

AppIcon finderKindIcon(BluetoothFinderDeviceKind kind)
{
    switch (kind) {
    case BluetoothFinderDeviceKind::generic: return AppIcon::bluetooth;
    case BluetoothFinderDeviceKind::audio: return AppIcon::deviceAudio;
    case BluetoothFinderDeviceKind::input: return AppIcon::deviceInput;
    case BluetoothFinderDeviceKind::heartRate: return AppIcon::deviceHeartRate;
    }
    return AppIcon::bluetooth;
}

AppIcon finderBarsIcon(int dbm)
{
    if (dbm >= bluetooth_finder_content_style::strongFloor)
        return AppIcon::signalStrong;
    if (dbm >= bluetooth_finder_content_style::widerFloor)
        return AppIcon::signalMedium;
    return AppIcon::signalWeak;
}

void finderStyleLabel(ElidedLabel* label, const TextStyle& style, const QColor& color)
{
    label->setTextStyle(style.withColor(color));
}

// Plain text placed at the leading edge of the layout, whatever language it is in.
ElidedLabel* finderLabel(QWidget* parent, const QString& name)
{
    auto* label = new ElidedLabel(parent);
    label->setObjectName(name);
    return label;
}

// Sets the text and tells whether it changed.
bool finderSetText(ElidedLabel* label, const QString& text)
{
    if (label->text() == text)
        return false;
    label->setText(text);
    label->setAccessibleName(text);
    return true;
}

// The trailing chevron: points the way reading goes on, so it turns in right-to-left layouts.
class FinderChevron : public QWidget {
public:
    explicit FinderChevron(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(bluetooth_finder_content_style::chevronIcon, bluetooth_finder_content_style::chevronIcon);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        if (layoutDirection() == Qt::RightToLeft) {
            painter.translate(box.width(), 0);
            painter.scale(-1, 1);
        }
        AppIcons::paint(painter, box, AppIcon::forward, ThemeContext::of(this).scheme.onSurfaceVariant);
    }
};

} // namespace

int bluetoothFinderStageFloor(BluetoothFinderScanStage stage)
{
    switch (stage) {
    case BluetoothFinderScanStage::strong: return bluetooth_finder_content_style::strongFloor;
    case BluetoothFinderScanStage::wider: return bluetooth_finder_content_style::widerFloor;
    case BluetoothFinderScanStage::all: return bluetooth_finder_content_style::allFloor;
    }
    return bluetooth_finder_content_style::allFloor;
}

QString bluetoothFinderStageText(const AppLocalizations& l10n, BluetoothFinderScanStage stage)
{
    switch (stage) {
    case BluetoothFinderScanStage::strong: return l10n.bluetoothFinderStageStrong();
    case BluetoothFinderScanStage::wider: return l10n.bluetoothFinderStageWider();
    case BluetoothFinderScanStage::all: return l10n.bluetoothFinderStageAll();
    }
    return l10n.bluetoothFinderStageAll();
}

QString bluetoothFinderStrength(const AppLocalizations& l10n, int dbm)
{
    if (dbm >= bluetooth_finder_content_style::strongFloor)
        return l10n.bluetoothFinderStrongSignal();
    if (dbm >= bluetooth_finder_content_style::widerFloor)
        return l10n.bluetoothFinderMediumSignal();
    return l10n.bluetoothFinderWeakSignal();
}

QString bluetoothFinderReadingText(int dbm)
{
    return QLocale().toString(dbm) + QStringLiteral(" dBm");
}

// ---- BluetoothReadingLine

BluetoothReadingLine::BluetoothReadingLine(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BluetoothReadingLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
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
    painter.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    const qreal natural = metrics.horizontalAdvance(m_text);
    const qreal x = layoutDirection() == Qt::RightToLeft ? width() - natural : 0;
    painter.drawText(QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()), m_text);
}

// ---- BluetoothScanIndicator

BluetoothScanIndicator::BluetoothScanIndicator(QWidget* parent)
    : QWidget(parent), m_sweep(new QVariantAnimation(this)), m_spinner(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    // Decoration only: the status line beside it says what it shows.
    setFocusPolicy(Qt::NoFocus);
    m_sweep->setDuration(bluetooth_finder_content_style::progressMs);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        update();
    });
    m_spinner->setDuration(bluetooth_finder_content_style::spinMs);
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
    return {bluetooth_finder_content_style::markSize, bluetooth_finder_content_style::markSize};
}

bool BluetoothScanIndicator::spinning() const { return m_spinner->state() == QAbstractAnimation::Running; }

void BluetoothScanIndicator::setProgress(std::optional<qreal> progress, bool reducedMotion)
{
    if (progress)
        progress = std::clamp(*progress, 0.0, 1.0);
    const bool changed = progress != m_target || reducedMotion != m_reducedMotion;
    m_reducedMotion = reducedMotion;
    if (!changed)
        return;
    m_target = progress;
    m_sweep->stop();
    if (progress) {
        if (reducedMotion || !isVisible() || *progress < m_shown) {
            m_shown = *progress;
        } else {
            m_sweep->setStartValue(m_shown);
            m_sweep->setEndValue(*progress);
            m_sweep->start();
        }
    } else {
        m_shown = 0;
    }
    syncSpinner();
    update();
}

void BluetoothScanIndicator::syncSpinner()
{
    const bool spin = !m_target && !m_reducedMotion && isVisible();
    if (spin && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!spin)
        m_spinner->stop();
}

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
    namespace s = bluetooth_finder_content_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(s::ringWidth / 2, s::ringWidth / 2, -s::ringWidth / 2, -s::ringWidth / 2);
    QPen pen(theme.scheme.primary, s::ringWidth, Qt::SolidLine, Qt::RoundCap);
    if (m_target) {
        QPen track = pen;
        track.setColor(theme.scheme.surfaceContainerHighest);
        painter.setPen(track);
        painter.drawEllipse(ring);
        // Clockwise from twelve o'clock; mirrored in right-to-left layouts.
        const int span = int(std::lround(-m_shown * 360 * 16));
        painter.setPen(pen);
        painter.drawArc(ring, 90 * 16, layoutDirection() == Qt::RightToLeft ? -span : span);
    } else if (!m_reducedMotion) {
        painter.setPen(pen);
        painter.drawArc(ring, int(std::lround((90 - m_spin) * 16)), int(-s::spinArcDegrees * 16));
    }
    const QRectF icon((width() - s::markIcon) / 2.0, (height() - s::markIcon) / 2.0, s::markIcon, s::markIcon);
    AppIcons::paint(painter, icon, AppIcon::bluetoothSearching, theme.scheme.primary);
}

// ---- BluetoothDeviceCard

BluetoothDeviceCard::BluetoothDeviceCard(QWidget* parent) : QFrame(parent)
{
    namespace s = bluetooth_finder_content_style;
    setObjectName(QStringLiteral("bluetoothFinder.device"));
    setProperty("appCard", QStringLiteral("outlined"));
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
    m_strength = finderLabel(this, QStringLiteral("bluetoothFinder.device.strength"));
    m_strength->setMaxLines(1);
    line->addWidget(m_strength);
    m_reading = new BluetoothReadingLine(this);
    m_reading->setObjectName(QStringLiteral("bluetoothFinder.device.reading"));
    line->addWidget(m_reading);
    line->addStretch(1);
    column->addLayout(line);
    row->addLayout(column, 1);

    m_chevron = new FinderChevron(this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_kindIcon->setColor(theme.scheme.primary);
        m_bars->setColor(theme.scheme.onSurfaceVariant);
        m_label->setTextStyle(theme.text.titleSmall.withColor(theme.scheme.onSurface));
        finderStyleLabel(m_strength, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        m_reading->setTextStyle(AppTypography::technicalText(theme).withColor(theme.scheme.onSurfaceVariant));
    });
}

void BluetoothDeviceCard::showDevice(const Device& device, bool scanning, int elapsed)
{
    const AppLocalizations texts = l10n();
    m_kind = device.kind();
    m_kindIcon->setIcon(finderKindIcon(device.kind()));
    const QString label = device.label(texts);
    if (m_label->text() != label)
        m_label->setText(label);
    const BluetoothFinderSignal& signal = device.signal();
    const int current = signal.current().value_or(Device::weakestRssi);
    const bool silent = scanning && signal.lastSecond()
                        && elapsed - *signal.lastSecond() >= BluetoothFinderContent::recentSeconds;
    m_bars->setIcon(finderBarsIcon(current));
    finderSetText(m_strength, silent ? texts.bluetoothFinderSignalLost() : bluetoothFinderStrength(texts, current));
    m_reading->setText(bluetoothFinderReadingText(current));
    setAccessibleName(label + QStringLiteral(", ") + m_strength->text() + QStringLiteral(", ") + m_reading->text());
    // The name comes from whatever device is nearby: never read as markup.
    setToolTip(plainToolTip(label));
}

QString BluetoothDeviceCard::label() const { return m_label->text(); }
QString BluetoothDeviceCard::strengthText() const { return m_strength->text(); }
QString BluetoothDeviceCard::readingText() const { return m_reading->text(); }

void BluetoothDeviceCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

void BluetoothDeviceCard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: emit activated(); return;
    default: QFrame::keyPressEvent(event);
    }
}

void BluetoothDeviceCard::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!hasFocus() || !(focusPolicy() & Qt::TabFocus))
        return;
    namespace s = bluetooth_finder_content_style;
    // Keyboard users see which device Enter would follow.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    painter.setPen(QPen(theme.scheme.primary, s::focusRing));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = s::focusRing / 2;
    const qreal radius = theme.card.radius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

// ---- BluetoothTargetCard

BluetoothTargetCard::BluetoothTargetCard(QWidget* parent) : QFrame(parent)
{
    namespace s = bluetooth_finder_content_style;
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
    m_strength = finderLabel(this, QStringLiteral("bluetoothFinder.target.strength"));
    column->addWidget(m_strength);
    m_message = finderLabel(this, QStringLiteral("bluetoothFinder.target.message"));
    setAccessibleRole(m_message, QAccessible::StatusBar);
    column->addWidget(m_message);
    m_position = finderLabel(this, QStringLiteral("bluetoothFinder.target.position"));
    column->addWidget(m_position);

    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_kindIcon->setColor(theme.scheme.primary);
        m_label->setTextStyle(theme.text.titleMedium.withColor(theme.scheme.onSurface));
        finderStyleLabel(m_strength, theme.text.bodyMedium, theme.scheme.onSurface);
        finderStyleLabel(m_message, theme.text.bodyMedium, theme.scheme.onSurface);
        finderStyleLabel(m_position, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        // The reading is the card's one large figure.
        TextStyle big = theme.text.displaySmall.withWeight(bluetooth_finder_content_style::readingWeight);
        big.tabularFigures = true;
        m_reading->setTextStyle(big.withColor(theme.scheme.primary));
    });
}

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
    m_lost = last ? elapsed - *last >= BluetoothFinderContent::recentSeconds
                  : elapsed >= BluetoothFinderContent::recentSeconds;
    const std::optional<int> current = signal.current();
    const bool showReading = current && !m_lost;

    QString message;
    if (m_lost) {
        message = texts.bluetoothFinderSignalLost();
    } else if (const auto trend = signal.trend()) {
        switch (*trend) {
        case BluetoothFinderSignalTrend::stronger: message = texts.bluetoothFinderStronger(); break;
        case BluetoothFinderSignalTrend::steady: message = texts.bluetoothFinderSteady(); break;
        case BluetoothFinderSignalTrend::weaker: message = texts.bluetoothFinderWeaker(); break;
        }
    } else {
        message = texts.bluetoothFinderCollecting();
    }

    if (showReading) {
        m_reading->setText(bluetoothFinderReadingText(*current));
        m_reading->setVisible(true);
        finderSetText(m_strength, bluetoothFinderStrength(texts, *current));
        m_strength->setVisible(true);
    } else {
        m_reading->setText(QString());
        m_reading->setVisible(false);
        m_strength->setText(QString());
        m_strength->setVisible(false);
    }

    QString shownMessage;
    if (scanning)
        shownMessage = message;
    else if (showReading)
        shownMessage = texts.bluetoothFinderLastSignal();
    const bool messageChanged = finderSetText(m_message, shownMessage);
    m_message->setVisible(!shownMessage.isEmpty());
    if (messageChanged && scanning)
        announce(m_message);
    finderSetText(m_position, texts.bluetoothFinderPositionUnavailable());
}

QString BluetoothTargetCard::label() const { return m_label->text(); }
QString BluetoothTargetCard::readingText() const { return m_reading->isHidden() ? QString() : m_reading->text(); }
QString BluetoothTargetCard::strengthText() const { return m_strength->isHidden() ? QString() : m_strength->text(); }
QString BluetoothTargetCard::message() const { return m_message->isHidden() ? QString() : m_message->text(); }

// ---- BluetoothFinderContent

BluetoothFinderContent::BluetoothFinderContent(ScannerFactory scannerFactory, std::shared_ptr<TimerSource> timers,
                                               QWidget* parent)
    : QWidget(parent), m_scannerFactory(std::move(scannerFactory)),
      m_timers(timers ? std::move(timers) : std::make_shared<QtTimerSource>())
{
    namespace s = bluetooth_finder_content_style;
    setObjectName(QStringLiteral("bluetoothFinder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::gap);

    // Header: the progress mark or the Bluetooth icon, beside the status and the stage.
    auto* header = new QHBoxLayout;
    header->setSpacing(s::headerGap);
    m_indicator = new BluetoothScanIndicator(this);
    m_indicator->setObjectName(QStringLiteral("bluetoothFinder.indicator"));
    header->addWidget(m_indicator, 0, Qt::AlignTop);
    m_headerIcon = new IconView(AppIcon::bluetooth, s::headerIcon, this);
    m_headerIcon->setObjectName(QStringLiteral("bluetoothFinder.icon"));
    m_headerIcon->setFixedSize(s::markSize, s::markSize);
    header->addWidget(m_headerIcon, 0, Qt::AlignTop);
    auto* statusColumn = new QVBoxLayout;
    statusColumn->setSpacing(s::statusGap);
    m_status = finderLabel(this, QStringLiteral("bluetoothFinder.status"));
    setAccessibleRole(m_status, QAccessible::StatusBar);
    statusColumn->addWidget(m_status);
    m_stage = finderLabel(this, QStringLiteral("bluetoothFinder.stage"));
    statusColumn->addWidget(m_stage);
    statusColumn->addStretch(1);
    header->addLayout(statusColumn, 1);
    column->addLayout(header);

    m_empty = finderLabel(this, QStringLiteral("bluetoothFinder.empty"));
    column->addWidget(m_empty);
    m_targetCard = new BluetoothTargetCard(this);
    column->addWidget(m_targetCard);
    m_help = finderLabel(this, QStringLiteral("bluetoothFinder.help"));
    column->addWidget(m_help);

    m_buttons = new QWidget(this);
    auto* buttonRow = new FlowLayout(m_buttons, s::buttonGap, s::buttonGap);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_main = new QPushButton(m_buttons);
    m_main->setObjectName(QStringLiteral("bluetoothFinder.main"));
    AppButtonStyles::setKind(m_main, ButtonKind::tonal);
    buttonRow->addWidget(m_main);
    m_back = new QPushButton(m_buttons);
    m_back->setObjectName(QStringLiteral("bluetoothFinder.back"));
    AppButtonStyles::setKind(m_back, ButtonKind::outlined);
    buttonRow->addWidget(m_back);
    column->addWidget(m_buttons);
    connect(m_main, &QPushButton::clicked, this, &BluetoothFinderContent::mainAction);
    connect(m_back, &QPushButton::clicked, this, &BluetoothFinderContent::showResults);

    m_count = finderLabel(this, QStringLiteral("bluetoothFinder.count"));
    column->addWidget(m_count);
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("bluetoothFinder.list"));
    auto* listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(s::listGap);
    m_cards = std::make_unique<KeyedWidgets<QString, BluetoothDeviceCard>>(listColumn);
    column->addWidget(m_list);
    column->addStretch(1);

    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_headerIcon->setColor(theme.scheme.primary);
        finderStyleLabel(m_status, theme.text.titleMedium, theme.scheme.onSurface);
        finderStyleLabel(m_stage, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        finderStyleLabel(m_empty, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        finderStyleLabel(m_help, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        finderStyleLabel(m_count, theme.text.titleMedium, theme.scheme.onSurface);
    });
    bindRetranslate(this, [this] { refresh(); });
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { refresh(); });
}

BluetoothFinderContent::~BluetoothFinderContent()
{
    disconnect(m_lifecycleConnection);
    releaseScan();
}

void BluetoothFinderContent::setLifecycle(AppLifecycle* lifecycle)
{
    m_lifecycleGiven = true;
    disconnect(m_lifecycleConnection);
    m_lifecycleConnection = {};
    // Not yet known counts as the foreground.
    bool foreground = true;
    if (lifecycle) {
        m_lifecycleConnection = connect(lifecycle, &AppLifecycle::changed, this, [this](AppLifecycleState state) {
            const bool resumed = state == AppLifecycleState::resumed;
            if (resumed == m_foreground)
                return;
            m_foreground = resumed;
            syncVisibility();
        });
        foreground = lifecycle->state() == AppLifecycleState::resumed;
    }
    if (foreground != m_foreground) {
        m_foreground = foreground;
        syncVisibility();
    }
}

void BluetoothFinderContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_lifecycleGiven) {
        if (AppLifecycle* lifecycle = AppLifecycle::of(this)) {
            setLifecycle(lifecycle);
            m_lifecycleGiven = false; // the page may move under another root later
        }
    }
    setVisibleState(true);
}

void BluetoothFinderContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setVisibleState(false);
}

void BluetoothFinderContent::setVisibleState(bool visible)
{
    // A page pushed over this one, another destination, a minimised window: all hide it.
    if (visible == m_visible)
        return;
    m_visible = visible;
    syncVisibility();
}

void BluetoothFinderContent::syncVisibility()
{
    if (m_foreground && m_visible && m_autoStart) {
        start();
    } else if ((!m_foreground || !m_visible) && (m_state == ScanState::starting || m_state == ScanState::scanning)) {
        // A plain scan starts afresh when shown again; a tracking run waits for the user.
        m_autoStart = !tracking();
        finish(ScanState::stopped, tracking());
    }
}

void BluetoothFinderContent::start()
{
    if (!m_foreground || !m_visible)
        return;
    // Whatever still runs belongs to an older run.
    if (m_readingsConnection || m_availabilityConnection || m_limitTimer || m_progressTimer)
        releaseScan();
    m_autoStart = false;
    const int generation = ++m_generation;
    if (!tracking())
        clearDevices();
    m_targetSignal = BluetoothFinderSignal();
    m_elapsed = 0;
    m_slowStart = false;
    m_state = ScanState::starting;

    if (!m_scannerAsked) {
        m_scannerAsked = true;
        m_scanner = m_scannerFactory ? m_scannerFactory() : nullptr;
    }
    if (!m_scanner) {
        finish(ScanState::unsupported);
        return;
    }
    m_slowStartTimer = m_timers->startSingleShot(slowStartAfter, [this, generation] {
        if (generation != m_generation)
            return;
        m_slowStart = true;
        refresh();
    });
    m_limitTimer = m_timers->startSingleShot(readyLimit, [this, generation] {
        if (generation == m_generation)
            finish(ScanState::failed);
    });
    m_availabilityConnection = connect(m_scanner, &BluetoothFinderScanner::availabilityChanged, this,
                                       [this, generation](BluetoothFinderAvailability availability) {
                                           onAvailability(availability, generation);
                                       });
    m_failureConnection = connect(m_scanner, &BluetoothFinderScanner::failed, this,
                                  [this, generation] { fail(generation); });

    BluetoothFinderAvailability availability = m_scanner->availability();
    if (m_permissionRequested) {
        // Just granted: the platform may still report the old state once.
        m_permissionRequested = false;
        if (availability == BluetoothFinderAvailability::denied)
            availability = BluetoothFinderAvailability::ready;
    }
    refresh();
    onAvailability(availability, generation);
}

void BluetoothFinderContent::onAvailability(BluetoothFinderAvailability availability, int generation)
{
    if (generation != m_generation)
        return;
    switch (availability) {
    case BluetoothFinderAvailability::initializing: return;
    case BluetoothFinderAvailability::ready:
        if (m_readingsConnection)
            return;
        m_readingsConnection = connect(m_scanner, &BluetoothFinderScanner::readingReceived, this,
                                       [this, generation](const BluetoothFinderReading& reading) {
                                           if (generation == m_generation)
                                               updateReading(reading);
                                       });
        m_slowStartTimer.reset();
        requestDiscovery(this, m_scanner, generation);
        return;
    case BluetoothFinderAvailability::off: finish(ScanState::off); return;
    case BluetoothFinderAvailability::denied: finish(ScanState::denied); return;
    case BluetoothFinderAvailability::unsupported: finish(ScanState::unsupported); return;
    }
}

QCoro::Task<> BluetoothFinderContent::requestDiscovery(QPointer<BluetoothFinderContent> self,
                                                       QPointer<BluetoothFinderScanner> scanner, int generation)
{
    bool started = false;
    try {
        if (scanner) {
            co_await scanner->start();
            started = true;
        }
    } catch (...) {
        started = false;
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (!started) {
        self->finish(ScanState::failed);
        co_return;
    }
    self->m_limitTimer.reset();
    self->m_state = ScanState::scanning;
    self->startProgress();
    self->refresh();
}

void BluetoothFinderContent::fail(int generation)
{
    if (generation == m_generation)
        finish(ScanState::failed);
}

void BluetoothFinderContent::startProgress()
{
    m_ticks = 0;
    m_progressTimer = m_timers->startPeriodic(std::chrono::seconds(1), [this] {
        m_elapsed = ++m_ticks;
        if (m_elapsed >= (tracking() ? trackSeconds : scanSeconds))
            finish(ScanState::complete, true);
        else
            refresh();
    });
}

void BluetoothFinderContent::updateReading(const BluetoothFinderReading& reading)
{
    if (m_target) {
        if (reading.id != m_target->id())
            return;
        m_targetSignal.add(reading.rssi, m_elapsed);
    } else {
        auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                  [&reading](const Device& device) { return device.id() == reading.id; });
        if (found == m_devices.end()) {
            m_devices.append(Device(reading.id, int(m_devices.size()) + 1));
            found = m_devices.end() - 1;
        }
        found->update(reading, m_elapsed);
    }
    refresh();
}

void BluetoothFinderContent::finish(ScanState state, bool keepResults)
{
    releaseScan();
    m_state = state;
    if (!keepResults && !tracking())
        clearDevices();
    refresh();
}

void BluetoothFinderContent::releaseScan()
{
    ++m_generation;
    m_limitTimer.reset();
    m_slowStartTimer.reset();
    m_progressTimer.reset();
    disconnect(m_availabilityConnection);
    m_availabilityConnection = {};
    disconnect(m_failureConnection);
    m_failureConnection = {};
    if (m_readingsConnection) {
        disconnect(m_readingsConnection);
        m_readingsConnection = {};
        // Its outcome does not matter to a released run; the scanner's queue keeps the order.
        if (m_scanner)
            m_scanner->stop();
    }
}

void BluetoothFinderContent::track(const QString& id)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&id](const Device& device) { return device.id() == id; });
    if (found == m_devices.end())
        return;
    m_target = *found;
    m_targetSignal = BluetoothFinderSignal();
    m_elapsed = 0;
    if (m_state == ScanState::scanning) {
        // The same discovery goes on; only the run's length starts again.
        startProgress();
        refresh();
    } else {
        start();
        refresh();
    }
}

void BluetoothFinderContent::showResults()
{
    if (m_state == ScanState::starting || m_state == ScanState::scanning)
        releaseScan();
    m_target.reset();
    m_state = ScanState::complete;
    refresh();
}

void BluetoothFinderContent::authorize()
{
    if (!m_scanner || m_authorizing)
        return;
    m_authorizing = true;
    refresh();
    requestAccess(this, m_scanner);
}

QCoro::Task<> BluetoothFinderContent::requestAccess(QPointer<BluetoothFinderContent> self,
                                                    QPointer<BluetoothFinderScanner> scanner)
{
    bool granted = false;
    try {
        if (scanner)
            granted = co_await scanner->requestPermission();
    } catch (...) {
        // A platform that cannot ask counts as not granted.
        granted = false;
    }
    if (!self)
        co_return;
    self->m_authorizing = false;
    if (granted) {
        self->m_permissionRequested = true;
        self->m_autoStart = true;
        self->syncVisibility();
    }
    self->refresh();
}

void BluetoothFinderContent::mainAction()
{
    switch (m_state) {
    case ScanState::starting:
    case ScanState::scanning: finish(ScanState::stopped, true); return;
    case ScanState::denied:
        if (m_scanner && m_scanner->canRequestPermission()) {
            authorize();
            return;
        }
        start();
        return;
    case ScanState::complete:
    case ScanState::stopped:
    case ScanState::off:
    case ScanState::failed: start(); return;
    case ScanState::unsupported: return;
    }
}

void BluetoothFinderContent::clearDevices() { m_devices.clear(); }

BluetoothFinderScanStage BluetoothFinderContent::stage() const
{
    if (m_state != ScanState::scanning)
        return BluetoothFinderScanStage::all;
    if (m_elapsed <= bluetooth_finder_content_style::strongStageUntil)
        return BluetoothFinderScanStage::strong;
    if (m_elapsed <= bluetooth_finder_content_style::widerStageUntil)
        return BluetoothFinderScanStage::wider;
    return BluetoothFinderScanStage::all;
}

QList<const Device*> BluetoothFinderContent::listed() const
{
    QList<const Device*> result;
    if (tracking())
        return result;
    const int floor = bluetoothFinderStageFloor(stage());
    for (const Device& device : m_devices) {
        if (device.strongest() >= floor)
            result.append(&device);
    }
    const bool scanning = m_state == ScanState::scanning;
    const int now = m_elapsed;
    const auto recent = [now](const Device* device) {
        const auto last = device->signal().lastSecond();
        return last && now - *last < recentSeconds;
    };
    std::stable_sort(result.begin(), result.end(), [&](const Device* a, const Device* b) {
        if (scanning && recent(a) != recent(b))
            return recent(a);
        const int ca = a->signal().current().value_or(Device::weakestRssi);
        const int cb = b->signal().current().value_or(Device::weakestRssi);
        if (ca != cb)
            return ca > cb;
        return a->number() < b->number();
    });
    return result;
}

QString BluetoothFinderContent::statusText() const { return m_status->text(); }
QString BluetoothFinderContent::stageText() const { return m_stage->isHidden() ? QString() : m_stage->text(); }
QString BluetoothFinderContent::emptyText() const { return m_empty->isHidden() ? QString() : m_empty->text(); }
QString BluetoothFinderContent::helpText() const { return m_help->isHidden() ? QString() : m_help->text(); }
QString BluetoothFinderContent::countText() const { return m_count->isHidden() ? QString() : m_count->text(); }
QPushButton* BluetoothFinderContent::mainButton() const { return m_main->isHidden() ? nullptr : m_main; }
QPushButton* BluetoothFinderContent::backButton() const { return m_back->isHidden() ? nullptr : m_back; }
BluetoothTargetCard* BluetoothFinderContent::targetCard() const
{
    return m_targetCard->isHidden() ? nullptr : m_targetCard;
}
BluetoothScanIndicator* BluetoothFinderContent::indicator() const
{
    return m_indicator->isHidden() ? nullptr : m_indicator;
}

bool BluetoothFinderContent::hasMainButton() const { return m_state != ScanState::unsupported; }

QString BluetoothFinderContent::mainButtonText() const
{
    const AppLocalizations texts = l10n();
    switch (m_state) {
    case ScanState::starting:
    case ScanState::scanning: return texts.toolStop();
    case ScanState::complete:
    case ScanState::stopped: return tracking() ? texts.bluetoothFinderTrackAgain() : texts.bluetoothFinderRescan();
    case ScanState::denied:
        if (m_scanner && m_scanner->canRequestPermission())
            return texts.bluetoothFinderAuthorize();
        return texts.toolRetry();
    case ScanState::off:
    case ScanState::failed: return texts.toolRetry();
    case ScanState::unsupported: return QString();
    }
    return QString();
}

void BluetoothFinderContent::refresh()
{
    const AppLocalizations texts = l10n();
    const bool scanning = m_state == ScanState::scanning;
    const bool running = scanning || m_state == ScanState::starting;
    const QList<const Device*> shown = listed();

    // The first text whose condition holds.
    QString status;
    switch (m_state) {
    case ScanState::starting:
        status = m_slowStart ? texts.bluetoothFinderWaitingForBluetooth() : texts.bluetoothFinderStarting();
        break;
    case ScanState::scanning:
        status = tracking() ? texts.bluetoothFinderTracking() : texts.bluetoothFinderScanning();
        break;
    case ScanState::complete:
        status = tracking()          ? texts.bluetoothFinderTrackingStopped()
                 : shown.isEmpty()   ? texts.bluetoothFinderNoDevices()
                                     : texts.bluetoothFinderComplete();
        break;
    case ScanState::stopped:
        status = tracking()          ? texts.bluetoothFinderTrackingStopped()
                 : !shown.isEmpty()  ? texts.bluetoothFinderLastReadings()
                                     : texts.bluetoothFinderStopped();
        break;
    case ScanState::off: status = texts.bluetoothFinderOff(); break;
    case ScanState::denied: status = texts.bluetoothFinderPermission(); break;
    case ScanState::unsupported: status = texts.bluetoothFinderUnavailable(); break;
    case ScanState::failed: status = texts.bluetoothFinderFailed(); break;
    }
    if (finderSetText(m_status, status))
        announce(m_status);

    // Header mark.
    m_indicator->setVisible(running);
    m_headerIcon->setVisible(!running);
    if (running) {
        std::optional<qreal> progress;
        if (scanning)
            progress = qreal(m_elapsed) / (tracking() ? trackSeconds : scanSeconds);
        m_indicator->setProgress(progress, PlatformAppearance::instance().reducedMotion());
    }
    const bool showStage = scanning && !tracking();
    finderSetText(m_stage, showStage ? bluetoothFinderStageText(texts, stage()) : QString());
    m_stage->setVisible(showStage);

    const bool showEmpty = scanning && !tracking() && shown.isEmpty();
    finderSetText(m_empty, texts.bluetoothFinderEmpty());
    m_empty->setVisible(showEmpty);

    if (m_target)
        m_targetCard->showTarget(*m_target, m_targetSignal, scanning, m_elapsed);
    m_targetCard->setVisible(tracking());
    const bool showHelp = !tracking() && (scanning || !shown.isEmpty());
    finderSetText(m_help, texts.bluetoothFinderHelp());
    m_help->setVisible(showHelp);

    m_main->setVisible(hasMainButton());
    m_main->setText(escapeMnemonic(mainButtonText()));
    m_main->setEnabled(!m_authorizing);
    m_back->setVisible(tracking());
    m_back->setText(escapeMnemonic(texts.bluetoothFinderBackToDevices()));
    m_buttons->setVisible(hasMainButton() || tracking());

    m_count->setVisible(!shown.isEmpty());
    finderSetText(m_count, shown.isEmpty() ? QString() : texts.bluetoothFinderDeviceCount(int(shown.size())));
    QList<QString> keys;
    keys.reserve(shown.size());
    for (const Device* device : shown)
        keys.append(device->id());
    m_cards->sync(keys, [this](const QString& id) {
        auto* card = new BluetoothDeviceCard(m_list);
        connect(card, &BluetoothDeviceCard::activated, this, [this, id] { track(id); });
        return card;
    });
    for (const Device* device : shown)
        m_cards->widget(device->id())->showDevice(*device, scanning, m_elapsed);
    m_list->setVisible(!shown.isEmpty());
}

} // namespace velk
