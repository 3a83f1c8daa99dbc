/*
 * Turns picked files, drops, pastes, keyboard images and composer keys into changes of the current
 * chat's attachments or draft. Each way of adding attachments hands prepareAttachments() a
 * producer that yields them or throws; prepareAttachments() holds the preparing flag while it runs
 * and turns a failure into a notice on the chat. Producers work from copies or a guarded pointer,
 * since the workspace may be gone or show another chat when they resume. Text goes through
 * insertDraftText() instead, which cuts it to the draft's room.
 */
#include "features/assistant/application/composer_inputs.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/application/assistant_workspace_state.h"

#include "core/text/limited_text.h"
#include "platform/clipboard.h"
#include "tarvel/domain/drop_paths.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace velk {

QString DroppedFile::attachmentName() const
{
    if (!name.isEmpty())
        return name;
    return tarvel::extractPathBasename(localPath.isEmpty() ? path : localPath);
}

namespace {

QCoro::Task<QList<AssistantAttachment>> readPicked(QStringList paths, AttachmentFileOpener open,
                                                   int freeSlots)
{
    // Checked before any file is opened, so a selection is taken whole or not at all: with 3
    // attachments in the chat, picking 2 files reads neither.
    if (paths.size() > freeSlots)
        throw AttachmentLimitError();
    if (!open)
        throw AttachmentFormatError("No file reader");
    QList<AssistantAttachment> list;
    for (const QString& path : paths) {
        auto reading = AssistantComposerInputs::readAttachment(QFileInfo(path).fileName(), open(path));
        list.append(co_await reading);
    }
    co_return list;
}

QCoro::Task<QList<AssistantAttachment>> pickFiles(std::shared_ptr<FileDialogs> dialogs,
                                                  std::function<QWidget*()> context,
                                                  AttachmentFileOpener open, int freeSlots)
{
    // A full chat fails before the dialog opens, not after the user has chosen.
    if (freeSlots <= 0)
        throw AttachmentLimitError();
    if (!dialogs)
        throw FileDialogError("No file dialog");
    OpenFileOptions options;
    options.filters.append(FileNameFilter{QString(), AssistantAttachment::acceptedExtensions()});
    auto choosing = dialogs->openFiles(context ? context() : nullptr, options);
    const QStringList paths = co_await choosing;
    if (paths.isEmpty())
        co_return QList<AssistantAttachment>{};
    auto reading = readPicked(paths, std::move(open), freeSlots);
    co_return co_await reading;
}

QCoro::Task<QList<AssistantAttachment>> readDropped(QList<DroppedFile> files, int freeSlots)
{
    if (freeSlots < files.size())
        throw AttachmentLimitError();
    QList<AssistantAttachment> list;
    for (const DroppedFile& file : files) {
        // Stays false when the item has no startAccess or access is refused; the file is still
        // tried, but stopAccess is not called.
        bool granted = false;
        if (file.startAccess) {
            auto asking = file.startAccess();
            granted = co_await asking;
        }
        try {
            if (!file.open)
                throw AttachmentFormatError("Unreadable drop");
            auto reading = AssistantComposerInputs::readAttachment(file.attachmentName(), file.open());
            list.append(co_await reading);
        } catch (...) {
            // Access is given back on the failing path too, before the error goes on, so a grant
            // does not outlive its file.
            if (granted && file.stopAccess)
                file.stopAccess();
            throw;
        }
        if (granted && file.stopAccess)
            file.stopAccess();
    }
    co_return list;
}

QList<AssistantAttachment> oneImage(const QString& name, const QByteArray& bytes, int freeSlots)
{
    if (freeSlots <= 0)
        throw AttachmentLimitError();
    return {AssistantAttachment::image(name, bytes)};
}

} // namespace

// Checks the extension before reading a byte, then gathers the source's chunks and builds the
// attachment from them. A failure at any step cancels the source, even a refused extension,
// because the source was handed over already made.
QCoro::Task<AssistantAttachment>
AssistantComposerInputs::readAttachment(QString name, std::shared_ptr<AttachmentByteSource> source)
{
    try {
        const QString extension = AssistantAttachment::extensionOf(name);
        if (!AssistantAttachment::acceptedExtensions().contains(extension))
            throw AttachmentFormatError("Unsupported attachment");
        if (!source)
            throw AttachmentFormatError("Unreadable attachment");
        // Text and binary files have separate limits; a file of exactly the limit passes.
        const qsizetype limit = AssistantAttachment::textExtensions().contains(extension)
                                    ? AssistantAttachment::maxTextBytes
                                    : AssistantAttachment::maxBinaryBytes;
        QByteArray bytes;
        while (true) {
            auto reading = source->next();
            const std::optional<QByteArray> chunk = co_await reading;
            if (!chunk)
                break;
            // Checked before appending, so the buffer never holds more than the limit.
            if (bytes.size() + chunk->size() > limit)
                throw AttachmentFormatError("Attachment exceeds the size limit");
            bytes.append(*chunk);
        }
        co_return AssistantAttachment::fromFile(name, bytes);
    } catch (...) {
        if (source)
            source->cancel();
        throw;
    }
}

