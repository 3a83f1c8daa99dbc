/*
 * Checks how files, drops, pastes, keyboard images and key presses reach the composer's draft and
 * its pending attachments. The first two tests call readAttachment() directly on a MemorySource,
 * which counts reads and cancels. The others go through a workspace from create(), whose file
 * opener serves the files map and holds a read wherever the gates map has an entry. Results show
 * in the current chat's attachments, its error notice and the draft text. The cases share one
 * limit of four pending attachments, and a batch that fails or does not fit adds nothing.
 */
#include "assistant_fixture.h"

#include <QHash>

using namespace velk;
using namespace velk::test;

namespace {

const QByteArray pngBytes("\x89PNG\r\n\x1a\n-image", 14);
// The length is given explicitly: four signature bytes and five of filler. The filler is no
// picture data, so tests using these bytes depend on the signature alone.
const QByteArray jpegBytes("\xff\xd8\xff\xe0-jpeg", 9);

// Bytes handed out in chunks; it can hold its first chunk until a gate opens, or fail on a chunk.
class MemorySource : public AttachmentByteSource {
public:
    MemorySource(QByteArray bytes, qsizetype chunk = 65536) : m_bytes(std::move(bytes)), m_chunk(chunk) {}

    QCoro::Task<std::optional<QByteArray>> next() override
    {
        // Counted before the gate, so a test can see that a read has begun while its chunk is
        // still held back.
        ++reads;
        if (gate && !gate->opened) {
            auto opening = qCoro(gate.get(), &RequestGate::openedSignal);
            co_await opening;
        }
        // Read numbers start at 1: failAt = 2 delivers the first chunk and throws on the second
        // call.
        if (failAt && reads == *failAt)
            throw std::runtime_error("read failed (test double)");
        if (m_offset >= m_bytes.size())
            co_return std::nullopt;
        // mid() shortens the last part to what is left, and the offset moves by the real size.
        // 200000 bytes in chunks of 65536 give three full parts and one of 3392, and the next call
        // returns no value.
        const QByteArray part = m_bytes.mid(m_offset, m_chunk);
        m_offset += part.size();
        co_return part;
    }
    void cancel() override { ++cancels; }

    int reads = 0;
    int cancels = 0;
    std::optional<int> failAt;
    std::shared_ptr<RequestGate> gate;

private:
    QByteArray m_bytes;
    qsizetype m_chunk;
    qsizetype m_offset = 0;
};

// The platform cannot read the clipboard's image; its text still reads.
class ImageFailingClipboard : public FakeClipboard {
public:
    QCoro::Task<std::optional<QByteArray>> imagePng() override
    {
        throw ClipboardError(QStringLiteral("no image support (test double)"));
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the call itself instead of arriving when the returned task is awaited.
        co_return std::nullopt;
    }
};

class ComposerInputsTest : public AssistantTest {
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        // Set here, ahead of create(), because the workspace takes its own copy of the function.
        // The maps are looked up at each opening, so a test can go on changing files and gates
        // afterwards.
        openFile = [this](const QString& path) -> std::shared_ptr<AttachmentByteSource> {
            if (!files.contains(path))
                return nullptr;
            auto source = std::make_shared<MemorySource>(files.value(path));
            // A path without an entry yields a null gate, and its source then reads without
            // waiting.
            source->gate = gates.value(path);
            sources.append(source);
            return source;
        };
    }

    void pend(int count)
    {
        // Appends straight to the chat, past the limit check of the inputs, so a test can fill
        // slots without any reading.
        for (int i = 0; i < count; ++i)
            state->currentChat()->attachments.append(textAttachment(QStringLiteral("p%1.txt").arg(i), "x"));
    }
    QStringList pendingNames() const
    {
        QStringList names;
        for (const AssistantAttachment& attachment : state->currentChat()->attachments)
            names.append(attachment.name);
        return names;
    }
    std::optional<ChatNotice> notice() const
    {
        const auto& error = state->currentChat()->error;
        return error ? std::optional<ChatNotice>(error->notice) : std::nullopt;
    }
    DroppedFile dropped(const QString& name, QByteArray bytes)
    {
        DroppedFile file;
        file.name = name;
        // Each opening gets a fresh source over a copy of the bytes. These sources are not added
        // to the sources list, which holds only those made by openFile.
        file.open = [bytes] { return std::make_shared<MemorySource>(bytes); };
        return file;
    }

