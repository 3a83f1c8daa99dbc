/*
 * Drives the real model editor page inside a navigator and a window, with a scripted HTTP server
 * at the far end and a save operation that only records what it is given. Tests open pages through
 * the fixture, act on them by keystrokes, clicks or direct calls, and read back fields, status
 * line, dialogs and navigator depth. Saves, checks and dialogs finish through the event loop, so
 * their results are awaited, while busy states are read straight after the call. Theme, language
 * and layout direction outlive a page, so the tests that change them set them back at the end.
 */
#include "core/design/theme_context.h"
#include "core/localization/app_language.h"
#include "core/localization/localization.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/dialog_scrim.h"
#include "features/ai/presentation/model_editor_page.h"
#include "model_pages_rig.h"
#include "support/scripted_http_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace velk {
namespace {

using test::drainEvents;
using test::HttpScript;
using test::ModelPagesRig;
using test::ScriptedHttpServer;
using test::waitUntil;

// What the page handed to its save operation, and what the operation answers.
struct SaveLog {
    // One entry for each save that reached the operation, refused or not, in the order of the
    // calls.
    QList<CustomModel> models;
    bool answer = true;
};

// Both arguments are taken by value because the coroutine runs on after its caller has returned,
// and references could dangle by then.
QCoro::Task<bool> recordSave(std::shared_ptr<SaveLog> log, CustomModel model)
{
    auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(0));
    // The zero-length sleep suspends the save once, so save() returns while the page is still
    // saving and a test can look at that state. It also means that the log is filled later, and
    // tests have to wait for it.
    co_await sleepForTask;
    log->models.append(model);
    co_return log->answer;
}

HttpScript editorJson(const QByteArray& body)
{
    return HttpScript::response(200, body, {{"content-type", "application/json"}});
}

class ModelEditorPageTest : public ::testing::Test {
protected:
    // Puts a page on top of the navigator and lets pending events run, so that it is laid out when
    // the test gets it. Without a model the page adds a new one, with a model it edits that one.
    // The pointer is good only while the page is open, as a page that was left gets deleted.
    ModelEditorPage* open(ModelKind kind, std::optional<CustomModel> model = std::nullopt)
    {
        // The lambda holds its own shared pointer to the log, so a save still under way never
        // writes to a log that is gone.
        auto* page = new ModelEditorPage(
            kind, std::move(model), [log = log](CustomModel m) { return recordSave(log, std::move(m)); },
            rig.services());
        rig.navigator->push(QStringLiteral("/model-editor"), page);
        drainEvents();
        return page;
    }
    // A local model at the test server.
    ModelEditorPage* openAtServer(const QString& name = QStringLiteral("m"))
    {
        // No API key is set, so a test that needs one types it. The address ends in /v1, and the
        // scripts are therefore registered under /v1/models and /v1/chat/completions.
        CustomModel model;
        model.id = QStringLiteral("served");
        model.endpoint = server.url(QStringLiteral("/v1")).toString();
        model.name = name;
        model.kind = ModelKind::local;
        return open(ModelKind::local, model);
    }
    // Sends key events as a user would. They add to the text at the cursor, whereas setText()
    // replaces it all.
    void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    ModelPagesRig rig;
    ScriptedHttpServer server;
    std::shared_ptr<SaveLog> log = std::make_shared<SaveLog>();
};

TEST_F(ModelEditorPageTest, BackWithoutTypingClosesAtOnce)
{
    ModelEditorPage* page = open(ModelKind::local);
    EXPECT_EQ(page->title(), QStringLiteral("Add Local model"));
    EXPECT_FALSE(page->dirty());
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(rig.navigator->depth(), 0);
    // The page is gone and no question was asked on the way.
    EXPECT_EQ(rig.dialog(modelDialogNames::choice), nullptr);
}

TEST_F(ModelEditorPageTest, AfterAKeystrokeBackAsksAndDiscardStoresNothing)
{
    ModelEditorPage* page = open(ModelKind::internet);
    type(page->endpointField(), QStringLiteral("a"));
    EXPECT_TRUE(page->dirty());

    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    EXPECT_EQ(rig.choiceTitle(), QStringLiteral("Discard changes?"));
    // The page counts as leaving while the question is open. The answer that keeps it must reset
    // this, and the next back has to ask again.
    EXPECT_TRUE(page->leaving());
    rig.answerChoice(false);
    EXPECT_TRUE(rig.navigator->isOnTop(page));
    EXPECT_EQ(page->endpointField()->text(), QStringLiteral("a"));
    EXPECT_FALSE(page->leaving());

    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    rig.answerChoice(true);
    EXPECT_EQ(rig.navigator->depth(), 0);
    EXPECT_TRUE(log->models.isEmpty());
}

