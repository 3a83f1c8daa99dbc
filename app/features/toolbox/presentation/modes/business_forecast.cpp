/*
 * Lays out a weather strip once, in the constructor, from the environment it is given. shownDays()
 * first narrows the forecast to the region's today and later. Its result then decides between a
 * row of day columns with a time line below and a single message line. The header above shows what
 * is known of the current weather and a button that runs the caller's update callback. No input
 * data is kept in members, so newer weather needs a new widget. paintEvent() only draws the tinted
 * card behind the child widgets.
 */
#include "features/toolbox/presentation/modes/business_forecast.h"

#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/number/number_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/presentation/modes/mode_parts.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace business_forecast_style {
constexpr int padding = 12;
constexpr int gap = 8;
constexpr int dayGap = 16;
constexpr int iconSize = 20;
constexpr qreal radius = 12;
} // namespace business_forecast_style

namespace {

// The date locale picks the pattern and the context's own locale formats it, so the two may
// differ. The pattern takes only month and day, which is why an empty QTime is enough.
QString forecastMonthDay(const QDate& date, const ClockTextContext& context)
{
    return formatDatePattern(datePatternsFor(context.dateLocale).monthDay, date, QTime(), context.locale);
}

} // namespace

// Walks the days in the order they are stored and does not sort them, so the result is in date
// order only if the forecast is. With a region date of 10 May and stored days 9 to 14 May, it
// skips the 9th, takes the 10th, 11th and 12th and stops. The result is empty without a forecast
// and also when each stored day has passed.
QList<DashboardForecastDay> BusinessForecast::shownDays(const DashboardEnvironment& environment,
                                                        const WallTime& regionalTime)
{
    QList<DashboardForecastDay> days;
    if (!environment.forecast)
        return days;
    for (const DashboardForecastDay& day : environment.forecast->days) {
        // Compares with the date in the chosen region, not the computer's date: near midnight the
        // two can differ by a day.
        if (day.date < regionalTime.date)
            continue;
        days.append(day);
        // Tested after the append, so the loop ends as soon as the list holds exactly maxDays
        // entries.
        if (days.size() == maxDays)
            break;
    }
    return days;
}

