/*
 * Draws one world clock card: a header with place and flag, time, date, chips and, in the full
 * form, a dial and work hours. build() creates the widgets once, refresh() fills them from m_model
 * and ends with restyle() and placeOverlays(), and setTime() is the cheaper path for a moving
 * clock. The ribbon and the outline lie outside the layouts and are positioned by hand. Width
 * decisions rest mainly on the model's width, so they can be made before the card is on screen.
 */
#include "features/toolbox/presentation/world_clock/clock_card.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/presentation/world_clock/world_clock_dial.h"
#include "features/toolbox/presentation/world_clock/world_clock_flag.h"
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtMath>

#include <cmath>

namespace velk {

namespace clock_card_style {
constexpr int kInnerMargin = 12;
constexpr int kCompactGap = 8;
constexpr int kFullGap = 12;
constexpr int kReadoutGap = 8;
constexpr int kHeaderRowGap = 2;
constexpr int kHeaderMinHeight = 48;
constexpr int kHeaderItemGap = 8;
constexpr int kChipGap = 8;
constexpr int kChipPaddingH = 8;
constexpr int kChipPaddingV = 4;
constexpr int kChipIcon = 16;
constexpr qreal kChipRadius = 8;
constexpr int kDropIcon = 16;
constexpr qreal kCardRadius = 14;
constexpr qreal kBorder = 1;
constexpr qreal kDialMax = 156;
constexpr qreal kFaceGap = 12;
constexpr qreal kFlagMin = 14;
constexpr qreal kFlagMax = 24;
// A label needing a larger corner square gets no ribbon, and the card shows the chip instead.
constexpr qreal kRibbonMaxSide = 80;
// Width that must remain beside the ribbon's indent, multiplied by the text scale: 68 at scale 1,
// 102 at 1.5.
constexpr qreal kRibbonMinRest = 68;
constexpr qreal kRibbonPadding = 8;
constexpr qreal kRibbonInset = 4;
// The band slants away from the lower rows, so the coordinates are indented by this much less than
// the title.
constexpr qreal kCoordinateIndentShift = 24;
constexpr qreal kWorkColumn = 130;
constexpr int kWorkGapH = 12;
constexpr int kWorkGapV = 8;
constexpr int kWorkIcon = 16;
// Applied to the time in both the compact and the full form.
constexpr int kFullTimeWeight = 700;
} // namespace clock_card_style

namespace {

namespace ccs = clock_card_style;

// Starts from the label's own palette so that roles other than the text colour stay as they were.
void setClockLabelStyle(QLabel* label, const TextStyle& style, const QColor& color)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Plain text is forced because a QLabel otherwise guesses, and text that looks like markup would
// be rendered as such.
QLabel* clockPlainLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The header's face: as wide as the card gives it, so a picker built around it spans the card.
class ClockHeaderFace : public QWidget {
public:
    using QWidget::QWidget;
    // Zero leaves the layout's own hint in force. refresh() sets the readout width here, and a
    // larger hint from the contents still wins.
    int preferredWidth = 0;
    QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        return {std::max(hint.width(), preferredWidth), hint.height()};
    }
};

} // namespace

std::optional<ClockRibbonGeometry> measureClockRibbon(const QSizeF& labelSize, qreal available,
                                                      qreal textScale)
{
    const qreal a = (labelSize.width() + ccs::kRibbonPadding) / (2 * std::sqrt(2.0)) + ccs::kRibbonInset;
    const qreal t = labelSize.height() + ccs::kRibbonInset;
    // The centre line meets the edge at 2a; half the thickness, measured along the edge at 45
    // degrees, adds t / √2.
    const qreal b = 2 * a + t / std::sqrt(2.0);
    const qreal c = std::max(b - 24 + 4, 0.0);
    // Two ways to fail: a 90-wide label of height 14 needs a square of about 90, above 80; and at
    // scale 1, an available width of 100 less an indent of 34.7 leaves under 68.
    if (b > ccs::kRibbonMaxSide || available - c < ccs::kRibbonMinRest * textScale)
        return std::nullopt;
    return ClockRibbonGeometry{a, b, c, t};
}

// The columns grow with the text scale but the gap does not: 272 at scale 1, 402 at 1.5.
qreal workInfoTwoColumnMinWidth(qreal textScale)
{
    return 2 * ccs::kWorkColumn * textScale + ccs::kWorkGapH;
}

// ---- ClockLabel