TEST_F(ModelEditorPageTest, TheDiscardQuestionSaysWhatIsLostOnADimmedWindowAndStaysCentred)
{
    ModelEditorPage* page = open(ModelKind::internet);
    type(page->nameField(), QStringLiteral("x"));
    page->goBack();
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    QDialog* dialog = rig.dialog(modelDialogNames::choice);
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("modelDialogMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              QStringLiteral("Your changes to this model are not saved yet and will be lost."));
    // The keyboard is in the question, on the answer that keeps the page.
    EXPECT_EQ(rig.window->focusWidget(),
              dialog->findChild<QPushButton*>(QString::fromLatin1(modelDialogNames::choiceReject)));
    // The scrim may be deleted along with the dialog, so it is held by a QPointer, and the last
    // check accepts both a deleted and a hidden scrim.
    QPointer<DialogScrim> scrim = dynamic_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisible());
    // The window is resized while the question is open, first wide and then narrow, so the layer
    // and the dialog have to follow rather than keep their first geometry.
    for (const QSize size : {QSize(1280, 800), QSize(400, 700)}) {
        SCOPED_TRACE(size.width());
        rig.window->resize(size);
        drainEvents();
        EXPECT_EQ(scrim->geometry(), rig.window->rect());
        const QRect placed = dialog->geometry();
        EXPECT_TRUE(scrim->rect().contains(placed));
        // QRect::center() gives whole pixels, so an odd difference in size can move it by one.
        EXPECT_LE(std::abs(placed.center().x() - scrim->rect().center().x()), 1);
        EXPECT_LE(std::abs(placed.center().y() - scrim->rect().center().y()), 1);
        // The wrapped message is whole at the dialog's width.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    }
    rig.dismissDialog(modelDialogNames::choice);
    EXPECT_FALSE(scrim && scrim->isVisible());
}

TEST_F(ModelEditorPageTest, DismissingTheDiscardDialogStays)
{
    ModelEditorPage* page = open(ModelKind::internet);
    type(page->nameField(), QStringLiteral("x"));
    page->goBack();
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    // A second back while asking opens no second dialog.
    page->goBack();
    drainEvents();
    // The children are counted because rig.dialog() hands back a single dialog and would not
    // reveal a second one.
    EXPECT_EQ(rig.window->findChildren<QDialog*>(QString::fromLatin1(modelDialogNames::choice)).size(), 1);
    rig.dismissDialog(modelDialogNames::choice);
    EXPECT_TRUE(rig.navigator->isOnTop(page));
}

TEST_F(ModelEditorPageTest, TheKeyIsHiddenAndShowingItIsNoEdit)
{
    ModelEditorPage* page = open(ModelKind::internet);
    EXPECT_EQ(page->keyField()->echoMode(), QLineEdit::Password);
    // The hint asks input methods not to store what is typed, which hiding the characters does not
    // do.
    EXPECT_TRUE(page->keyField()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    EXPECT_EQ(page->keyToggle()->accessibleName(), QStringLiteral("Show API key"));
    QTest::mouseClick(page->keyToggle(), Qt::LeftButton);
    EXPECT_TRUE(page->keyShown());
    EXPECT_EQ(page->keyField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(page->keyToggle()->accessibleName(), QStringLiteral("Hide API key"));
    // Showing the key changes how it is drawn and not its text, so the page closes below without a
    // question.
    EXPECT_FALSE(page->dirty());
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(rig.navigator->depth(), 0);
}

TEST_F(ModelEditorPageTest, ShortcutsWriteTheCountMarkTheEditAndClearTheStatus)
{
    ModelEditorPage* page = open(ModelKind::local);
    // The argument picks the action: true fetches the list of models, false tests the connection.
    page->check(true); // no address: refused with a status line
    ASSERT_TRUE(page->status());
    EXPECT_TRUE(page->status()->error);

    QPushButton* output64 = page->findChild<QPushButton*>(QStringLiteral("modelShortcutOutput64"));
    QPushButton* input128 = page->findChild<QPushButton*>(QStringLiteral("modelShortcutInput128"));
    ASSERT_TRUE(output64 && input128);
    EXPECT_EQ(output64->text(), QStringLiteral("64K"));
    EXPECT_GE(output64->minimumWidth(), 48);
    output64->click();
    // The K stands for 1024: 64 * 1024 is 65536, and 128 * 1024 is 131072.
    EXPECT_EQ(page->outputLimitField()->text(), QStringLiteral("65536"));
    EXPECT_TRUE(page->dirty());
    // The refusal from the check above must not outlive the edit that follows it.
    EXPECT_FALSE(page->status());
    input128->click();
    EXPECT_EQ(page->inputLimitField()->text(), QStringLiteral("131072"));
    EXPECT_EQ(page->draft().inputLimit, 131072);
}

TEST_F(ModelEditorPageTest, AnInvalidLimitOpensTheFoldedSection)
{
    ModelEditorPage* page = open(ModelKind::local);
    // A new local model starts with the section folded, so it can only be the failed save that
    // opens it.
    EXPECT_FALSE(page->advancedSection()->isExpanded());
    page->endpointField()->setText(QStringLiteral("http://127.0.0.1:11434/v1"));
    page->nameField()->setText(QStringLiteral("llama"));
    page->inputLimitField()->setText(QStringLiteral("8k"));
    page->save();
    // recordSave() fills the log only after a suspension. Without this turn of the event loop, the
    // empty log below would prove nothing.
    drainEvents();
    EXPECT_TRUE(page->advancedSection()->isExpanded());
    EXPECT_EQ(page->fieldError(QStringLiteral("inputLimit")), QStringLiteral("Enter a positive integer."));
    EXPECT_TRUE(log->models.isEmpty());
    // The limit field is checked again as the user types once it shows a message.
    page->inputLimitField()->setText(QStringLiteral("8000"));
    EXPECT_EQ(page->fieldError(QStringLiteral("inputLimit")), QString());
}

TEST_F(ModelEditorPageTest, ValidationMessagesShowUnderTheirFields)
{
    ModelEditorPage* page = open(ModelKind::internet);
    page->endpointField()->setText(QStringLiteral("http://api.example.net"));
    page->timeoutField()->setText(QStringLiteral("301"));
    page->keyField()->setText(QStringLiteral("a\tb"));
    // One save reports all four faults, the empty name included, so validation must not stop at
    // the first.
    page->save();
    drainEvents();
    EXPECT_EQ(
        page->fieldError(QStringLiteral("endpoint")),
        QStringLiteral("Enter a valid address. HTTP is available for loopback and private LAN addresses."));
    EXPECT_EQ(page->fieldError(QStringLiteral("timeout")),
              QStringLiteral("Enter a timeout from 1 to 300 seconds."));
    EXPECT_EQ(page->fieldError(QStringLiteral("key")),
              QStringLiteral("The API key cannot contain control characters."));
    EXPECT_EQ(page->fieldError(QStringLiteral("name")),
              QStringLiteral("Enter the model name provided by the service."));
    // Limits are fine, so the section stays folded.
    EXPECT_FALSE(page->advancedSection()->isExpanded());
    // The messages stay while typing, until the next validation.
    page->timeoutField()->setText(QStringLiteral("30"));
    EXPECT_FALSE(page->fieldError(QStringLiteral("timeout")).isEmpty());
    EXPECT_TRUE(log->models.isEmpty());
}

TEST_F(ModelEditorPageTest, ExactPathOffSavesNoParameters)
{
    ModelEditorPage* page = open(ModelKind::custom);
    // A custom model starts with the exact path on and the section open, unlike the local and
    // internet kinds.
    EXPECT_TRUE(page->exactPathBox()->isChecked());
    EXPECT_TRUE(page->advancedSection()->isExpanded());
    page->endpointField()->setText(QStringLiteral("https://llm.example.org/v1/chat/completions"));
    page->nameField()->setText(QStringLiteral("x"));
    page->parametersField()->setPlainText(QStringLiteral(R"({"temperature": 0.2})"));
    // Shows that the parameters were read while the box was on, so their absence after the click
    // is due to the box alone.
    EXPECT_EQ(page->draft().requestParameters.size(), 1);
    page->exactPathBox()->click();
    // The field's parent is hidden, not just the field, so nothing belonging to it stays behind.
    EXPECT_TRUE(page->parametersField()->parentWidget()->isHidden());
    page->save();
    ASSERT_TRUE(waitUntil([&] { return log->models.size() == 1; }));
    EXPECT_TRUE(log->models[0].requestParameters.isObject());
    EXPECT_TRUE(log->models[0].requestParameters.isEmpty());
    EXPECT_FALSE(log->models[0].customProtocol);
    EXPECT_EQ(log->models[0].kind, ModelKind::custom);
    // A second wait is needed because the log is filled before the answer gets back to the page,
    // and the page closes only after that.
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 0; }));
}