void AssistantComposerInputs::setPreparingAttachments(bool preparing)
{
    if (m_preparingAttachments == preparing)
        return;
    m_preparingAttachments = preparing;
    emit m_state.changed();
}

void AssistantComposerInputs::removeAttachment(qsizetype index)
{
    // The attachments of a chat whose request is in flight stay fixed. During a preparation, a
    // removal would make the count of free slots it started with wrong.
    if (m_preparingAttachments || m_state.m_currentChat == m_state.sendingChat())
        return;
    if (index < 0 || index >= m_state.m_currentChat->attachments.size())
        return;
    m_state.m_currentChat->attachments.removeAt(index);
    emit m_state.changed();
}

// Runs one producer at a time and applies its result only if the workspace lives and still shows
// the chat it began with. A failure becomes a notice, a non-empty list is appended and clears the
// old notice, and an empty list leaves both as they were, which keeps a notice that a text paste
// has just set.
QCoro::Task<> AssistantComposerInputs::prepareAttachments(AttachmentProducer producer)
{
    const ChatPointer chat = m_state.m_currentChat;
    if (m_preparingAttachments || chat == m_state.sendingChat())
        co_return;
    QPointer<AssistantWorkspaceState> self(&m_state);
    setPreparingAttachments(true);
    // Four attachments per chat: with 3 present the producer gets 1, with 4 it gets 0 and must
    // throw if it has one to add. A text paste still works at 0.
    const int freeSlots = std::max<int>(0, 4 - int(chat->attachments.size()));
    std::optional<ChatNotice> failure;
    QList<AssistantAttachment> list;
    try {
        // The producer is a parameter held in this coroutine's frame, so a lambda coroutine can
        // use its captures until it finishes.
        auto producing = producer(freeSlots);
        list = co_await producing;
    } catch (const AttachmentLimitError&) {
        failure = ChatNotice::attachmentLimit;
    } catch (...) {
        failure = ChatNotice::attachmentFailed;
    }
    // From here on members are reached through self, as this object belongs to the workspace and
    // may have gone with it.
    if (!self || self->m_disposed)
        co_return;
    const bool current = self->m_currentChat == chat;
    if (current && failure) {
        chat->error = ChatError::of(*failure);
    } else if (current && !list.isEmpty()) {
        chat->attachments.append(list);
        chat->error.reset();
        emit self->composerFocusRequested();
    }
    // Cleared even when the chat was switched, or later additions would be refused; the one
    // changed() below covers flag, attachments and notice.
    self->m_inputs->m_preparingAttachments = false;
    emit self->changed();
}

QCoro::Task<> AssistantComposerInputs::pickAttachments()
{
    auto dialogs = m_state.m_services.fileDialogs;
    auto context = m_state.m_services.dialogContext;
    auto open = m_state.m_services.openFile;
    auto preparing = prepareAttachments(
        [dialogs, context, open](int freeSlots) { return pickFiles(dialogs, context, open, freeSlots); });
    co_await preparing;
}

bool AssistantComposerInputs::canReceiveDrop() const
{
    return m_state.m_active && !m_preparingAttachments && m_state.m_currentChat != m_state.sendingChat();
}

QCoro::Task<> AssistantComposerInputs::receiveDrop(AssistantDrop drop)
{
    if (!canReceiveDrop())
        co_return;
    // Files win: texts in the same drop are ignored.
    if (!drop.files.isEmpty()) {
        QList<DroppedFile> files = std::move(drop.files);
        auto preparing = prepareAttachments([files](int freeSlots) { return readDropped(files, freeSlots); });
        co_await preparing;
        co_return;
    }
    for (const DroppedText& item : std::as_const(drop.texts)) {
        if (item.mimeType != u"text/plain")
            continue;
        if (!item.text.isEmpty()) {
            insertDraftText(item.text);
            emit m_state.composerFocusRequested();
        }
        // Only the first text/plain item counts, even when it is empty.
        break;
    }
}