ClockLabel::ClockLabel(AppIcon icon, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ccs::kChipPaddingH, ccs::kChipPaddingV, ccs::kChipPaddingH, ccs::kChipPaddingV);
    row->setSpacing(4);
    m_icon = new IconView(icon, ccs::kChipIcon, this);
    m_text = clockPlainLabel(this, QStringLiteral("text"));
    row->addWidget(m_icon);
    row->addWidget(m_text);
}

// Leaving direction empty keeps whatever direction the chip has. Passing one fixes it, and the
// chip then no longer follows the card's direction.
void ClockLabel::setContent(AppIcon icon, const QString& text, const QColor& foreground,
                            const QColor& background, std::optional<Qt::LayoutDirection> direction)
{
    m_icon->setIcon(icon);
    m_icon->setColor(foreground);
    m_text->setText(text);
    setClockLabelStyle(m_text, ThemeContext::of(this).text.labelMedium, foreground);
    if (direction)
        setLayoutDirection(*direction);
    // The ground is drawn in paintEvent(), not by a child, so a new colour needs its own repaint.
    m_background = background;
    update();
}

QString ClockLabel::text() const
{
    return m_text->text();
}

void ClockLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(rect(), ccs::kChipRadius, ccs::kChipRadius);
}

// ---- ClockCornerRibbon

ClockCornerRibbon::ClockCornerRibbon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clock.ribbon"));
    // The ribbon overlaps the header's corner; clicks there go through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ClockCornerRibbon::setContent(const QString& label, const ClockRibbonGeometry& geometry)
{
    m_label = label;
    m_geometry = geometry;
    // A widget has whole pixels, so 54.7 becomes 55, while painting goes on with the exact
    // geometry.
    const int side = int(std::ceil(geometry.b));
    setFixedSize(side, side);
    setAccessibleName(label);
    update();
}

void ClockCornerRibbon::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const ClockRibbonGeometry& g = m_geometry;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The square clips the band; so does the card's rounded corner it sits in.
    QPainterPath corner;
    const qreal r = ccs::kCardRadius;
    // The rounded rectangle is twice the square's side, so a single rounded corner falls inside
    // the square. Right to left it starts at -b, which brings its top right corner into view.
    corner.addRoundedRect(QRectF(rtl ? g.b - 2 * g.b : 0, 0, 2 * g.b, 2 * g.b), r, r);
    QPainterPath square;
    square.addRect(QRectF(0, 0, g.b, g.b));
    p.setClipPath(square.intersected(corner));
    // The origin moves to the band's centre before the turn, so the band can be described around
    // zero. Right to left the centre is mirrored to b - a and the turn reversed.
    p.translate(rtl ? g.b - g.a : g.a, g.a);
    p.rotate(rtl ? 45 : -45);
    // At 2b the band is longer than the square's diagonal, so its ends fall outside the clip and
    // no cut end shows.
    const QRectF band(-g.b, -g.t / 2, 2 * g.b, g.t);
    p.fillRect(band, theme.scheme.primaryContainer);
    p.setPen(theme.scheme.onPrimaryContainer);
    p.setFont(theme.text.labelSmall.font());
    p.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

// ---- WorkInfo