TEST_F(ModelEditorPageTest, AFailedSaveStaysWithTheErrorAndKeepsTheId)
{
    log->answer = false;
    ModelEditorPage* page = open(ModelKind::local);
    page->endpointField()->setText(QStringLiteral("127.0.0.1:11434"));
    page->nameField()->setText(QStringLiteral("llama"));
    page->save();
    // The save is suspended inside recordSave() here, so these checks must come before anything
    // that runs the event loop.
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(page->backButton()->isEnabled());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->progressBar()->isHidden());
    // Nothing closes a saving page.
    EXPECT_FALSE(rig.navigator->pop());
    // From here on the refusal has arrived, and the page must be usable again with the typed text
    // intact.
    ASSERT_TRUE(waitUntil([&] { return !page->saving(); }));
    ASSERT_TRUE(page->status());
    EXPECT_EQ(page->status()->text,
              QStringLiteral("Could not save the change. Check this device’s secure storage."));
    EXPECT_TRUE(page->status()->error);
    EXPECT_TRUE(rig.navigator->isOnTop(page));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("llama"));

    page->save();
    // The log grows before the page has the answer, so its size alone would end the wait too
    // early.
    ASSERT_TRUE(waitUntil([&] { return log->models.size() == 2 && !page->saving(); }));
    // The cursor stands at the end of the text, so this key turns llama into llama3.
    type(page->nameField(), QStringLiteral("3"));
    EXPECT_FALSE(page->status()) << "an edit clears the line";

    log->answer = true;
    page->save();
    ASSERT_TRUE(waitUntil([&] { return rig.navigator->depth() == 0; }));
    ASSERT_EQ(log->models.size(), 3);
    // All three attempts carry the same id. A fresh one for each try could leave the store with
    // two models for one form.
    EXPECT_EQ(log->models[0].id, log->models[2].id);
    EXPECT_EQ(log->models[1].id, log->models[2].id);
    EXPECT_EQ(log->models[2].name, QStringLiteral("llama3"));
    // The address was typed without a scheme, and what is saved has it filled in.
    EXPECT_EQ(log->models[2].endpoint, QStringLiteral("http://127.0.0.1:11434"));
}

