/*
 * Fills the result area of the zodiac page from the birth date, the optional birth instant and the
 * current reading. Each of the three rebuild methods boils its input down to a string key, returns
 * early when that key is unchanged and its widget is still there, and otherwise drops the old
 * widget and makes a new one. While a reading is being prepared, an activity card takes its place;
 * after that, buildReading supplies the view. The free functions above them turn signs and
 * readings into the lines and JSON used by the labels, the result bar and the AI button.
 */
#include "features/wisdom/presentation/zodiac_content.h"
#include "features/wisdom/presentation/zodiac_content_parts.h"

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

namespace zodiac_readings_style {
constexpr int gap = 12;
constexpr int rowGap = 8;
constexpr int themeIcon = 16;
constexpr int pillSide = 8;
constexpr int pillEnd = 4;
constexpr int pillIconGap = 4;
// An offset, not a length: the first day plus 6 gives the seventh, so a week starting on a Monday
// ends on its Sunday.
constexpr int weekDays = 6;
} // namespace zodiac_readings_style

namespace {

// For technical text such as instants and reading keys, whose character order must stay the same
// in a right-to-left interface.
void zodiacLeftToRight(QLabel* label)
{
    label->setLayoutDirection(Qt::LeftToRight);
    // Qt mirrors a plain AlignLeft in right-to-left layouts; AlignAbsolute keeps the text at the
    // physical left edge.
    label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

// The filled, fully rounded label of a life theme.
class ZodiacThemePill : public QWidget {
public:
    // The fill is fixed at construction, so a pill does not pick up a later theme change until the
    // view around it is built again.
    ZodiacThemePill(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // Half the current height turns both ends into semicircles, for example a radius of 12 at
        // a height of 24, and follows the height if it changes.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor m_fill;
};

AppIcon zodiacThemeIcon(WisdomTheme theme)
{
    // There is no default label, so a compiler can warn when a new theme is added without an icon.
    // The return after the switch only serves values outside the listed ones.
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
    return AppIcon::wisdomThemeLife;
}

const QUrl& zodiacSolarSource()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QUrl url(QStringLiteral("https://aa.usno.navy.mil/faq/sun_approx"));
    return url;
}

const QUrl& zodiacIauSource()
{
    static const QUrl url(QStringLiteral("https://www.iau.org/public/themes/faq/"));
    return url;
}

} // namespace

QString zodiacInstantLine(const Instant& instant)
{
    // The first 16 characters of the ISO form run up to the minutes: "2025-12-21T10:00" is 10 for
    // the date, 1 for the T and 5 for the time. Converting to UTC first is what makes the fixed
    // "UTC" suffix true for any input offset.
    QString when = instant.toUtc().toIsoString().left(16);
    when.replace(QLatin1Char('T'), QLatin1Char(' '));
    return when + QStringLiteral(" UTC · λ ≈ ") + QString::number(SolarZodiac::longitude(instant), 'f', 2) +
           QStringLiteral("°");
}

QList<ZodiacSign> zodiacSigns(const std::optional<QDate>& birthDate,
                              const std::optional<Instant>& birthInstant)
{
    // The date is the gate: without one the result is empty, even if an instant is passed.
    if (!birthDate)
        return {};
    // An instant outranks the date because it pins down a single solar longitude. Even so, the
    // list can hold two signs when that longitude lies very close to a boundary, so callers must
    // not assume a single entry.
    if (birthInstant)
        return SolarZodiac::forInstant(*birthInstant);
    return SolarZodiac::forDate(*birthDate);
}

QString zodiacSunSignLine(ZodiacSign sign, QStringView locale)
{
    // Relies on the enum counting from zero in zodiac order, one step per 30° section. Cancer has
    // the value 3, so it starts at 90 and ends at 120; reordering the enum would print wrong
    // ranges.
    const int start = int(sign) * 30;
    return zodiacPick(locale, "Sun sign · ", "太阳星座 · ") +
           wisdomLocaleText(locale, zodiacSignTitle(sign)) + QStringLiteral(" · ") + QString::number(start) +
           QStringLiteral("°–") + QString::number(start + 30) + QStringLiteral("°");
}

QString zodiacPossibleSignsLine(const QList<ZodiacSign>& signs, bool instantKnown, QStringView locale)
{
    QStringList titles;
    for (const ZodiacSign sign : signs)
        titles.append(wisdomLocaleText(locale, zodiacSignTitle(sign)));
    const QString joined = titles.join(QStringLiteral(" / "));
    // With an instant already in hand, asking for a birth time would be pointless, so this wording
    // blames the limit of the model instead. Only the other wording asks for more input.
    if (instantKnown)
        return zodiacPick(locale, "Possible signs · ", "候选星座 · ") + joined +
               zodiacPick(locale, ". The Sun was too close to a boundary for this model to decide.",
                          "。太阳太接近分界，超出此模型的判别精度。");
    return zodiacPick(locale, "Possible signs · ", "候选星座 · ") + joined +
           zodiacPick(locale, ". Add your birth time and UTC offset to check.",
                      "。可补充出生时刻和 UTC 偏移核对。");
}

QString zodiacActionTitle(ZodiacPeriod period, QStringView locale)
{
    // Any period other than daily takes the weekly wording, so a further period would need its own
    // case here.
    return period == ZodiacPeriod::daily ? zodiacPick(locale, "Try today", "今日行动")
                                         : zodiacPick(locale, "Try this week", "本周行动");
}

QString zodiacResultText(const ZodiacReading& reading, QStringView locale)
{
    // The text starts with a heading line, then the prompt and the action, then one line per
    // theme, and ends with the reading's key.
    QString first = wisdomLocaleText(locale, zodiacSignTitle(reading.sign())) + QStringLiteral(" · ") +
                    calendarKey(reading.date());
    // A weekly reading stores only its first day, so the end is worked out here: 22 December gives
    // 22 to 28 December. A daily reading shows its single date.
    if (reading.period() == ZodiacPeriod::weekly)
        first += QStringLiteral(" – ") + calendarKey(reading.date().addDays(zodiac_readings_style::weekDays));
    QStringList lines{first, wisdomLocaleText(locale, zodiacSignPrompt(reading.sign())),
                      zodiacActionTitle(reading.period(), locale) + QStringLiteral(" · ") +
                          wisdomLocaleText(locale, reading.action())};
    // Texts and themes are matched by index alone, so reading.texts() must have an entry for each
    // theme in the order of allWisdomThemes.
    for (size_t i = 0; i < allWisdomThemes.size(); ++i)
        lines.append(wisdomLocaleText(locale, wisdomThemeTitle(allWisdomThemes.at(i))) +
                     QStringLiteral(" · ") + wisdomLocaleText(locale, reading.texts().at(i)));
    lines.append(reading.key());
    return lines.join(QLatin1Char('\n'));
}

JsonValue zodiacLocalResult(const ZodiacReading& reading, QStringView locale)
{
    // Theme names serve as keys and take no locale, while the texts under them are in the given
    // locale. Consumers can therefore look up a theme the same way in any language.
    JsonValue themes = JsonValue::object();
    for (size_t i = 0; i < allWisdomThemes.size(); ++i)
        themes.insert(wisdomThemeName(allWisdomThemes.at(i)),
                      wisdomLocaleText(locale, reading.texts().at(i)));
    // The date is the first day even for a weekly reading, so it has to be read together with the
    // period.
    return JsonValue::object({{QStringLiteral("sign"), zodiacSignName(reading.sign())},
                              {QStringLiteral("period"), zodiacPeriodName(reading.period())},
                              {QStringLiteral("date"), calendarKey(reading.date())},
                              {QStringLiteral("source"), reading.edition()},
                              {QStringLiteral("themes"), themes},
                              {QStringLiteral("action"), wisdomLocaleText(locale, reading.action())}});
}

// ---- the signs, the basis and the reading

void ZodiacContent::rebuildSigns()
{
    // Only exactly two candidates give a key. With no birth date or with a single sign it stays
    // empty, which removes an existing section and adds none.
    const QList<ZodiacSign> all = signs();
    QString key;
    if (all.size() == 2)
        key = zodiacSignName(all.at(0)) + QLatin1Char('/') + zodiacSignName(all.at(1));
    // An unchanged key is enough to return only if there is nothing to show or the section still
    // exists. Locale and theme are not part of the key, so a refresh for either needs the stored
    // key or the widget cleared first.
    if (key == m_signsKey && (key.isEmpty() || m_bothSigns))
        return;
    m_signsKey = key;
    if (m_bothSigns) {
        // deleteLater waits for the event loop, so without hiding it first the old section could
        // still be seen beside its replacement. The deferral also lets a handler that is running
        // inside the section finish.
        m_bothSigns->hide();
        m_bothSigns->deleteLater();
        m_bothSigns = nullptr;
    }
    if (key.isEmpty())
        return;
    const AppTheme& theme = ThemeContext::of(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(zodiac_readings_style::rowGap);
    auto* note = wisdomLabel(content, QStringLiteral("wisdom.zodiac.both.note"));
    note->setText(zodiacUi("General Velk reflections for each possible sign.",
                           "以下是两个候选星座各自的通用反思提示。"));
    wisdomStyleLabel(note, AppTypography::supportingText(theme));
    column->addWidget(note);
    // Both signs get the same treatment in the order of the list, and the sign's name in the
    // object name keeps the two sections apart.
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
                                           content, false, m_birthCard);
    section->setObjectName(QStringLiteral("wisdom.zodiac.both"));
    m_bothSigns = section;
    m_signsSlot->addWidget(section);
}

void ZodiacContent::rebuildBasis()
{
    const QList<ZodiacSign> all = signs();
    const std::optional<ZodiacReading> reading = shownReading();
    QString key;
    // The key covers what the card displays: date, signs, instant and reading. Without a birth
    // date it stays empty and the card goes away.
    if (m_birthDate) {
        QStringList parts{calendarKey(*m_birthDate)};
        for (const ZodiacSign sign : all)
            parts.append(zodiacSignName(sign));
        // A missing instant or reading still adds an empty part. With one sign and neither of them
        // the key reads "date|sign||", so a value can't be mistaken for the one in the
        // neighbouring position.
        parts.append(m_birthInstant ? m_birthInstant->toIsoString() : QString());
        parts.append(reading ? reading->key() : QString());
        key = parts.join(QLatin1Char('|'));
    }
    // Same test as for the signs: a matching key does not count if the card it stands for is gone.
    if (key == m_basisKey && (key.isEmpty() || m_basis))
        return;
    m_basisKey = key;
    if (m_basis) {
        m_basis->hide();
        m_basis->deleteLater();
        m_basis = nullptr;
    }
    // These point to labels inside the old card. They are cleared before the early return because
    // the next card may lack them: the sun sign needs a single candidate, the instant line an
    // instant and the key line a reading.
    m_sunSign = nullptr;
    m_instantLine = nullptr;
    m_keyLine = nullptr;
    if (key.isEmpty())
        return;
    const AppTheme& theme = ThemeContext::of(this);
    const QString locale = l10n().localeTag();
    auto* card = new WisdomBasis;
    card->setObjectName(QStringLiteral("wisdom.zodiac.basis"));
    auto* basisBody = new QWidget;
    auto* body = new QVBoxLayout(basisBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(zodiac_readings_style::gap);
    card->addBasisChild(basisBody);
    // With two candidates no single 30° range would be true, so the line is left out.
    if (all.size() == 1) {
        m_sunSign = wisdomLabel(card, QStringLiteral("wisdom.zodiac.sunSign"));
        m_sunSign->setText(zodiacSunSignLine(all.first(), locale));
        wisdomStyleLabel(m_sunSign, theme.text.titleSmall);
        body->addWidget(m_sunSign);
    }
    auto* method = new AppTextSection(zodiacUi("Calculation method", "计算方法"), 3, card);
    method->setObjectName(QStringLiteral("wisdom.zodiac.method"));
    // Captures the theme by reference, so this helper may only be used while this method runs and
    // must not be stored in a callback.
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
    // Shown only for a known instant; a date alone has no single longitude to print.
    if (m_birthInstant) {
        m_instantLine = wisdomLabel(method, QStringLiteral("wisdom.zodiac.instant"), true);
        m_instantLine->setText(zodiacInstantLine(*m_birthInstant));
        wisdomStyleLabel(m_instantLine, AppTypography::technicalText(theme));
        zodiacLeftToRight(m_instantLine);
        method->addWidget(m_instantLine);
    }
    body->addWidget(method);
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
    auto* linkFlow = new FlowLayout(links, zodiac_readings_style::rowGap, zodiac_readings_style::rowGap);
    // The link callbacks hold a guarded pointer instead of a bare one, so a callback that runs
    // after the page is gone does nothing.
    QPointer<ZodiacContent> self(this);
    const auto opener = [self](const QUrl& url) {
        // The inner closure keeps its own copies of the guard and the URL, since it runs on a
        // click, long after opener has returned.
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
    card->setParent(this);
    m_basis = card;
    // Index 1 makes the card the second item of the column, so the item at index 0 stays on top
    // however often the card is replaced.
    m_column->insertWidget(1, card);
}

void ZodiacContent::rebuildReading()
{
    const std::optional<ZodiacReading> reading = shownReading();
    QString key;
    // The prefix makes the key change when preparation ends, even though the reading itself is the
    // same; without it the activity card would stay. Adding the encoded reading also catches a
    // change in content under an unchanged reading key.
    if (reading)
        key = (m_preparing ? QStringLiteral("preparing|") : QString()) + reading->key() + QLatin1Char('|') +
              reading->encode();
    // Either widget counts as present, since the state shows one or the other but not both.
    if (key == m_readingKey && (key.isEmpty() || m_reading || m_activity))
        return;
    m_readingKey = key;
    // Both slots are emptied whichever was filled, so moving between preparing and finished never
    // leaves the two on screen together. Iterating over addresses lets the loop reset the members
    // themselves.
    for (QPointer<QWidget>* part : {&m_reading, &m_activity}) {
        if (*part) {
            (*part)->hide();
            (*part)->deleteLater();
            *part = nullptr;
        }
    }
    m_periodDates = nullptr;
    m_resultBar = nullptr;
    // Without a reading nothing is shown, not even the activity card while preparing.
    if (!reading)
        return;
    // Places the new widget directly below the period row. The row is looked up on each rebuild
    // because cards above it come and go, which would make a fixed index wrong.
    const int at = m_column->indexOf(m_periodRow) + 1;
    if (m_preparing) {
        auto* card = new WisdomActivity(
            AppIcon::wisdomSparkle, zodiacUi("Preparing your reflection…", "正在整理星座解读…"),
            [this] { cancelPreparing(); }, this);
        m_activity = card;
        m_column->insertWidget(at, card);
        return;
    }
    // A new reading fades and rises in.
    m_reading = new WisdomResultReveal(buildReading(*reading), this);
    m_column->insertWidget(at, m_reading);
}

QWidget* ZodiacContent::buildReading(const ZodiacReading& reading)
{
    using namespace zodiac_readings_style;
    // Besides returning the view, this method points m_periodDates, m_wheel and m_resultBar at
    // parts of it. The caller wraps the view in the reveal and puts it into the column.
    const AppTheme& theme = ThemeContext::of(this);
    const QString locale = l10n().localeTag();
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("wisdom.zodiac.reading"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    QVBoxLayout* body = nullptr;
    // zodiacCard returns the card and hands back, through the last argument, the layout that the
    // content has to be added to.
    QWidget* signCard =
        zodiacCard(wisdomText(zodiacSignTitle(reading.sign())), QStringLiteral("wisdom.zodiac.sign"), &body);
    m_periodDates = wisdomLabel(signCard, QStringLiteral("wisdom.zodiac.dates"));
    m_periodDates->setText(reading.period() == ZodiacPeriod::daily
                               ? zodiacDate(reading.date(), true)
                               : zodiacDate(reading.date(), false) + QStringLiteral(" – ") +
                                     zodiacDate(reading.date().addDays(weekDays), false));
    wisdomStyleLabel(m_periodDates, AppTypography::supportingText(theme));
    body->addWidget(m_periodDates);
    // A wheel plays its gleam once, the first time it is shown. Because the view is built anew for
    // a changed reading, the gleam plays again then, unless motion is reduced.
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
    // A theme without container colours yields an invalid QColor, in which case the plain primary
    // pair is used. Fill and text are tested separately, so a theme should define both container
    // roles or neither, or the contrast may suffer.
    const QColor pillFill =
        theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer : theme.scheme.primary;
    const QColor pillText =
        theme.scheme.onPrimaryContainer.isValid() ? theme.scheme.onPrimaryContainer : theme.scheme.onPrimary;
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
        // Left to itself, QLabel guesses whether a text is rich text; this shows the title
        // literally.
        title->setTextFormat(Qt::PlainText);
        title->setText(wisdomText(wisdomThemeTitle(themeId)));
        wisdomStyleLabel(title, theme.text.labelLarge.withColor(pillText));
        pillRow->addWidget(icon);
        pillRow->addWidget(title);
        // Rounding up keeps a fractional line height from clipping the text. A line of 14.5 gives
        // 15 + 8 = 23, below the 24 that the icon needs (16 + 8), so 24 is used; a line of 20
        // gives 28.
        const int pillHeight = int(std::ceil(theme.text.labelLarge.lineHeight())) + 2 * pillEnd;
        pill->setFixedHeight(std::max(pillHeight, themeIcon + 2 * pillEnd));
        // Without an alignment the column would stretch the pill over the full width; this keeps
        // it as wide as its content, on the side where reading starts.
        itemColumn->addWidget(pill, 0, Qt::AlignLeading);
        auto* text = wisdomLabel(item, QStringLiteral("wisdom.zodiac.area.text"));
        // Uses the same index pairing of themes and texts as the copied text and the JSON, so the
        // three agree.
        text->setText(wisdomText(reading.texts().at(i)));
        wisdomStyleLabel(text, theme.text.bodyLarge);
        itemColumn->addWidget(text);
        areas->addWidget(item);
    }
    column->addWidget(areasCard);

    // The JSON is a snapshot in the locale of this build. It matches the labels above only as long
    // as the whole view is replaced together.
    auto* ai = new WisdomAiButton(
        WisdomAiContext{WisdomInterpretation::zodiac, zodiacLocalResult(reading, locale), std::nullopt}, {},
        view);
    column->addWidget(ai, 0, Qt::AlignLeading);

    // The text is also fixed here, so a different reading needs a new bar; that is why
    // rebuildReading drops its pointer to the old one.
    m_resultBar = new ToolResult(zodiacResultText(reading, locale), DashboardTool::zodiacDaily, m_controller,
                                 m_useInAssistant, false, nullptr, view);
    column->addWidget(m_resultBar);
    return view;
}

} // namespace velk