WorkInfo::WorkInfo(QWidget* parent) : QWidget(parent)
{
    // The four cells are created here but not yet put in the grid; the first setContent() places
    // them once the width is known.
    setObjectName(QStringLiteral("clock.workInfo"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(ccs::kWorkGapH);
    m_grid->setVerticalSpacing(ccs::kWorkGapV);
    // This order must match the array in setContent(), which pairs cells and texts by index.
    for (AppIcon icon :
         {AppIcon::clockOfficeHours, AppIcon::clockWorkStatus, AppIcon::clockHoliday, AppIcon::clockAdvice}) {
        Item item;
        item.box = new QWidget(this);
        auto* row = new QHBoxLayout(item.box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        item.icon = new IconView(icon, ccs::kWorkIcon, item.box);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        item.label = new ElidedLabel(item.box);
        item.label->setMaxLines(2);
        item.value = new ElidedLabel(item.box);
        item.value->setMaxLines(3);
        item.value->setObjectName(QStringLiteral("clock.workValue"));
        texts->addWidget(item.label);
        texts->addWidget(item.value);
        // A cell beside a taller one keeps its text at the top, level with its neighbour's.
        texts->addStretch(1);
        row->addWidget(item.icon, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        m_items.append(item);
    }
}

// Fills the cells from the region's state at the given time, then chooses one or two columns from
// the width. The holiday cell prefers a named holiday, then "none" if holiday data exists, then
// "unknown". The advice needs working hours first, and suggests calling without reservation only
// when holiday data exists too.
void WorkInfo::setContent(const ClockRegion& region, const WallTime& time, qreal width)
{
    const AppTheme& theme = ThemeContext::of(this);
    const AppLocalizations texts = l10n();
    const ClockTextContext context = ClockTextContext::current();
    const WorkStatus status = region.statusAt(time);
    const bool working = status == WorkStatus::working;
    const bool data = region.hasHolidayData(time);
    const std::optional<ClockHoliday> holiday = region.holidayOn(time);
    const QColor normal = theme.scheme.onSurface;
    struct Shown {
        QString label, value;
        QColor color;
    };
    const Shown shown[4] = {
        {texts.clockWorkHours(), formatClockOfficeHours(region, context.use24Hour, context.locale), normal},
        {texts.clockWorkStatus(), clockWorkStatusLabel(texts, status),
         working ? theme.scheme.secondary : normal},
        {texts.clockHoliday(),
         holiday ? holiday->nameFor(context.languageCode)
         : data  ? texts.clockNoHoliday()
                 : texts.clockCalendarUnknown(),
         holiday ? theme.scheme.primary : normal},
        {texts.clockRecommendation(),
         !working ? texts.clockTryLater()
         : data   ? texts.clockCallNow()
                  : texts.clockVerifyHoliday(),
         working && data ? theme.scheme.secondary : normal},
    };
    // At text scale 1, a width of 272 gives two columns and 271 gives one.
    const bool two = width >= workInfoTwoColumnMinWidth(PlatformAppearance::instance().textScale());
    for (int i = 0; i < 4; ++i) {
        Item& item = m_items[i];
        item.icon->setColor(theme.scheme.onSurfaceVariant);
        item.label->setTextStyle(theme.text.labelSmall.withColor(theme.scheme.onSurfaceVariant));
        item.label->setText(shown[i].label);
        item.value->setTextStyle(theme.text.bodySmall.withColor(shown[i].color));
        item.value->setText(shown[i].value);
    }
    // Cells move only when the column count changes. The empty-grid test makes the first placement
    // happen whatever value m_twoColumns starts with.
    if (two != m_twoColumns || m_grid->count() == 0) {
        m_twoColumns = two;
        for (const Item& item : std::as_const(m_items))
            m_grid->removeWidget(item.box);
        // Two columns fill row by row: items 0 and 1 on top, 2 and 3 below. One column uses rows 0
        // to 3.
        for (int i = 0; i < 4; ++i)
            m_grid->addWidget(m_items[i].box, two ? i / 2 : i, two ? i % 2 : 0);
        m_grid->setColumnStretch(0, 1);
        // The unused second column gets no stretch, so the single column takes the whole width.
        m_grid->setColumnStretch(1, two ? 1 : 0);
    }
}

QStringList WorkInfo::values() const
{
    QStringList out;
    for (const Item& item : m_items)
        out.append(item.value->text());
    return out;
}

// ---- ClockCard

// The card's outline, drawn over its content.
class ClockCard::Border : public QWidget {
public:
    // A child widget is needed because children paint over the card itself, so an outline drawn by
    // the card could be covered.
    explicit Border(ClockCard* card) : QWidget(card), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A dial's hands repaint inside the card, where the outline has nothing to draw.
        const int band = qCeil(ccs::kBorder) + 1;
        // The test region is a frame two pixels wide, the border of 1 plus one to spare.
        if (!event->region().intersects(QRegion(rect()) - QRegion(rect().adjusted(band, band, -band, -band))))
            return;
        const AppTheme& theme = ThemeContext::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_card->m_model.isCurrent ? theme.scheme.primary : theme.scheme.outlineVariant,
                            ccs::kBorder));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving the path in by half its width keeps the whole
        // stroke inside the widget.
        const qreal half = ccs::kBorder / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), ccs::kCardRadius,
                                ccs::kCardRadius);
    }

private:
    ClockCard* m_card;
};

// The widgets must exist before refresh() fills them. The model's width counts the content without
// the card's margins, so a width of 300 makes a card 324 wide. Later theme changes need new styles
// alone, while a change of language rewrites the texts as well.
ClockCard::ClockCard(ClockCardModel model, QWidget* parent) : QFrame(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("clock.card"));
    build();
    // Made at the width the grid will give it, so that its first layout, when it shows, is its
    // last: a narrower one would place the country under the title and then back beside it.
    if (m_model.width > 0)
        resize(int(std::ceil(m_model.width)) + 2 * ccs::kInnerMargin, height());
    refresh();
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { refresh(); });
}

