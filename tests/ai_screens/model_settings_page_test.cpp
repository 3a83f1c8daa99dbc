/*
 * Tests the model settings page by filling the in-memory secure store, opening the page, working
 * its rows, menus and dialogs, and comparing what it shows with what the store then holds. The
 * fixture's open() returns once loading has succeeded or failed, so whatever the first load should
 * see, a failure included, is set up before it. Saves may finish after the action that starts
 * them; tests therefore wait for saving() to end, or for the editor to leave the top, before they
 * read the result.
 */
#include "features/ai/presentation/model_editor_page.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_page.h"
#include "features/ai/presentation/user_center_page.h"
#include "model_pages_rig.h"

#include "core/design/theme_context.h"
#include "core/widgets/keyboard_navigation.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velk {
namespace {

using test::drainEvents;
using test::ModelPagesRig;
using test::waitUntil;

// The kind also picks the endpoint. With the default kind, storedModel("a", "A") gets the cloud
// address that the subtitle checks below expect.
CustomModel storedModel(const char* id, const char* name, ModelKind kind = ModelKind::internet)
{
    CustomModel model;
    model.id = QString::fromLatin1(id);
    model.name = QString::fromLatin1(name);
    model.kind = kind;
    model.endpoint = kind == ModelKind::local ? QStringLiteral("http://127.0.0.1:11434/v1")
                                              : QStringLiteral("https://api.openai.com/v1");
    return model;
}

class ModelSettingsPageTest : public ::testing::Test {
protected:
    // Writes the text form directly, without going through the page, so even a model that the page
    // would refuse to save can be stored.
    void store(const ModelSettings& settings)
    {
        rig.secure->put(ModelSettingsStore::key, settings.toStoredText());
    }
    // Reads the store anew on each call. Nothing under the key gives nullopt, so tests that
    // dereference the result count on a value being there.
    std::optional<ModelSettings> stored() const
    {
        const std::optional<QString> text = rig.secure->value(ModelSettingsStore::key);
        if (!text)
            return std::nullopt;
        return ModelSettings::fromStoredText(*text);
    }
    ModelSettingsPage* open()
    {
        auto* page = new ModelSettingsPage(rig.services());
        rig.navigator->push(QStringLiteral("/model-settings"), page);
        // Either outcome ends the wait, which lets the failure test use this helper too. On a
        // timeout the failure is recorded and the page is still returned.
        EXPECT_TRUE(waitUntil([page] { return page->settings() || page->loadFailed(); }));
        return page;
    }
    void choose(ModelSettingsPage* page, const QString& id, ModelSettingsPage::ModelAction action)
    {
        // Looks the button up at each call, because a change to the models can rebuild the rows.
        QToolButton* button = page->menuButtonFor(id);
        ASSERT_NE(button, nullptr);
        for (QAction* item : button->menu()->actions()) {
            // Items are matched by the action number in their data, so neither their text nor
            // their position matters.
            if (item->data().toInt() == int(action)) {
                item->trigger();
                drainEvents();
                // Leaves at once, since the action may have rebuilt the list along with the menu
                // being walked.
                return;
            }
        }
        FAIL() << "no such action";
    }

