/*
 * Drives the trip, check-in and groups flows through their own widgets and compares what they show
 * with the drafts they write to. The fixture gives every test fresh drafts, held by shared
 * pointer, so the test can fill them before a flow is built or read them after it has acted. Input
 * arrives by key, click or setter; the flow then updates the drafts, its messages and its result
 * text. The last tests put a flow inside a ScenarioContent, which carries the result text on to a
 * result bar. Group draws use a fixed random source, so the expected groups can be written out.
 */
#include "core/design/theme_context.h"
#include "core/system/secure_random.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/limited_line_edit.h"
#include "features/toolbox/domain/scenario/scenario_drafts.h"
#include "features/toolbox/presentation/modes/check_in_flow.h"
#include "features/toolbox/presentation/modes/groups_flow.h"
#include "features/toolbox/presentation/modes/scenario_content.h"
#include "features/toolbox/presentation/modes/trip_flow.h"
#include "features/toolbox/presentation/shared/mode_glyph.h"
#include "features/toolbox/presentation/shared/panel_box.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace velk::test {
namespace {

// New drafts for each test keep one test's input out of the next, while the shared pointer lets a
// single test hand the same drafts to two flows.
class ScenarioFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme context is one object for the whole run, so the theme is applied only when no
        // earlier test has done it.
        if (!ThemeContext::instance().isApplied())
            ThemeContext::instance().apply(Brightness::light);
        drafts = std::make_shared<ScenarioDrafts>();
    }

    // Typing as a user does, so the edit signals run.
    static void type(QLineEdit* field, const QString& text)
    {
        // The old text is selected first so that typing replaces it. An empty text would send no
        // key at all and leave the old one standing, which is why that case deletes the selection
        // with Backspace.
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    std::shared_ptr<ScenarioDrafts> drafts;
};

// Under this source every Fisher–Yates draw picks the last open place, so the order stays.
class KeepOrderRandom : public SecureRandom {
public:
    // Gives the highest value below the bound, so bounded(5) is 4. The bound must be at least 1,
    // since 0 would wrap round to the largest quint32.
    quint32 bounded(quint32 upper) override { return upper - 1; }
    double nextDouble() override { return 0; }
    QByteArray bytes(qsizetype count) override { return QByteArray(count, '\0'); }
};

// Null counts as not shown, so a check holds whether a flow hides a part or has not made it.
bool shown(const QWidget* widget)
{
    // Asks about hidden flags up to the window, not about the screen, so the answer does not
    // depend on the window really being visible.
    return widget && widget->isVisibleTo(widget->window());
}

// One flow runs through all the cases, so each starts from the unit, switch and text the case
// before it left.
TEST_F(ScenarioFlowTest, TripDistanceInKilometresOrMiles)
{
    TripFlow flow(drafts);
    flow.show();
    struct Case {
        const char* unit;
        QString distance;
        bool roundTrip;
        const char16_t* total; // none: no fuel section
        bool error;
    };
    // Totals are in kilometres whatever the unit: 25 miles times 1.609344 is 40.2336, and the
    // round trip doubles it to 80.4672. A comma is read as the decimal sign here, so "1,5" gives
    // 1.5. Zero, negative and unreadable distances are errors, but an empty field is neither an
    // error nor a total.
    const Case cases[] = {
        {"km", u"1,5"_qs, false, u"1.5 km", false},   {"mi", u"25"_qs, false, u"40.2336 km", false},
        {"mi", u"25"_qs, true, u"80.4672 km", false}, {"mi", u"10"_qs, true, u"32.18688 km", false},
        {"km", u"0"_qs, false, nullptr, true},        {"km", u"-3"_qs, false, nullptr, true},
        {"km", u"abc"_qs, false, nullptr, true},      {"km", QString(), false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance.toStdString());
        QTest::mouseClick(std::string_view(c.unit) == "km" ? flow.kilometreButton() : flow.mileButton(),
                          Qt::LeftButton);
        // A click toggles the switch, so it is sent only when the state left by the case before
        // differs from the one wanted.
        if (flow.roundTripSwitch()->isChecked() != c.roundTrip)
            QTest::mouseClick(flow.roundTripSwitch(), Qt::LeftButton);
        type(flow.distanceField(), c.distance);
        // The draft keeps the text as typed, not a parsed number; "1,5" and "abc" are both stored
        // unchanged.
        EXPECT_EQ(drafts->trip.distanceText, c.distance);
        EXPECT_EQ(drafts->trip.roundTrip, c.roundTrip);
        EXPECT_EQ(shown(flow.distanceError()), c.error);
        if (c.error) {
            EXPECT_EQ(flow.distanceError()->text(), u"Check the input and try again."_qs);
        }
        EXPECT_EQ(shown(flow.fuelSection()), c.total != nullptr);
        if (c.total) {
            EXPECT_EQ(flow.totalReadout()->text(), QString::fromUtf16(c.total));
        }
    }
    // The last case chose kilometres after several in miles, so the draft has to follow the unit
    // back.
    EXPECT_EQ(drafts->trip.unit, LengthUnit::kilometer);
}