TEST_F(ModelEditorPageTest, AnImageEndpointHidesChatOnlyParts)
{
    ModelEditorPage* page = open(ModelKind::internet);
    page->endpointField()->setText(QStringLiteral("https://api.openai.com/v1/images/generations"));
    page->nameField()->setText(QStringLiteral("gpt-image"));
    // The path of the address decides this, while the kind is still internet.
    EXPECT_TRUE(page->toolsBox()->isHidden());
    EXPECT_TRUE(page->imagesBox()->isHidden());
    EXPECT_TRUE(page->reasoningBox()->isHidden());
    EXPECT_FALSE(page->exactPathBox()->isHidden());
    EXPECT_TRUE(page->limitGroups()->isHidden());
    EXPECT_FALSE(page->imageTestNote()->isHidden());
    // There is no list to fetch for an image endpoint, even though the address is valid.
    EXPECT_FALSE(page->listButton()->isEnabled());
    EXPECT_EQ(page->resolvedAddress()->text(),
              QStringLiteral("https://api.openai.com/v1/images/generations"));
    // The hidden switches keep their values in the draft, and the form asks for no chat path.
    EXPECT_TRUE(page->draft().tools);
    // A limit that cannot be seen must not block the save. With a chat address the same kind of
    // text stops it, as in AnInvalidLimitOpensTheFoldedSection.
    page->inputLimitField()->setText(QStringLiteral("bad"));
    page->save();
    ASSERT_TRUE(waitUntil([&] { return log->models.size() == 1; }));
}

TEST_F(ModelEditorPageTest, TheRequestAddressFollowsTyping)
{
    ModelEditorPage* page = open(ModelKind::internet);
    EXPECT_TRUE(page->resolvedAddress()->parentWidget()->isHidden());
    type(page->endpointField(), QStringLiteral("api.openai.com"));
    EXPECT_FALSE(page->resolvedAddress()->parentWidget()->isHidden());
    // A bare host is completed in three parts: https in front, then /v1, then /chat/completions.
    EXPECT_EQ(page->resolvedAddress()->text(), QStringLiteral("https://api.openai.com/v1/chat/completions"));
    EXPECT_TRUE(page->listButton()->isEnabled());
}