// Prefers an image on the clipboard, even when text is there too, and turns to text only if there
// is no image or reading it failed; with imageOnly both cases are failures instead. It runs as an
// attachment producer, so a paste does nothing while attachments are being prepared or the chat's
// request is in flight.
QCoro::Task<> AssistantComposerInputs::pasteDraft(bool imageOnly)
{
    QPointer<AssistantWorkspaceState> self(&m_state);
    const ChatPointer chat = m_state.m_currentChat;
    const QString text = m_state.m_draft->text();
    const qsizetype start = m_state.m_draft->selectionStart();
    const qsizetype end = m_state.m_draft->selectionEnd();
    const std::shared_ptr<Clipboard> clipboard = m_state.m_services.clipboard;
    const QString imageName =
        m_state.m_services.clipboardImageName ? m_state.m_services.clipboardImageName() : QString();
    // The text goes in only when nothing moved meanwhile: same chat, same value, field focused.
    auto unchanged = [self, chat, text, start, end] {
        return self && !self->m_disposed && self->m_inputs->m_composerFocused &&
               self->m_currentChat == chat && self->m_draft->text() == text &&
               self->m_draft->selectionStart() == start && self->m_draft->selectionEnd() == end;
    };
    auto produce = [self, clipboard, imageName, imageOnly,
                    unchanged](int freeSlots) -> QCoro::Task<QList<AssistantAttachment>> {
        if (!clipboard)
            throw ClipboardError(QStringLiteral("No clipboard"));
        std::optional<QByteArray> image;
        try {
            auto reading = clipboard->imagePng();
            image = co_await reading;
        } catch (const ClipboardError&) {
            if (imageOnly)
                throw;
        }
        if (image && !image->isEmpty())
            co_return oneImage(imageName, *image, freeSlots);
        if (imageOnly)
            throw AttachmentFormatError("No image on clipboard");
        // The draft takes no more than its room; a longer text is cut when it goes in.
        std::optional<QString> pasted;
        try {
            auto reading = clipboard->textUpTo(clipboardByteCap(kDraftRoom));
            pasted = co_await reading;
        } catch (const ClipboardError&) {
            // A true unchanged() also proves that self is still there to be used.
            if (unchanged())
                self->m_inputs->pasteUnreadable();
            co_return QList<AssistantAttachment>{};
        }
        if (pasted && !pasted->isEmpty() && unchanged())
            self->m_inputs->insertDraftText(*pasted);
        co_return QList<AssistantAttachment>{};
    };
    auto preparing = prepareAttachments(std::move(produce));
    co_await preparing;
}

QCoro::Task<> AssistantComposerInputs::insertKeyboardImage(QByteArray bytes)
{
    const QString imageName =
        m_state.m_services.clipboardImageName ? m_state.m_services.clipboardImageName() : QString();
    auto preparing =
        prepareAttachments([imageName, bytes](int freeSlots) -> QCoro::Task<QList<AssistantAttachment>> {
            if (freeSlots <= 0)
                throw AttachmentLimitError();
            if (bytes.isEmpty())
                throw AttachmentFormatError("No image data");
            co_return oneImage(imageName, bytes, freeSlots);
        });
    co_await preparing;
}

// Replaces the selection, or inserts at the cursor, with as much of the text as fits. With "hello
// world" selected from 6 to 11, inserting "there" gives "hello there" and puts the cursor at 6 + 5
// = 11.
void AssistantComposerInputs::insertDraftText(const QString& text)
{
    DraftModel* draft = m_state.m_draft;
    const QString current = draft->text();
    // The model does not order the two offsets, so the start can lie after the end.
    qsizetype from = std::min(draft->selectionStart(), draft->selectionEnd());
    qsizetype to = std::max(draft->selectionStart(), draft->selectionEnd());
    if (from < 0 || to > current.size())
        from = to = current.size();
    // Cut before it goes in: only the room left is looked at, however long the text.
    const qsizetype fits = fittingInsertion(current, from, to, text, kDraftRoom);
    const qsizetype cursor = from + fits;
    QString next;
    next.reserve(current.size() - (to - from) + fits);
    next.append(QStringView(current).first(from))
        .append(QStringView(text).first(fits))
        .append(QStringView(current).sliced(to));
    draft->setText(next, cursor, cursor);
    if (fits < text.size())
        draftCut();
}

void AssistantComposerInputs::draftCut()
{
    m_state.setNotice(m_state.m_currentChat, ChatError::of(ChatNotice::draftCut));
}

void AssistantComposerInputs::pasteUnreadable()
{
    m_state.setNotice(m_state.m_currentChat, ChatError::of(ChatNotice::pasteUnreadable));
}

// Returns true for the paste and send keys in every phase and false for the rest, or for any key
// while m_composing is set. Of the modifiers only Shift stops Enter from sending, so Ctrl+Enter
// sends too.
bool AssistantComposerInputs::handleComposerKey(const ComposerKey& key)
{
    if (m_composing)
        return false;
    const Qt::KeyboardModifiers mods = key.modifiers;
    // Shift+Insert is the other paste key: through the workspace too, or the field's own paste would
    // ask the clipboard's owner for its formats on the UI thread.
    const bool paste = (key.key == Qt::Key_V && (mods & (Qt::ControlModifier | Qt::MetaModifier)) &&
                        !(mods & Qt::AltModifier) && !(mods & Qt::ShiftModifier)) ||
                       (key.key == Qt::Key_Insert && (mods & ~Qt::KeypadModifier) == Qt::ShiftModifier);
    // Only the main Enter key: the keypad's stays with the field.
    const bool send = key.key == Qt::Key_Return && !(mods & Qt::ShiftModifier);
    if (!paste && !send)
        return false;
    // Repeats and releases are claimed but do nothing, so holding Enter sends once.
    if (key.phase != ComposerKey::Phase::press)
        return true;
    if (paste) {
        // A QCoro task starts at once and runs on after its handle is dropped, so nothing waits
        // here.
        auto pasting = pasteDraft();
        Q_UNUSED(pasting);
    } else {
        auto sending = m_state.m_sendFlow->sendMessage();
        Q_UNUSED(sending);
    }
    return true;
}

} // namespace velk
