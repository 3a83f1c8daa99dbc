#include "environment_screens/environment_screen_fixture.h"

#include "core/widgets/app_text_link.h"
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
    static bool shown(const QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

    // A panel on the root page, with the browser hand-over recorded.
    EnvironmentPanel* showPanel()
    {
        if (!controller)
            createEnvironmentController();
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        panel = new EnvironmentPanel(controller.get(), [this](QWidget* context, const QUrl& address) {
            EXPECT_TRUE(context);
            opened.append(address);
        });
        column->addWidget(panel);
        column->addStretch(1);
        navigator->setRootPage(holder);
        root->show();
        loadController();
        drainEvents();
        return panel;
    }

    EnvironmentPanel* panel = nullptr;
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
    inputs->openWebsite = [&handedOver](QWidget*, const QUrl& address) { handedOver.append(address); };
    DashboardPage& dashboard = createPage();
    runTask(controller->selectEnvironment(namedPlace(u"Oslo"_qs, 59.9, 10.7)));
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
    DashboardLocation place = namedPlace(u"<i>Tour</i> & Co"_qs, 48.8584, 2.2945, u"<b>France</b>"_qs);
    runTask(controller->selectEnvironment(place));
    drainEvents();
    ASSERT_TRUE(controller->environment());

    EXPECT_EQ(view->placeLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->placeLine()->text(), u"<i>Tour</i> & Co"_qs);
    // A manual place while following is off: no source line.
    EXPECT_FALSE(shown(view->sourceLine()));
    EXPECT_TRUE(shown(view->temperatureReadout()));
    EXPECT_EQ(view->temperatureReadout()->text(), u"21.0 °C"_qs);
    EXPECT_EQ(view->weatherCaption()->text(), u"Temperature"_qs);
    EXPECT_TRUE(shown(view->updateButton()));
    EXPECT_TRUE(shown(view->locationIconButton()));
    EXPECT_FALSE(shown(view->locationButton()));

    QStringList values;
    QString coordinatesTip;
    for (QWidget* tile : view->tiles()) {
        auto* value = tile->findChild<QLabel*>(u"environment.tile.value"_qs);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
        values.append(value->text());
        if (!value->toolTip().isEmpty())
            coordinatesTip = value->toolTip();
    }
    EXPECT_EQ(values, (QStringList{u"—"_qs, u"—"_qs, u"<b>France</b>"_qs, u"48.858° 2.295°"_qs, u"—"_qs}));
    EXPECT_TRUE(coordinatesTip.contains(u"48.858° 2.295°"_qs));

    EXPECT_TRUE(view->statusLine()->text().startsWith(u"Last updated "_qs));
    ASSERT_TRUE(view->credits());
    EXPECT_FALSE(view->credits()->airQualityLink());
    QTest::mouseClick(view->credits()->licenceLink(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), u"/en/license"_qs);
}

TEST_F(EnvironmentPanelTest, TheHeaderButtonOpensTheLocationPageOnlyOnceLoaded)
{
    EnvironmentPanel* view = showPanel();
    runTask(controller->selectEnvironment(namedPlace(u"Oslo"_qs, 59.9, 10.7)));
    drainEvents();
    ASSERT_TRUE(view->locationIconButton()->isEnabled());
    QTest::mouseClick(view->locationIconButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(navigator->topName(), u"environment.location"_qs);
}

TEST_F(EnvironmentPanelTest, CreditsNameTheAirQualityModelOnlyWithAnIndex)
{
    WeatherSourceLinks plain(false, {});
    EXPECT_EQ(plain.licenceLink()->linkText(), u"Open-Meteo · CC BY 4.0"_qs);
    EXPECT_FALSE(plain.airQualityLink());

    QList<QUrl> addresses;
    WeatherSourceLinks withAir(true, [&addresses](QWidget*, const QUrl& address) { addresses.append(address); });
    ASSERT_TRUE(withAir.airQualityLink());
    EXPECT_EQ(withAir.airQualityLink()->linkText(), u"CAMS ENSEMBLE"_qs);
    withAir.show();
    QTest::mouseClick(withAir.airQualityLink(), Qt::LeftButton);
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses[0].path(), u"/en/docs/air-quality-api"_qs);
}

} // namespace
} // namespace velk::test
