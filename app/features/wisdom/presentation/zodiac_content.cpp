#include "features/wisdom/presentation/zodiac_content.h"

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
#include "core/widgets/await_dialog.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"
#include "features/toolbox/presentation/tools/tool_view_parts.h"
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

namespace zodiac_content_style {
constexpr int gap = 12;
constexpr int rowGap = 8;
constexpr int buttonIcon = 18;
constexpr int themeIcon = 16;
constexpr int pillSide = 8;
constexpr int pillEnd = 4;
constexpr int pillIconGap = 4;
constexpr int dialogGap = 16;
constexpr int firstYear = 1900;
constexpr int defaultYearsBack = 25;
constexpr int weekDays = 6;
} // namespace zodiac_content_style

namespace {

QString zodiacPick(QStringView locale, const char* en, const char* zh)
{
    return wisdomLocaleText(locale, BilingualText{QString::fromUtf8(en), QString::fromUtf8(zh)});
}

QString zodiacUi(const char* en, const char* zh) { return zodiacPick(l10n().localeTag(), en, zh); }

QLabel* zodiacLabel(QWidget* parent, const QString& name, bool selectable = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

void zodiacStyleLabel(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

// A wisdom card with its column, for filling in place.
WisdomCard* zodiacCard(const QString& title, const QString& name, QVBoxLayout** body,
                       std::optional<WisdomWatermarkKind> motif = std::nullopt)
{
    auto* card = new WisdomCard(title, motif);
    card->setObjectName(name);
    *body = card->column();
    return card;
}

QString zodiacDate(const QDate& date, bool full)
{
    const QString locale = dateLocaleFor(l10n().localeTag());
    const DatePatterns patterns = datePatternsFor(locale);
    return formatDatePattern(full ? patterns.fullDate : patterns.yearMonthDay, date, QTime(), QLocale(locale));
}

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
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor m_fill;
};

AppIcon zodiacThemeIcon(WisdomTheme theme)
{
    switch (theme) {
    case WisdomTheme::work: return AppIcon::wisdomThemeWork;
    case WisdomTheme::money: return AppIcon::wisdomThemeMoney;
    case WisdomTheme::love: return AppIcon::wisdomThemeLove;
    case WisdomTheme::people: return AppIcon::wisdomThemePeople;
    case WisdomTheme::study: return AppIcon::wisdomThemeStudy;
    case WisdomTheme::life: return AppIcon::wisdomThemeLife;
    }
    return AppIcon::wisdomThemeLife;
}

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

std::optional<QTime> parseBirthClock(QStringView text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([01]?[0-9]|2[0-3]):([0-5][0-9])")));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

Instant zodiacBirthInstant(QDate date, QTime clock, std::chrono::minutes offset)
{
    const std::optional<Instant> reading =
        Instant::fromCivil(date.year(), date.month(), date.day(), clock.hour(), clock.minute(), 0, 0, Instant::Utc);
    const Instant base = reading.value_or(Instant());
    return base.addMicroseconds(-qint64(offset.count()) * 60 * 1000 * 1000);
}

QString zodiacInstantLine(const Instant& instant)
{
    QString when = instant.toUtc().toIsoString().left(16);
    when.replace(QLatin1Char('T'), QLatin1Char(' '));
    return when + QStringLiteral(" UTC · λ ≈ ") + QString::number(SolarZodiac::longitude(instant), 'f', 2) +
           QStringLiteral("°");
}

QList<ZodiacSign> zodiacSigns(const std::optional<QDate>& birthDate, const std::optional<Instant>& birthInstant)
{
    if (!birthDate)
        return {};
    if (birthInstant)
        return SolarZodiac::forInstant(*birthInstant);
    return SolarZodiac::forDate(*birthDate);
}

QString zodiacSunSignLine(ZodiacSign sign, QStringView locale)
{
    const int start = int(sign) * 30;
    return zodiacPick(locale, "Sun sign · ", "太阳星座 · ") + wisdomLocaleText(locale, zodiacSignTitle(sign)) +
           QStringLiteral(" · ") + QString::number(start) + QStringLiteral("°–") + QString::number(start + 30) +
           QStringLiteral("°");
}

QString zodiacPossibleSignsLine(const QList<ZodiacSign>& signs, bool instantKnown, QStringView locale)
{
    QStringList titles;
    for (const ZodiacSign sign : signs)
        titles.append(wisdomLocaleText(locale, zodiacSignTitle(sign)));
    const QString joined = titles.join(QStringLiteral(" / "));
    if (instantKnown)
        return zodiacPick(locale, "Possible signs · ", "候选星座 · ") + joined +
               zodiacPick(locale, ". The Sun was too close to a boundary for this model to decide.",
                          "。太阳太接近分界，超出此模型的判别精度。");
    return zodiacPick(locale, "Possible signs · ", "候选星座 · ") + joined +
           zodiacPick(locale, ". Add your birth time and UTC offset to check.", "。可补充出生时刻和 UTC 偏移核对。");
}

QString zodiacActionTitle(ZodiacPeriod period, QStringView locale)
{
    return period == ZodiacPeriod::daily ? zodiacPick(locale, "Try today", "今日行动")
                                         : zodiacPick(locale, "Try this week", "本周行动");
}

QString zodiacResultText(const ZodiacReading& reading, QStringView locale)
{
    QString first = wisdomLocaleText(locale, zodiacSignTitle(reading.sign())) + QStringLiteral(" · ") +
                    calendarKey(reading.date());
    if (reading.period() == ZodiacPeriod::weekly)
        first += QStringLiteral(" – ") + calendarKey(reading.date().addDays(zodiac_content_style::weekDays));
    QStringList lines{first, wisdomLocaleText(locale, zodiacSignPrompt(reading.sign())),
                      zodiacActionTitle(reading.period(), locale) + QStringLiteral(" · ") +
                          wisdomLocaleText(locale, reading.action())};
    for (size_t i = 0; i < allWisdomThemes.size(); ++i)
        lines.append(wisdomLocaleText(locale, wisdomThemeTitle(allWisdomThemes.at(i))) + QStringLiteral(" · ") +
                     wisdomLocaleText(locale, reading.texts().at(i)));
    lines.append(reading.key());
    return lines.join(QLatin1Char('\n'));
}

JsonValue zodiacLocalResult(const ZodiacReading& reading, QStringView locale)
{
    JsonValue themes = JsonValue::object();
    for (size_t i = 0; i < allWisdomThemes.size(); ++i)
        themes.insert(wisdomThemeName(allWisdomThemes.at(i)), wisdomLocaleText(locale, reading.texts().at(i)));
    return JsonValue::object({{QStringLiteral("sign"), zodiacSignName(reading.sign())},
                              {QStringLiteral("period"), zodiacPeriodName(reading.period())},
                              {QStringLiteral("date"), calendarKey(reading.date())},
                              {QStringLiteral("source"), reading.edition()},
                              {QStringLiteral("themes"), themes},
                              {QStringLiteral("action"), wisdomLocaleText(locale, reading.action())}});
}

// ---- birth-time dialog

namespace {

// Return in the time field moves on to the offset, as a form's "next" action does.
class ZodiacNextField : public QObject {
public:
    ZodiacNextField(QLineEdit* from, QWidget* to) : QObject(from), m_to(to) { from->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (m_to)
                    m_to->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_to;
};

} // namespace

ZodiacBirthTimeDialog::ZodiacBirthTimeDialog(QDate birthDate, QWidget* parent) : QDialog(parent), m_date(birthDate)
{
    using namespace zodiac_content_style;
    setObjectName(QStringLiteral("wisdom.zodiac.birthTime"));
    setWindowTitle(zodiacUi("Check birth time", "核对出生时刻"));
    setModal(true);
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(dialogGap);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowGap);
    auto* title = zodiacLabel(body, QStringLiteral("wisdom.zodiac.birthTime.title"));
    title->setText(windowTitle());
    zodiacStyleLabel(title, theme.text.headlineSmall);
    column->addWidget(title);
    auto* intro = zodiacLabel(body, QStringLiteral("wisdom.zodiac.birthTime.intro"));
    intro->setText(zodiacUi("Use the clock time and UTC offset at birth, including daylight saving if it applied. These "
                            "inputs are used for this check on your device.",
                            "填写出生地当时的钟表时间与实际 UTC 偏移，如适用请计入夏令时。这两项仅在本机用于本次核对。"));
    zodiacStyleLabel(intro, AppTypography::supportingText(theme));
    column->addWidget(intro);

    const auto field = [&](const QString& label, const QString& hint, const QString& name, QLabel** error) {
        auto* caption = zodiacLabel(body, name + QStringLiteral(".label"));
        caption->setText(label);
        zodiacStyleLabel(caption, theme.text.labelLarge);
        column->addWidget(caption);
        auto* edit = new QLineEdit(body);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        // Times and offsets read left to right in every language.
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAccessibleName(label);
        column->addWidget(edit);
        *error = toolparts::errorLine(body, name + QStringLiteral(".error"));
        column->addWidget(*error);
        return edit;
    };
    m_time = field(zodiacUi("Local time", "出生地当地时刻"), QStringLiteral("14:30"),
                   QStringLiteral("wisdom.zodiac.birthTime.time"), &m_timeError);
    m_offset = field(zodiacUi("UTC offset at birth", "出生时 UTC 偏移"), QStringLiteral("+08:00"),
                     QStringLiteral("wisdom.zodiac.birthTime.offset"), &m_offsetError);
    new ZodiacNextField(m_time, m_offset);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    const toolparts::DialogButtons buttons =
        toolparts::addDialogButtons(this, outer, rowGap, QStringLiteral("wisdom.zodiac.birthTime"), true);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_ok->setDefault(true);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_offset, &QLineEdit::returnPressed, this, [this] { submit(); });
    m_time->setFocus();
}

void ZodiacBirthTimeDialog::submit()
{
    const std::optional<QTime> clock = parseBirthClock(m_time->text());
    const std::optional<std::chrono::minutes> offset = SolarZodiac::parseOffset(m_offset->text());
    toolparts::showError(m_timeError, clock ? QString() : zodiacUi("Enter a time in 24-hour format.", "请输入 24 小时制时间。"));
    toolparts::showError(m_offsetError,
                         offset ? QString() : zodiacUi("Use an offset such as +08:00.", "请输入类似 +08:00 的偏移。"));
    if (!clock || !offset)
        return;
    m_instant = zodiacBirthInstant(m_date, *clock, *offset);
    accept();
}

// ---- page

ZodiacContent::ZodiacContent(DashboardController* controller, UseInAssistant useInAssistant, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_useInAssistant(std::move(useInAssistant)),
      m_writes(std::make_shared<ZodiacWriteChain>())
{
    using namespace zodiac_content_style;
    setObjectName(QStringLiteral("wisdom.zodiac"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(gap);

    QVBoxLayout* body = nullptr;
    m_birthCard = zodiacCard(zodiacUi("Birth date", "出生日期"), QStringLiteral("wisdom.zodiac.birth"), &body,
                             WisdomWatermarkKind::zodiac);
    m_birthCard->setParent(this);
    m_intro = zodiacLabel(m_birthCard, QStringLiteral("wisdom.zodiac.intro"));
    body->addWidget(m_intro);
    m_loadError = zodiacLabel(m_birthCard, QStringLiteral("wisdom.zodiac.loadError"));
    body->addWidget(m_loadError);
    auto* buttons = new QWidget(m_birthCard);
    auto* buttonFlow = new FlowLayout(buttons, rowGap, rowGap);
    m_dateButton = new QPushButton(buttons);
    m_dateButton->setObjectName(QStringLiteral("wisdom.zodiac.date"));
    AppButtonStyles::setKind(m_dateButton, ButtonKind::outlined);
    m_clearButton = new QPushButton(buttons);
    m_clearButton->setObjectName(QStringLiteral("wisdom.zodiac.clear"));
    AppButtonStyles::setKind(m_clearButton, ButtonKind::text);
    buttonFlow->addWidget(m_dateButton);
    buttonFlow->addWidget(m_clearButton);
    body->addWidget(buttons);
    m_possible = zodiacLabel(m_birthCard, QStringLiteral("wisdom.zodiac.possible"));
    body->addWidget(m_possible);
    m_checkButton = new QPushButton(m_birthCard);
    m_checkButton->setObjectName(QStringLiteral("wisdom.zodiac.check"));
    AppButtonStyles::setKind(m_checkButton, ButtonKind::outlined);
    body->addWidget(m_checkButton, 0, Qt::AlignLeading);
    m_signsSlot = new QVBoxLayout;
    m_signsSlot->setContentsMargins(0, 0, 0, 0);
    body->addLayout(m_signsSlot);
    m_column->addWidget(m_birthCard);

    m_periodRow = new QWidget(this);
    m_periodRow->setObjectName(QStringLiteral("wisdom.zodiac.periods"));
    auto* periodFlow = new FlowLayout(m_periodRow, rowGap, rowGap);
    m_dailyChip = new FilterChip(QString(), m_periodRow);
    m_dailyChip->setObjectName(QStringLiteral("wisdom.zodiac.daily"));
    m_dailyChip->setCheckable(true);
    m_weeklyChip = new FilterChip(QString(), m_periodRow);
    m_weeklyChip->setObjectName(QStringLiteral("wisdom.zodiac.weekly"));
    m_weeklyChip->setCheckable(true);
    periodFlow->addWidget(m_dailyChip);
    periodFlow->addWidget(m_weeklyChip);
    m_column->addWidget(m_periodRow);
    m_column->addStretch(1);

    connect(m_dateButton, &QAbstractButton::clicked, this, [this] {
        if (m_loadFailed)
            retryLoad();
        else
            editBirthday();
    });
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { clearBirthday(); });
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] { checkBirthTime(); });
    connect(m_dailyChip, &QAbstractButton::clicked, this, [this] {
        if (m_period != ZodiacPeriod::daily)
            showPeriod(ZodiacPeriod::daily);
        refresh();
    });
    connect(m_weeklyChip, &QAbstractButton::clicked, this, [this] {
        if (m_period != ZodiacPeriod::weekly)
            showPeriod(ZodiacPeriod::weekly);
        refresh();
    });

    m_revealTimer = new QTimer(this);
    m_revealTimer->setSingleShot(true);
    m_revealTimer->setInterval(prepareMilliseconds);
    connect(m_revealTimer, &QTimer::timeout, this, [this] {
        m_preparing = false;
        refresh();
    });

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { retranslate(); });
    QMetaObject::invokeMethod(
        this,
        [this] {
            ensureServices();
            load();
        },
        Qt::QueuedConnection);
}

ZodiacContent::~ZodiacContent() = default;

QWidget* ZodiacContent::bothSigns() const { return m_bothSigns.data(); }
QLabel* ZodiacContent::sunSignLine() const { return m_sunSign.data(); }
QLabel* ZodiacContent::instantLine() const { return m_instantLine.data(); }
QLabel* ZodiacContent::keyLine() const { return m_keyLine.data(); }
QWidget* ZodiacContent::basis() const { return m_basis.data(); }
QWidget* ZodiacContent::activity() const { return m_activity.data(); }
QWidget* ZodiacContent::readingView() const { return m_reading.data(); }
QLabel* ZodiacContent::periodDates() const { return m_periodDates.data(); }
ToolResult* ZodiacContent::resultBar() const { return m_resultBar.data(); }
ZodiacWheel* ZodiacContent::wheel() const { return m_wheel.data(); }
ZodiacBirthTimeDialog* ZodiacContent::birthTimeDialog() const { return m_dialog.data(); }

void ZodiacContent::ensureServices()
{
    if (m_servicesBound)
        return;
    m_servicesBound = true;
    const WisdomPageServices services = WisdomPageServices::of(this);
    m_clock = services.clock;
    m_lifecycle = services.lifecycle;
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::changed, this, [this] { onLifecycle(); });
    // Outside an application nothing is kept: loading then fails and says so.
    if (services.preferences)
        m_store = std::make_shared<WisdomStore>(services.preferences, m_clock);
    m_today = now();
}

