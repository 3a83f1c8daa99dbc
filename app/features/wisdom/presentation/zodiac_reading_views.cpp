/*
 * Builds the changing parts of the zodiac page as widgets and puts them into layouts the page
 * hands over. Each rebuild method reads the page's current state, folds it into a string key and
 * compares that with the key of the last build. On a difference it hides the old widget, schedules
 * its deletion, and builds a new one or leaves the place empty. The reading is assembled by one
 * longer method that also fills the pointers to the date line, the wheel and the result bar. All
 * widgets are held through QPointer, so one destroyed elsewhere reads as null and counts as
 * missing at the next rebuild.
 */
#include "features/wisdom/presentation/zodiac_reading_views.h"
#include "features/wisdom/presentation/zodiac_content_parts.h"
#include "features/wisdom/presentation/zodiac_texts.h"

#include "core/app_services/app_lifecycle.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/time/clock.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/domain/solar_zodiac.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/wisdom_theme.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_page_services.h"
#include "features/wisdom/presentation/wisdom_source.h"
#include "features/wisdom/presentation/zodiac_wheel.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace zodiac_reading_views_style {
constexpr int gap = 12;
constexpr int rowGap = 8;
constexpr int themeIcon = 16;
constexpr int pillSide = 8;
constexpr int pillEnd = 4;
constexpr int pillIconGap = 4;
// Added to the first day of a week to get its last, so the shown range is inclusive: the 3rd plus
// 6 gives the 9th, seven days in all.
constexpr int weekDays = 6;
} // namespace zodiac_reading_views_style