// The request address comes and goes as the address is typed; the fields under it stay put, so
// the one being typed into next never jumps away from the pointer.
TEST_F(ModelEditorPageTest, TheFieldsUnderTheRequestAddressStayPutWhileItComesAndGoes)
{
    ModelEditorPage* page = open(ModelKind::internet);
    drainEvents();
    // The position is taken relative to the page, because y() alone is relative to the field's
    // parent and would miss a move of that parent.
    const auto keyTop = [&] { return page->keyField()->mapTo(page, QPoint(0, 0)).y(); };
    const int before = keyTop();
    type(page->endpointField(), QStringLiteral("api.openai.com"));
    // A layout reacts to a shown or hidden row through posted events, so measuring before they run
    // would find the old position.
    drainEvents();
    // Makes sure that the row did appear, as an unchanged position means nothing otherwise.
    ASSERT_FALSE(page->resolvedAddress()->parentWidget()->isHidden());
    EXPECT_EQ(keyTop(), before);
    page->endpointField()->clear();
    drainEvents();
    ASSERT_TRUE(page->resolvedAddress()->parentWidget()->isHidden());
    EXPECT_EQ(keyTop(), before);
}

TEST_F(ModelEditorPageTest, APopToTheRootAsksWhileEdited)
{
    ModelEditorPage* page = open(ModelKind::local);
    type(page->nameField(), QStringLiteral("n"));
    // The pop cannot wait for an answer, so it leaves the page in place and the question follows.
    // Discarding then goes on to the root.
    rig.navigator->popToRoot();
    EXPECT_TRUE(rig.navigator->isOnTop(page));
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::choice));
    rig.answerChoice(true);
    EXPECT_EQ(rig.navigator->depth(), 0);
    EXPECT_TRUE(log->models.isEmpty());
}

TEST_F(ModelEditorPageTest, LocalPresetsFillTheLoopbackAddress)
{
    ModelEditorPage* page = open(ModelKind::local);
    ASSERT_EQ(page->localPresetButtons().size(), 2);
    EXPECT_EQ(page->localPresetButtons()[1]->text(), QStringLiteral("LM Studio"));
    page->exactPathBox()->setChecked(true);
    page->keyField()->setText(QStringLiteral("typed first"));
    QTest::mouseClick(page->localPresetButtons()[1], Qt::LeftButton);
    EXPECT_EQ(page->endpointField()->text(), QStringLiteral("http://127.0.0.1:1234/v1"));
    // This preset knows an address but no model, so the name stays empty for the user to fill in.
    EXPECT_EQ(page->nameField()->text(), QString());
    // The preset gives a base address that still needs the chat path added, which the exact path
    // setting would prevent.
    EXPECT_FALSE(page->exactPathBox()->isChecked());
    EXPECT_EQ(page->keyField()->text(), QString()) << "a key typed before any address goes";
    EXPECT_TRUE(page->dirty());
    // Editing shows no presets.
    CustomModel model;
    model.id = QStringLiteral("e");
    model.kind = ModelKind::local;
    // Opens on top of the first page, which stays in the navigator below it.
    ModelEditorPage* editing = open(ModelKind::local, model);
    EXPECT_TRUE(editing->localPresetButtons().isEmpty());
    EXPECT_EQ(editing->title(), QStringLiteral("Edit Local model"));
}

TEST_F(ModelEditorPageTest, TheProviderDialogAppliesTheChosenPreset)
{
    ModelEditorPage* page = open(ModelKind::internet);
    ASSERT_NE(page->providerPresetsButton(), nullptr);
    // No address has been entered yet, so this key belongs to no service and is dropped when the
    // preset fills one in.
    page->keyField()->setText(QStringLiteral("sk-typed"));
    page->providerPresetsButton()->click();
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::presets));
    QDialog* dialog = rig.dialog(modelDialogNames::presets);
    auto* international = dialog->findChild<QListWidget*>(QStringLiteral("modelPresetList1"));
    ASSERT_NE(international, nullptr);
    EXPECT_EQ(international->count(), ModelServicePreset::international().size());
    EXPECT_EQ(international->item(0)->text(), QStringLiteral("OpenAI"));
    // The signal is emitted directly, so the row can be chosen even if its tab is not in front.
    emit international->itemClicked(international->item(0));
    drainEvents();
    EXPECT_EQ(page->endpointField()->text(), QStringLiteral("https://api.openai.com/v1"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("gpt-5-mini"));
    EXPECT_EQ(page->keyField()->text(), QString());

    // A dismissed dialog changes nothing.
    page->keyField()->setText(QStringLiteral("sk-2"));
    page->providerPresetsButton()->click();
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::presets));
    rig.dismissDialog(modelDialogNames::presets);
    EXPECT_EQ(page->keyField()->text(), QStringLiteral("sk-2"));
}

