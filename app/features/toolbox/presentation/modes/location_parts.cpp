/*
 * Builds and paints the tiles and badges that show details of a place. A reading puts a label over
 * a value and can work out the narrowest width that keeps its words whole. The grid asks its
 * readings for that width, takes the largest and hands it to the masonry layout, which picks the
 * columns. Theme changes drive both: a reading restyles its labels and the grid measures again,
 * because new fonts change the widths. Backgrounds are painted by hand with colours read from the
 * theme at paint time.
 */
#include "features/toolbox/presentation/modes/location_parts.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/responsive_masonry.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace location_parts_style {
constexpr int readingPadding = 10;
constexpr int readingGap = 4;
constexpr int iconSize = 16;
constexpr qreal readingRadius = 12;
constexpr double minTileWidth = 88;
constexpr int labelLines = 2;
// Antialiased ink may reach a pixel past a text's advance.
constexpr int inkSlack = 2;
constexpr double tileSpacing = 8;
constexpr int badgePaddingH = 8;
constexpr int badgePaddingV = 3;
constexpr qreal badgeRadius = 8;
} // namespace location_parts_style

LocationReading::LocationReading(const QString& label, const QString& value, std::optional<AppIcon> icon,
                                 bool highlight, QWidget* parent)
    : QWidget(parent), m_highlight(highlight)
{
    auto* column = new QVBoxLayout(this);
    const int pad = location_parts_style::readingPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(location_parts_style::readingGap);
    auto* top = new QHBoxLayout;
    top->setSpacing(location_parts_style::readingGap);
    if (icon) {
        m_icon = new IconView(*icon, location_parts_style::iconSize, this);
        top->addWidget(m_icon);
    }
    // Labels wrap between words onto a second line ("Country / region"); the grid keeps its tiles
    // wide enough for the widest word, so a word is never cut.
    m_label = new ElidedLabel(label, this);
    m_label->setObjectName(QStringLiteral("reading.label"));
    m_label->setMaxLines(location_parts_style::labelLines);
    m_label->setWordsWhole(true);
    m_label->setMinimumWidth(0);
    top->addWidget(m_label, 1);
    column->addLayout(top);
    m_value = toolparts::label(this, QStringLiteral("reading.value"));
    m_value->setText(value);
    m_value->setWordWrap(true);
    // Only a highlighted value is pinned to the left. AlignAbsolute stops Qt from swapping left
    // for right in a right-to-left layout.
    if (highlight) {
        // Coordinates read the same in every layout direction.
        m_value->setLayoutDirection(Qt::LeftToRight);
        m_value->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    }
    column->addWidget(m_value);
    // Label and value are joined into one accessible name, so a screen reader can announce the
    // tile as a unit. It is set once, as the texts do not change after construction.
    setAccessibleName(label + QStringLiteral(": ") + value);
    onThemeChanged(this, [this] { restyle(); });
}

QString LocationReading::label() const
{
    return m_label->text();
}
QString LocationReading::value() const
{
    return m_value->text();
}

// Measures label and value apart and takes the wider, since they sit on separate rows. With an
// icon, a label word of 60 and a value word of 45, the label row needs 16 + 4 + 60 = 80, so the
// tile needs 2 * 10 + 80 + 2 = 102.
int LocationReading::wholeWordsWidth(const AppTheme& theme) const
{
    // The widest piece between two places a line may break, in the style it is drawn in.
    const auto widestPiece = [](const QString& text, const QFont& font) {
        const QFontMetricsF metrics(font);
        // The finder starts at position 0 and returns -1 past the end, which stops the loop; an
        // empty text gives width 0. "Time zone" has boundaries at 5 and 9, giving "Time " and
        // "zone". Trimming drops the space, which takes no room at a line end.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        qreal widest = 0;
        qsizetype start = 0;
        for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary()) {
            widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, at - start).trimmed()));
            start = at;
        }
        // Rounded up, because a width cut down to whole pixels could be too small for the word.
        return int(std::ceil(widest));
    };
    // Weight and tabular figures must match those set in restyle(). If the two drift apart, the
    // tile is measured in one font and drawn in another, and a word may no longer fit.
    TextStyle valueStyle = theme.text.titleSmall.withWeight(600);
    valueStyle.tabularFigures = true;
    const int icon = m_icon ? location_parts_style::iconSize + location_parts_style::readingGap : 0;
    const int label = icon + widestPiece(m_label->text(), theme.text.labelMedium.font());
    const int value = widestPiece(m_value->text(), valueStyle.font());
    return 2 * location_parts_style::readingPadding + std::max(label, value) + location_parts_style::inkSlack;
}