// Creates the widget tree once. The dial, divider and work information belong to the full form and
// stay absent on a compact card, which is why later code tests for them. A model given to
// setModel() should therefore keep the compact value the card was built with.
void ClockCard::build()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(ccs::kInnerMargin, ccs::kInnerMargin, ccs::kInnerMargin, ccs::kInnerMargin);
    m_column->setSpacing(m_model.compact ? ccs::kCompactGap : ccs::kFullGap);

    m_localChip = new ClockLabel(AppIcon::clockPlace, this);
    m_localChip->setObjectName(QStringLiteral("clock.localChip"));
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(m_localChip);
    // The stretch takes the spare width, so the chip stays as wide as its text.
    chipRow->addStretch(1);
    m_column->addLayout(chipRow);

    auto* readout = new QWidget(this);
    auto* readoutColumn = new QVBoxLayout(readout);
    readoutColumn->setContentsMargins(0, 0, 0, 0);
    readoutColumn->setSpacing(ccs::kReadoutGap);

    // Header: flag, title line and drop-down icon in one row, the coordinates below.
    auto* header = new ClockHeaderFace;
    m_headerFace = header;
    header->setMinimumHeight(ccs::kHeaderMinHeight);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(ccs::kHeaderRowGap);
    // Together with the stretch at the end, this centres the rows within the header's minimum
    // height.
    headerColumn->addStretch(1);
    m_titleRow = new QWidget(header);
    auto* titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(ccs::kHeaderItemGap);
    m_flag = new WorldClockFlag(QString(), ccs::kFlagMin, m_titleRow);
    m_title = new ElidedLabel(m_titleRow);
    m_title->setObjectName(QStringLiteral("clock.title"));
    m_title->setMaxLines(1);
    // Cut with an ellipsis (the whole name in its tool tip), kept beside the title in either direction.
    m_country = new ElidedLabel(m_titleRow);
    m_country->setObjectName(QStringLiteral("clock.country"));
    m_country->setMaxLines(1);
    m_country->setPlacedByWindow(true);
    m_dropIcon = new IconView(AppIcon::dropDown, ccs::kDropIcon, m_titleRow);
    titleRow->addWidget(m_flag);
    // The title keeps its room; the country text gives way first.
    QSizePolicy countryPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    countryPolicy.setHeightForWidth(true);
    m_country->setSizePolicy(countryPolicy);
    m_country->setMinimumWidth(0);
    titleRow->addWidget(m_title, 0);
    titleRow->addWidget(m_country, 1);
    titleRow->addWidget(m_dropIcon);
    headerColumn->addWidget(m_titleRow);
    // The country on a line of its own when it would be cut beside the title.
    m_countryLine = new ElidedLabel(header);
    m_countryLine->setObjectName(QStringLiteral("clock.countryLine"));
    m_countryLine->setMaxLines(1);
    m_countryLine->hide();
    headerColumn->addWidget(m_countryLine);
    // placeCountry() has to run again when this row gets another width, and the row's resize event
    // is where that is known.
    m_titleRow->installEventFilter(this);
    m_coordinates = clockPlainLabel(header, QStringLiteral("clock.coordinates"));
    headerColumn->addWidget(m_coordinates);
    headerColumn->addStretch(1);

    // A fixed place in the column that holds either the bare header or the picker around it, so
    // refresh() can swap them without disturbing the rows below.
    m_headerHost = new QWidget(readout);
    m_headerHostLayout = new QVBoxLayout(m_headerHost);
    m_headerHostLayout->setContentsMargins(0, 0, 0, 0);
    header->setParent(m_headerHost);
    m_headerHostLayout->addWidget(header);
    readoutColumn->addWidget(m_headerHost);

    m_time = clockPlainLabel(readout, QStringLiteral("clock.time"));
    readoutColumn->addWidget(m_time);
    m_date = clockPlainLabel(readout, QStringLiteral("clock.date"));
    m_date->setWordWrap(true);
    readoutColumn->addWidget(m_date);
    auto* chips = new FlowLayout(nullptr, ccs::kChipGap, ccs::kChipGap);
    m_offset = new ClockLabel(AppIcon::clockOffset, readout);
    m_offset->setObjectName(QStringLiteral("clock.offset"));
    m_light = new ClockLabel(AppIcon::clockDay, readout);
    m_light->setObjectName(QStringLiteral("clock.light"));
    chips->addWidget(m_offset);
    chips->addWidget(m_light);
    readoutColumn->addLayout(chips);

    if (m_model.compact) {
        m_column->addWidget(readout);
    } else {
        m_faceRow = new QBoxLayout(QBoxLayout::LeftToRight);
        m_faceRow->setSpacing(int(ccs::kFaceGap));
        m_faceRow->addWidget(readout, 1);
        m_dial = new WorldClockDial(m_model.time, std::min(m_model.width, ccs::kDialMax), m_model.city,
                                    QString(), this);
        m_dial->setObjectName(QStringLiteral("clock.dial"));
        m_faceRow->addWidget(m_dial, 0, Qt::AlignCenter);
        m_column->addLayout(m_faceRow);
        m_divider = new QFrame(this);
        m_divider->setFixedHeight(1);
        m_column->addWidget(m_divider);
        m_workInfo = new WorkInfo(this);
        m_column->addWidget(m_workInfo);
    }
    // In a card taller than its content the spare height gathers at the bottom.
    m_column->addStretch(1);

    // Neither overlay joins a layout; placeOverlays() gives them their place and stacking order.
    m_ribbon = new ClockCornerRibbon(this);
    m_border = new Border(this);
}