TEST_F(ScenarioFlowTest, TripEstimateAndItsResultText)
{
    // Written to the drafts before the flow exists, so the fuel section must open from stored
    // input without an edit signal.
    drafts->trip.distanceText = u"250"_qs;
    TripFlow flow(drafts);
    flow.show();
    ASSERT_TRUE(shown(flow.fuelSection()));
    EXPECT_FALSE(shown(flow.estimateCard()));
    EXPECT_FALSE(flow.resultText());

    type(flow.consumptionField(), u"6"_qs);
    // One field filled is not yet an error.
    EXPECT_FALSE(shown(flow.invalidLine()));
    type(flow.priceField(), u"1.5"_qs);
    ASSERT_TRUE(shown(flow.estimateCard()));
    // 250 km at 6 litres per 100 km needs 15 litres, and 15 times 1.5 is 22.5.
    EXPECT_EQ(flow.costReadout()->text(), u"22.5"_qs);
    EXPECT_EQ(flow.litresLine()->text(), u"Fuel needed (L)  15"_qs);
    EXPECT_EQ(flow.resultText(),
              u"Road trip budget\nDistance (km)  250\nEstimated cost  22.5\nFuel needed (L)  15"_qs);

    // Zero is a valid price and gives a cost of 0, unlike zero consumption below, which takes away
    // the estimate and the result text.
    type(flow.priceField(), u"0"_qs);
    EXPECT_EQ(flow.costReadout()->text(), u"0"_qs);

    type(flow.consumptionField(), u"0"_qs);
    EXPECT_FALSE(shown(flow.estimateCard()));
    EXPECT_TRUE(shown(flow.invalidLine()));
    EXPECT_EQ(flow.invalidLine()->text(), u"Check the input and try again."_qs);
    EXPECT_FALSE(flow.resultText());
}

TEST_F(ScenarioFlowTest, TripInputsSurviveANewFlow)
{
    {
        // The inner scope destroys this flow before the next is built, so the drafts alone can
        // carry the unit, text and switch across.
        TripFlow flow(drafts);
        QTest::mouseClick(flow.mileButton(), Qt::LeftButton);
        type(flow.distanceField(), u"12"_qs);
        QTest::mouseClick(flow.roundTripSwitch(), Qt::LeftButton);
    }
    TripFlow again(drafts);
    EXPECT_TRUE(again.mileButton()->isChecked());
    EXPECT_EQ(again.distanceField()->text(), u"12"_qs);
    EXPECT_TRUE(again.roundTripSwitch()->isChecked());
}