// The callbacks may be empty and busy only matters when no day can be shown. Of the label members,
// m_message and m_updated exclude each other: one is created and the other stays null, so users of
// the getters must check for null.
BusinessForecast::BusinessForecast(const DashboardEnvironment& environment, const ClockRegion& region,
                                   const WallTime& regionalTime, bool busy, std::function<void()> update,
                                   WeatherSourceLinks::OpenWebsite openWebsite, QWidget* parent)
    : QWidget(parent)
{
    using namespace business_forecast_style;
    setObjectName(QStringLiteral("agenda.forecast"));
    const AppLocalizations& texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    const ClockTextContext context = ClockTextContext::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(gap);

    auto* header = new QHBoxLayout;
    header->setSpacing(gap);
    auto* icon = new IconView(AppIcon::modeWeather, iconSize, this);
    icon->setColor(theme.scheme.primary);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = toolparts::label(this, QStringLiteral("forecast.title"));
    title->setText(texts.modeWeatherForecast());
    toolparts::setLabelStyle(title, theme.text.titleSmall, theme.scheme.onSurface);
    titles->addWidget(title);
    // Each part is added only if it is known. Joining a list puts the dot between parts alone: two
    // parts give one dot, a single part gives none.
    QStringList summary;
    if (environment.temperature)
        summary.append(fractionPatternText(*environment.temperature, 1) + QStringLiteral(" °C"));
    // Stays empty when the environment has no weather code. The metric has to pass through
    // roundedWeatherCode() first, while the forecast days further down carry a code that is used
    // as it is.
    std::optional<qint64> code;
    if (const auto found = environment.metrics.constFind(DashboardWeatherMetric::weatherCode);
        found != environment.metrics.constEnd())
        code = roundedWeatherCode(*found);
    if (const std::optional<QString> weather = dashboardWeatherLabel(texts, code))
        summary.append(*weather);
    m_summary = toolparts::label(this, QStringLiteral("forecast.summary"));
    m_summary->setText(summary.join(QStringLiteral(" · ")));
    // A hidden label takes no room in the layout, so without a summary the title stands alone with
    // no gap under it.
    m_summary->setVisible(!summary.isEmpty());
    toolparts::setLabelStyle(m_summary, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    titles->addWidget(m_summary);
    header->addLayout(titles, 1);
    m_update = modeparts::iconButton(this, QStringLiteral("forecast.update"), AppIcon::refresh);
    m_update->setToolTip(plainToolTip(texts.environmentUpdate()));
    m_update->setAccessibleName(texts.environmentUpdate());
    // Without a callback the button is shown but disabled. The lambda keeps its own copy of the
    // callback and tests it again, since calling an empty std::function throws.
    m_update->setEnabled(bool(update));
    connect(m_update, &QToolButton::clicked, this, [update] {
        if (update)
            update();
    });
    header->addWidget(m_update, 0, Qt::AlignTop);
    column->addLayout(header);

    // An empty list covers both a missing forecast and one whose days are all past. A list with
    // days proves that environment.forecast is set, which the else branch relies on when it reads
    // updatedAt.
    const QList<DashboardForecastDay> days = shownDays(environment, regionalTime);
    if (days.isEmpty()) {
        m_message = toolparts::label(this, QStringLiteral("forecast.message"));
        m_message->setWordWrap(true);
        m_message->setText(busy ? texts.modeEnvironmentUpdating() : texts.modeWeatherForecastUnavailable());
        toolparts::setLabelStyle(m_message, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        column->addWidget(m_message);
    } else {
        auto* row = new QWidget(this);
        auto* flow = new FlowLayout(row, dayGap, gap);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const DashboardForecastDay& day : days) {
            auto* dayColumn = new QWidget(row);
            dayColumn->setObjectName(QStringLiteral("forecast.day"));
            auto* lines = new QVBoxLayout(dayColumn);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            QLabel* date = toolparts::label(dayColumn, QStringLiteral("forecast.date"));
            date->setText(forecastMonthDay(day.date, context));
            toolparts::setLabelStyle(date, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
            lines->addWidget(date);
            // Copied into the optional type that dashboardWeatherLabel() takes. A day for which no
            // label comes back shows just its date and temperatures.
            std::optional<qint64> dayCode;
            if (day.weatherCode)
                dayCode = *day.weatherCode;
            if (const std::optional<QString> weather = dashboardWeatherLabel(texts, dayCode)) {
                QLabel* label = toolparts::label(dayColumn, QStringLiteral("forecast.weather"));
                label->setText(*weather);
                toolparts::setLabelStyle(label, theme.text.bodyMedium, theme.scheme.onSurface);
                lines->addWidget(label);
            }
            // Low comes first and the unit is written once, at the end: 4.5 and 11.2 read as 4.5°
            // / 11.2 °C.
            QLabel* range = toolparts::label(dayColumn, QStringLiteral("forecast.range"));
            range->setText(fractionPatternText(day.low, 1) + QStringLiteral("° / ") +
                           fractionPatternText(day.high, 1) + QStringLiteral(" °C"));
            toolparts::setLabelStyle(range, theme.text.bodyMedium, theme.scheme.onSurface);
            lines->addWidget(range);
            flow->addWidget(dayColumn);
            m_days.append(dayColumn);
        }
        column->addWidget(row);
        // The time of the forecast is turned into the region's wall time, so its date and clock
        // agree with the day columns and not with the computer's time zone.
        const WallTime made = region.timeAt(environment.forecast->updatedAt);
        m_updated = toolparts::label(this, QStringLiteral("forecast.updated"));
        m_updated->setText(texts.environmentUpdated() + u' ' + forecastMonthDay(made.date, context) + u' ' +
                           formatClockTime(made, context.use24Hour, context.locale));
        toolparts::setLabelStyle(m_updated, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        column->addWidget(m_updated);
    }
    // The current weather can be known while no forecast day is left, so either one calls for the
    // credit. With neither, m_credits stays null.
    if (!days.isEmpty() || !summary.isEmpty()) {
        // Only the forecast service is credited here; air quality is not shown in this strip.
        m_credits = new WeatherSourceLinks(false, std::move(openWebsite), this);
        column->addWidget(m_credits);
    }
}

// The theme is read on each paint, so the tint follows the colours in force at that moment. At an
// alpha of 0.06 the surface behind shows through, and without a pen the card has no outline.
void BusinessForecast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tint = ThemeContext::of(this).scheme.primary;
    tint.setAlphaF(0.06);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), business_forecast_style::radius, business_forecast_style::radius);
}

} // namespace velk