void ClockCard::setModel(ClockCardModel model)
{
    m_model = std::move(model);
    refresh();
}

// Does as little as the change allows. From 10:15:20 to 10:15:21 the dial alone moves; from
// 10:15:59 to 10:16:00 the time text and work information follow, unless a condition below calls
// for a full refresh.
void ClockCard::setTime(const WallTime& time)
{
    if (time == m_model.time)
        return;
    const WallTime before = m_model.time;
    m_model.time = time;
    // The readout, the work line and the zone's abbreviation move by the minute; within one only
    // the dial's hands do.
    const bool newMinute = time.date != before.date || time.minuteOfDay() != before.minuteOfDay();
    // These changes reach the date, the light chip, the offset chip or a title made from the
    // zone's abbreviation, none of which the short path below updates.
    if (time.date != before.date || clockLightAt(time) != clockLightAt(before) ||
        time.utcOffsetSeconds != before.utcOffsetSeconds || (newMinute && !m_model.city && !m_model.place)) {
        refresh();
        return;
    }
    if (newMinute) {
        const ClockTextContext context = ClockTextContext::current();
        m_time->setText(formatClockTime(time, context.use24Hour, context.locale));
        if (m_workInfo)
            m_workInfo->setContent(m_model.region, time, m_model.width);
    }
    if (m_dial)
        m_dial->setTime(time);
}

