/*
 * Draws two tappable summary tiles and, below them, the panel of the one that is open. Data moves
 * one way: a controller change, a language change or setDetail leads to refresh, which fills the
 * environment tile, has refreshClock fill the clock tile, and then calls showDetail and arrange. A
 * tap only goes out through the callback; nothing opens until the owner answers with setDetail.
 * The overview has no layout of its own: arrange places the children by hand and heightForWidth
 * repeats the same arithmetic, so the two must change together.
 */
#include "features/toolbox/presentation/manage/dashboard_overview.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_ring.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/catalog/overview_summary.h"
#include "features/toolbox/presentation/environment/environment_panel.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/world_clock/world_clock_panel.h"
#include "features/toolbox/presentation/world_clock/world_clock_summary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velk {

namespace dashboard_overview_style {
constexpr qreal kRadius = 14;
// Kept as qreal because paintEvent halves it: 1 / 2 in integers would be 0 and the outline would
// lose its half-pixel inset.
constexpr qreal kBorder = 1;
constexpr int kPadding = 14;
constexpr int kIcon = 16;
constexpr int kLineGap = 4;
constexpr int kFadeMs = 200;
constexpr int kSubtitleLines = 2;
constexpr int kValueWeight = 600;
constexpr QRgb kAccentLight = 0xFF374BAF;
constexpr QRgb kAccentDark = 0xFFAABAFF;
} // namespace dashboard_overview_style

QColor SummaryTile::accent(bool dark)
{
    return QColor::fromRgba(dark ? dashboard_overview_style::kAccentDark
                                 : dashboard_overview_style::kAccentLight);
}

// Builds the lines once; setContent later only fills, shows or hides them. The value has two
// widgets, m_readout for numbers and m_valueText for words, and setContent shows one of them at a
// time. Strong focus lets the tile be reached by Tab as well as by click, which keyPressEvent
// depends on.
SummaryTile::SummaryTile(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(dashboard_overview_style::kPadding, dashboard_overview_style::kPadding,
                               dashboard_overview_style::kPadding, dashboard_overview_style::kPadding);
    column->setSpacing(dashboard_overview_style::kLineGap);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    m_icon = new IconView(AppIcon::info, dashboard_overview_style::kIcon, this);
    m_caption = new ElidedLabel(this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setMaxLines(1);
    m_indicator = new IconView(AppIcon::expandMore, dashboard_overview_style::kIcon, this);
    head->addWidget(m_icon);
    head->addWidget(m_caption, 1);
    head->addWidget(m_indicator);
    column->addLayout(head);
    m_readout = new ToolReadout(QString(), false, std::nullopt, std::nullopt, this);
    m_readout->setObjectName(QStringLiteral("readout"));
    m_valueText = new ElidedLabel(this);
    m_valueText->setObjectName(QStringLiteral("value"));
    m_valueText->setMaxLines(2);
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setMaxLines(dashboard_overview_style::kSubtitleLines);
    m_status = new ElidedLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    // The lines keep to the window's start edge, the caption beside its icon: an English fallback
    // in an Arabic window otherwise stood at the far side, by the expand arrow.
    for (ElidedLabel* line : {m_caption, m_valueText, m_subtitle, m_status})
        line->setPlacedByWindow(true);
    column->addWidget(m_readout);
    column->addWidget(m_valueText);
    column->addWidget(m_subtitle);
    column->addWidget(m_status);
    // Side by side, both tiles get the height of the taller one. The stretch takes the surplus, so
    // the lines of the shorter tile stay at the top instead of spreading out.
    column->addStretch(1);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(dashboard_overview_style::kFadeMs);
    // The fade drives one number from 0 (closed) to 1 (open); paintEvent derives both the fill and
    // the outline from it, so a repaint is all a step needs.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_expandedShare = value.toReal();
        update();
    });
    onThemeChanged(this, [this] { restyle(); });
}

