/*
 * Puts the settings, editor and usage pages on show in a rig window, in one test to save pictures
 * of them and in the other to switch the theme under them. Both tests write models and usage
 * records into the in-memory stores before a page is created, push the page, and wait until it
 * reports its data as loaded. The picture test asserts only that the pages open and load; how they
 * look is left to the person viewing the files. Theme and layout direction belong to the whole
 * application, so that test sets both back at its end.
 */
#include "core/design/theme_context.h"
#include "core/widgets/collapsible_section.h"
#include "features/ai/presentation/model_editor_page.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_page.h"
#include "model_pages_rig.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

namespace velk {
namespace {

using test::drainEvents;
using test::waitUntil;

// Renders the model pages for looking at them; run with --gtest_also_run_disabled_tests.
// Pictures go to $VELK_GALLERY_DIR or the temp folder.
QString modelGalleryFolder()
{
    // The fallback is used only when the variable is not set.
    const QString dir =
        qEnvironmentVariable("VELK_GALLERY_DIR", QDir::tempPath() + QStringLiteral("/velk-model-pages"));
    // mkpath also creates missing parents and succeeds when the folder is already there, so asking
    // for the folder again for each picture does no harm.
    QDir().mkpath(dir);
    return dir;
}

CustomModel galleryLocalModel()
{
    CustomModel local;
    local.id = QStringLiteral("l");
    local.name = QStringLiteral("llama3.3");
    local.kind = ModelKind::local;
    local.endpoint = QStringLiteral("http://127.0.0.1:11434/v1");
    return local;
}

TEST(ModelPagesRender, DISABLED_SettingsEditorAndUsage)
{
    test::ModelPagesRig rig({720, 1000});
    const CustomModel local = galleryLocalModel();
    // Starts as a copy, so any field not set below is the same as in the local model.
    CustomModel cloud = local;
    cloud.id = QStringLiteral("c");
    cloud.name = QStringLiteral("gpt-5-mini");
    cloud.kind = ModelKind::internet;
    cloud.endpoint = QStringLiteral("https://api.openai.com/v1");
    rig.secure->put(ModelSettingsStore::key,
                    ModelSettings({local, cloud}, QStringLiteral("c")).toStoredText());
    // The figures fit together: 1200 input and 300 output make the total of 1500. The 800 cached
    // and 120 reasoning tokens are not added on top.
    ModelUsageRecord record;
    record.model = QStringLiteral("gpt-5-mini");
    record.provider = QStringLiteral("OpenAI");
    record.time = Instant::fromMillisecondsSinceEpoch(1'765'000'000'000);
    record.duration = std::chrono::microseconds(2'345'000);
    record.input = 1200;
    record.cachedInput = 800;
    record.output = 300;
    record.reasoning = 120;
    record.total = 1500;
    record.costUsd = 0.0042;
    // The same record goes in twice, which gives the usage page a list of two items.
    rig.preferences->putStringList(ModelUsageStore::key, {record.toStoredItem(), record.toStoredItem()});

    struct Shot {
        const char* name;
        Brightness brightness;
        Qt::LayoutDirection direction;
    };
    // The name becomes part of the file names, as in settings-rtl.png. Right-to-left is pictured
    // in the light theme only.
    const Shot shots[] = {{"light", Brightness::light, Qt::LeftToRight},
                          {"dark", Brightness::dark, Qt::LeftToRight},
                          {"rtl", Brightness::light, Qt::RightToLeft}};
    for (const Shot& shot : shots) {
        // Theme and direction are set before the pages are created, so each page is built under
        // them.
        ThemeContext::instance().apply(shot.brightness);
        QApplication::setLayoutDirection(shot.direction);
        auto* settings = new ModelSettingsPage(rig.services());
        rig.navigator->push(QStringLiteral("/s"), settings);
        ASSERT_TRUE(waitUntil([&] { return settings->settings().has_value(); }));
        drainEvents(20);
        rig.window->grab().save(modelGalleryFolder() +
                                QStringLiteral("/settings-%1.png").arg(QLatin1String(shot.name)));

        // No model is passed, so the editor starts on a new one. It is then looked up as the
        // navigator's top page, and the cast gives null if another page is there.
        settings->openEditor(ModelKind::local, std::nullopt);
        auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
        ASSERT_NE(editor, nullptr);
        // The preset goes first, so that no field it fills can replace the text entered below.
        editor->applyPreset(ModelServicePreset::local().at(0));
        editor->nameField()->setText(QStringLiteral("llama3.3"));
        editor->keyField()->setText(QStringLiteral("secret"));
        editor->advancedSection()->setExpanded(true);
        editor->inputLimitField()->setText(QStringLiteral("8k"));
        // The picture and the pop below both count on the editor still being the top page after
        // this save; otherwise they would act on the settings page.
        editor->save();
        drainEvents(20);
        rig.window->grab().save(modelGalleryFolder() +
                                QStringLiteral("/editor-%1.png").arg(QLatin1String(shot.name)));
        // An empty guard replaces any the editor has set, so its unsaved input cannot hold up the
        // pop.
        rig.navigator->setCloseGuard(editor, {});
        rig.navigator->pop();

        auto* usage = new ModelUsagePage(rig.services().usage);
        rig.navigator->push(QStringLiteral("/u"), usage);
        ASSERT_TRUE(waitUntil([&] { return usage->state() == ModelUsagePage::State::loaded; }));
        drainEvents(20);
        rig.window->grab().save(modelGalleryFolder() +
                                QStringLiteral("/usage-%1.png").arg(QLatin1String(shot.name)));
        // Takes off the usage page and the settings page under it, so the next round starts from
        // the bare root.
        rig.navigator->popToRoot();
        drainEvents();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}

// A theme change re-polishes every widget while it walks a list made beforehand: the settings,
// editor and usage pages, each shown with its content, must come through switches both ways.
TEST(ModelPagesThemeSwitch, EveryPageSurvivesSwitchesWhileShown)
{
    test::ModelPagesRig rig({720, 1000});
    const CustomModel local = galleryLocalModel();
    rig.secure->put(ModelSettingsStore::key, ModelSettings({local}, QStringLiteral("l")).toStoredText());
    ModelUsageRecord record;
    record.model = QStringLiteral("llama3.3");
    record.time = Instant::fromMillisecondsSinceEpoch(1'765'000'000'000);
    record.total = 1500;
    rig.preferences->putStringList(ModelUsageStore::key, {record.toStoredItem()});

    auto* settings = new ModelSettingsPage(rig.services());
    rig.navigator->push(QStringLiteral("/s"), settings);
    ASSERT_TRUE(waitUntil([&] { return settings->settings().has_value(); }));
    // Goes dark, then light, so each call ends in the theme the next one starts from. Draining
    // after each change lets queued work run under that theme before the next switch.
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
    editor->advancedSection()->setExpanded(true);
    switchBothWays();
    rig.navigator->setCloseGuard(editor, {});
    rig.navigator->pop();
    auto* usage = new ModelUsagePage(rig.services().usage);
    rig.navigator->push(QStringLiteral("/u"), usage);
    ASSERT_TRUE(waitUntil([&] { return usage->state() == ModelUsagePage::State::loaded; }));
    switchBothWays();
    // The real test is getting this far without a crash; this only confirms that the page is still
    // on show.
    EXPECT_TRUE(usage->isVisible());
    rig.navigator->popToRoot();
    drainEvents();
}

} // namespace
} // namespace velk