QDate ZodiacContent::now() const
{
    if (!m_clock)
        return QDate::currentDate();
    return m_clock->now().toDateTime().toTimeZone(m_clock->localZone()).date();
}

QDate ZodiacContent::today() const { return m_today.isValid() ? m_today : now(); }

QList<ZodiacSign> ZodiacContent::signs() const { return zodiacSigns(m_birthDate, m_birthInstant); }

std::optional<ZodiacReading> ZodiacContent::freshReading() const
{
    const QList<ZodiacSign> all = signs();
    if (all.size() != 1)
        return std::nullopt;
    return ZodiacReading::editorial(all.first(), today(), m_period);
}

std::optional<ZodiacReading> ZodiacContent::shownReading() const
{
    const std::optional<ZodiacReading> fresh = freshReading();
    if (fresh && m_cached && fresh->covers(*m_cached))
        return m_cached;
    return fresh;
}

QCoro::Task<> ZodiacContent::load()
{
    QPointer<ZodiacContent> self(this);
    const std::shared_ptr<WisdomStore> store = m_store;
    try {
        if (!store)
            throw std::runtime_error("no preferences store");
        QCoro::Task<std::optional<QDate>> loading = store->loadBirthday();
        const std::optional<QDate> date = co_await loading;
        if (!self)
            co_return;
        m_birthDate = date;
        m_loadFailed = false;
        m_loading = false;
        cacheReading();
        refresh();
    } catch (const std::exception&) {
        if (!self)
            co_return;
        m_loadFailed = true;
        m_loading = false;
        refresh();
    }
}