    // GoogleTest makes a new fixture for each test, so every test starts with its own window and
    // empty stores.
    ModelPagesRig rig;
};

TEST_F(ModelSettingsPageTest, EmptySettingsShowThreeSectionHeaders)
{
    // An empty store counts as a successful load of no models, not as a failure.
    ModelSettingsPage* page = open();
    EXPECT_EQ(page->title(), QStringLiteral("Model settings"));
    ASSERT_EQ(page->sectionHeaders().size(), 3);
    EXPECT_EQ(page->sectionHeaders()[0]->title(), QStringLiteral("Local model"));
    EXPECT_EQ(page->sectionHeaders()[1]->title(), QStringLiteral("Cloud model"));
    EXPECT_EQ(page->sectionHeaders()[2]->title(), QStringLiteral("Custom model"));
    EXPECT_TRUE(page->modelRows().isEmpty());
    EXPECT_TRUE(page->progressBar()->isHidden());
    // isVisibleTo asks whether the label would show if the page did, so the answer does not depend
    // on the window being visible.
    EXPECT_FALSE(page->failureLabel()->isVisibleTo(page));
}

TEST_F(ModelSettingsPageTest, TheFirstModelAddedBecomesTheDefault)
{
    ModelSettingsPage* page = open();
    QTest::mouseClick(page->sectionHeaders()[0], Qt::LeftButton);
    drainEvents();
    auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->kind(), ModelKind::local);
    editor->applyPreset(ModelServicePreset::local().at(0));
    editor->nameField()->setText(QStringLiteral("llama"));
    editor->save();
    // A successful save closes the editor, so the page being back on top is the sign that the
    // store can be read.
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->isOnTop(page); }));
    ASSERT_TRUE(stored());
    ASSERT_EQ(stored()->models().size(), 1);
    // Nobody chose a default here: the only model has to have received that role during the save.
    EXPECT_EQ(stored()->defaultId(), stored()->models()[0].id);
    ASSERT_EQ(page->modelRows().size(), 1);
    EXPECT_EQ(page->modelRows()[0]->title(), QStringLiteral("llama"));
    EXPECT_EQ(page->modelRows()[0]->subtitle(), QStringLiteral("Default model · http://127.0.0.1:11434/v1"));
}

TEST_F(ModelSettingsPageTest, OnlyOtherModelsOfferSetAsDefault)
{
    store(ModelSettings({storedModel("a", "A"), storedModel("b", "B")}, QStringLiteral("a")));
    ModelSettingsPage* page = open();
    using A = ModelSettingsPage::ModelAction;
    // "a" is already the default, so its menu leaves out makeDefault; the menu of "b" has it
    // between the other two.
    EXPECT_EQ(page->actionsFor(QStringLiteral("a")), (QList<A>{A::edit, A::remove}));
    EXPECT_EQ(page->actionsFor(QStringLiteral("b")), (QList<A>{A::edit, A::makeDefault, A::remove}));
    EXPECT_EQ(page->menuButtonFor(QStringLiteral("b"))->accessibleName(), QStringLiteral("Actions for B"));
    EXPECT_EQ(page->rowFor(QStringLiteral("b"))->subtitle(), QStringLiteral("https://api.openai.com/v1"));

    choose(page, QStringLiteral("b"), A::makeDefault);
    // Waits for both the store and the page, because the menu checked next depends on the page
    // having taken over the new default.
    ASSERT_TRUE(waitUntil([&] { return !page->saving() && stored()->defaultId() == QStringLiteral("b"); }));
    EXPECT_EQ(page->actionsFor(QStringLiteral("b")), (QList<A>{A::edit, A::remove}));
}

TEST_F(ModelSettingsPageTest, DeletingTheDefaultPromotesTheFirstRemaining)
{
    // The default sits in the middle on purpose. Removing "b" from a, b, c leaves a, c, and the
    // expected "a" tells promotion of the first model apart from promotion of the next one, which
    // would give "c".
    store(ModelSettings({storedModel("a", "A"), storedModel("b", "B"), storedModel("c", "C")},
                        QStringLiteral("b")));
    ModelSettingsPage* page = open();
    choose(page, QStringLiteral("b"), ModelSettingsPage::ModelAction::remove);
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    EXPECT_EQ(rig.choiceTitle(), QStringLiteral("Delete model configuration"));
    rig.answerChoice(true);
    ASSERT_TRUE(waitUntil([&] { return !page->saving() && stored()->models().size() == 2; }));
    EXPECT_EQ(stored()->defaultId(), QStringLiteral("a"));
    EXPECT_EQ(page->modelRows().size(), 2);

    // Deleting the rest removes the stored value altogether.
    for (const char* id : {"a", "c"}) {
        // "a" is the default by now, so this loop deletes a default twice, the second time with no
        // model left to promote.
        choose(page, QString::fromLatin1(id), ModelSettingsPage::ModelAction::remove);
        ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
        rig.answerChoice(true);
        ASSERT_TRUE(waitUntil([&] { return !page->saving(); }));
    }
    // The key itself has to be gone; an empty list written under it would not pass.
    ASSERT_TRUE(waitUntil([&] { return !rig.secure->contains(ModelSettingsStore::key); }));
    EXPECT_EQ(page->sectionHeaders().size(), 3);
    EXPECT_TRUE(page->modelRows().isEmpty());
}