void SummaryTile::setContent(const Content& content)
{
    // Compared before m_content is overwritten; afterwards the old state is lost and no change
    // could be seen.
    const bool expandChanged = content.expanded != m_content.expanded;
    m_content = content;
    m_icon->setIcon(content.icon);
    m_caption->setText(content.title);
    m_indicator->setIcon(content.expanded ? AppIcon::expandLess : AppIcon::expandMore);
    m_readout->setText(content.value);
    m_readout->setVisible(content.numericValue);
    m_valueText->setText(content.value);
    m_valueText->setVisible(!content.numericValue);
    QString subtitle = content.subtitle;
    // The highlight shares the subtitle's line: "Mon" with "Working" gives "Mon · Working".
    // Without a subtitle the highlight stands alone, with no leading separator, and with neither
    // the line is hidden.
    if (content.highlight)
        subtitle =
            subtitle.isEmpty() ? *content.highlight : subtitle + QStringLiteral(" · ") + *content.highlight;
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_status->setText(content.status.value_or(QString()));
    m_status->setVisible(content.status.has_value());
    setAccessibleName(content.title);
    // Qt 6.4 gives a plain widget no expanded state to report; the property keeps it for styling.
    setProperty("expanded", content.expanded);
    const qreal target = content.expanded ? 1.0 : 0.0;
    // Only a real change on a visible tile fades, and only if reduced motion is off. The fade
    // starts from the present share, so a tile closed again at 0.4 runs from 0.4 to 0 and does not
    // jump to 1 first.
    if (expandChanged && !PlatformAppearance::instance().reducedMotion() && isVisible()) {
        m_fade->stop();
        m_fade->setStartValue(m_expandedShare);
        m_fade->setEndValue(target);
        m_fade->start();
    } else {
        m_expandedShare = target;
    }
    // Must follow the assignment of m_content, because the status and subtitle colours are chosen
    // from its statusIsError, highlight and highlightAccent.
    restyle();
}

// Runs on theme changes and at the end of setContent, so colours follow both the theme and the
// content. The highlight has no label of its own, so its colour applies to the whole subtitle
// line, the plain subtitle text included.
void SummaryTile::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor tileAccent = accent(theme.isDark());
    m_icon->setColor(tileAccent);
    m_indicator->setColor(theme.scheme.onSurfaceVariant);
    m_caption->setTextStyle(theme.text.bodySmall);
    m_valueText->setTextStyle(theme.text.titleMedium.withWeight(dashboard_overview_style::kValueWeight));
    m_subtitle->setTextStyle(theme.text.bodySmall.withColor(theme.scheme.onSurfaceVariant));
    m_status->setTextStyle(theme.text.bodySmall.withColor(
        m_content.statusIsError ? theme.scheme.error : theme.scheme.onSurfaceVariant));
    if (m_content.highlight) {
        // The highlight stands out by colour: the secondary colour while working.
        m_subtitle->setTextStyle(theme.text.bodySmall.withColor(
            m_content.highlightAccent ? theme.scheme.secondary : theme.scheme.onSurfaceVariant));
    }
    update();
}

namespace {

// Blends each channel in a straight line, alpha included: share 0 gives `from`, 1 gives `to`, and
// red 0.2 to 0.8 at share 0.25 gives 0.35. The share has to stay within 0 to 1, or a channel can
// leave the range QColor accepts.
QColor mix(const QColor& from, const QColor& to, qreal share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * share);
}

} // namespace

void SummaryTile::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor fill = mix(theme.scheme.surface, theme.scheme.surfaceContainerHigh, m_expandedShare);
    const QColor border = mix(theme.scheme.outlineVariant, accent(theme.isDark()), m_expandedShare);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box is drawn in by half the border. On a tile 100 wide
    // the path runs from 0.5 to 99.5 and the stroke covers 0 to 100, without being cut off at the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(
        dashboard_overview_style::kBorder / 2, dashboard_overview_style::kBorder / 2,
        -dashboard_overview_style::kBorder / 2, -dashboard_overview_style::kBorder / 2);
    painter.setPen(QPen(border, dashboard_overview_style::kBorder));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, dashboard_overview_style::kRadius, dashboard_overview_style::kRadius);
    paintFocusRing(painter, this, QRectF(rect()), dashboard_overview_style::kRadius);
}

// The tap counts on release and only inside the tile, so a press can be called off by dragging
// away before letting go.
void SummaryTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void SummaryTile::keyPressEvent(QKeyEvent* event)
{
    // Return, the keypad's Enter and Space act as a tap. Other keys go to the base class, so
    // shortcuts and navigation in the parents still get them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        emit tapped();
    else
        QFrame::keyPressEvent(event);
}