void ZodiacContent::retryLoad()
{
    if (m_loading)
        return;
    ensureServices();
    m_loading = true;
    refresh();
    load();
}

void ZodiacContent::cacheReading()
{
    const std::optional<ZodiacReading> fresh = freshReading();
    if (!fresh || !m_store)
        return;
    m_writes->queue.append(*fresh);
    if (!m_writes->running)
        runWrites(m_writes, m_store, QPointer<ZodiacContent>(this));
}

QCoro::Task<> ZodiacContent::runWrites(std::shared_ptr<ZodiacWriteChain> chain, std::shared_ptr<WisdomStore> store,
                                       QPointer<ZodiacContent> page)
{
    chain->running = true;
    while (!chain->queue.isEmpty()) {
        const ZodiacReading fresh = chain->queue.takeFirst();
        QCoro::Task<ZodiacReading> storing = store->zodiacReading(fresh);
        const ZodiacReading reading = co_await storing;
        // A reading that no longer matches what the page shows is dropped.
        if (!page)
            continue;
        const std::optional<ZodiacReading> current = page->freshReading();
        if (current && current->covers(reading)) {
            page->m_cached = reading;
            page->refresh();
        }
    }
    chain->running = false;
    emit chain->idle();
}

void ZodiacContent::showPeriod(ZodiacPeriod period)
{
    if (m_loading)
        return;
    m_revealTimer->stop();
    const bool animate = signs().size() == 1 && !PlatformAppearance::instance().reducedMotion();
    m_today = now();
    m_period = period;
    m_preparing = animate;
    cacheReading();
    if (animate)
        m_revealTimer->start();
    refresh();
}

