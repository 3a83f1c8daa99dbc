/*
 * Checks the environment panel, both inside the dashboard overview and alone on a root page, down
 * to its tile texts, its credit links and its way to the location page. Most tests pick a place
 * through the controller, whose conditions come from the fixture's repository, drain events so
 * that the panel catches up, and then read its widgets. Addresses of clicked credit links go to a
 * recording handler, so they can be compared without a browser. The last test narrows the window
 * and checks that wrapped or cut tile text still reads correctly.
 */
#include "environment_screens/environment_screen_fixture.h"

#include "core/widgets/app_text_link.h"
#include "core/widgets/elided_label.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/presentation/environment/environment_panel.h"
#include "features/toolbox/presentation/environment/location_page.h"
#include "features/toolbox/presentation/manage/dashboard_overview.h"
#include "features/toolbox/presentation/shared/tool_readout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace velk::test {
namespace {

class EnvironmentPanelTest : public EnvironmentScreenTest {
protected:
    // A null widget counts as not shown, so a part that the panel did not build and one that it
    // hid pass the same check.
    static bool shown(const QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

    // A panel on the root page, with the browser hand-over recorded.
    EnvironmentPanel* showPanel()
    {
        // A test may have made its own controller already; making another here would replace it
        // and lose what was set on it.
        if (!controller)
            createEnvironmentController();
        auto* holder = new QWidget;
        // The stretch added below takes the spare height of the page, so the panel keeps its own
        // height at the top instead of being pulled to fill the window.
        auto* column = new QVBoxLayout(holder);
        panel = new EnvironmentPanel(controller.get(), [this](QWidget* context, const QUrl& address) {
            EXPECT_TRUE(context);
            opened.append(address);
        });
        column->addWidget(panel);
        column->addStretch(1);
        navigator->setRootPage(holder);
        root->show();
        // Waits until the record is loaded; draining the events afterwards gives the panel the
        // chance to show the loaded state before a test reads it.
        loadController();
        drainEvents();
        return panel;
    }

    EnvironmentPanel* panel = nullptr;
    // Addresses handed over by the panel that showPanel made, in the order of the clicks.
    QList<QUrl> opened;
};

TEST_F(EnvironmentPanelTest, TheOverviewOpensThePanelWhichOpensTheLocationPage)
{
    createEnvironmentController();
    DashboardPage& dashboard = createPage();
    DashboardOverview* overview = dashboard.overview();
    ASSERT_TRUE(overview);
    QTest::mouseClick(overview->environmentTile(), Qt::LeftButton);
    drainEvents();
    auto* environment = qobject_cast<EnvironmentPanel*>(overview->detailView());
    ASSERT_TRUE(environment);
    // Without a place the status line says so and the labelled button is the way to the settings,
    // while the update and icon buttons stay hidden. Once a place is set the buttons swap, as the
    // test of the readings shows.
    EXPECT_TRUE(shown(environment->statusLine()));
    EXPECT_EQ(environment->statusLine()->text(), u"Location not set"_qs);
    EXPECT_FALSE(shown(environment->updateButton()));
    EXPECT_FALSE(shown(environment->locationIconButton()));
    ASSERT_TRUE(shown(environment->locationButton()));
    EXPECT_TRUE(environment->locationButton()->isEnabled());
    EXPECT_EQ(environment->locationButton()->text(), u"Location settings"_qs);

    QTest::mouseClick(environment->locationButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(navigator->topName(), u"environment.location"_qs);
    EXPECT_TRUE(qobject_cast<LocationPage*>(navigator->topPage()));
}

TEST_F(EnvironmentPanelTest, CreditLinksOnTheDashboardOpenThroughTheHomePagesHandOver)
{
    createEnvironmentController();
    QList<QUrl> handedOver;
    // Set after createEnvironmentController, which replaces inputs with a new object and would
    // drop the handler.
    inputs->openWebsite = [&handedOver](QWidget*, const QUrl& address) { handedOver.append(address); };
    DashboardPage& dashboard = createPage();
    runTask(controller->location().selectEnvironment(namedPlace(u"Oslo"_qs, 59.9, 10.7)));
    QTest::mouseClick(dashboard.overview()->environmentTile(), Qt::LeftButton);
    drainEvents();
    auto* environment = qobject_cast<EnvironmentPanel*>(dashboard.overview()->detailView());
    ASSERT_TRUE(environment);
    ASSERT_TRUE(environment->credits());
    QTest::mouseClick(environment->credits()->licenceLink(), Qt::LeftButton);
    ASSERT_EQ(handedOver.size(), 1);
    EXPECT_EQ(handedOver[0], weatherLicenceAddress());
}

TEST_F(EnvironmentPanelTest, ShowsThePlaceAsPlainTextWithItsReadings)
{
    EnvironmentPanel* view = showPanel();
    // Both the name and the country hold tags and the name an ampersand, so text read as markup
    // would lose characters or change its look.
    DashboardLocation place = namedPlace(u"<i>Tour</i> & Co"_qs, 48.8584, 2.2945, u"<b>France</b>"_qs);
    runTask(controller->location().selectEnvironment(place));
    drainEvents();
    ASSERT_TRUE(controller->location().environment());

    // A label's text() returns the string it was given even when it draws it as rich text, so the
    // format has to be checked besides the text.
    EXPECT_EQ(view->placeLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->placeLine()->text(), u"<i>Tour</i> & Co"_qs);
    // A manual place while following is off: no source line.
    EXPECT_FALSE(shown(view->sourceLine()));
    EXPECT_TRUE(shown(view->temperatureReadout()));
    // The repository reports 21, which the readout writes with one decimal.
    EXPECT_EQ(view->temperatureReadout()->text(), u"21.0 °C"_qs);
    EXPECT_EQ(view->weatherCaption()->text(), u"Temperature"_qs);
    EXPECT_TRUE(shown(view->updateButton()));
    EXPECT_TRUE(shown(view->locationIconButton()));
    EXPECT_FALSE(shown(view->locationButton()));

    QStringList values;
    QString coordinatesTip;
    for (QWidget* tile : view->tiles()) {
        // A label that never reads markup.
        auto* value = tile->findChild<ElidedLabel*>(u"environment.tile.value"_qs);
        ASSERT_TRUE(value);
        values.append(value->text());
        // The last value with a tool tip wins, so the check further down also requires that no
        // tile after the coordinates has one.
        if (!value->toolTip().isEmpty())
            coordinatesTip = value->toolTip();
    }
    // The repository fills in only the temperature and the update time, so tiles without a reading
    // show a dash. The coordinates are rounded to three decimals: 48.8584 becomes 48.858 and
    // 2.2945 becomes 2.295.
    EXPECT_EQ(values, (QStringList{u"—"_qs, u"—"_qs, u"<b>France</b>"_qs, u"48.858° 2.295°"_qs, u"—"_qs}));
    EXPECT_TRUE(coordinatesTip.contains(u"48.858° 2.295°"_qs));

    EXPECT_TRUE(view->statusLine()->text().startsWith(u"Last updated "_qs));
    ASSERT_TRUE(view->credits());
    // The conditions carry no air quality index, so the credits leave out the link to its model.
    EXPECT_FALSE(view->credits()->airQualityLink());
    QTest::mouseClick(view->credits()->licenceLink(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), u"/en/license"_qs);
}

TEST_F(EnvironmentPanelTest, TheHeaderButtonOpensTheLocationPageOnlyOnceLoaded)
{
    EnvironmentPanel* view = showPanel();
    runTask(controller->location().selectEnvironment(namedPlace(u"Oslo"_qs, 59.9, 10.7)));
    drainEvents();
    // A click on a disabled button does nothing, so this is asserted first: a failure then points
    // at the button's state and not at the page that did not open.
    ASSERT_TRUE(view->locationIconButton()->isEnabled());
    QTest::mouseClick(view->locationIconButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(navigator->topName(), u"environment.location"_qs);
}

TEST_F(EnvironmentPanelTest, CreditsNameTheAirQualityModelOnlyWithAnIndex)
{
    // The handler may be empty because no link of this widget is clicked.
    WeatherSourceLinks plain(false, {});
    EXPECT_EQ(plain.licenceLink()->linkText(), u"Open-Meteo · CC BY 4.0"_qs);
    EXPECT_FALSE(plain.airQualityLink());

    // Declared before the widget whose handler refers to it, so it is destroyed after that widget.
    QList<QUrl> addresses;
    WeatherSourceLinks withAir(true,
                               [&addresses](QWidget*, const QUrl& address) { addresses.append(address); });
    ASSERT_TRUE(withAir.airQualityLink());
    EXPECT_EQ(withAir.airQualityLink()->linkText(), u"CAMS ENSEMBLE"_qs);
    // Showing the widget applies its layout, which gives the link its real position before the
    // click.
    withAir.show();
    QTest::mouseClick(withAir.airQualityLink(), Qt::LeftButton);
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses[0].path(), u"/en/docs/air-quality-api"_qs);
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// Whether every line shown holds only whole words of the text, the last one of a cut text ending
// in an ellipsis: a piece of a word or number never stands as if it were all of it.
bool readsWhole(const ElidedLabel* label)
{
    const QStringList words = label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& line : label->visibleLines()) {
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // For the text "52.520° 13.405°" the line "52.520°" passes as a whole word and "52.5…"
            // passes through its ellipsis, but a bare "52.5" fails because it would read as
            // another number.
            if (!words.contains(word) && !word.endsWith(QChar(0x2026)))
                return false;
        }
    }
    return true;
}

// At 400 wide the tiles are narrow: "Temperature" and the coordinates end in an ellipsis with the
// whole text in the tool tip, or go on in a second line, and never read as another value.
TEST_F(EnvironmentPanelTest, NarrowTilesNeverShowAPieceOfAWordOrNumber)
{
    // Has to happen before the place is selected, because conditions() reads this field when it is
    // asked. With no temperature the first tile is labelled "Temperature", a long word for a
    // narrow tile.
    repository->temperature.reset();
    // Resized before showPanel shows the window, so the panel is laid out at the narrow width from
    // the start.
    root->resize(400, 800);
    EnvironmentPanel* view = showPanel();
    runTask(controller->location().selectEnvironment(namedPlace(u"Berlin"_qs, 52.52, 13.405, u"Germany"_qs)));
    drainEvents();
    ASSERT_FALSE(view->tiles().isEmpty());
    const QList<ElidedLabel*> labels = view->findChildren<ElidedLabel*>(u"environment.tile.label"_qs);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(), u"Temperature"_qs);
    ElidedLabel* coordinates = nullptr;
    for (ElidedLabel* value : view->findChildren<ElidedLabel*>(u"environment.tile.value"_qs)) {
        // The value tiles share one object name, so the coordinates are found by their text: 52.52
        // and 13.405 are written with three decimals as 52.520 and 13.405.
        if (value->text() == u"52.520° 13.405°"_qs)
            coordinates = value;
    }
    ASSERT_NE(coordinates, nullptr);
    // Confirms that the text is too wide for one line here; otherwise the two lines expected below
    // would say nothing about narrow tiles.
    EXPECT_LT(coordinates->width(), coordinates->fontMetrics().horizontalAdvance(coordinates->text()));
    // The fixed direction keeps the latitude in front of the longitude.
    EXPECT_EQ(coordinates->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(coordinates->toolTip().contains(coordinates->text()));
    EXPECT_EQ(coordinates->visibleLines(), (QStringList{u"52.520°"_qs, u"13.405°"_qs}));
    QList<ElidedLabel*> all = labels;
    all += view->findChildren<ElidedLabel*>(u"environment.tile.value"_qs);
    for (ElidedLabel* label : all) {
        EXPECT_TRUE(readsWhole(label)) << label->visibleLines().join(u'|').toStdString();
        // Each line fits its tile, and the tile is tall enough for all of them.
        for (const QString& line : label->visibleLines())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width() + 1) << line.toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // Cut text must remain reachable in full through the tool tip; a label that shows
        // everything may go without one.
        if (label->isElided()) {
            EXPECT_TRUE(label->toolTip().contains(label->text())) << label->text().toStdString();
        }
    }
}

} // namespace
} // namespace velk::test