DashboardOverview::DashboardOverview(DashboardController* controller,
                                     std::optional<DashboardOverviewDetail> detail,
                                     OnDetailSelected onDetailSelected, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_detail(detail),
      m_onDetailSelected(std::move(onDetailSelected))
{
    setObjectName(QStringLiteral("toolbox.overview"));
    m_clock = new SummaryTile(this);
    m_clock->setObjectName(QStringLiteral("toolbox.clockSummary"));
    // The summary is given the tile and reports new readings through the callback. A callback
    // during this constructor call would arrive before m_clockSummary is assigned, which is why
    // refreshClock checks it for null.
    m_clockSummary = new WorldClockSummary(
        std::nullopt, m_clock, [this](const WorldClockSummary::Reading&) { refreshClock(); }, this);
    m_environment = new SummaryTile(this);
    m_environment->setObjectName(QStringLiteral("toolbox.environmentSummary"));
    connect(m_clock, &SummaryTile::tapped, this, [this] {
        if (m_onDetailSelected)
            m_onDetailSelected(DashboardOverviewDetail::clock);
    });
    connect(m_environment, &SummaryTile::tapped, this, [this] {
        if (m_onDetailSelected)
            m_onDetailSelected(DashboardOverviewDetail::environment);
    });
    if (controller)
        connect(controller, &DashboardController::changed, this, &DashboardOverview::refresh);
    // The text scale is part of the width at which the tiles go side by side, so a change of
    // appearance needs a new arrangement even when the widget keeps its size.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &DashboardOverview::arrange);
    bindRetranslate(this, [this] { refresh(); });
}

// The choice is stored even without a controller, but refresh then returns early and nothing on
// screen changes.
void DashboardOverview::setDetail(std::optional<DashboardOverviewDetail> detail)
{
    m_detail = detail;
    refresh();
}

// m_detail itself is left alone, so a clock detail hidden because the tool was disabled comes back
// at the first refresh after it is enabled again. The environment detail has no such condition.
std::optional<DashboardOverviewDetail> DashboardOverview::effectiveDetail() const
{
    if (m_detail == DashboardOverviewDetail::clock &&
        (!m_controller || !m_controller->record().isToolEnabled(DashboardTool::worldClock)))
        return std::nullopt;
    return m_detail;
}

// The order matters. The clock's visibility is set before arrange, which reads it to choose the
// arrangement; the location is passed on before refreshClock takes the reading; and showDetail
// runs before arrange so that a new panel gets its geometry in the same pass.
void DashboardOverview::refresh()
{
    if (!m_controller)
        return;
    const AppLocalizations texts = l10n();
    const std::optional<DashboardOverviewDetail> detail = effectiveDetail();

    EnvironmentSummaryState state;
    state.environment = m_controller->location().environment();
    state.locating = m_controller->location().locating();
    state.locationUnavailable = m_controller->location().locationUnavailable();
    state.environmentUnavailable = m_controller->location().environmentUnavailable();
    const EnvironmentSummary summary = environmentSummary(state, texts);
    SummaryTile::Content environment;
    environment.icon = AppIcon::toolCompass;
    environment.title = texts.environmentTitle();
    environment.value = summary.value;
    environment.numericValue = summary.numericValue;
    environment.subtitle = summary.subtitle;
    environment.status = summary.status;
    environment.statusIsError = summary.statusIsError;
    environment.expanded = detail == DashboardOverviewDetail::environment;
    m_environment->setContent(environment);

    m_clockSummary->setVisible(m_controller->record().isToolEnabled(DashboardTool::worldClock));
    m_clockSummary->setLocation(
        state.environment ? std::optional<DashboardLocation>(state.environment->location) : std::nullopt);
    refreshClock();
    showDetail();
    arrange();
}

// The local clock's reading, with the work status as the highlight.
void DashboardOverview::refreshClock()
{
    if (!m_controller || !m_clockSummary)
        return;
    const WorldClockSummary::Reading& reading = m_clockSummary->reading();
    SummaryTile::Content clock;
    clock.icon = AppIcon::toolWorldClock;
    clock.title = l10n().localTime();
    clock.value = reading.time;
    clock.numericValue = true;
    clock.subtitle = reading.date;
    clock.highlight = reading.status;
    clock.highlightAccent = reading.working;
    clock.expanded = effectiveDetail() == DashboardOverviewDetail::clock;
    m_clock->setContent(clock);
}

void DashboardOverview::showDetail()
{
    const std::optional<DashboardOverviewDetail> detail = effectiveDetail();
    // Returns if the wanted panel is already open, or if none is wanted and none exists. Refresh
    // runs on every controller change, and without this test each one would rebuild the panel and
    // lose its state.
    if (detail == m_detailShown && (m_detailView != nullptr) == detail.has_value())
        return;
    if (m_detailView) {
        // The panel is hidden at once but deleted only from the event loop, so a call that began
        // in one of its own handlers can still return through it. Clearing the pointer keeps
        // arrange and heightForWidth from counting it.
        m_detailView->hide();
        m_detailView->deleteLater();
        m_detailView = nullptr;
    }
    m_detailShown = detail;
    if (!detail)
        return;
    if (detail == DashboardOverviewDetail::clock)
        m_detailView = makeWorldClockPanel(m_controller, false, true, this);
    else
        m_detailView = new EnvironmentPanel(m_controller, m_openWebsite, this);
    m_detailView->setObjectName(detail == DashboardOverviewDetail::clock
                                    ? QStringLiteral("toolbox.clockDetail")
                                    : QStringLiteral("toolbox.environmentDetail"));
    // A child created under a parent that is already on screen stays hidden until it is shown
    // explicitly.
    m_detailView->show();
}

namespace {

// Wrapped lines make the height depend on the width, so heightForWidth is preferred; the size hint
// serves widgets that report no such dependence.
int tileHeight(const QWidget* tile, int width)
{
    return tile->hasHeightForWidth() ? tile->heightForWidth(width) : tile->sizeHint().height();
}

} // namespace

int DashboardOverview::heightForWidth(int width) const
{
    // Uses isHidden, not isVisible: before the page is on screen isVisible is false for every
    // child, and the clock would be left out of the first measurement.
    const bool clock = !m_clockSummary->isHidden();
    // At text scale 1 the threshold is 2 * 168 + 8 = 344, at 1.5 it is 512. A width of 400
    // therefore gives two tiles of 196 in the first case and stacked tiles in the second.
    const double threshold = 2 * kTileMinWidth * PlatformAppearance::instance().textScale() + kSpacing;
    int height = 0;
    if (!clock) {
        height = tileHeight(m_environment, width);
    } else if (width >= threshold) {
        const int tile = (width - kSpacing) / 2;
        height = qMax(tileHeight(m_clockSummary, tile), tileHeight(m_environment, tile));
    } else {
        height = tileHeight(m_clockSummary, width) + kSpacing + tileHeight(m_environment, width);
    }
    if (m_detailView)
        height += kSpacing + tileHeight(m_detailView, qMin(width, kDetailMaxWidth));
    return height;
}

QSize DashboardOverview::sizeHint() const
{
    // At text scale 1 this is exactly the side-by-side threshold, 344; with larger text the hint
    // describes the stacked form.
    const int width = 2 * kTileMinWidth + kSpacing;
    return {width, heightForWidth(width)};
}

void DashboardOverview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DashboardOverview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshClock();
}

