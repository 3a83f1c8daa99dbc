#pragma once

#include "features/ai/domain/assistant_attachment.h"
#include "features/assistant/application/composer_inputs.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velk {

class AssistantWorkspaceState;

// The composer's inputs besides typing: the file dialog, drops, pastes, keyboard images and the
// composer's keys. Each adds to the current chat's pending attachments (at most four) or, for
// text, to the draft; a failure sets the chat's attachment notice. Nothing happens while an
// attachment action runs or the chat's request is in flight. A part of the workspace state,
// which owns it and emits changed() for it.
class AssistantComposerInputs {
public:
    // The most characters the draft holds. A message of a model takes far less than this (a
    // hundred thousand characters is a short book), and the field stays quick to lay out; without
    // a bound, a megabyte pasted without a space holds the window for a minute.
    static constexpr qsizetype kDraftRoom = 100000;

    explicit AssistantComposerInputs(AssistantWorkspaceState& state) : m_state(state) {}

    bool preparingAttachments() const { return m_preparingAttachments; }
    void setPreparingAttachments(bool preparing);

    QCoro::Task<> pickAttachments();
    // Only while canReceiveDrop(): the dropped files (all or none), else the first plain text.
    QCoro::Task<> receiveDrop(AssistantDrop drop);
    bool canReceiveDrop() const;
    // The clipboard's image, else its text at the selection; with `imageOnly` an image or a notice.
    QCoro::Task<> pasteDraft(bool imageOnly = false);
    // An image the keyboard or input method committed into the field.
    QCoro::Task<> insertKeyboardImage(QByteArray bytes);
    // Reads at most the limit of the name's extension (cancelling the source beyond it or on
    // any failure) and makes the attachment. Throws AttachmentFormatError or the read failure.
    static QCoro::Task<AssistantAttachment> readAttachment(QString name,
                                                           std::shared_ptr<AttachmentByteSource> source);
    // Takes a pending attachment out of the chat on screen; not while its request is in flight or
    // an attachment action runs.
    void removeAttachment(qsizetype index);
    // Replaces the selection (or appends) with what of the text fits the draft's room, and puts
    // the cursor after it; text cut to fit sets the chat's draftCut notice.
    void insertDraftText(const QString& text);
    // The field cut text of its own (a paste, drop or typing) to the draft's room.
    void draftCut();
    // A paste's text could not be read (its owner did not hand it over in time).
    void pasteUnreadable();
    // Return sends, Ctrl/Meta+V and Shift+Insert paste; repeats and releases of those are swallowed. Other
    // keys, and every key while an input method composes, are left to the field (false).
    bool handleComposerKey(const ComposerKey& key);
    // The field reports its input-method preedit and its focus.
    void setComposing(bool composing) { m_composing = composing; }
    void setComposerFocused(bool focused) { m_composerFocused = focused; }

private:
    using AttachmentProducer = std::function<QCoro::Task<QList<AssistantAttachment>>(int freeSlots)>;
    QCoro::Task<> prepareAttachments(AttachmentProducer producer);

    AssistantWorkspaceState& m_state;
    bool m_preparingAttachments = false;
    bool m_composing = false;
    bool m_composerFocused = false;
};

} // namespace velk