void ZodiacContent::cancelPreparing()
{
    m_revealTimer->stop();
    m_preparing = false;
    refresh();
}

void ZodiacContent::editBirthday()
{
    if (m_loading)
        return;
    runEditBirthday();
}

QCoro::Task<> ZodiacContent::runEditBirthday()
{
    using namespace zodiac_content_style;
    QPointer<ZodiacContent> self(this);
    const QDate last = now();
    const QDate first(firstYear, 1, 1);
    QDate initial = m_birthDate.value_or(QDate(last.year(), last.month(), 1).addYears(-defaultYearsBack));
    if (initial > last)
        initial = last;
    QCoro::Task<std::optional<QDate>> picking = pickDate(this, initial, first, last);
    const std::optional<QDate> date = co_await picking;
    if (!self || !date)
        co_return;
    save(*date);
}

void ZodiacContent::clearBirthday()
{
    if (m_loading)
        return;
    runClear();
}

QCoro::Task<> ZodiacContent::runClear()
{
    QPointer<ZodiacContent> self(this);
    QCoro::Task<bool> asking = confirmToolChange(
        this, zodiacUi("Remove the birth date saved on this device?", "清除这台设备保存的出生日期？"), zodiacUi("Remove", "清除"));
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;
    save(std::nullopt);
}