// Rewrites the whole card from m_model, and may run any number of times. The title is settled
// first because the country text is compared with it; the ribbon comes before the indents it
// causes, and the overlays come last, once the ribbon has its size.
void ClockCard::refresh()
{
    const AppLocalizations texts = l10n();
    const ClockTextContext context = ClockTextContext::current();
    const ClockCardModel& m = m_model;
    const std::optional<DashboardLocation>& place = m.place;

    // Title: the city, else the place's name or country, else the system's name of the zone.
    if (m.city) {
        m_titleText = cityLabel(texts, *m.city);
    } else if (place && place->name) {
        m_titleText = *place->name;
    } else if (place && place->country) {
        m_titleText = *place->country;
    } else {
        // A region without a zone of its own falls back to the clock's local zone. The
        // abbreviation is taken at the shown instant, so it can differ between winter and summer
        // time.
        const QTimeZone zone =
            m.region.zone() ? *m.region.zone() : ClockServices::current().clock->localZone();
        m_titleText =
            zone.abbreviation(QDateTime::fromMSecsSinceEpoch(m.time.msSinceEpoch, QTimeZone::utc()));
    }
    // A city's code wins over the place's, and without either there is no code.
    const std::optional<QString> code = m.city  ? std::optional<QString>(cityCountryCode(*m.city))
                                        : place ? place->countryCode
                                                : std::nullopt;
    const std::optional<QString> country = countryLabel(texts, code);
    // The translated name from the code is preferred, then the place's own country text. A place
    // without a name already has its country as title, so an equal text is dropped on the next
    // line instead of appearing twice.
    const std::optional<QString> countryText = country ? country : place ? place->country : std::nullopt;
    m_countryText = countryText && *countryText != m_titleText ? *countryText : QString();

    m_title->setText(m_titleText);
    m_country->setText(m_countryText.isEmpty() ? QString() : QStringLiteral(" · ") + m_countryText);
    m_countryLine->setText(m_countryText);
    // Depends on the code yielding a known country; a country name taken from the place alone
    // shows no flag.
    m_flag->setVisible(country.has_value());
    m_flag->setCountryCode(code.value_or(QString()));
    m_flag->setToolTip(country ? plainToolTip(*country) : QString());
    m_dropIcon->setVisible(bool(m.onCityChanged));
    placeCountry();

    std::optional<GeoPoint> point;
    if (m.city)
        point = cityCoordinates(*m.city);
    else if (place && place->valid())
        point = GeoPoint{place->latitude, place->longitude};
    // Stored without the direction marks added to the label below, so coordinatesText() returns
    // the bare text.
    m_coordinatesText = point ? formatCoordinate(u'N', u'S', point->latitude) + QStringLiteral(" · ") +
                                    formatCoordinate(u'E', u'W', point->longitude)
                              : QString();
    // Left to right in every language, placed at the start of the reading direction.
    m_coordinates->setText(m_coordinatesText.isEmpty() ? QString()
                                                       : QChar(0x2066) + m_coordinatesText + QChar(0x2069));
    m_coordinates->setVisible(point.has_value());

    // The "Local" ribbon when it fits beside the dial, else the chip.
    m_ribbonGeometry.reset();
    if (m.isCurrent) {
        const QFontMetricsF metrics(ThemeContext::of(this).text.labelSmall.font());
        const QString label = texts.clockCurrentZone();
        // Measured in the same font the ribbon paints with, against the readout column's width
        // rather than the card's, since a dial may stand beside it.
        m_ribbonGeometry = measureClockRibbon(QSizeF(metrics.horizontalAdvance(label), metrics.height()),
                                              readoutWidth(), PlatformAppearance::instance().textScale());
        if (m_ribbonGeometry)
            m_ribbon->setContent(label, *m_ribbonGeometry);
    }
    m_ribbon->setVisible(m_ribbonGeometry.has_value());
    // The ribbon and the chip exclude each other, and a card for another zone shows neither.
    m_localChip->setVisible(m.isCurrent && !m_ribbonGeometry);
    // An indent of 34.7 becomes 35 for the title row, and 35 - 24 = 11 for the coordinates.
    const int indent = m_ribbonGeometry ? int(std::ceil(m_ribbonGeometry->c)) : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Digits alone read left to right, which would put them at the left of a right-to-left card.
    const Qt::Alignment start = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The side is already chosen by direction; the absolute flag stops Qt from mirroring it a
    // second time.
    m_time->setAlignment(start);
    m_coordinates->setAlignment(start);
    const int coordinateIndent = std::max(indent - int(ccs::kCoordinateIndentShift), 0);
    m_titleRow->setContentsMargins(rtl ? 0 : indent, 0, rtl ? indent : 0, 0);
    m_coordinates->setContentsMargins(rtl ? 0 : coordinateIndent, 0, rtl ? coordinateIndent : 0, 0);

    // The header spans the readout column, also as the face of a picker (which sizes itself by it).
    static_cast<ClockHeaderFace*>(m_headerFace)->preferredWidth = std::max(0, int(readoutWidth()));
    // The layout cannot notice that preferredWidth changed, so it is told to ask for the hint
    // again.
    m_headerFace->updateGeometry();

    // The header is a city picker when the card has a city and a way to change it.
    const bool picker = m.city && m.onCityChanged;
    // The picker is made or removed only when the need for it changes; otherwise the existing one
    // is updated below.
    if (picker != (m_picker != nullptr)) {
        if (m_picker) {
            // The header moves out before the picker is deleted, as a child would be destroyed
            // with it. Changing a widget's parent hides it, hence the show() that follows.
            m_headerFace->setParent(m_headerHost);
            m_headerHostLayout->addWidget(m_headerFace);
            m_headerFace->show();
            delete m_picker;
            m_picker = nullptr;
        } else {
            // The reverse exchange: the header leaves the host's layout before it becomes the
            // picker's face, so that one layout manages it at a time.
            m_headerHostLayout->removeWidget(m_headerFace);
            auto* dropdown = new AppDropdown<WorldClockCity>(
                QString(), *m.city,
                QList<WorldClockCity>(allWorldClockCities().begin(), allWorldClockCities().end()),
                [](const WorldClockCity& city) { return cityLabel(l10n(), city); }, {}, m_headerHost);
            dropdown->setObjectName(QStringLiteral("clock.picker"));
            dropdown->setFaceWidget(m_headerFace);
            m_picker = dropdown;
            m_headerHostLayout->addWidget(m_picker);
        }
    }
    // m_picker holds either null or this dropdown type, so the cast holds. A picker implies a
    // city, which makes reading *m.city below valid.
    if (auto* dropdown = static_cast<AppDropdown<WorldClockCity>*>(m_picker)) {
        dropdown->setTooltipText(texts.clockZonePicker() + QStringLiteral(" · ") + m_titleText);
        dropdown->setCurrent(*m.city);
        dropdown->refreshEntries();
        // Copied so that the callback stays usable if handling the choice replaces m_model through
        // setModel().
        const auto onCityChanged = m.onCityChanged;
        dropdown->setOnSelected([onCityChanged](const WorldClockCity& city) { onCityChanged(city); });
        dropdown->updateGeometry();
    }

    m_time->setText(formatClockTime(m.time, context.use24Hour, context.locale));
    m_date->setText(clockFullDate(m.time.date, context));
    const ClockLight light = clockLightAt(m.time);
    m_light->setToolTip(plainToolTip(lightLabel(texts, light)));

    if (m_dial) {
        m_faceRow->setDirection(m.sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // A content width of 300 gives the full 156, 120 gives 120, and a negative width gives 0.
        m_dial->setDialSize(std::max(0.0, std::min(m.width, ccs::kDialMax)));
        m_dial->setCity(m.city);
        m_dial->setLabel(m_titleText);
        m_dial->setTime(m.time);
        m_workInfo->setContent(m.region, m.time, m.width);
    }
    // Also writes the chips' texts, so it has to follow the changes above.
    restyle();
    placeOverlays();
}

// Applies fonts and colours from the current theme, and runs alone when just the theme changes.
// The chips take text and colours in one call, so their words are written again here from m_model.
void ClockCard::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const AppLocalizations texts = l10n();
    const TextStyle titleStyle = m_model.compact ? theme.text.labelLarge : theme.text.titleMedium;
    m_title->setTextStyle(titleStyle.withColor(theme.scheme.onSurface));
    m_country->setTextStyle(theme.text.bodySmall.withColor(theme.scheme.onSurfaceVariant));
    m_countryLine->setTextStyle(theme.text.bodySmall.withColor(theme.scheme.onSurfaceVariant));
    // Follows the title's size within limits: 12 is raised to 14, 16 stays, 30 is held to 24.
    m_flag->setFlagHeight(std::clamp(titleStyle.size, ccs::kFlagMin, ccs::kFlagMax));
    m_dropIcon->setColor(theme.scheme.onSurfaceVariant);
    TextStyle coordinates = theme.text.labelSmall;
    // Figures of equal width keep the text from shifting sideways as digits change.
    coordinates.tabularFigures = true;
    setClockLabelStyle(m_coordinates, coordinates, theme.scheme.onSurfaceVariant);
    TextStyle time =
        (m_model.compact ? theme.text.titleLarge : theme.text.displaySmall).withWeight(ccs::kFullTimeWeight);
    time.tabularFigures = true;
    setClockLabelStyle(m_time, time, theme.scheme.onSurface);
    setClockLabelStyle(m_date, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    m_localChip->setContent(AppIcon::clockPlace, texts.clockCurrentZone(), theme.scheme.onPrimaryContainer,
                            theme.scheme.primaryContainer);
    // The explicit direction keeps the offset and its icon left to right on a right-to-left card.
    m_offset->setContent(AppIcon::clockOffset, clockOffset(m_model.time), theme.scheme.onSurfaceVariant,
                         theme.scheme.surfaceContainerHigh, Qt::LeftToRight);
    const bool night = isNightLight(clockLightAt(m_model.time));
    m_light->setContent(night ? AppIcon::clockNight : AppIcon::clockDay,
                        night ? texts.clockNighttime() : texts.clockDaytime(),
                        night ? theme.scheme.onSecondaryContainer : theme.scheme.onTertiaryContainer,
                        night ? theme.scheme.secondaryContainer : theme.scheme.tertiaryContainer);
    if (m_divider) {
        QPalette palette = m_divider->palette();
        m_divider->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, theme.scheme.outlineVariant);
        m_divider->setPalette(palette);
    }
    update();
    // Repainted separately because the outline's colour depends on the theme and on isCurrent, yet
    // belongs to another widget.
    m_border->update();
}