    QHash<QString, QByteArray> files;
    QHash<QString, std::shared_ptr<RequestGate>> gates;
    QList<std::shared_ptr<MemorySource>> sources;
};

} // namespace

TEST(AssistantReadAttachment, LimitsExtensionsAndSignatures)
{
    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        bool added;
    };
    // Name and content have to agree. The boundary pair sits at 128 * 1024 = 131072 bytes, which
    // passes, and 131073, which does not; a JPG with its signature is taken, while plain text
    // named png is refused.
    const std::vector<Case> cases{
        {"text of exactly 128 KiB", "a.txt", QByteArray(131072, 'a'), true},
        {"one byte more", "a.txt", QByteArray(131073, 'a'), false},
        {"no full stop, even with text inside", "Makefile", "all:\n", false},
        {"upper-case JPG with a JPEG signature", "shot.JPG", jpegBytes, true},
        {"text behind a png name", "notes.png", "just text", false},
        {"pdf without its signature", "doc.pdf", "PDF-1.7 but not really", false},
        {"pdf with its signature", "doc.pdf", "%PDF-1.7\n...", true},
        {"the code extension kept for text", "main.cpp", "int main() {}", true},
        {"not UTF-8", "a.md", QByteArray("\xff\xfe", 2), false},
    };
    for (const Case& c : cases) {
        auto source = std::make_shared<MemorySource>(c.bytes);
        const auto outcome = runTask(AssistantComposerInputs::readAttachment(c.name, source));
        ASSERT_TRUE(outcome.done) << c.what;
        EXPECT_EQ(!outcome.error, c.added) << c.what;
        // Checked in both directions: a refused file must cancel its source, and an accepted one
        // must not.
        EXPECT_EQ(source->cancels > 0, !c.added) << c.what << ": a failure cancels the stream";
        if (c.added) {
            EXPECT_EQ(outcome.value->name, c.name) << c.what;
        }
    }
}

TEST(AssistantReadAttachment, StopsAtTheLimitAndCancelsOnReadFailure)
{
    // A huge text file: reading stops at the chunk that would pass 128 KiB.
    auto huge = std::make_shared<MemorySource>(QByteArray(4 * 1024 * 1024, 'a'));
    auto outcome = runTask(AssistantComposerInputs::readAttachment("big.log", huge));
    EXPECT_EQ(errorMessage(outcome.error), "Attachment exceeds the size limit");
    // Two chunks of 65536 make exactly 131072 bytes, which is still allowed. The third would
    // exceed it, so reading stops there instead of going through all 64 chunks.
    EXPECT_EQ(huge->reads, 3);
    EXPECT_EQ(huge->cancels, 1);

    auto failing = std::make_shared<MemorySource>(QByteArray(200000, 'a'));
    // The bytes carry no PNG signature either, so the test asks only for some error and for
    // exactly one cancel, not for a certain message.
    failing->failAt = 2;
    outcome = runTask(AssistantComposerInputs::readAttachment("photo.png", failing));
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(failing->cancels, 1);

    // An unsupported name never opens the stream.
    auto unread = std::make_shared<MemorySource>(QByteArray("x"));
    outcome = runTask(AssistantComposerInputs::readAttachment("archive.zip", unread));
    EXPECT_EQ(errorMessage(outcome.error), "Unsupported attachment");
    // The name is judged before the first read, so no byte is requested for an extension that is
    // not supported.
    EXPECT_EQ(unread->reads, 0);
}