QCoro::Task<> ZodiacContent::save(std::optional<QDate> date)
{
    QPointer<ZodiacContent> self(this);
    const std::shared_ptr<WisdomStore> store = m_store;
    const std::shared_ptr<ZodiacWriteChain> writes = m_writes;
    m_loading = true;
    refresh();
    // No reading write of this page may still be under way when the birth date changes.
    while (writes->running)
        co_await qCoro(writes.get(), &ZodiacWriteChain::idle);
    try {
        if (!store)
            throw std::runtime_error("no preferences store");
        if (date) {
            QCoro::Task<> saving = store->saveBirthday(*date);
            co_await saving;
        } else {
            QCoro::Task<> clearing = store->clearBirthday();
            co_await clearing;
        }
        if (self) {
            m_birthDate = date;
            m_birthInstant.reset();
            m_cached.reset();
            if (date) {
                m_loading = false;
                showPeriod(m_period);
            }
        }
    } catch (const std::exception&) {
        if (self)
            toolFeedback(this, l10n().personalSaveFailed());
    }
    if (!self)
        co_return;
    m_loading = false;
    refresh();
}

void ZodiacContent::checkBirthTime()
{
    if (m_loading || !m_birthDate)
        return;
    runCheckBirthTime(*m_birthDate);
}

QCoro::Task<> ZodiacContent::runCheckBirthTime(QDate date)
{
    QPointer<ZodiacContent> self(this);
    auto* dialog = new ZodiacBirthTimeDialog(date, window());
    m_dialog = dialog;
    QPointer<ZodiacBirthTimeDialog> watched(dialog);
    dialog->open();
    QCoro::Task<int> waiting = awaitDialog(dialog);
    const int result = co_await waiting;
    // The instant lives in the dialog only until it is read here.
    std::optional<Instant> instant;
    if (watched) {
        if (result == QDialog::Accepted)
            instant = watched->instant();
        watched->deleteLater();
    }
    if (!self || !instant || m_birthDate != date)
        co_return;
    m_birthInstant = instant;
    m_cached.reset();
    showPeriod(m_period);
}

void ZodiacContent::onLifecycle()
{
    if (!m_lifecycle || m_lifecycle->state() != AppLifecycleState::resumed || m_loading)
        return;
    m_today = now();
    cacheReading();
    refresh();
}