TEST_F(ScenarioFlowTest, CheckInAcceptsAFullLinkAndEncodesItExactly)
{
    CheckInFlow flow(drafts);
    flow.show();
    // The spaces at both ends are there to be trimmed; the stored address and the encoded text
    // must not hold them.
    type(flow.linkField(), u" https://forms.example/e?id=7 "_qs);
    QTest::mouseClick(flow.generateButton(), Qt::LeftButton);
    ASSERT_TRUE(drafts->checkIn.result);
    EXPECT_EQ(drafts->checkIn.result->address, u"https://forms.example/e?id=7"_qs);
    // Comparing with the symbol made straight from the trimmed address shows that nothing was
    // added to the link or rewritten before encoding.
    EXPECT_EQ(drafts->checkIn.result->symbol, validateToolQr(u"https://forms.example/e?id=7"_qs).value());
    ASSERT_TRUE(flow.preview());
    EXPECT_FALSE(shown(flow.linkError()));
    // No name has been typed yet, so the notice has no heading and the result text starts with the
    // scan sentence.
    EXPECT_FALSE(shown(flow.noticeHeading()));
    EXPECT_EQ(flow.addressLine()->text(), u"https://forms.example/e?id=7"_qs);
    EXPECT_EQ(flow.resultText(),
              u"Scan the QR code or open this link to check in.\nhttps://forms.example/e?id=7"_qs);

    // A new name keeps the code and rewords the notice.
    ToolQrPreview* preview = flow.preview();
    type(flow.nameField(), u"  Spring meetup "_qs);
    // The pointer is compared, not the content: an equal code in a newly built preview would fail
    // here.
    EXPECT_EQ(flow.preview(), preview);
    EXPECT_TRUE(shown(flow.noticeHeading()));
    EXPECT_EQ(flow.noticeHeading()->text(), u"Spring meetup"_qs);
    EXPECT_EQ(flow.resultText(), u"Spring meetup\nScan the QR code or open this link to check in.\n"
                                 u"https://forms.example/e?id=7"_qs);

    // A new link drops both.
    QTest::keyClick(flow.linkField(), Qt::Key_End);
    // One typed character is enough. The stored result, the result text and the notice card go at
    // once, without a press of the button.
    QTest::keyClicks(flow.linkField(), u"8"_qs);
    EXPECT_FALSE(drafts->checkIn.result);
    EXPECT_FALSE(flow.resultText());
    EXPECT_FALSE(shown(flow.noticeCard()));
}

TEST_F(ScenarioFlowTest, CheckInRefusesIncompleteLinksAndLinksTooLongForACode)
{
    CheckInFlow flow(drafts);
    flow.show();
    const QString linkError = u"Enter a complete link starting with https:// or http://."_qs;
    const QString tooLong = u"Shorten the text and try again."_qs;
    // 2,999 units and one character outside the basic plane: 3,000 characters, 3,001 units.
    const QString overLong =
        u"https://a.example/"_qs + QString(2999 - 18, u'a') + QString::fromUtf16(u"\U0001F600");
    struct Case {
        QString link;
        QString error;
    };
    // The links fail for a missing scheme, another scheme, a missing host, a space inside (U+3000
    // counts like the ASCII one) or excess length. The last is a well-formed link of 2,418
    // characters, which passes as a link but not as a code, so it gets the other message.
    const Case cases[] = {
        {u"forms.example/e"_qs, linkError},
        {u"ftp://a.example"_qs, linkError},
        {u"mailto:a@b.example"_qs, linkError},
        {u"https://a b.example"_qs, linkError},
        {u"https:///x"_qs, linkError},
        {u"https://"_qs, linkError},
        {u"https://a.example/x\u3000y"_qs, linkError},
        {overLong, linkError},
        {u"https://a.example/"_qs + QString(2400, u'a'), tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.left(40).toStdString());
        // A good code first, so a failure must clear it.
        flow.linkField()->setText(u"https://ok.example"_qs);
        flow.generate();
        ASSERT_TRUE(drafts->checkIn.result);
        flow.linkField()->setText(c.link);
        // The field must hold the whole case, above all the 3,001-unit one; a shortened text would
        // test a different link.
        EXPECT_EQ(flow.linkField()->text(), c.link);
        // A bad link is not reported while it is merely in the field; the message waits for the
        // button.
        EXPECT_FALSE(shown(flow.linkError()));
        QTest::mouseClick(flow.generateButton(), Qt::LeftButton);
        EXPECT_FALSE(drafts->checkIn.result);
        EXPECT_FALSE(flow.preview());
        EXPECT_TRUE(shown(flow.linkError()));
        EXPECT_EQ(flow.linkError()->text(), c.error);
        // Editing the link clears the message.
        QTest::keyClick(flow.linkField(), Qt::Key_Backspace);
        EXPECT_FALSE(shown(flow.linkError()));
    }
}