// The pixels of a box that are the theme's focus ring colour (on-surface), give or take a little.
int ringPixels(const QImage& shot, const QRect& box, const QColor& ring)
{
    int count = 0;
    // The box is cut to the image, since a pixel outside it has no colour to read. Both ends are
    // inclusive, because right() and bottom() name the last column and row.
    for (int y = std::max(0, box.top()); y <= std::min(shot.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(shot.width() - 1, box.right()); ++x) {
            // The differences of the three channels are added up and must stay under 24: seven off
            // in each makes 21 and counts, eight off in each makes 24 and does not.
            const QColor pixel = shot.pixelColor(x, y);
            if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green()) +
                    std::abs(pixel.blue() - ring.blue()) <
                24)
                ++count;
        }
    return count;
}

// Tab onto the provider dialog's tabs marks the current tab with the buttons' ring: the style's
// own mark was a faint dotted line a keyboard user could not find, in light and dark.
TEST_F(ModelEditorPageTest, TheProviderTabsShowWhereTheKeyboardIs)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        ThemeContext::instance().apply(brightness);
        ModelEditorPage* page = open(ModelKind::internet);
        page->providerPresetsButton()->click();
        ASSERT_TRUE(rig.waitForDialog(modelDialogNames::presets));
        QDialog* dialog = rig.dialog(modelDialogNames::presets);
        auto* tabs = dialog->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        // tabRect() is only of use once the bar has been laid out.
        ASSERT_TRUE(waitUntil([tabs] { return tabs->isVisible() && tabs->width() > 0; }));
        // The colour is read after the theme was applied, so each round looks for its own theme's
        // ring.
        const QColor ring = ThemeContext::of(tabs).scheme.onSurface;
        const QRect current = tabs->tabRect(tabs->currentIndex());
        // The tab's text is in another colour; its outline is the ring.
        const int before = ringPixels(tabs->grab().toImage(), current, ring);
        // The reason says that focus came by the Tab key and not by a click, since a widget may
        // mark only the former.
        tabs->setFocus(Qt::TabFocusReason);
        // Without focus there would be no ring to find, and the pixel count would fail for the
        // wrong reason.
        ASSERT_TRUE(tabs->hasFocus());
        const int after = ringPixels(tabs->grab().toImage(), current, ring);
        // An outline one pixel wide has about twice the width plus the height, and half of that is
        // asked for. A tab of 100 by 40 has 276 pixels around it and needs 140 new ones, more than
        // a few dots would give.
        EXPECT_GE(after - before, current.width() + current.height()) << before << " " << after;
        dialog->reject();
        // The dialog goes away through the event loop, and the next round must not find this one.
        ASSERT_TRUE(waitUntil([this] { return rig.dialog(modelDialogNames::presets) == nullptr; }));
        // Nothing was edited, so the page goes without a question.
        rig.navigator->pop();
        drainEvents();
    }
    ThemeContext::instance().apply(Brightness::light);
}

// The provider dialog opens inside the window over a dimmed page, as the other dialogs do, with a
// Cancel that changes nothing and rows whose text keeps clear of the list's edge.
TEST_F(ModelEditorPageTest, TheProviderDialogSitsOnADimmedLayerWithACancel)
{
    ModelEditorPage* page = open(ModelKind::internet);
    page->keyField()->setText(QStringLiteral("sk-kept"));
    const QString endpoint = page->endpointField()->text();
    page->providerPresetsButton()->click();
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::presets));
    QDialog* dialog = rig.dialog(modelDialogNames::presets);
    // The dialog is a child widget inside the window, not a window of its own, which is why it can
    // sit on the scrim.
    EXPECT_FALSE(dialog->isWindow());
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisible());
    EXPECT_EQ(scrim->geometry(), scrim->parentWidget()->rect());
    EXPECT_LE(dialog->width(), 288);
    EXPECT_GE(dialog->height(), 380);

    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("modelPresetList0"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([list] { return list->isVisible() && list->width() > 0; }));
    // The second row: the first may carry the keyboard's frame.
    const QRect firstRow = list->visualItemRect(list->item(1));
    const QImage shot = list->viewport()->grab().toImage();
    // The reference colour is taken near the left edge at half the row's height, where a row with
    // proper padding shows only background.
    const QColor background = shot.pixelColor(1, firstRow.center().y());
    // Walks the columns from the left and stops at the first that holds a pixel unlike the
    // background. First ink in column 12 passes, in column 3 it fails, and a row without any
    // leaves -1 and fails too.
    int firstInk = -1;
    for (int x = 0; x < firstRow.width() && firstInk < 0; ++x)
        for (int y = firstRow.top(); y <= firstRow.bottom(); ++y)
            if (shot.pixelColor(x, y) != background) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, 8) << "the row's text starts at the list's edge";

    auto* cancel = dialog->findChild<QPushButton*>(QString::fromLatin1(modelDialogNames::presetCancel));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The button works through the event loop as well, so the page is read only after the dialog
    // has gone.
    ASSERT_TRUE(waitUntil([this] { return rig.dialog(modelDialogNames::presets) == nullptr; }));
    EXPECT_EQ(page->keyField()->text(), QStringLiteral("sk-kept"));
    EXPECT_EQ(page->endpointField()->text(), endpoint);
}