TEST_F(ModelSettingsPageTest, CancellingOrDismissingTheDeleteWritesNothing)
{
    store(ModelSettings({storedModel("a", "A")}));
    ModelSettingsPage* page = open();
    // Counted after the setup has made its own write, so any increase comes from the two attempts
    // below.
    const int writes = rig.secure->writeCount();
    choose(page, QStringLiteral("a"), ModelSettingsPage::ModelAction::remove);
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    rig.answerChoice(false);
    choose(page, QStringLiteral("a"), ModelSettingsPage::ModelAction::remove);
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    // Escape is the second way out of the dialog and must have the same effect as the reject
    // button.
    rig.dismissDialog(modelDialogNames::choice);
    drainEvents();
    EXPECT_EQ(rig.secure->writeCount(), writes);
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(page->modelRows().size(), 1);
}

TEST_F(ModelSettingsPageTest, AStoredInvalidModelMakesADefaultChangeFail)
{
    CustomModel broken = storedModel("bad", "Bad");
    // A timeout of zero is what makes this model invalid. It gets in because store() bypasses the
    // page.
    broken.timeoutSeconds = 0;
    store(ModelSettings({storedModel("a", "A"), broken}, QStringLiteral("bad")));
    ModelSettingsPage* page = open();
    EXPECT_EQ(page->modelRows().size(), 2) << "invalid models are listed";
    // Only the default changes, to a valid model, yet the save must fail because the invalid one
    // is part of the same settings.
    choose(page, QStringLiteral("a"), ModelSettingsPage::ModelAction::makeDefault);
    ASSERT_TRUE(waitUntil([&] { return rig.bar->isShowing(); }));
    EXPECT_EQ(rig.bar->text(),
              QStringLiteral("Could not save the change. Check this device’s secure storage."));
    // The page and the store must both keep the old default, so that a failed save does not leave
    // them showing different things.
    EXPECT_EQ(page->settings()->defaultId(), QStringLiteral("bad"));
    EXPECT_EQ(stored()->defaultId(), QStringLiteral("bad"));
}

TEST_F(ModelSettingsPageTest, AFailedLoadOffersRetry)
{
    // Set before open(), so the very first load runs into it.
    rig.secure->setReadFailure(SecureStoreFailure::unavailable);
    ModelSettingsPage* page = open();
    EXPECT_TRUE(page->loadFailed());
    EXPECT_TRUE(page->failureLabel()->isVisibleTo(page));
    EXPECT_EQ(page->failureLabel()->text(), QStringLiteral("Couldn’t read model settings."));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_TRUE(page->sectionHeaders().isEmpty());
    // Nothing can be written without loaded settings.
    page->handleAction(ModelSettingsPage::ModelAction::remove, storedModel("a", "A"));
    // Gives a dialog the chance to appear, so that finding none means something.
    drainEvents();
    EXPECT_EQ(rig.dialog(modelDialogNames::choice), nullptr);

    // The read error is lifted and a model stored before the click, so the retry has something to
    // load.
    rig.secure->setReadFailure(std::nullopt);
    store(ModelSettings({storedModel("a", "A")}));
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->settings().has_value(); }));
    EXPECT_FALSE(page->loadFailed());
    EXPECT_FALSE(page->failureLabel()->isVisibleTo(page));
    EXPECT_EQ(page->modelRows().size(), 1);
}