// The names are cleaned before dealing: the blank line is skipped and "  C " loses its spaces,
// which leaves seven names for three groups.
TEST_F(ScenarioFlowTest, GroupsDealNamesRoundRobin)
{
    auto random = std::make_shared<KeepOrderRandom>();
    GroupsFlow flow(drafts, random);
    flow.show();
    flow.namesField()->setPlainText(u"A\nB\n\n  C \nD\nE\nF\nG"_qs);
    // Calling entryChosen directly takes the place of opening the list and picking a row.
    flow.countChooser()->entryChosen(1); // 3 groups
    EXPECT_EQ(drafts->groups.groupCount, 3);
    QTest::mouseClick(flow.generateButton(), Qt::LeftButton);
    ASSERT_TRUE(drafts->groups.groups);
    // With the order kept, name i goes to group i modulo 3: A, D and G have indexes 0, 3 and 6, so
    // they share the first group. The sizes 3, 2 and 2 differ by no more than one.
    EXPECT_EQ(*drafts->groups.groups,
              (QList<QStringList>{{u"A"_qs, u"D"_qs, u"G"_qs}, {u"B"_qs, u"E"_qs}, {u"C"_qs, u"F"_qs}}));
    EXPECT_EQ(flow.resultText(), u"Group 1\nA\nD\nG\n\nGroup 2\nB\nE\n\nGroup 3\nC\nF"_qs);
    ASSERT_EQ(flow.groupCards().size(), 3);
    EXPECT_EQ(flow.groupCards().at(0)->findChild<AppHeading*>()->text(), u"Group 1"_qs);
    EXPECT_EQ(flow.groupCards().at(0)->findChild<QLabel*>(u"scenario.groups.group.names"_qs)->text(),
              u"A\nD\nG"_qs);
    EXPECT_FALSE(shown(flow.namesError()));

    // A new count drops the groups.
    flow.countChooser()->entryChosen(0);
    EXPECT_FALSE(drafts->groups.groups);
    EXPECT_FALSE(flow.resultText());
}

TEST_F(ScenarioFlowTest, GroupsExplainWhyNoneWereMade)
{
    GroupsFlow flow(drafts, std::make_shared<KeepOrderRandom>());
    flow.show();
    const QString tooFew = u"You need at least one person per group."_qs;
    const QString duplicates = u"Add a number or other detail to distinguish identical names."_qs;
    struct Case {
        QString names;
        int countIndex;
        std::optional<QString> error;
    };
    // Entry 1 asks for three groups, so two names are too few. Lines of spaces count as no names.
    // The repeated Bo is refused although there are enough names, while "ann" and "Ann" pass
    // because the comparison minds case.
    const Case cases[] = {
        {u"Ann\nBo"_qs, 1, tooFew},        {QString(), 0, tooFew},
        {u" \n \n"_qs, 0, tooFew},         {u"Bo\nAl\nBo"_qs, 0, duplicates},
        {u"ann\nAnn"_qs, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.toStdString());
        flow.namesField()->setPlainText(c.names);
        flow.countChooser()->entryChosen(c.countIndex);
        QTest::mouseClick(flow.generateButton(), Qt::LeftButton);
        EXPECT_EQ(shown(flow.namesError()), c.error.has_value());
        // Groups exist exactly when there is no message, so a refused attempt must not leave the
        // groups of an earlier one behind.
        EXPECT_EQ(drafts->groups.groups.has_value(), !c.error.has_value());
        if (c.error) {
            EXPECT_EQ(flow.namesError()->text(), *c.error);
        }
        // Editing the names clears the message.
        QTest::keyClicks(flow.namesField(), u"x"_qs);
        EXPECT_FALSE(shown(flow.namesError()));
    }
}