void LocationReading::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    if (m_icon)
        m_icon->setColor(theme.scheme.primary);
    m_label->setTextStyle(theme.text.labelMedium.withColor(theme.scheme.onSurfaceVariant));
    TextStyle valueStyle = theme.text.titleSmall.withWeight(600);
    valueStyle.tabularFigures = true;
    toolparts::setLabelStyle(m_value, valueStyle, theme.scheme.onSurface);
    update();
}

void LocationReading::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    QColor fill = theme.scheme.surfaceContainerHigh;
    // The low alpha lets the surface behind show through, while an ordinary tile is filled with
    // the opaque theme colour.
    if (m_highlight) {
        fill = theme.scheme.primary;
        fill.setAlphaF(0.1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), location_parts_style::readingRadius,
                            location_parts_style::readingRadius);
}

// The parameter is moved into m_readings, so the body must loop over the member and not over the
// emptied parameter.
LocationGrid::LocationGrid(QList<LocationReading*> readings, int maxColumns, QWidget* parent)
    : QWidget(parent), m_readings(std::move(readings))
{
    m_masonry =
        new ResponsiveMasonry(location_parts_style::minTileWidth * PlatformAppearance::instance().textScale(),
                              maxColumns, location_parts_style::tileSpacing, this);
    m_masonry->setContentsMargins(0, 0, 0, 0);
    for (LocationReading* reading : std::as_const(m_readings)) {
        // Reparenting makes the grid the owner of the tiles, so they are deleted with it.
        reading->setParent(this);
        m_masonry->addWidget(reading);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how the tiles wrap at a given width, so an enclosing layout has to ask
    // for the height per width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onThemeChanged(this, [this] { fitTileWidth(); });
}

// One minimum serves the whole grid. At text scale 1, tiles needing 70 and 102 give 102, while
// tiles needing 70 and 80 stay at the base of 88.
void LocationGrid::fitTileWidth()
{
    const AppTheme& theme = ThemeContext::of(this);
    double width = location_parts_style::minTileWidth * PlatformAppearance::instance().textScale();
    for (const LocationReading* reading : std::as_const(m_readings))
        width = std::max(width, double(reading->wholeWordsWidth(theme)));
    m_masonry->setMinTileWidth(width);
}

LocationBadge::LocationBadge(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(location_parts_style::badgePaddingH, location_parts_style::badgePaddingV,
                               location_parts_style::badgePaddingH, location_parts_style::badgePaddingV);
    m_text = toolparts::label(this, QStringLiteral("badge.text"));
    m_text->setText(text);
    layout->addWidget(m_text);
    // The badge grows no wider than its text and padding and keeps its natural height, even in a
    // roomier layout.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_text, theme.text.labelSmall, theme.scheme.onSurfaceVariant);
        // The background colour is not stored but read in paintEvent, so a theme change needs a
        // repaint besides the new label style.
        update();
    });
}

QString LocationBadge::text() const
{
    return m_text->text();
}

void LocationBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeContext::of(this).scheme.surfaceContainerHighest);
    painter.drawRoundedRect(QRectF(rect()), location_parts_style::badgeRadius,
                            location_parts_style::badgeRadius);
}

} // namespace velk
