/*
 * Switches the theme to dark and back under the settings, editor and usage pages while each is on
 * top. A model and a usage record are stored first, so that the pages have content to restyle. The
 * settings page stays in the navigator until the end, below the editor and later the usage page.
 */
#include "core/design/theme_context.h"
#include "core/widgets/collapsible_section.h"
#include "features/ai/presentation/model_editor_page.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_page.h"
#include "model_pages_rig.h"

#include <QApplication>
#include <QLineEdit>

namespace velk {
namespace {

using test::drainEvents;
using test::waitUntil;

// A theme change re-polishes every widget while it walks a list made beforehand: the settings,
// editor and usage pages, each shown with its content, must come through switches both ways.
TEST(ModelPagesThemeSwitch, EveryPageSurvivesSwitchesWhileShown)
{
    test::ModelPagesRig rig({720, 1000});
    const CustomModel local = test::galleryLocalModel();
    rig.secure->put(ModelSettingsStore::key, ModelSettings({local}, QStringLiteral("l")).toStoredText());
    ModelUsageRecord record;
    record.model = QStringLiteral("llama3.3");
    record.time = Instant::fromMillisecondsSinceEpoch(1'765'000'000'000);
    record.total = 1500;
    rig.preferences->putStringList(ModelUsageStore::key, {record.toStoredItem()});

    auto* settings = new ModelSettingsPage(rig.services());
    rig.navigator->push(QStringLiteral("/s"), settings);
    ASSERT_TRUE(waitUntil([&] { return settings->settings().has_value(); }));
    // Ends on light, so the next call again begins with a real change to dark.
    const auto switchBothWays = [] {
        for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
            ThemeContext::instance().apply(brightness);
            drainEvents();
        }
    };
    switchBothWays();
    settings->openEditor(ModelKind::local, std::nullopt);
    auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
    ASSERT_NE(editor, nullptr);
    // Opened so that the section's content is on show during the switch too.
    editor->advancedSection()->setExpanded(true);
    switchBothWays();
    // Without a guard the pop cannot be held up, and the usage page then goes directly above the
    // settings page.
    rig.navigator->setCloseGuard(editor, {});
    rig.navigator->pop();
    auto* usage = new ModelUsagePage(rig.services().usage);
    rig.navigator->push(QStringLiteral("/u"), usage);
    ASSERT_TRUE(waitUntil([&] { return usage->state() == ModelUsagePage::State::loaded; }));
    switchBothWays();
    // Reaching this line is the main result; the check adds that the page was not hidden on the
    // way.
    EXPECT_TRUE(usage->isVisible());
    rig.navigator->popToRoot();
    drainEvents();
}

} // namespace
} // namespace velk
