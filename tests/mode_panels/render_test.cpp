/*
 * Renders four mode panels to pixmaps, once for each pairing of brightness and layout direction in
 * a small table. One record and one set of inputs are filled first, and new panels are then built
 * over them in each round, so the rounds differ in theme and direction but not in content. Both
 * settings belong to the whole process, so each round sets them before it builds its panels, and
 * the test puts them back at the end.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "mode_panels/mode_panels_fixture.h"

#include "features/toolbox/presentation/modes/mode_business_overview.h"
#include "features/toolbox/presentation/modes/mode_note_actions.h"
#include "features/toolbox/presentation/modes/mode_position.h"
#include "features/toolbox/presentation/modes/mode_programming_content.h"

#include "core/widgets/collapsible_section.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

namespace velk::test {
namespace {

// Draws the panels in light, dark and right-to-left. With VELK_SHOT_DIR set the images are kept
// there to be looked at; either way every panel must draw something of its own size.
class RenderTest : public ModePanelsTest {
protected:
    void shoot(QWidget* view, const QString& name)
    {
        // Posted layout and update work has to run first, or the picture could show the panel half
        // arranged.
        drainEvents();
        const QPixmap shot = view->grab();
        // A fatal assertion leaves only this helper, not the test that called it, so the other
        // panels are still drawn and the theme and direction are still restored.
        ASSERT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_GE(shot.height(), 32) << name.toStdString();
        const QString dir = qEnvironmentVariable("VELK_SHOT_DIR");
        if (!dir.isEmpty()) {
            // Creates missing parent folders as well, and succeeds when the folder is already
            // there, so calling it for every picture is fine.
            QDir().mkpath(dir);
            shot.save(dir + u'/' + name + QStringLiteral(".png"));
        }
    }

    DashboardEnvironment richEnvironment()
    {
        DashboardLocation place = panelPlace(35.6762, 139.6503, DashboardLocationSource::device);
        place.name = QStringLiteral("Shinjuku");
        place.region = QStringLiteral("Tokyo");
        place.country = QStringLiteral("Japan");
        place.timezone = QStringLiteral("Asia/Tokyo");
        place.elevation = 40.5;
        place.accuracy = 12.3;
        DashboardEnvironment environment(place);
        environment.temperature = 12.4;
        environment.humidity = 55;
        environment.aqi = 38;
        environment.metrics = {{DashboardWeatherMetric::weatherCode, 2},
                               {DashboardWeatherMetric::wind, 9.7},
                               {DashboardWeatherMetric::visibility, 24140}};
        DashboardWeatherForecast forecast;
        forecast.updatedAt = Instant::parse(QStringLiteral("2026-03-02T06:00:00Z")).value();
        // Gives four days, 2 to 5 March 2026. For i = 1 that is 3 March with low 4, high 12.5 and
        // weather code 61, the one day whose code differs.
        for (int i = 0; i < 4; ++i) {
            DashboardForecastDay day;
            day.date = QDate(2026, 3, 2 + i);
            day.low = 3 + i;
            day.high = 11.5 + i;
            day.weatherCode = i == 1 ? 61 : 1;
            forecast.days.append(day);
        }
        environment.forecast = forecast;
        return environment;
    }
};

TEST_F(RenderTest, PanelsDrawInEveryThemeAndDirection)
{
    startWith(richEnvironment());
    ASSERT_TRUE(completes(controller->record().addChecklistItems({QStringLiteral("Send the invoice")})));
    inputs->note()->setText(QStringLiteral("call the client in 15 min"));
    inputs->json()->setText(QStringLiteral("{\"id\": 7, \"tags\": [\"a\", \"b\"]}"));
    struct Variant {
        const char* name;
        Brightness brightness;
        Qt::LayoutDirection direction;
    } variants[] = {{"light", Brightness::light, Qt::LeftToRight},
                    {"dark", Brightness::dark, Qt::LeftToRight},
                    {"rtl", Brightness::light, Qt::RightToLeft}};
    for (const Variant& v : variants) {
        ThemeContext::instance().apply(v.brightness);
        QApplication::setLayoutDirection(v.direction);
        const QString suffix = QString::fromLatin1(v.name);
        ModePosition::Services services;
        auto* position = host(new ModePosition(controller.get(), services), 560);
        // Opened so that the details take part in the picture too.
        position->detailsSection()->setExpanded(true);
        shoot(position, QStringLiteral("position-") + suffix);
        shoot(host(new ModeBusinessOverview(controller.get(), true, [] {}), 720),
              QStringLiteral("business-") + suffix);
        shoot(host(new ModeNoteActions(controller.get(), inputs->note(), {}), 480),
              QStringLiteral("notes-") + suffix);
        shoot(host(new ModeProgrammingContent(controller.get(), inputs.get()), 480),
              QStringLiteral("workbench-") + suffix);
    }
    // The last round leaves the application right-to-left, and that would carry over into later
    // tests in the same process.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