TEST_F(ModelEditorPageTest, AListFetchWithoutANameOffersTheIdsAndPicksOne)
{
    // Three entries make two rows: the spaces around alpha are trimmed, the second zeta is
    // dropped, and the rest is sorted, as alpha comes first though it was sent second.
    server.queueScript("/v1/models",
                       editorJson(R"({"data":[{"id":"zeta"},{"id":" alpha "},{"id":"zeta"}]})"));
    ModelEditorPage* page = openAtServer(QString());
    // The spaces must not reach the authorization header, which is checked further down.
    page->keyField()->setText(QStringLiteral("  sk-local  "));
    page->check(true);
    // The page is busy as soon as check() returns: saving and editing are locked, while cancel and
    // back stay open as ways out.
    EXPECT_TRUE(page->checking());
    EXPECT_FALSE(page->cancelButton()->isHidden());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->nameField()->isEnabled());
    EXPECT_TRUE(page->backButton()->isEnabled());
    // With no name in the form, the fetched list opens for a choice.
    ASSERT_TRUE(rig.waitForDialog(modelDialogNames::models));
    EXPECT_NE(qobject_cast<DialogScrim*>(rig.dialog(modelDialogNames::models)->parentWidget()), nullptr)
        << "the model list opens on the dimmed layer";
    auto* list = rig.dialog(modelDialogNames::models)
                     ->findChild<QListWidget*>(QString::fromLatin1(modelDialogNames::modelList));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("alpha"));
    emit list->itemClicked(list->item(1));
    // The choice is handled through the event loop, so the name is read only once the check has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !page->checking(); }));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("zeta"));
    EXPECT_FALSE(page->status());
    EXPECT_TRUE(page->dirty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].header("authorization"), QByteArray("Bearer sk-local"));
    // A picked name stays through a preset.
    page->applyPreset(ModelServicePreset::local().at(0));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("zeta"));
}

TEST_F(ModelEditorPageTest, AListFetchWithABadKeySendsNothing)
{
    ModelEditorPage* page = openAtServer();
    page->keyField()->setText(QStringLiteral("sk\u0001x"));
    page->check(true);
    // Gives a request sent in spite of the refusal time to reach the server, so that a connection
    // count of zero carries weight.
    drainEvents();
    ASSERT_TRUE(page->status());
    EXPECT_EQ(page->status()->text, QStringLiteral("The API key cannot contain control characters."));
    EXPECT_TRUE(page->status()->error);
    EXPECT_FALSE(page->checking());
    EXPECT_EQ(page->fieldError(QStringLiteral("key")), QString())
        << "list refusals go to the status line only";
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(ModelEditorPageTest, AnEmptyListIsANoticeNotAnError)
{
    server.queueScript("/v1/models", editorJson(R"({"data":[]})"));
    ModelEditorPage* page = openAtServer();
    page->check(true);
    ASSERT_TRUE(waitUntil([&] { return !page->checking(); }));
    ASSERT_TRUE(page->status());
    // The fetch itself worked, so the line only informs, and no empty list is opened for a choice.
    EXPECT_EQ(page->status()->text,
              QStringLiteral("The service returned no models. Enter a model name manually."));
    EXPECT_FALSE(page->status()->error);
    EXPECT_EQ(rig.dialog(modelDialogNames::models), nullptr);
}

TEST_F(ModelEditorPageTest, ATestReportsSuccessAndFailures)
{
    // Queued scripts are used up in order: the first test gets the valid answer and the second
    // gets the 401.
    server.queueScript("/v1/chat/completions",
                       editorJson(R"({"choices":[{"message":{"role":"assistant","content":"pong"}}]})"));
    server.queueScript("/v1/chat/completions", HttpScript::response(401, "{}"));
    ModelEditorPage* page = openAtServer();
    page->check(false);
    ASSERT_TRUE(waitUntil([&] { return !page->checking(); }));
    ASSERT_TRUE(page->status());
    EXPECT_EQ(page->status()->text, QStringLiteral("Connection test passed."));
    EXPECT_FALSE(page->status()->error);
    // Runs on the same page, so the new result also has to replace the line that reported success.
    page->check(false);
    ASSERT_TRUE(waitUntil([&] { return !page->checking(); }));
    ASSERT_TRUE(page->status());
    EXPECT_EQ(page->status()->text, QStringLiteral("Authentication failed. Check your API key."));
    EXPECT_TRUE(page->status()->error);
}

TEST_F(ModelEditorPageTest, ATestWithoutANameIsRefusedUnderTheField)
{
    ModelEditorPage* page = openAtServer(QString());
    // A test needs a model to talk to and is refused without a name, while a list fetch goes ahead
    // without one. The message goes under the field and not to the status line.
    page->check(false);
    drainEvents();
    EXPECT_FALSE(page->checking());
    EXPECT_EQ(page->fieldError(QStringLiteral("name")),
              QStringLiteral("Enter the model name provided by the service."));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(ModelEditorPageTest, CancelDuringATestReportsTheCancellation)
{
    // The server takes the request and stays silent, so the click on cancel is what ends the test.
    server.setScript("/v1/chat/completions", HttpScript::neverAnswer());
    ModelEditorPage* page = openAtServer();
    page->check(false);
    // Waits for the request to arrive, so the cancellation meets one that is under way and not one
    // still to be sent.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->checking(); }));
    ASSERT_TRUE(page->status());
    EXPECT_EQ(page->status()->text, QStringLiteral("The request was cancelled."));
    EXPECT_TRUE(page->status()->error);
    // The lock taken when the check began must be lifted after a cancellation just as after an
    // answer.
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_TRUE(page->nameField()->isEnabled());
    EXPECT_TRUE(page->cancelButton()->isHidden());
}

TEST_F(ModelEditorPageTest, LeavingDuringACheckCancelsItAndWritesNothing)
{
    server.setScript("/v1/chat/completions", HttpScript::neverAnswer());
    // The page is deleted once it has been left. A QPointer turns null then, which the wait below
    // relies on, while a plain pointer would dangle.
    QPointer<ModelEditorPage> page = openAtServer();
    page->check(false);
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 1; }));
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    // A running check is no edit, so the page leaves at once and asks nothing.
    EXPECT_EQ(rig.navigator->depth(), 0);
    // The server sees the connection close, so the request was really dropped and not just ignored
    // by the page.
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    // Lets leftovers of the cancelled check run after the page is gone, so that a late write would
    // be seen below.
    drainEvents();
    // A cancelled test leaves no usage record.
    EXPECT_FALSE(rig.preferences->contains(ModelUsageStore::key));
}

