#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velk {

// Where an attachment's bytes come from, chunk by chunk. The screen adapts a picked file
// (tarvel::localFileByteSource) and a dropped item's openRead() to it.
class AttachmentByteSource {
public:
    virtual ~AttachmentByteSource() = default;
    // The next chunk, or none at the end; throws a read failure.
    virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
    // Stops the reading and releases what was opened.
    virtual void cancel() = 0;
};

// Opens the bytes of a file chosen in the file dialog.
using AttachmentFileOpener = std::function<std::shared_ptr<AttachmentByteSource>(const QString& path)>;

// More attachments than free slots; shown as the attachment-limit notice.
class AttachmentLimitError : public std::range_error {
public:
    AttachmentLimitError() : std::range_error("Attachment limit reached") {}
};

// A dropped file (directories never get here). Its attachment name is `name`, else the last
// segment of `localPath`, else of `path`.
struct DroppedFile {
    QString name;
    QString path;
    QString localPath;
    std::function<std::shared_ptr<AttachmentByteSource>()> open;
    // Set when the item carries a security bookmark: asks for access, and gives it back.
    std::function<QCoro::Task<bool>()> startAccess;
    std::function<void()> stopAccess;

    QString attachmentName() const;
};

struct DroppedText {
    QString mimeType;
    QString text;
};

// What a drop onto the conversation brought, in drop order.
struct AssistantDrop {
    QList<DroppedFile> files;
    QList<DroppedText> texts;
};

// A key event around the composer field, as its event filter reports it.
struct ComposerKey {
    enum class Phase { press, repeat, release };
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    Phase phase = Phase::press;
};

} // namespace velk