void ZodiacContent::retranslate()
{
    const AppTheme& theme = ThemeContext::of(this);
    if (m_birthCard->heading())
        m_birthCard->heading()->setText(zodiacUi("Birth date", "出生日期"));
    m_intro->setText(zodiacUi("Your birth date stays on this device. Velk uses the Sun’s position to identify your "
                              "tropical zodiac sign.",
                              "出生日期保存在本机。Velk 根据太阳的位置识别回归黄道太阳星座。"));
    zodiacStyleLabel(m_intro, AppTypography::supportingText(theme));
    m_loadError->setText(zodiacUi("Could not read the saved birth date.", "无法读取已保存的出生日期。"));
    zodiacStyleLabel(m_loadError, theme.text.bodyMedium.withColor(theme.scheme.error));
    zodiacStyleLabel(m_possible, theme.text.bodyLarge);
    m_clearButton->setText(escapeMnemonic(zodiacUi("Clear birth date", "清除出生日期")));
    m_checkButton->setText(escapeMnemonic(zodiacUi("Check birth time", "核对出生时刻")));
    m_dateButton->setIcon(AppIcons::icon(AppIcon::calendar, theme.scheme.primary, theme.scheme.onSurface,
                                         zodiac_content_style::buttonIcon));
    m_dailyChip->setLabel(zodiacUi("Daily", "每日"));
    m_weeklyChip->setLabel(zodiacUi("Weekly", "每周"));
    m_signsKey.clear();
    m_basisKey.clear();
    m_readingKey.clear();
    refresh();
}

void ZodiacContent::refresh()
{
    const QList<ZodiacSign> all = signs();
    m_loadError->setVisible(m_loadFailed);
    m_dateButton->setText(escapeMnemonic(m_loadFailed ? zodiacUi("Retry", "重试")
                                         : m_birthDate ? zodiacDate(*m_birthDate, false)
                                                       : zodiacUi("Set birth date", "设置出生日期")));
    m_dateButton->setEnabled(!m_loading);
    m_clearButton->setVisible(m_birthDate.has_value());
    m_clearButton->setEnabled(!m_loading);

    const bool ambiguousDate = m_birthDate && SolarZodiac::forDate(*m_birthDate).size() > 1;
    m_possible->setVisible(all.size() == 2);
    if (all.size() == 2)
        m_possible->setText(zodiacPossibleSignsLine(all, m_birthInstant.has_value(), l10n().localeTag()));
    m_checkButton->setVisible(ambiguousDate);
    m_checkButton->setEnabled(!m_loading);
    rebuildSigns();
    rebuildBasis();

    const std::optional<ZodiacReading> reading = shownReading();
    m_periodRow->setVisible(reading.has_value());
    m_dailyChip->setChecked(m_period == ZodiacPeriod::daily);
    m_weeklyChip->setChecked(m_period == ZodiacPeriod::weekly);
    m_dailyChip->setEnabled(!m_loading);
    m_weeklyChip->setEnabled(!m_loading);
    rebuildReading();
    emit stateChanged();
}