TEST_F(ComposerInputsTest, PickAddsTheChosenFilesAllOrNothing)
{
    create();
    files = {{"/d/a.txt", "alpha"}, {"/d/shot.JPG", jpegBytes}, {"/d/bad.png", "text"}};

    // The dialog's answer is prepared before the pick starts, since the pick is then run to its
    // end in one call.
    fileDialogs->answer(QStringList{"/d/a.txt", "/d/shot.JPG"});
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    ASSERT_EQ(fileDialogs->opens.size(), 1);
    ASSERT_EQ(fileDialogs->opens[0].filters.size(), 1);
    const QStringList offered = fileDialogs->opens[0].filters[0].suffixes;
    EXPECT_EQ(offered.size(), 19);
    EXPECT_TRUE(offered.contains("cpp"));
    EXPECT_FALSE(offered.contains("dart"));
    EXPECT_EQ(pendingNames(), (QStringList{"a.txt", "shot.JPG"}));
    EXPECT_EQ(notice(), std::nullopt);
    EXPECT_FALSE(state->inputs().preparingAttachments());

    // One failing file in the batch: none of it is added.
    fileDialogs->answer(QStringList{"/d/a.txt", "/d/bad.png"});
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    EXPECT_EQ(pendingNames().size(), 2);
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
    EXPECT_FALSE(state->currentChat()->error->offersSettings);

    // A cancelled dialog changes nothing; a success clears the notice.
    fileDialogs->cancel();
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    // The notice is the one left by the failed batch above: cancelling neither adds a notice nor
    // clears the old one.
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
    fileDialogs->answer(QStringList{"/d/a.txt"});
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    EXPECT_EQ(pendingNames().size(), 3);
    EXPECT_EQ(notice(), std::nullopt);

    // One slot left and two files chosen: the limit, nothing read.
    const int readers = sources.size();
    // Three are pending, so two more would make five. The limit is checked after the dialog has
    // returned but before any file is opened, which the unchanged number of sources shows.
    fileDialogs->answer(QStringList{"/d/a.txt", "/d/a.txt"});
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    EXPECT_EQ(notice(), ChatNotice::attachmentLimit);
    EXPECT_EQ(sources.size(), readers);

    // Full: the limit at once, no dialog.
    pend(1);
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    // Five dialogs for six picks: the first batch, the failing one, the cancelled one, the single
    // file and the pair that did not fit. The pick with four pending opened none.
    EXPECT_EQ(fileDialogs->opens.size(), 5);
    EXPECT_EQ(notice(), ChatNotice::attachmentLimit);

    // A dialog that cannot be shown is a failure of the action, not a crash.
    state->currentChat()->attachments.clear();
    fileDialogs->fail();
    ASSERT_TRUE(completes(state->inputs().pickAttachments()));
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
}

TEST_F(ComposerInputsTest, ChatLeftDuringAPickGetsNeitherAttachmentsNorNotice)
{
    create();
    state->draft()->setText("first chat");
    // Kept so that the chat can still be inspected after the workspace has moved on to another
    // one.
    const ChatPointer first = state->currentChat();
    for (const bool failing : {false, true}) {
        // The second round holds a single byte that is not valid UTF-8, so the read ends in an
        // error instead of an attachment. Both endings must leave both chats untouched.
        files = {{"/d/a.txt", failing ? QByteArray("\xff", 1) : QByteArray("alpha")}};
        gates = {{"/d/a.txt", std::make_shared<RequestGate>()}};
        fileDialogs->answer(QStringList{"/d/a.txt"});
        auto picking = startTask(state->inputs().pickAttachments());
        ASSERT_TRUE(waitUntil([&] { return !sources.isEmpty() && sources.last()->reads > 0; }));
        EXPECT_TRUE(state->inputs().preparingAttachments());
        // Nothing else starts meanwhile.
        ASSERT_TRUE(completes(state->inputs().pickAttachments()));
        // The chat changes while the read is held at the gate. The gate opens only afterwards, so
        // the result arrives when the chat that asked for it is no longer current.
        state->newChat();
        gates.value("/d/a.txt")->open();
        ASSERT_TRUE(waitUntil([&] { return picking->done; }));
        EXPECT_TRUE(first->attachments.isEmpty()) << failing;
        EXPECT_FALSE(first->error) << failing;
        EXPECT_TRUE(state->currentChat()->attachments.isEmpty()) << failing;
        EXPECT_FALSE(state->currentChat()->error) << failing;
        EXPECT_FALSE(state->inputs().preparingAttachments());
        state->switchChat(first);
    }
    // One dialog per round: the second pick, made while the first was still preparing, opened
    // none.
    EXPECT_EQ(fileDialogs->opens.size(), 2);
}