// The outline is raised last so the ribbon cannot cover it. Right to left, a ribbon of side 55 on
// a card 324 wide starts at x = 269.
void ClockCard::placeOverlays()
{
    m_border->setGeometry(rect());
    if (m_ribbonGeometry) {
        const int side = m_ribbon->width();
        m_ribbon->move(layoutDirection() == Qt::RightToLeft ? width() - side : 0, 0);
        m_ribbon->raise();
    }
    m_border->raise();
}

void ClockCard::placeCountry()
{
    // Whether " · country" fits whole beside the flag, the title and the drop-down icon; the
    // decision rests on the row's width alone, which the card gives it, so it cannot flip back
    // and forth with its own result.
    const int gap = ccs::kHeaderItemGap;
    // With a title of 90 and a country text of 60 this is 158; a flag of 20 and an icon of 16,
    // with their gaps, make it 210. A row of 200 then sends the country to its own line.
    int wanted = m_title->sizeHint().width() + gap + m_country->sizeHint().width();
    // isHidden() reports the flag's own setting; isVisible() would be false for everything until
    // the card is on screen.
    if (!m_flag->isHidden())
        wanted += m_flag->sizeHint().width() + gap;
    if (!m_dropIcon->isHidden())
        wanted += m_dropIcon->sizeHint().width() + gap;
    const bool has = !m_countryText.isEmpty();
    // Until the card shows, its row has no width of its own (a new widget's is a default): the card
    // is made for the width the grid gives it, so the decision is made by that, and showing the card
    // changes neither label (a label shown or hidden on screen lays out every ancestor again).
    const int rowWidth = isVisible() ? m_titleRow->width() : std::max(0, int(readoutWidth()));
    const bool ownLine = has && rowWidth > 0 && wanted > rowWidth;
    // True if either label is about to change state: a country that is hidden but should show
    // beside the title, or a separate line whose state differs from the one wanted.
    const bool moved = m_country->isHidden() == (has && !ownLine) || m_countryLine->isHidden() == ownLine;
    m_country->setVisible(has && !ownLine);
    m_countryLine->setVisible(ownLine);
    // The header changes height with the country's line; the picker showing it as its face sizes
    // itself by the face's hint, which nothing else asks again once only the time moves.
    if (moved) {
        m_headerFace->updateGeometry();
        if (m_picker)
            m_picker->updateGeometry();
    }
}