TEST_F(ModelSettingsPageTest, WhileSavingTapsAndMenusAreOff)
{
    // No default is named, and the checks below expect "a", the first model, to be shown as the
    // default.
    store(ModelSettings({storedModel("a", "A"), storedModel("b", "B")}));
    ModelSettingsPage* page = open();
    // Holding the store keeps the save unfinished, so the page can be checked in the middle of it
    // without depending on timing.
    rig.secure->setHeld(true);
    choose(page, QStringLiteral("b"), ModelSettingsPage::ModelAction::makeDefault);
    ASSERT_TRUE(page->saving());
    EXPECT_FALSE(page->progressBar()->isHidden());
    EXPECT_FALSE(page->sectionHeaders()[0]->isEnabled());
    EXPECT_FALSE(page->rowFor(QStringLiteral("a"))->isEnabled());
    EXPECT_FALSE(page->menuButtonFor(QStringLiteral("a"))->isEnabled());
    // The list keeps the old default until the save succeeds.
    EXPECT_EQ(page->rowFor(QStringLiteral("a"))->subtitle(),
              QStringLiteral("Default model · https://api.openai.com/v1"));
    // Holding is switched off before the waiting work is let go, and only then can the save end.
    rig.secure->setHeld(false);
    rig.secure->release();
    ASSERT_TRUE(waitUntil([&] { return !page->saving(); }));
    EXPECT_EQ(page->rowFor(QStringLiteral("b"))->subtitle(),
              QStringLiteral("Default model · https://api.openai.com/v1"));
}

TEST_F(ModelSettingsPageTest, EditingReplacesTheModelInPlace)
{
    store(ModelSettings({storedModel("a", "A"), storedModel("b", "B")}));
    ModelSettingsPage* page = open();
    QTest::mouseClick(page->rowFor(QStringLiteral("b")), Qt::LeftButton);
    drainEvents();
    auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("B"));
    editor->nameField()->setText(QStringLiteral("B2"));
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->isOnTop(page); }));
    // Still two models, with "b" in second place: the edit replaced the entry and did not append
    // one.
    ASSERT_EQ(stored()->models().size(), 2);
    EXPECT_EQ(stored()->models()[1].id, QStringLiteral("b"));
    EXPECT_EQ(stored()->models()[1].name, QStringLiteral("B2"));
    EXPECT_EQ(page->rowFor(QStringLiteral("b"))->title(), QStringLiteral("B2"));
}

// Saving in the editor rebuilds the list under it; the keyboard still comes back to what opened
// the editor: the model's row, or the header of the section a model was added to.
TEST_F(ModelSettingsPageTest, AfterASaveTheKeyboardIsBackOnTheRowThatOpenedTheEditor)
{
    // Installed here because the test opens the editor with the Space key and follows the focus
    // afterwards.
    KeyboardNavigation::install();
    store(ModelSettings({storedModel("a", "A"), storedModel("b", "B")}));
    ModelSettingsPage* page = open();
    // QApplication::focusWidget() reports a widget only in the active window, so the window is
    // activated first.
    rig.window->activateWindow();
    drainEvents();
    page->rowFor(QStringLiteral("b"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->rowFor(QStringLiteral("b")), Qt::Key_Space);
    drainEvents();
    auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
    ASSERT_NE(editor, nullptr);
    editor->nameField()->setText(QStringLiteral("B2"));
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->isOnTop(page); }));
    drainEvents();
    // The row is looked up again because the save rebuilt the list; the focus has to be on the new
    // row for "b", not on the earlier object.
    EXPECT_EQ(QApplication::focusWidget(), page->rowFor(QStringLiteral("b")));

    // Fetched only now, after the first rebuild. The second save rebuilds the list again, so the
    // last check asks for the header once more and does not reuse this pointer.
    ModelListRow* internet = page->sectionHeaders()[1];
    internet->setFocus(Qt::TabFocusReason);
    QTest::keyClick(internet, Qt::Key_Space);
    drainEvents();
    editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
    ASSERT_NE(editor, nullptr);
    editor->endpointField()->setText(QStringLiteral("api.openai.com"));
    editor->nameField()->setText(QStringLiteral("gpt"));
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->isOnTop(page); }));
    drainEvents();
    // The two stored models plus the new one; this confirms the save before the focus is judged.
    ASSERT_EQ(page->settings()->models().size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), page->sectionHeaders()[1]);
}