void DashboardOverview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

void DashboardOverview::arrange()
{
    const int width = this->width();
    const bool clock = !m_clockSummary->isHidden();
    const double threshold = 2 * kTileMinWidth * PlatformAppearance::instance().textScale() + kSpacing;
    m_sideBySide = clock && width >= threshold;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    if (!clock) {
        const int h = tileHeight(m_environment, width);
        m_environment->setGeometry(0, 0, width, h);
        y = h;
    } else if (m_sideBySide) {
        const int tile = (width - kSpacing) / 2;
        const int h = qMax(tileHeight(m_clockSummary, tile), tileHeight(m_environment, tile));
        // Both tiles are anchored to the outer edges, so an odd pixel falls into the gap: at width
        // 401 each tile is 196 wide, the second starts at 205 and the gap is 9. Right to left
        // swaps the two positions.
        const int first = rtl ? width - tile : 0;
        const int second = rtl ? 0 : width - tile;
        m_clockSummary->setGeometry(first, 0, tile, h);
        m_environment->setGeometry(second, 0, tile, h);
        y = h;
    } else {
        const int clockHeight = tileHeight(m_clockSummary, width);
        m_clockSummary->setGeometry(0, 0, width, clockHeight);
        const int environmentHeight = tileHeight(m_environment, width);
        m_environment->setGeometry(0, clockHeight + kSpacing, width, environmentHeight);
        y = clockHeight + kSpacing + environmentHeight;
    }
    if (m_detailView) {
        // The panel stops growing at kDetailMaxWidth and keeps to the start edge: at width 900 it
        // is 720 wide and begins at 0, or at 180 from right to left.
        const int detailWidth = qMin(width, kDetailMaxWidth);
        const int x = rtl ? width - detailWidth : 0;
        m_detailView->setGeometry(x, y + kSpacing, detailWidth, tileHeight(m_detailView, detailWidth));
    }
    // The new heights may change what heightForWidth returns, so the parent's layout is asked to
    // measure again.
    updateGeometry();
}

} // namespace velk