// No group count is chosen here; the drafts' own starting value yields the two groups in the
// expected texts.
TEST_F(ScenarioFlowTest, ScenarioPanelStartsAFreshResultBarForANewText)
{
    ScenarioContent panel(DashboardScenario::groups, nullptr, drafts, {},
                          std::make_shared<KeepOrderRandom>());
    panel.show();
    EXPECT_EQ(panel.heading()->text(), u"Group participants"_qs);
    EXPECT_EQ(panel.glyph()->color(), ThemeContext::of(&panel).scheme.primary);
    EXPECT_FALSE(panel.resultBar());
    auto* flow = qobject_cast<GroupsFlow*>(panel.flow());
    ASSERT_TRUE(flow);
    flow->namesField()->setPlainText(u"A\nB\nC\nD"_qs);
    flow->generate();
    // A QPointer turns null when its bar is deleted. A raw pointer could by chance equal the new
    // bar's address if the memory were used again, and the later comparison would then fail.
    QPointer<ToolResult> first = panel.resultBar();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), u"Group 1\nA\nC\n\nGroup 2\nB\nD"_qs);
    // The same text again keeps the bar; a new one replaces it.
    flow->generate();
    EXPECT_EQ(panel.resultBar(), first.data());
    flow->namesField()->setPlainText(u"A\nB\nC"_qs);
    // Editing the names drops the groups and with them the result text, so the bar leaves before
    // anything new is generated.
    EXPECT_FALSE(panel.resultBar());
    flow->generate();
    ASSERT_TRUE(panel.resultBar());
    EXPECT_NE(panel.resultBar(), first.data());
    EXPECT_EQ(panel.resultBar()->text(), u"Group 1\nA\nC\n\nGroup 2\nB"_qs);
}

TEST_F(ScenarioFlowTest, ScenarioPanelsRecordTheirResultsUnderTheirTool)
{
    // Each scenario files its result under an existing tool, so these pairs decide where a result
    // is recorded.
    EXPECT_EQ(ScenarioContent::resultToolOf(DashboardScenario::trip), DashboardTool::fuel);
    EXPECT_EQ(ScenarioContent::resultToolOf(DashboardScenario::checkIn), DashboardTool::qr);
    EXPECT_EQ(ScenarioContent::resultToolOf(DashboardScenario::groups), DashboardTool::randomDraw);

    // All three inputs are stored beforehand, so the panel must show its result bar straight from
    // construction. 120 km at 7 litres per 100 km is 8.4 litres, and at 8 a litre that costs 67.2.
    drafts->trip.distanceText = u"120"_qs;
    drafts->trip.consumptionText = u"7"_qs;
    drafts->trip.priceText = u"8"_qs;
    ScenarioContent trip(DashboardScenario::trip, nullptr, drafts, {});
    EXPECT_EQ(trip.heading()->text(), u"Road trip budget"_qs);
    ASSERT_TRUE(trip.resultBar());
    EXPECT_EQ(trip.resultBar()->text(),
              u"Road trip budget\nDistance (km)  120\nEstimated cost  67.2\nFuel needed (L)  8.4"_qs);
}

} // namespace
} // namespace velk::test