// In a right-to-left window the introduction, which falls back to English there, starts at the
// page's start edge like the rows under it, while its words still read left to right.
TEST_F(ModelSettingsPageTest, InRightToLeftTheIntroductionStartsWhereTheRowsStart)
{
    ModelSettingsPage* page = open();
    // The direction changes after the page is open, so the page has to follow the change while it
    // is shown.
    rig.window->setLayoutDirection(Qt::RightToLeft);
    drainEvents();
    QLabel* intro = page->descriptionLabel();
    EXPECT_EQ(intro->layoutDirection(), Qt::LeftToRight);
    // Where the ink lies: its rightmost column is at the label's right edge, as the rows' titles are.
    const QImage picture = intro->grab().toImage();
    // The corner pixel stands for the background; every pixel of another colour counts as ink.
    const QColor ground = picture.pixelColor(0, 0);
    // Stays at -1 if no ink is found, which fails the check below, so a blank label cannot pass.
    int rightmost = -1;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) != ground)
                rightmost = x;
    // Allows a gap of a few pixels: in a picture 600 wide, ink has to reach column 592 or beyond.
    // Text placed at the left would normally end well short of that.
    EXPECT_GE(rightmost, picture.width() - 8);
    rig.window->setLayoutDirection(Qt::LeftToRight);
    drainEvents();
}

// The row's menu button reads against its card: its dots reach 4.5:1 in both themes.
TEST_F(ModelSettingsPageTest, TheMenuDotsStandOutInBothThemes)
{
    store(ModelSettings({storedModel("a", "A")}));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(int(brightness));
        // Applied before the page is opened, so the page is built in the theme being measured.
        ThemeContext::instance().apply(brightness);
        ModelSettingsPage* page = open();
        drainEvents();
        QToolButton* button = page->menuButtonFor(QStringLiteral("a"));
        ASSERT_NE(button, nullptr);
        // Drawn with the card behind it: the button itself is transparent.
        QWidget* card = button->parentWidget()->parentWidget();
        // The whole card is drawn and the button's area then cut out of it, which keeps the card's
        // colour behind the dots.
        const QImage whole = card->grab().toImage();
        const QImage picture = whole.copy(QRect(button->mapTo(card, QPoint(0, 0)), button->size()));
        // A pixel just inside the corner is taken as the background, away from the dots.
        const QColor ground = picture.pixelColor(1, 1);
        // Relative luminance as WCAG defines it: each channel is made linear and then weighted,
        // which gives 0 for black and 1 for white.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // Two equal colours have a contrast of 1, the lowest ratio there is.
        double strongest = 1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const double a = luminance(picture.pixelColor(x, y));
                const double b = luminance(ground);
                // The lighter value goes on top whichever it is, so one formula serves both
                // themes; white on black gives 1.05 / 0.05 = 21. Keeping the maximum measures the
                // solid part of the dots and not their softened edges.
                strongest = std::max(strongest, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
            }
        EXPECT_GE(strongest, 4.5);
        // Takes this round's page off, so the next theme starts with a new one.
        rig.navigator->pop();
        drainEvents();
    }
    ThemeContext::instance().apply(Brightness::light);
}