namespace {

// Used for the instant and the reading key, which are technical strings whose order must not
// change in a right-to-left interface. AlignLeft alone would be mirrored there by Qt;
// AlignAbsolute pins the text to the physical left edge.
void zodiacLeftToRight(QLabel* label)
{
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

// The filled, fully rounded label of a life theme.
class ZodiacThemePill : public QWidget {
public:
    ZodiacThemePill(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // Half the height turns both ends into semicircles. The radius is taken at paint time, so
        // it follows the height that buildReading fixes: a pill 24 high gets a radius of 12.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor m_fill;
};

AppIcon zodiacThemeIcon(WisdomTheme theme)
{
    switch (theme) {
    case WisdomTheme::work:
        return AppIcon::wisdomThemeWork;
    case WisdomTheme::money:
        return AppIcon::wisdomThemeMoney;
    case WisdomTheme::love:
        return AppIcon::wisdomThemeLove;
    case WisdomTheme::people:
        return AppIcon::wisdomThemePeople;
    case WisdomTheme::study:
        return AppIcon::wisdomThemeStudy;
    case WisdomTheme::life:
        return AppIcon::wisdomThemeLife;
    }
    // Reached when the value matches none of the cases above, so the caller still gets a drawable
    // icon.
    return AppIcon::wisdomThemeLife;
}

// The URL is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const QUrl& zodiacSolarSource()
{
    static const QUrl url(QStringLiteral("https://aa.usno.navy.mil/faq/sun_approx"));
    return url;
}

const QUrl& zodiacIauSource()
{
    static const QUrl url(QStringLiteral("https://www.iau.org/public/themes/faq/"));
    return url;
}

} // namespace

// Stores its arguments and builds nothing; the places stay empty until the first rebuild call. The
// page and the layouts are plain pointers, so they must remain valid for as long as rebuilds are
// called.
ZodiacReadingViews::ZodiacReadingViews(ZodiacContent* page, Places places,
                                       QPointer<DashboardController> controller,
                                       ZodiacContent::UseInAssistant useInAssistant)
    : m_page(page), m_places(places), m_controller(std::move(controller)),
      m_useInAssistant(std::move(useInAssistant))
{
}

// Forgets the keys but leaves the widgets in place. The next rebuild that computes a non-empty key
// sees a mismatch and replaces its part, even though the underlying state is the same.
void ZodiacReadingViews::invalidate()
{
    m_signsKey.clear();
    m_basisKey.clear();
    m_readingKey.clear();
}

// Defined here rather than in the header because QPointer needs the complete type to cast its
// stored QObject, and the header has just a forward declaration. The same holds for the wheel
// below.
ToolResult* ZodiacReadingViews::resultBar() const
{
    return m_resultBar.data();
}

ZodiacWheel* ZodiacReadingViews::wheel() const
{
    return m_wheel.data();
}

// Shows the expandable section for a birth date that leaves two candidate signs. With any other
// number of signs the key stays empty and the section is removed. For two signs the key is their
// names joined by a slash.
void ZodiacReadingViews::rebuildSigns()
{
    const QList<ZodiacSign> all = m_page->signs();
    QString key;
    if (all.size() == 2)
        key = zodiacSignName(all.at(0)) + QLatin1Char('/') + zodiacSignName(all.at(1));
    // An unchanged key is enough to stop when there is nothing to show. Otherwise the widget must
    // also still exist; if it was destroyed elsewhere, the section is built again.
    if (key == m_signsKey && (key.isEmpty() || m_bothSigns))
        return;
    m_signsKey = key;
    if (m_bothSigns) {
        // deleteLater waits for the event loop, so without hiding first the old section would
        // remain visible beside its replacement. Clearing the pointer at once keeps the accessor
        // from returning a widget that is about to go.
        m_bothSigns->hide();
        m_bothSigns->deleteLater();
        m_bothSigns = nullptr;
    }
    if (key.isEmpty())
        return;
    const AppTheme& theme = ThemeContext::of(m_page);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(zodiac_reading_views_style::rowGap);
    auto* note = wisdomLabel(content, QStringLiteral("wisdom.zodiac.both.note"));
    note->setText(zodiacUi("General Velk reflections for each possible sign.",
                           "以下是两个候选星座各自的通用反思提示。"));
    wisdomStyleLabel(note, AppTypography::supportingText(theme));
    column->addWidget(note);
    for (const ZodiacSign sign : all) {
        auto* section = new AppTextSection(wisdomText(zodiacSignTitle(sign)), 3, content);
        section->setObjectName(QStringLiteral("wisdom.zodiac.both.") + zodiacSignName(sign));
        auto* prompt = wisdomLabel(section, QStringLiteral("wisdom.zodiac.both.prompt"));
        prompt->setText(wisdomText(zodiacSignPrompt(sign)));
        wisdomStyleLabel(prompt, theme.text.bodyLarge);
        section->addWidget(prompt);
        column->addWidget(section);
    }
    auto* section = new CollapsibleSection(zodiacUi("Explore both possible signs", "查看两个候选星座"),
                                           content, false, m_places.birthCard);
    section->setObjectName(QStringLiteral("wisdom.zodiac.both"));
    m_bothSigns = section;
    m_places.signsSlot->addWidget(section);
}

// Builds the card that explains how the sign was found and how the reading was chosen. Without a
// birth date the key is empty and the card disappears.
void ZodiacReadingViews::rebuildBasis()
{
    const QList<ZodiacSign> all = m_page->signs();
    const std::optional<ZodiacReading> reading = m_page->shownReading();
    QString key;
    const std::optional<QDate> birthDate = m_page->birthDate();
    const std::optional<Instant> birthInstant = m_page->birthInstant();
    if (birthDate) {
        QStringList parts{calendarKey(*birthDate)};
        for (const ZodiacSign sign : all)
            parts.append(zodiacSignName(sign));
        // A missing instant or reading still adds an empty part, so the positions in the key stay
        // fixed. A date with the single sign aries and neither of the two gives the date followed
        // by "|aries||".
        parts.append(birthInstant ? birthInstant->toIsoString() : QString());
        parts.append(reading ? reading->key() : QString());
        key = parts.join(QLatin1Char('|'));
    }
    if (key == m_basisKey && (key.isEmpty() || m_basis))
        return;
    m_basisKey = key;
    if (m_basis) {
        m_basis->hide();
        m_basis->deleteLater();
        m_basis = nullptr;
    }
    // These labels belong to the old card, which lives on until its deferred deletion runs. Their
    // QPointers would not clear themselves before then, so they are reset by hand; those not set
    // again below stay null, which tells the accessors' callers that the line is absent.
    m_sunSign = nullptr;
    m_instantLine = nullptr;
    m_keyLine = nullptr;
    if (key.isEmpty())
        return;
    const AppTheme& theme = ThemeContext::of(m_page);
    const QString locale = l10n().localeTag();
    auto* card = new WisdomBasis;
    card->setObjectName(QStringLiteral("wisdom.zodiac.basis"));
    auto* basisBody = new QWidget;
    auto* body = new QVBoxLayout(basisBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(zodiac_reading_views_style::gap);
    card->addBasisChild(basisBody);
    // With two candidates there is no single sun sign to state, so the line is left out and
    // rebuildSigns shows both instead.
    if (all.size() == 1) {
        m_sunSign = wisdomLabel(card, QStringLiteral("wisdom.zodiac.sunSign"));
        m_sunSign->setText(zodiacSunSignLine(all.first(), locale));
        wisdomStyleLabel(m_sunSign, theme.text.titleSmall);
        body->addWidget(m_sunSign);
    }
    auto* method = new AppTextSection(zodiacUi("Calculation method", "计算方法"), 3, card);
    method->setObjectName(QStringLiteral("wisdom.zodiac.method"));
    // Captures by reference, which is fine because it is called within this function and never
    // stored.
    const auto supporting = [&](QWidget* parent, const QString& name, const QString& text) {
        auto* label = wisdomLabel(parent, name);
        label->setText(text);
        wisdomStyleLabel(label, AppTypography::supportingText(theme));
        return label;
    };
    method->addWidget(
        supporting(method, QStringLiteral("wisdom.zodiac.method.text"),
                   zodiacUi("The tropical zodiac starts at the March equinox and divides the Sun’s apparent "
                            "ecliptic longitude into twelve 30° sections. The US Naval Observatory algorithm "
                            "estimates the longitude offline.",
                            "回归黄道从春分点起算，每 30° 对应一个星座。Velk "
                            "采用美国海军天文台的近似算法，在本机计算太阳地心视黄经。")));
    method->addWidget(supporting(
        method, QStringLiteral("wisdom.zodiac.method.range"),
        zodiacUi("A date alone covers all birth times and offsets from UTC−12 to UTC+14. Within "
                 "0.05° of a boundary, the tool keeps both possibilities.",
                 "仅有日期时，计算覆盖当天所有时刻及 UTC−12 至 UTC+14。距离交界 0.05° 以内保留两个候选。")));
    if (birthInstant) {
        m_instantLine = wisdomLabel(method, QStringLiteral("wisdom.zodiac.instant"), true);
        m_instantLine->setText(zodiacInstantLine(*birthInstant));
        wisdomStyleLabel(m_instantLine, AppTypography::technicalText(theme));
        zodiacLeftToRight(m_instantLine);
        method->addWidget(m_instantLine);
    }
    body->addWidget(method);
    // The selection text and the key describe a concrete reading, so this section appears once
    // there is one to show.
    if (reading) {
        auto* editorial = new AppTextSection(zodiacUi("Editorial selection", "文案选取"), 3, card);
        editorial->setObjectName(QStringLiteral("wisdom.zodiac.editorial"));
        editorial->addWidget(
            supporting(editorial, QStringLiteral("wisdom.zodiac.editorial.text"),
                       zodiacUi("Velk selects reflections from its editorial library by sign, period and "
                                "calendar date. Weekly selections use Monday as the anchor.",
                                "Velk 按星座、周期和本机公历日期选取原创反思文案。每周以周一为起点。")));
        m_keyLine = wisdomLabel(editorial, QStringLiteral("wisdom.zodiac.key"), true);
        m_keyLine->setText(reading->key());
        wisdomStyleLabel(m_keyLine, AppTypography::technicalText(theme));
        zodiacLeftToRight(m_keyLine);
        editorial->addWidget(m_keyLine);
        body->addWidget(editorial);
    }
    auto* links = new QWidget(card);
    auto* linkFlow =
        new FlowLayout(links, zodiac_reading_views_style::rowGap, zodiac_reading_views_style::rowGap);
    QPointer<ZodiacContent> self(m_page);
    // Returns a click handler that outlives this function, so the guarded page pointer and the URL
    // are captured by value. If the page is gone when the handler runs, it does nothing.
    const auto opener = [self](const QUrl& url) {
        return [self, url] {
            if (self)
                openWisdomSource(self, url);
        };
    };
    auto* usno = new AppTextLink(zodiacUi("USNO solar coordinates", "美国海军天文台算法"),
                                 opener(zodiacSolarSource()), links);
    usno->setObjectName(QStringLiteral("wisdom.zodiac.source.usno"));
    usno->setToolTip(plainToolTip(zodiacSolarSource().toString()));
    auto* iau =
        new AppTextLink(zodiacUi("IAU zodiac FAQ", "国际天文学联合会说明"), opener(zodiacIauSource()), links);
    iau->setObjectName(QStringLiteral("wisdom.zodiac.source.iau"));
    iau->setToolTip(plainToolTip(zodiacIauSource().toString()));
    linkFlow->addWidget(usno);
    linkFlow->addWidget(iau);
    body->addWidget(links);
    card->setParent(m_page);
    m_basis = card;
    // Index 1 puts the card right after the column's first item. Adding or removing it shifts
    // everything below, which is why rebuildReading looks up its own position instead of using a
    // fixed index.
    m_places.column->insertWidget(1, card);
}

// Shows one of two things below the period row: the activity card while the page is preparing, or
// the finished reading. Without a reading both are removed.
void ZodiacReadingViews::rebuildReading()
{
    const std::optional<ZodiacReading> reading = m_page->shownReading();
    QString key;
    // The prefix makes the same reading yield different keys before and after preparation, so the
    // switch from activity to result triggers a rebuild. The encoded form is included as well, so
    // a change in it is noticed even if the reading's own key stays the same.
    if (reading)
        key = (m_page->preparing() ? QStringLiteral("preparing|") : QString()) + reading->key() +
              QLatin1Char('|') + reading->encode();
    if (key == m_readingKey && (key.isEmpty() || m_reading || m_activity))
        return;
    m_readingKey = key;
    // Both are cleared because the new state may need the other kind of view than the one now on
    // screen.
    for (QPointer<QWidget>* part : {&m_reading, &m_activity}) {
        if (*part) {
            (*part)->hide();
            (*part)->deleteLater();
            *part = nullptr;
        }
    }
    m_periodDates = nullptr;
    m_resultBar = nullptr;
    if (!reading)
        return;
    // Directly below the period row: if the row is at index 3, the view goes to 4. An old view
    // still awaiting deletion is already hidden and is pushed one place down.
    const int at = m_places.column->indexOf(m_places.periodRow) + 1;
    if (m_page->preparing()) {
        auto* card = new WisdomActivity(
            AppIcon::wisdomSparkle, zodiacUi("Preparing your reflection…", "正在整理星座解读…"),
            [page = m_page] { page->cancelPreparing(); }, m_page);
        m_activity = card;
        m_places.column->insertWidget(at, card);
        return;
    }
    // A new reading fades and rises in.
    m_reading = new WisdomResultReveal(buildReading(*reading), m_page);
    m_places.column->insertWidget(at, m_reading);
}

// Stacks the sign card, the action card, the six areas, the assistant button and the result bar in
// one column. The caller wraps the returned widget in the reveal animation and inserts it in the
// page. The cards are created first and become children of the view when the column takes them.
QWidget* ZodiacReadingViews::buildReading(const ZodiacReading& reading)
{
    using namespace zodiac_reading_views_style;
    const AppTheme& theme = ThemeContext::of(m_page);
    const QString locale = l10n().localeTag();
    auto* view = new QWidget(m_page);
    view->setObjectName(QStringLiteral("wisdom.zodiac.reading"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    // zodiacCard returns the card and hands back its inner layout through this pointer; the
    // content goes into that layout. The two cards below work the same way.
    QVBoxLayout* body = nullptr;
    QWidget* signCard =
        zodiacCard(wisdomText(zodiacSignTitle(reading.sign())), QStringLiteral("wisdom.zodiac.sign"), &body);
    m_periodDates = wisdomLabel(signCard, QStringLiteral("wisdom.zodiac.dates"));
    // A daily reading shows its one date. Any other period is shown as a range that starts at the
    // reading's date, for example the 3rd to the 9th.
    m_periodDates->setText(reading.period() == ZodiacPeriod::daily
                               ? zodiacDate(reading.date(), true)
                               : zodiacDate(reading.date(), false) + QStringLiteral(" – ") +
                                     zodiacDate(reading.date().addDays(weekDays), false));
    wisdomStyleLabel(m_periodDates, AppTypography::supportingText(theme));
    body->addWidget(m_periodDates);
    m_wheel = new ZodiacWheel(reading.sign(), signCard);
    body->addWidget(m_wheel);
    auto* prompt = wisdomLabel(signCard, QStringLiteral("wisdom.zodiac.prompt"));
    prompt->setText(wisdomText(zodiacSignPrompt(reading.sign())));
    wisdomStyleLabel(prompt, theme.text.bodyLarge);
    body->addWidget(prompt);
    auto* note = wisdomLabel(signCard, QStringLiteral("wisdom.zodiac.note"));
    note->setText(zodiacUi("Velk editorial reflection · Selected by sign and calendar period.",
                           "Velk 原创生活反思 · 根据星座与日历周期选取。"));
    wisdomStyleLabel(note, theme.text.bodySmall);
    body->addWidget(note);
    column->addWidget(signCard);

    QVBoxLayout* actionBody = nullptr;
    QWidget* actionCard = zodiacCard(zodiacActionTitle(reading.period(), locale),
                                     QStringLiteral("wisdom.zodiac.action"), &actionBody);
    auto* action = wisdomLabel(actionCard, QStringLiteral("wisdom.zodiac.action.text"));
    action->setText(wisdomText(reading.action()));
    wisdomStyleLabel(action, theme.text.bodyLarge);
    actionBody->addWidget(action);
    column->addWidget(actionCard);

    QVBoxLayout* areas = nullptr;
    QWidget* areasCard = zodiacCard(zodiacUi("Six areas of life", "六个生活主题"),
                                    QStringLiteral("wisdom.zodiac.areas"), &areas);
    // A theme may leave the container colours unset; the pill then falls back to the primary pair,
    // so it still has a fill and a text colour.
    const QColor pillFill =
        theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer : theme.scheme.primary;
    const QColor pillText =
        theme.scheme.onPrimaryContainer.isValid() ? theme.scheme.onPrimaryContainer : theme.scheme.onPrimary;
    // The index links two lists: the text at position i belongs to the theme at position i. The
    // reading's texts must therefore follow the order of allWisdomThemes and have at least as many
    // entries.
    for (size_t i = 0; i < allWisdomThemes.size(); ++i) {
        const WisdomTheme themeId = allWisdomThemes.at(i);
        auto* item = new QWidget(areasCard);
        item->setObjectName(QStringLiteral("wisdom.zodiac.area.") + wisdomThemeName(themeId));
        auto* itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(rowGap);
        // The theme's label: a pill holding its icon and title.
        auto* pill = new ZodiacThemePill(pillFill, item);
        pill->setObjectName(QStringLiteral("wisdom.zodiac.area.pill"));
        auto* pillRow = new QHBoxLayout(pill);
        pillRow->setContentsMargins(pillSide, pillEnd, pillSide, pillEnd);
        pillRow->setSpacing(pillIconGap);
        auto* icon = new IconView(zodiacThemeIcon(themeId), themeIcon, pill);
        icon->setColor(pillText);
        icon->setFixedSize(themeIcon, themeIcon);
        auto* title = new QLabel(pill);
        title->setObjectName(QStringLiteral("wisdom.zodiac.area.title"));
        title->setTextFormat(Qt::PlainText);
        title->setText(wisdomText(wisdomThemeTitle(themeId)));
        wisdomStyleLabel(title, theme.text.labelLarge.withColor(pillText));
        pillRow->addWidget(icon);
        pillRow->addWidget(title);
        // The line height is rounded up so that fractional metrics don't clip the text, then the
        // padding of 4 is added above and below. The icon sets a lower bound of 16 + 8 = 24: a
        // line height of 14.5 gives 15 + 8 = 23 and is raised to 24, while 20 gives 28.
        const int pillHeight = int(std::ceil(theme.text.labelLarge.lineHeight())) + 2 * pillEnd;
        pill->setFixedHeight(std::max(pillHeight, themeIcon + 2 * pillEnd));
        // The alignment keeps the pill at its preferred width; without it the layout would stretch
        // the pill across the whole card.
        itemColumn->addWidget(pill, 0, Qt::AlignLeading);
        auto* text = wisdomLabel(item, QStringLiteral("wisdom.zodiac.area.text"));
        text->setText(wisdomText(reading.texts().at(i)));
        wisdomStyleLabel(text, theme.text.bodyLarge);
        itemColumn->addWidget(text);
        areas->addWidget(item);
    }
    column->addWidget(areasCard);

    auto* ai = new WisdomAiButton(
        WisdomAiContext{WisdomInterpretation::zodiac, zodiacLocalResult(reading, locale), std::nullopt}, {},
        view);
    column->addWidget(ai, 0, Qt::AlignLeading);

    // Receives the reading as text, along with the dashboard controller and the assistant callback
    // given to the constructor. As a child of the view it is destroyed together with the reading,
    // and the guarded pointer then becomes null.
    m_resultBar = new ToolResult(zodiacResultText(reading, locale), DashboardTool::zodiacDaily, m_controller,
                                 m_useInAssistant, false, nullptr, view);
    column->addWidget(m_resultBar);
    return view;
}

} // namespace velk