TEST_F(ComposerInputsTest, DropsAddFilesAllOrNothingElseInsertPlainText)
{
    create();
    // Three pending and two dropped would make five, so the whole drop is refused although one of
    // the files would fit.
    pend(3);
    AssistantDrop two;
    two.files = {dropped("a.txt", "a"), dropped("b.txt", "b")};
    ASSERT_TRUE(completes(state->inputs().receiveDrop(two)));
    EXPECT_EQ(pendingNames().size(), 3);
    EXPECT_EQ(notice(), ChatNotice::attachmentLimit);

    // One file, named from its local path; access asked for and given back.
    int started = 0;
    int stopped = 0;
    // The name is left empty so that it has to come from a path. The local path wins over the
    // other one, and its backslashes count as separators, which gives cat.jpg.
    DroppedFile one = dropped(QString(), jpegBytes);
    one.localPath = QStringLiteral("C:\\pics\\cat.jpg");
    one.path = QStringLiteral("/ignored/other.jpg");
    one.startAccess = [&started]() -> QCoro::Task<bool> {
        ++started;
        co_return true;
    };
    one.stopAccess = [&stopped] { ++stopped; };
    AssistantDrop single;
    single.files = {one};
    single.texts = {{"text/plain", "ignored beside a file"}};
    state->draft()->setText("kept");
    ASSERT_TRUE(completes(state->inputs().receiveDrop(single)));
    EXPECT_EQ(pendingNames().last(), "cat.jpg");
    EXPECT_EQ(notice(), std::nullopt);
    EXPECT_EQ(state->draft()->text(), "kept");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);

    // Access is given back after a failing read too.
    state->currentChat()->attachments.clear();
    // A copy of the first file, so it raises the same counters; only its content differs. The
    // attachments were cleared before, which rules out the limit as the cause of the notice.
    DroppedFile bad = one;
    bad.open = [] { return std::make_shared<MemorySource>("not an image"); };
    single.files = {bad};
    ASSERT_TRUE(completes(state->inputs().receiveDrop(single)));
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
    EXPECT_EQ(stopped, 2);

    // Text only: the first plain-text item at the selection.
    state->draft()->setText("ab", 1, 1);
    AssistantDrop text;
    text.texts = {{"text/html", "<b>x</b>"}, {"text/plain", "XY"}, {"text/plain", "second"}};
    ASSERT_TRUE(completes(state->inputs().receiveDrop(text)));
    EXPECT_EQ(state->draft()->text(), "aXYb");
    EXPECT_EQ(state->draft()->selectionStart(), 3);

    // An inactive destination takes no drop.
    active->setValue(false);
    // The refusal is checked twice, in the query and in receiveDrop() itself, which must leave the
    // draft alone even when it is called regardless.
    EXPECT_FALSE(state->inputs().canReceiveDrop());
    ASSERT_TRUE(completes(state->inputs().receiveDrop(text)));
    EXPECT_EQ(state->draft()->text(), "aXYb");
}

