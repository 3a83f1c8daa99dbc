/*
 * Checks the texts and icons that stand for the dashboard tools. One test gives text pairs to
 * wisdomLocaleText() under several locale names. The other installs the wisdom views, then walks
 * the tools and compares the name, guide, glyph, motif and built icon of each, with no page or
 * controller set up.
 */
#include "core/localization/localization.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(DashboardToolLabels, WisdomToolsAreNamedInEnglishOrChinese)
{
    const BilingualText fortune{QStringLiteral("Daily Fortune Sign"), QStringLiteral("每日一签")};
    EXPECT_EQ(wisdomLocaleText(QStringLiteral("de"), fortune), QStringLiteral("Daily Fortune Sign"));
    EXPECT_EQ(wisdomLocaleText(QStringLiteral("zh"), fortune), QStringLiteral("每日一签"));
    // For zh_Hant the result comes from the Chinese half of the pair, which holds simplified
    // characters only: 签 turns into 籤.
    EXPECT_EQ(wisdomLocaleText(QStringLiteral("zh_Hant"), fortune), QStringLiteral("每日一籤"));
    EXPECT_EQ(wisdomLocaleText(QStringLiteral("zh_Hant"),
                               {QString(), QStringLiteral("三枚铜钱投六次，成卦后查阅《周易》。")}),
              QStringLiteral("三枚銅錢投六次，成卦後查閱《周易》。"));
    EXPECT_EQ(wisdomLocaleText(QStringLiteral("zh_Hant"),
                               {QString(), QStringLiteral("按阳历生日查看每日与每周的生活建议。")}),
              QStringLiteral("按陽歷生日查看每日與每周的生活建議。"));
}

TEST(DashboardToolLabels, EveryToolHasNameGuideAndOneGlyphOfItsOwn)
{
    installWisdomToolViews(ToolViewRegistry::instance());
    // The exact texts at the end of this test are English, so l10n() has to answer in English
    // here.
    const AppLocalizations l = l10n();
    QSet<int> glyphs;
    for (DashboardTool tool : allDashboardTools()) {
        EXPECT_FALSE(DashboardToolLabels::label(tool, l).isEmpty()) << toolName(tool).toStdString();
        EXPECT_FALSE(DashboardToolLabels::guide(tool, l).isEmpty()) << toolName(tool).toStdString();
        const auto glyph = DashboardToolLabels::glyph(tool);
        const bool motif = DashboardToolLabels::motif(tool) != nullptr;
        // Exactly one of the two is present: a glyph without a motif, or a motif without a glyph.
        EXPECT_NE(glyph.has_value(), motif);
        if (glyph) {
            EXPECT_FALSE(glyphs.contains(int(*glyph))) << "shared glyph " << toolName(tool).toStdString();
            glyphs.insert(int(*glyph));
        }
        // The built icon has no other owner, so the unique_ptr deletes it on each pass.
        std::unique_ptr<QWidget> icon(DashboardToolLabels::buildIcon(tool));
        EXPECT_EQ(qobject_cast<WisdomToolGlyph*>(icon.get()) != nullptr, motif);
    }
    EXPECT_EQ(DashboardToolLabels::label(DashboardTool::json, l), QStringLiteral("JSON tools"));
    EXPECT_EQ(DashboardToolLabels::guide(DashboardTool::dailyFortune, l),
              QStringLiteral("Draw today\u2019s original sign or pick one at random."));
}

} // namespace
} // namespace velk
