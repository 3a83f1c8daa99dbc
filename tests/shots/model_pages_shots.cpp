// The model settings page, the editor with its advanced section open and the usage page in light,
// dark and right to left.
#include "shots/shots_directory.h"

#include "ai_screens/model_pages_rig.h"
#include "core/design/theme_context.h"
#include "core/widgets/collapsible_section.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/data/model_usage_store.h"
#include "features/ai/presentation/model_editor_page.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_page.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

// Three looks with three pages each give nine files, such as editor-dark.png. One rig serves all
// the looks: the stored data is written once, and the navigator is emptied back to its root after
// each look.
TEST(ModelPagesShots, SettingsEditorAndUsage)
{
    ModelPagesRig rig({720, 1000});
    const CustomModel local = galleryLocalModel();
    // The copy takes over everything set on the local model except the four fields changed below.
    // The id must differ, since the settings refer to a model by it.
    CustomModel cloud = local;
    cloud.id = QStringLiteral("c");
    cloud.name = QStringLiteral("gpt-5-mini");
    cloud.kind = ModelKind::internet;
    cloud.endpoint = QStringLiteral("https://api.openai.com/v1");
    // Stored before a settings page exists, so the page finds both models when it loads. The
    // second argument repeats the id of the internet model.
    rig.secure->put(ModelSettingsStore::key,
                    ModelSettings({local, cloud}, QStringLiteral("c")).toStoredText());
    ModelUsageRecord record;
    record.model = QStringLiteral("gpt-5-mini");
    record.provider = QStringLiteral("OpenAI");
    record.time = Instant::fromMillisecondsSinceEpoch(1'765'000'000'000);
    // 2,345,000 microseconds are 2.345 seconds.
    record.duration = std::chrono::microseconds(2'345'000);
    record.input = 1200;
    record.cachedInput = 800;
    record.output = 300;
    record.reasoning = 120;
    // The total is input plus output, 1200 + 300 = 1500. The 800 cached tokens are part of the
    // input and the 120 reasoning tokens part of the output, so neither is added again.
    record.total = 1500;
    record.costUsd = 0.0042;
    // The same record twice gives the usage page two entries, which add up to 3000 tokens and
    // 0.0084 dollars.
    rig.preferences->putStringList(ModelUsageStore::key, {record.toStoredItem(), record.toStoredItem()});

    struct Shot {
        const char* name;
        Brightness brightness;
        Qt::LayoutDirection direction;
    };
    const Shot shots[] = {{"light", Brightness::light, Qt::LeftToRight},
                          {"dark", Brightness::dark, Qt::LeftToRight},
                          {"rtl", Brightness::light, Qt::RightToLeft}};
    const QString folder = shotsDirectory(QStringLiteral("ai_screens"));
    for (const Shot& shot : shots) {
        ThemeContext::instance().apply(shot.brightness);
        QApplication::setLayoutDirection(shot.direction);
        auto* settings = new ModelSettingsPage(rig.services());
        rig.navigator->push(QStringLiteral("/s"), settings);
        // The settings arrive after the page is pushed, and until then settings() is empty.
        ASSERT_TRUE(waitUntil([&] { return settings->settings().has_value(); }));
        drainEvents(20);
        rig.window->grab().save(folder + QStringLiteral("/settings-%1.png").arg(QLatin1String(shot.name)));

        // Without an existing model to edit, the editor opens for a new one.
        settings->openEditor(ModelKind::local, std::nullopt);
        // The cast gives null when the page on top is not an editor, which ends the test here and
        // not in the calls below.
        auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
        ASSERT_NE(editor, nullptr);
        // The preset goes first, so the name and the key typed afterwards are the values that
        // stay.
        editor->applyPreset(ModelServicePreset::local().at(0));
        editor->nameField()->setText(QStringLiteral("llama3.3"));
        editor->keyField()->setText(QStringLiteral("secret"));
        editor->advancedSection()->setExpanded(true);
        editor->inputLimitField()->setText(QStringLiteral("8k"));
        // The limit field holds 8k and not a plain number when this runs. The grab and the pop()
        // below count on the editor still being on top afterwards.
        editor->save();
        drainEvents(20);
        rig.window->grab().save(folder + QStringLiteral("/editor-%1.png").arg(QLatin1String(shot.name)));
        // An empty guard takes the place of the editor's own, so that unsaved fields cannot hold
        // up the pop().
        rig.navigator->setCloseGuard(editor, {});
        rig.navigator->pop();

        auto* usage = new ModelUsagePage(rig.services().usage);
        // The settings page is still on the stack at this point, so the usage page goes on top of
        // it, and popToRoot() below removes both.
        rig.navigator->push(QStringLiteral("/u"), usage);
        ASSERT_TRUE(waitUntil([&] { return usage->state() == ModelUsagePage::State::loaded; }));
        drainEvents(20);
        rig.window->grab().save(folder + QStringLiteral("/usage-%1.png").arg(QLatin1String(shot.name)));
        rig.navigator->popToRoot();
        drainEvents();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}