void ZodiacContent::rebuildSigns()
{
    const QList<ZodiacSign> all = signs();
    QString key;
    if (all.size() == 2)
        key = zodiacSignName(all.at(0)) + QLatin1Char('/') + zodiacSignName(all.at(1));
    if (key == m_signsKey && (key.isEmpty() || m_bothSigns))
        return;
    m_signsKey = key;
    if (m_bothSigns) {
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
    column->setSpacing(zodiac_content_style::rowGap);
    auto* note = zodiacLabel(content, QStringLiteral("wisdom.zodiac.both.note"));
    note->setText(zodiacUi("General Velk reflections for each possible sign.", "以下是两个候选星座各自的通用反思提示。"));
    zodiacStyleLabel(note, AppTypography::supportingText(theme));
    column->addWidget(note);
    for (const ZodiacSign sign : all) {
        auto* section = new AppTextSection(wisdomText(zodiacSignTitle(sign)), 3, content);
        section->setObjectName(QStringLiteral("wisdom.zodiac.both.") + zodiacSignName(sign));
        auto* prompt = zodiacLabel(section, QStringLiteral("wisdom.zodiac.both.prompt"));
        prompt->setText(wisdomText(zodiacSignPrompt(sign)));
        zodiacStyleLabel(prompt, theme.text.bodyLarge);
        section->addWidget(prompt);
        column->addWidget(section);
    }
    auto* section = new CollapsibleSection(zodiacUi("Explore both possible signs", "查看两个候选星座"), content, false,
                                           m_birthCard);
    section->setObjectName(QStringLiteral("wisdom.zodiac.both"));
    m_bothSigns = section;
    m_signsSlot->addWidget(section);
}

void ZodiacContent::rebuildBasis()
{
    const QList<ZodiacSign> all = signs();
    const std::optional<ZodiacReading> reading = shownReading();
    QString key;
    if (m_birthDate) {
        QStringList parts{calendarKey(*m_birthDate)};
        for (const ZodiacSign sign : all)
            parts.append(zodiacSignName(sign));
        parts.append(m_birthInstant ? m_birthInstant->toIsoString() : QString());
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
    body->setSpacing(zodiac_content_style::gap);
    card->addBasisChild(basisBody);
    if (all.size() == 1) {
        m_sunSign = zodiacLabel(card, QStringLiteral("wisdom.zodiac.sunSign"));
        m_sunSign->setText(zodiacSunSignLine(all.first(), locale));
        zodiacStyleLabel(m_sunSign, theme.text.titleSmall);
        body->addWidget(m_sunSign);
    }
    auto* method = new AppTextSection(zodiacUi("Calculation method", "计算方法"), 3, card);
    method->setObjectName(QStringLiteral("wisdom.zodiac.method"));
    const auto supporting = [&](QWidget* parent, const QString& name, const QString& text) {
        auto* label = zodiacLabel(parent, name);
        label->setText(text);
        zodiacStyleLabel(label, AppTypography::supportingText(theme));
        return label;
    };
    method->addWidget(supporting(method, QStringLiteral("wisdom.zodiac.method.text"),
                                 zodiacUi("The tropical zodiac starts at the March equinox and divides the Sun’s apparent "
                                          "ecliptic longitude into twelve 30° sections. The US Naval Observatory algorithm "
                                          "estimates the longitude offline.",
                                          "回归黄道从春分点起算，每 30° 对应一个星座。Velk 采用美国海军天文台的近似算法，在本机计算太阳地心视黄经。")));
    method->addWidget(supporting(method, QStringLiteral("wisdom.zodiac.method.range"),
                                 zodiacUi("A date alone covers all birth times and offsets from UTC−12 to UTC+14. Within "
                                          "0.05° of a boundary, the tool keeps both possibilities.",
                                          "仅有日期时，计算覆盖当天所有时刻及 UTC−12 至 UTC+14。距离交界 0.05° 以内保留两个候选。")));
    if (m_birthInstant) {
        m_instantLine = zodiacLabel(method, QStringLiteral("wisdom.zodiac.instant"), true);
        m_instantLine->setText(zodiacInstantLine(*m_birthInstant));
        zodiacStyleLabel(m_instantLine, AppTypography::technicalText(theme));
        zodiacLeftToRight(m_instantLine);
        method->addWidget(m_instantLine);
    }
    body->addWidget(method);
    if (reading) {
        auto* editorial = new AppTextSection(zodiacUi("Editorial selection", "文案选取"), 3, card);
        editorial->setObjectName(QStringLiteral("wisdom.zodiac.editorial"));
        editorial->addWidget(supporting(editorial, QStringLiteral("wisdom.zodiac.editorial.text"),
                                        zodiacUi("Velk selects reflections from its editorial library by sign, period and "
                                                 "calendar date. Weekly selections use Monday as the anchor.",
                                                 "Velk 按星座、周期和本机公历日期选取原创反思文案。每周以周一为起点。")));
        m_keyLine = zodiacLabel(editorial, QStringLiteral("wisdom.zodiac.key"), true);
        m_keyLine->setText(reading->key());
        zodiacStyleLabel(m_keyLine, AppTypography::technicalText(theme));
        zodiacLeftToRight(m_keyLine);
        editorial->addWidget(m_keyLine);
        body->addWidget(editorial);
    }
    auto* links = new QWidget(card);
    auto* linkFlow = new FlowLayout(links, zodiac_content_style::rowGap, zodiac_content_style::rowGap);
    QPointer<ZodiacContent> self(this);
    const auto opener = [self](const QUrl& url) {
        return [self, url] {
            if (self)
                openWisdomSource(self, url);
        };
    };
    auto* usno = new AppTextLink(zodiacUi("USNO solar coordinates", "美国海军天文台算法"), opener(zodiacSolarSource()), links);
    usno->setObjectName(QStringLiteral("wisdom.zodiac.source.usno"));
    usno->setToolTip(plainToolTip(zodiacSolarSource().toString()));
    auto* iau = new AppTextLink(zodiacUi("IAU zodiac FAQ", "国际天文学联合会说明"), opener(zodiacIauSource()), links);
    iau->setObjectName(QStringLiteral("wisdom.zodiac.source.iau"));
    iau->setToolTip(plainToolTip(zodiacIauSource().toString()));
    linkFlow->addWidget(usno);
    linkFlow->addWidget(iau);
    body->addWidget(links);
    card->setParent(this);
    m_basis = card;
    m_column->insertWidget(1, card);
}

void ZodiacContent::rebuildReading()
{
    const std::optional<ZodiacReading> reading = shownReading();
    QString key;
    if (reading)
        key = (m_preparing ? QStringLiteral("preparing|") : QString()) + reading->key() + QLatin1Char('|') +
              reading->encode();
    if (key == m_readingKey && (key.isEmpty() || m_reading || m_activity))
        return;
    m_readingKey = key;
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
    const int at = m_column->indexOf(m_periodRow) + 1;
    if (m_preparing) {
        auto* card = new WisdomActivity(AppIcon::wisdomSparkle, zodiacUi("Preparing your reflection…", "正在整理星座解读…"),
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
    using namespace zodiac_content_style;
    const AppTheme& theme = ThemeContext::of(this);
    const QString locale = l10n().localeTag();
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("wisdom.zodiac.reading"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    QVBoxLayout* body = nullptr;
    QWidget* signCard = zodiacCard(wisdomText(zodiacSignTitle(reading.sign())), QStringLiteral("wisdom.zodiac.sign"), &body);
    m_periodDates = zodiacLabel(signCard, QStringLiteral("wisdom.zodiac.dates"));
    m_periodDates->setText(reading.period() == ZodiacPeriod::daily
                               ? zodiacDate(reading.date(), true)
                               : zodiacDate(reading.date(), false) + QStringLiteral(" – ") +
                                     zodiacDate(reading.date().addDays(weekDays), false));
    zodiacStyleLabel(m_periodDates, AppTypography::supportingText(theme));
    body->addWidget(m_periodDates);
    m_wheel = new ZodiacWheel(reading.sign(), signCard);
    body->addWidget(m_wheel);
    auto* prompt = zodiacLabel(signCard, QStringLiteral("wisdom.zodiac.prompt"));
    prompt->setText(wisdomText(zodiacSignPrompt(reading.sign())));
    zodiacStyleLabel(prompt, theme.text.bodyLarge);
    body->addWidget(prompt);
    auto* note = zodiacLabel(signCard, QStringLiteral("wisdom.zodiac.note"));
    note->setText(zodiacUi("Velk editorial reflection · Selected by sign and calendar period.",
                           "Velk 原创生活反思 · 根据星座与日历周期选取。"));
    zodiacStyleLabel(note, theme.text.bodySmall);
    body->addWidget(note);
    column->addWidget(signCard);

    QVBoxLayout* actionBody = nullptr;
    QWidget* actionCard =
        zodiacCard(zodiacActionTitle(reading.period(), locale), QStringLiteral("wisdom.zodiac.action"), &actionBody);
    auto* action = zodiacLabel(actionCard, QStringLiteral("wisdom.zodiac.action.text"));
    action->setText(wisdomText(reading.action()));
    zodiacStyleLabel(action, theme.text.bodyLarge);
    actionBody->addWidget(action);
    column->addWidget(actionCard);

    QVBoxLayout* areas = nullptr;
    QWidget* areasCard = zodiacCard(zodiacUi("Six areas of life", "六个生活主题"), QStringLiteral("wisdom.zodiac.areas"), &areas);
    const QColor pillFill = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer : theme.scheme.primary;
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
        title->setTextFormat(Qt::PlainText);
        title->setText(wisdomText(wisdomThemeTitle(themeId)));
        zodiacStyleLabel(title, theme.text.labelLarge.withColor(pillText));
        pillRow->addWidget(icon);
        pillRow->addWidget(title);
        const int pillHeight = int(std::ceil(theme.text.labelLarge.lineHeight())) + 2 * pillEnd;
        pill->setFixedHeight(std::max(pillHeight, themeIcon + 2 * pillEnd));
        itemColumn->addWidget(pill, 0, Qt::AlignLeading);
        auto* text = zodiacLabel(item, QStringLiteral("wisdom.zodiac.area.text"));
        text->setText(wisdomText(reading.texts().at(i)));
        zodiacStyleLabel(text, theme.text.bodyLarge);
        itemColumn->addWidget(text);
        areas->addWidget(item);
    }
    column->addWidget(areasCard);

    auto* ai = new WisdomAiButton(WisdomAiContext{WisdomInterpretation::zodiac, zodiacLocalResult(reading, locale),
                                                  std::nullopt},
                                  {}, view);
    column->addWidget(ai, 0, Qt::AlignLeading);

    m_resultBar = new ToolResult(zodiacResultText(reading, locale), DashboardTool::zodiacDaily, m_controller,
                                 m_useInAssistant, false, nullptr, view);
    column->addWidget(m_resultBar);
    return view;
}

} // namespace velk