TEST_F(ModelSettingsPageTest, AFailedSaveFromTheEditorStaysInTheEditor)
{
    ModelSettingsPage* page = open();
    QTest::mouseClick(page->sectionHeaders()[1], Qt::LeftButton);
    drainEvents();
    auto* editor = qobject_cast<ModelEditorPage*>(rig.navigator->topPage());
    ASSERT_NE(editor, nullptr);
    editor->endpointField()->setText(QStringLiteral("api.openai.com"));
    editor->nameField()->setText(QStringLiteral("gpt"));
    // Set after the page has loaded and the fields are filled, so the save is the step that fails.
    rig.secure->setWriteFailure(SecureStoreFailure::accessDenied);
    editor->save();
    // The editor is not expected to close, so the end of saving() is the signal to wait for here.
    ASSERT_TRUE(waitUntil([&] { return !editor->saving(); }));
    EXPECT_TRUE(rig.navigator->isOnTop(editor));
    ASSERT_TRUE(editor->status());
    EXPECT_TRUE(editor->status()->error);
    // The page behind the editor must not list a model that never reached the store.
    EXPECT_TRUE(page->settings()->models().isEmpty());
}

TEST_F(ModelSettingsPageTest, TheUsageEntryOpensTheUsagePage)
{
    ModelSettingsPage* page = open();
    EXPECT_EQ(page->usageEntry()->title(), QStringLiteral("Token usage"));
    QTest::mouseClick(page->usageEntry(), Qt::LeftButton);
    EXPECT_NE(qobject_cast<ModelUsagePage*>(rig.navigator->topPage()), nullptr);
}

TEST_F(ModelSettingsPageTest, TheLinkCallsBackOnlyWhileItIsStillThere)
{
    int returned = 0;
    auto* holder = new QWidget;
    // Replaces the rig's empty root with one that can hold the link, so the link remains in the
    // navigator under the page it opens.
    rig.navigator->setRootPage(holder);
    // A QPointer turns null when its object is deleted, so it does not dangle after the delete
    // below.
    QPointer<ModelSettingsLink> link = new ModelSettingsLink(
        rig.services(), [&returned] { ++returned; }, holder);
    EXPECT_EQ(link->text(), QStringLiteral("Model settings"));
    link->click();
    ASSERT_NE(qobject_cast<ModelSettingsPage*>(rig.navigator->topPage()), nullptr);
    // Opening the page must not call back; the call comes when the page is popped.
    EXPECT_EQ(returned, 0);
    rig.navigator->pop();
    EXPECT_EQ(returned, 1);

    link->click();
    // Deletes the link while its page is still open. The pop that follows must not run the
    // callback, so the count stays at 1.
    delete link.data();
    rig.navigator->pop();
    drainEvents();
    EXPECT_EQ(returned, 1);
}

TEST_F(ModelSettingsPageTest, ALinkMadeFromAFactoryOpensItsPage)
{
    int made = 0;
    auto* holder = new QWidget;
    rig.navigator->setRootPage(holder);
    // The services are captured by value, so the factory holds its own share of the stores. The
    // link gets no callback here.
    auto* link = new ModelSettingsLink(
        [&made, services = rig.services()]() -> QWidget* {
            ++made;
            return new ModelSettingsPage(services);
        },
        {}, holder);
    link->click();
    // One click must run the factory exactly once.
    EXPECT_EQ(made, 1);
    EXPECT_NE(qobject_cast<ModelSettingsPage*>(rig.navigator->topPage()), nullptr);
    // Without a factory there is nothing to open.
    ModelSettingsLink idle(std::function<QWidget*()>{}, {}, holder);
    // This link is on the stack although holder is its parent. That works because it is destroyed
    // at the end of the test, before the rig, and a QObject removes itself from its parent when
    // destroyed.
    EXPECT_FALSE(idle.isEnabled());
}

} // namespace
} // namespace velk