TEST_F(ModelEditorPageTest, LimitGroupsStandSideBySideOnlyWhenWide)
{
    ModelEditorPage* page = open(ModelKind::local);
    // The section starts folded, and the arrangement of the groups is looked at with them on show.
    page->advancedSection()->setExpanded(true);
    drainEvents();
    EXPECT_TRUE(page->sideBySideLimits());
    rig.window->resize(420, 900);
    // The page learns its new width through events, so the change is waited for and not read
    // straight away.
    ASSERT_TRUE(waitUntil([&] { return !page->sideBySideLimits(); }));
}

} // namespace
} // namespace velk

namespace velk {
namespace {

// The provider presets button opens the form at its start edge, its arrow after its text, in
// both directions.
TEST_F(ModelEditorPageTest, TheProviderPresetsButtonStandsAtTheStartOfTheForm)
{
    for (AppLanguage language : {AppLanguage::english, AppLanguage::arabic}) {
        Localization::instance().setLanguage(language);
        const Qt::LayoutDirection direction = Localization::instance().layoutDirection();
        // The language does not set the application's direction here, so both are set, and before
        // the page is built.
        QApplication::setLayoutDirection(direction);
        ModelEditorPage* page = open(ModelKind::internet);
        QPushButton* presets = page->providerPresetsButton();
        ASSERT_NE(presets, nullptr);
        QWidget* field = page->endpointField();
        // A field wider than the button shows that the form has its real width. Before that,
        // matching edges could be chance.
        ASSERT_TRUE(waitUntil([&] { return presets->width() > 0 && field->width() > presets->width(); }));
        // The two widgets can have different parents, so both are mapped to the page before their
        // edges are compared.
        const QRect button(presets->mapTo(page, QPoint(0, 0)), presets->size());
        const QRect line(field->mapTo(page, QPoint(0, 0)), field->size());
        // The start edge is the left one in English and the right one in Arabic.
        if (direction == Qt::LeftToRight)
            EXPECT_EQ(button.left(), line.left());
        else
            EXPECT_EQ(button.right(), line.right());
        // Qt draws a button's icon before its text in the button's own direction. Turning the
        // button against the page puts the arrow after the text.
        EXPECT_NE(presets->layoutDirection(), direction);
        rig.navigator->pop();
        drainEvents();
    }
    Localization::instance().setLanguage(AppLanguage::english);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
} // namespace velk
