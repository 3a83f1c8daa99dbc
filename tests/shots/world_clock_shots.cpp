// The world clock's full panel with a place card and its compact form on the dashboard card, in
// light, dark and Arabic (right to left).
#include "shots/shots_directory.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/domain/clock/world_clock_holidays.h"
#include "features/toolbox/presentation/world_clock/world_clock_panel.h"
#include "world_clock/world_clock_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace velk::test {
namespace {

using C = WorldClockCity;

QCoro::Task<WorldClockHolidays> shippedHolidays()
{
    QFile file(shippedHolidayFile());
    if (!file.open(QIODevice::ReadOnly))
        co_return WorldClockHolidays();
    co_return WorldClockHolidays::parse(file.readAll());
}

// The full form makes its cards a few a turn and shows each through a queued call: run turns until
// no card has come for several of them, so the picture holds every card in its place.
void settleCards(const WorldClockPanel& panel)
{
    qsizetype last = -1;
    for (int quiet = 0, round = 0; quiet < 5 && round < 500; ++round) {
        drainEvents(1);
        const qsizetype made = panel.cards().size();
        quiet = made == last ? quiet + 1 : 0;
        last = made;
    }
}

TEST(WorldClockShots, PanelAndCompact)
{
    PlatformAppearance::Overrides overrides;
    overrides.textScale = 1.0;
    overrides.use24HourFormat = true;
    overrides.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(overrides);
    ClockServices services{
        std::make_shared<FakeClock>(*Instant::parse(u"2026-03-02T09:00:00Z"), QTimeZone("Asia/Tokyo")),
        std::make_shared<FakeTimerSource>()};
    services.holidays = [] { return shippedHolidays(); };
    services.deviceCountry = [] { return std::optional<QString>(); };
    ClockServices::set(std::move(services));

    const QList<C> slotCities{C::newYork, C::london, C::tokyo, C::beijing};
    const DashboardLocation vienna = placeAt(48.21, 16.37, u"Europe/Vienna"_qs, u"AT"_qs);
    const QString out = shotsDirectory(QStringLiteral("world_clock"));
    for (const auto& [name, dark, rtl] : {std::tuple{"light", false, false}, std::tuple{"dark", true, false},
                                          std::tuple{"rtl", false, true}}) {
        ThemeContext::instance().apply(dark ? Brightness::dark : Brightness::light);
        Localization::instance().setLocale(LocaleTag(rtl ? u"ar"_qs : u"en"_qs));
        QWidget window;
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        window.setAutoFillBackground(true);
        auto* view = new WorldClockPanel(
            vienna, slotCities, [](int, C) {}, false, &window);
        window.resize(640, 1400);
        view->setGeometry(8, 8, 620, 1000);
        window.show();
        settleCards(*view);
        // The grid settles its columns once it has its width and every card; the height follows.
        view->setGeometry(8, 8, 620, view->heightForWidth(620));
        window.resize(640, view->height() + 16);
        drainEvents();
        EXPECT_TRUE(window.grab().save(out + QStringLiteral("/panel-%1.png").arg(QString::fromLatin1(name))));
        auto compact = std::make_unique<WorldClockPanel>(
            std::nullopt, slotCities, [](int, C) {}, true);
        compact->setLayoutDirection(window.layoutDirection());
        compact->resize(472, 400);
        compact->show();
        drainEvents();
        compact->resize(472, compact->heightForWidth(472));
        drainEvents();
        EXPECT_TRUE(
            compact->grab().save(out + QStringLiteral("/compact-%1.png").arg(QString::fromLatin1(name))));
    }
    Localization::instance().setLocale(LocaleTag(u"en"_qs));
    ThemeContext::instance().apply(Brightness::light);
    PlatformAppearance::instance().clearOverrides();
    ClockServices::reset();
}

} // namespace
} // namespace velk::test