TEST_F(ComposerInputsTest, PasteTakesAnImageElseTextAtTheSelection)
{
    create();
    state->inputs().setComposerFocused(true);
    clipboard->image = pngBytes;
    // Both kinds are on the clipboard, so this shows that the image wins and the text is not
    // pasted as well.
    clipboard->current = QStringLiteral("text too");
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(pendingNames(), QStringList{"Clipboard image"});
    EXPECT_EQ(state->currentChat()->attachments[0].mimeType, "image/png");

    // Text only replaces the selection; offsets in UTF-16 units, an emoji being two.
    clipboard->image.reset();
    clipboard->current = QStringLiteral("😀!");
    // In UTF-16 units x is 0, the emoji 1 and 2, y 3 and z 4, so the selection 3 to 4 covers y.
    // The pasted text is three units long, which puts the caret at 3 + 3 = 6.
    state->draft()->setText(QStringLiteral("x😀yz"), 3, 4);
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(state->draft()->text(), QStringLiteral("x😀😀!z"));
    EXPECT_EQ(state->draft()->selectionStart(), 6);
    EXPECT_EQ(state->draft()->selectionEnd(), 6);
    EXPECT_EQ(pendingNames().size(), 1);

    // "Paste image" with only text: the attachment notice, the draft untouched.
    ASSERT_TRUE(completes(state->inputs().pasteDraft(true)));
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
    EXPECT_EQ(state->draft()->text(), QStringLiteral("x😀😀!z"));

    // Without the focus the text stays out.
    state->inputs().setComposerFocused(false);
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(state->draft()->text(), QStringLiteral("x😀😀!z"));
}

TEST_F(ComposerInputsTest, ClipboardPlatformErrorFailsOnlyTheImagePaste)
{
    // Swapped in before create(), because the workspace keeps the pointer it is given there.
    clipboard = std::make_shared<ImageFailingClipboard>();
    create();
    state->inputs().setComposerFocused(true);
    clipboard->current = QStringLiteral("t");
    ASSERT_TRUE(completes(state->inputs().pasteDraft(true)));
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
    EXPECT_EQ(state->draft()->text(), "");

    // The plain paste falls back to the text.
    state->currentChat()->error.reset();
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(state->draft()->text(), "t");
    EXPECT_EQ(notice(), std::nullopt);

    // A text that cannot be read either (an owner that never answers) is told, the draft as it was.
    clipboard->failReads = true;
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(state->draft()->text(), "t");
    EXPECT_EQ(notice(), ChatNotice::pasteUnreadable);
}

TEST_F(ComposerInputsTest, ClipboardImageNeedsAFreeSlot)
{
    create();
    pend(4);
    clipboard->image = pngBytes;
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(notice(), ChatNotice::attachmentLimit);
    // An empty image counts as no image, so the paste falls through to the text. One slot is freed
    // first, so the three attachments left at the end show that nothing was attached, not that
    // there was no room.
    clipboard->image = QByteArray();
    state->currentChat()->attachments.removeLast();
    state->inputs().setComposerFocused(true);
    clipboard->current = QStringLiteral("t");
    ASSERT_TRUE(completes(state->inputs().pasteDraft()));
    EXPECT_EQ(state->draft()->text(), "t");
    EXPECT_EQ(pendingNames().size(), 3);
}

TEST_F(ComposerInputsTest, KeyboardImages)
{
    create();
    ASSERT_TRUE(completes(state->inputs().insertKeyboardImage(jpegBytes)));
    EXPECT_EQ(pendingNames(), QStringList{"Clipboard image"});
    ASSERT_TRUE(completes(state->inputs().insertKeyboardImage(QByteArray())));
    EXPECT_EQ(notice(), ChatNotice::attachmentFailed);
    // One keyboard image and three more fill the four slots, so the next image meets the limit and
    // the count stays at four.
    pend(3);
    ASSERT_TRUE(completes(state->inputs().insertKeyboardImage(pngBytes)));
    EXPECT_EQ(notice(), ChatNotice::attachmentLimit);
    EXPECT_EQ(pendingNames().size(), 4);
}

