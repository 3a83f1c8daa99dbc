/*
 * Checks how a typed query finds tools, along with the labels and title sizes of the catalog.
 * found() follows the path of a real search: the text is normalized once, then matched against
 * each tool with the English texts. The candidate test goes one level lower and compares single
 * pairs of texts. The rest pins English names and the height of the title bar, without any
 * widgets.
 */
#include "features/toolbox/domain/catalog/catalog_labels.h"
#include "features/toolbox/domain/catalog/mode_title_metrics.h"
#include "features/toolbox/domain/catalog/tool_search.h"
#include "features/toolbox/presentation/manage/tool_catalog.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The result keeps the order of allDashboardTools(), which the test for "device" relies on.
QList<DashboardTool> found(const QString& text)
{
    const AppLocalizations english = englishLocalizations();
    const QString query = normalizedToolQuery(text);
    QList<DashboardTool> tools;
    for (DashboardTool tool : allDashboardTools()) {
        if (matchesTool(tool, english, query))
            tools.append(tool);
    }
    return tools;
}

// A query may be a whole sentence around a tool's word, in English or Chinese, or a category's
// name such as "text & data". Capitals and outer blanks make no difference, but "smiles" must not
// find the converter through "miles".
TEST(ToolSearch, FindsToolsByTheirTextsAndTasks)
{
    using T = DashboardTool;
    struct Case {
        const char* query;
        QList<T> mustFind;
        QList<T> mustNotFind;
    };
    const QList<Case> cases{
        {"mile", {T::converter}, {}},
        {"smiles", {}, {T::converter}},
        {"how many miles to paris", {T::converter}, {}},
        {"roll d20 please", {T::dice}, {}},
        {"d2", {T::dice}, {}},
        {"worldclock", {T::worldClock}, {}},
        {"  WorldClock  ", {T::worldClock}, {}},
        {"我想计时五分钟", {T::countdown}, {}},
        {"text & data", {T::text, T::json, T::qr}, {T::calculator}},
    };
    for (const Case& c : cases) {
        const QList<T> tools = found(QString::fromUtf8(c.query));
        for (T tool : c.mustFind)
            EXPECT_TRUE(tools.contains(tool)) << c.query << " misses " << toolName(tool).toStdString();
        for (T tool : c.mustNotFind)
            EXPECT_FALSE(tools.contains(tool)) << c.query << " finds " << toolName(tool).toStdString();
    }
}

// Compares the full list, so an extra tool or another order fails as well.
TEST(ToolSearch, DeviceFindsExactlyTheDeviceTools)
{
    EXPECT_EQ(
        found(QStringLiteral("device")),
        (QList<DashboardTool>{DashboardTool::compass, DashboardTool::level, DashboardTool::bluetoothFinder}));
}

// A blank query counts as no filter, not as a text that nothing contains.
TEST(ToolSearch, EmptyAndBlankQueriesFindEveryTool)
{
    EXPECT_EQ(found(QString()).size(), dashboardToolCount);
    EXPECT_EQ(found(QStringLiteral("   ")).size(), dashboardToolCount);
}

// A candidate is a text of the tool, the query what was typed. They match when the candidate
// contains the query, as "qr码" contains "qr", or when the query contains the candidate under the
// rules grouped below.
TEST(ToolSearch, CandidateRules)
{
    struct Case {
        const char* candidate;
        const char* query;
        bool matches;
    };
    const QList<Case> cases{
        // One character is never found inside a longer query, only by containing it.
        {"x", "box x", false},
        {"x", "x", true},
        {"表", "一表", false},
        // Non-ASCII candidates: containment both ways, no word boundaries.
        {"计时", "计时器", true},
        {"计时", "开始计时吧", true},
        {"qr码", "扫qr码", true},
        {"qr码", "qr", true},
        // ASCII candidates need whole words, blanks included.
        {"word count", "the word count please", true},
        {"word count", "word  count", false},
        {"miles", "smiles", false},
        {"miles", "miles,", true},
        {"d20", "d20s", false},
        // Metacharacters are taken literally.
        {"c++", "learn c++ now", false},
        {"a.b", "axb", false},
        {"a.b", "see a.b", true},
    };
    for (const Case& c : cases) {
        // The query is passed as written, without normalizedToolQuery(), so the two blanks in
        // "word  count" reach the matcher.
        EXPECT_EQ(toolSearchCandidateMatches(QString::fromUtf8(c.candidate), QString::fromUtf8(c.query)),
                  c.matches)
            << c.candidate << " / " << c.query;
    }
}

// The labels are not the names of the enumerators: tripBudget reads "Driving mode" and
// deliveryLogistics "Fieldwork mode".
TEST(CatalogLabels, CategoriesAndModesHaveTheirEnglishNames)
{
    const AppLocalizations english = englishLocalizations();
    EXPECT_EQ(ToolCategoryLabel::label(ToolCategory::text, english), QStringLiteral("Text & data"));
    EXPECT_EQ(ToolCategoryLabel::label(ToolCategory::wisdom, english), QStringLiteral("Everyday wisdom"));
    EXPECT_EQ(DashboardProfileLabels::label(DashboardProfile::general, english),
              QStringLiteral("Everyday mode"));
    EXPECT_EQ(DashboardProfileLabels::label(DashboardProfile::tripBudget, english),
              QStringLiteral("Driving mode"));
    EXPECT_EQ(DashboardProfileLabels::label(DashboardProfile::deliveryLogistics, english),
              QStringLiteral("Fieldwork mode"));
    // The set drops duplicates, so it reaches the full count only if no two modes share a name.
    QSet<QString> names;
    for (DashboardProfile profile : allDashboardProfiles())
        names.insert(DashboardProfileLabels::label(profile, english));
    EXPECT_EQ(names.size(), dashboardProfileCount);
}

// The title wraps only above a text scale of 20 / 14, about 1.4286. That value itself does not
// wrap and 1.43 does. Without wrapping the bar is 56 high, and 56 is also the least it can be with
// two lines.
TEST(ModeTitleMetrics, BarGrowsForTwoLinesOnlyAboveTheWrapScale)
{
    EXPECT_NEAR(ModeTitleMetrics::toolbarHeight(22, 1.5), 81.92, 1e-9);
    EXPECT_DOUBLE_EQ(ModeTitleMetrics::toolbarHeight(22, 1.4), 56);
    EXPECT_DOUBLE_EQ(ModeTitleMetrics::toolbarHeight(22, 1.0), 56);
    EXPECT_FALSE(ModeTitleMetrics::wraps(20.0 / 14));
    EXPECT_TRUE(ModeTitleMetrics::wraps(1.43));
    // A small title still keeps the standard bar.
    EXPECT_DOUBLE_EQ(ModeTitleMetrics::toolbarHeight(12, 1.5), 56);
}

} // namespace
} // namespace velk