// Side by side, a content width of 324 leaves 324 - 156 - 12 = 156. A narrow card can give a
// negative result, which callers using it as a widget width raise to zero and the ribbon check
// rejects.
qreal ClockCard::readoutWidth() const
{
    const ClockCardModel& m = m_model;
    return m.sideBySide ? m.width - ccs::kDialMax - ccs::kFaceGap : m.width;
}

bool ClockCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_titleRow && event->type() == QEvent::Resize)
        placeCountry();
    // The event is passed on, so the row still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

void ClockCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Indents, alignment and the ribbon's corner depend on the direction, so a full refresh is
    // needed. The title test skips changes that arrive before build() has made it.
    if (event->type() == QEvent::LayoutDirectionChange && m_title)
        refresh();
}

void ClockCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The outline and ribbon are outside the layouts and would otherwise keep their old size and
    // place.
    placeOverlays();
}

void ClockCard::paintEvent(QPaintEvent* event)
{
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    // Away from the rounded corners (a dial's hands, a time), the ground is a plain fill.
    const int corner = qCeil(ccs::kCardRadius);
    const QRect painted = event->region().boundingRect();
    // An update that avoids the left and right 14 pixels, or the top and bottom 14, cannot touch a
    // rounded corner. On a card 324 wide, a strip from x = 100 to 250 takes the plain fill, while
    // a full repaint draws the rounded shape.
    if (rect().adjusted(corner, 0, -corner, 0).contains(painted) ||
        rect().adjusted(0, corner, 0, -corner).contains(painted)) {
        painter.fillRect(painted, theme.scheme.surfaceContainerLow);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.surfaceContainerLow);
    painter.drawRoundedRect(rect(), ccs::kCardRadius, ccs::kCardRadius);
}

QString ClockCard::title() const
{
    return m_titleText;
}
QString ClockCard::countryText() const
{
    return m_countryText;
}
bool ClockCard::countryOnOwnLine() const
{
    // Reads the label's own setting, so the answer is right before the card is first shown too.
    return !m_countryLine->isHidden();
}
QString ClockCard::timeText() const
{
    return m_time->text();
}
QString ClockCard::dateText() const
{
    return m_date->text();
}
QString ClockCard::offsetText() const
{
    return m_offset->text();
}
QString ClockCard::lightText() const
{
    return m_light->text();
}
QString ClockCard::coordinatesText() const
{
    // Empty when neither a city nor a valid place gives a point.
    return m_coordinatesText;
}
bool ClockCard::hasFlag() const
{
    return !m_flag->isHidden();
}
bool ClockCard::hasPicker() const
{
    return m_picker != nullptr;
}
bool ClockCard::hasRibbon() const
{
    // Tells the outcome of the last refresh(): the geometry is cleared there first and set again
    // only for a current card whose ribbon fits.
    return m_ribbonGeometry.has_value();
}
bool ClockCard::hasLocalChip() const
{
    return !m_localChip->isHidden();
}

} // namespace velk