TEST_F(ComposerInputsTest, ComposerKeys)
{
    // Stored before create() so that the workspace has a chat model, which the cases that send a
    // message need.
    storeModels({localModel("A", "alpha")});
    create();
    state->inputs().setComposerFocused(true);
    using Phase = ComposerKey::Phase;
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        Phase phase;
        bool composing;
        // True means the composer took the key, false that it is left to the text field or the
        // input method. Repeats and releases of Enter are taken without sending, so holding the
        // key does not add line breaks.
        bool handled;
        int sends;
        bool pastes;
    };
    const std::vector<Case> cases{
        {"Enter while an input method composes", Qt::Key_Return, {}, Phase::press, true, false, 0, false},
        {"Shift+Enter is a line break", Qt::Key_Return, Qt::ShiftModifier, Phase::press, false, false, 0,
         false},
        {"keypad Enter stays with the field", Qt::Key_Enter, Qt::KeypadModifier, Phase::press, false, false,
         0, false},
        {"a held Enter repeats", Qt::Key_Return, {}, Phase::repeat, false, true, 0, false},
        {"Enter released", Qt::Key_Return, {}, Phase::release, false, true, 0, false},
        {"Ctrl+Shift+V is the field's", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, Phase::press,
         false, false, 0, false},
        {"Ctrl+Alt+V is the field's", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, Phase::press, false,
         false, 0, false},
        {"plain V is typing", Qt::Key_V, {}, Phase::press, false, false, 0, false},
        {"Ctrl+V pastes", Qt::Key_V, Qt::ControlModifier, Phase::press, false, true, 0, true},
        {"Shift+Insert pastes", Qt::Key_Insert, Qt::ShiftModifier, Phase::press, false, true, 0, true},
        {"Ctrl+Insert (copy) is the field's", Qt::Key_Insert, Qt::ControlModifier, Phase::press, false, false,
         0, false},
        {"Ctrl+Enter sends", Qt::Key_Return, Qt::ControlModifier, Phase::press, false, true, 1, false},
    };
    for (const Case& c : cases) {
        state->draft()->setText("hello");
        // A paste is recognised by the draft becoming "hello+", so the text is set anew for each
        // case and the clipboard holds a single mark.
        clipboard->current = QStringLiteral("+");
        const int before = backends->requests.size();
        state->inputs().setComposing(c.composing);
        EXPECT_EQ(state->inputs().handleComposerKey({c.key, c.modifiers, c.phase}), c.handled) << c.what;
        state->inputs().setComposing(false);
        if (c.sends) {
            ASSERT_TRUE(waitUntil([&] { return backends->requests.size() == before + 1; })) << c.what;
            lastRequest()->answer(replyOf("ok"));
            // The reply has to be worked through before the next case, which would otherwise start
            // while a send is still running.
            ASSERT_TRUE(waitUntil([&] { return !state->sendingChat(); })) << c.what;
        } else {
            // A paste reads the clipboard in a task, so pending events are run before the draft is
            // compared.
            drainEvents();
            EXPECT_EQ(backends->requests.size(), before) << c.what;
        }
        EXPECT_EQ(state->draft()->text() == "hello+", c.pastes) << c.what;
    }

    // Holding Enter: one press, then repeats, sends once.
    state->draft()->setText("again");
    const int before = backends->requests.size();
    EXPECT_TRUE(state->inputs().handleComposerKey({Qt::Key_Return, {}, Phase::press}));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(state->inputs().handleComposerKey({Qt::Key_Return, {}, Phase::repeat}));
    // The request goes out once its user turn is prepared off the UI thread.
    ASSERT_TRUE(waitUntil([&] { return backends->requests.size() > before; }));
    // Gives a second request, wrongly caused by the repeats, the chance to appear before the count
    // is checked.
    drainEvents();
    ASSERT_EQ(backends->requests.size(), before + 1);
    lastRequest()->answer(replyOf("ok"));
    EXPECT_TRUE(waitUntil([&] { return !state->sendingChat(); }));
}
