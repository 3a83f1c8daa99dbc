/*
 * Sorts the items of a drop into texts and files, each list in the order of the items. No file is
 * opened here: every file entry carries callbacks that open it or ask for access when they are
 * called.
 */
#include "features/assistant/presentation/assistant_drop_adapter.h"

#include "features/assistant/presentation/attachment_sources.h"
#include "tarvel/presentation/desktop_drop.h"
#include "tarvel/presentation/tarvel_item.h"

namespace velk {

namespace {

// Giving access back is best effort: the native side answers true, and a failure changes nothing.
QCoro::Task<> releaseAccess(QByteArray bookmark)
{
    // Every exception ends here, because stopAccess starts this task without awaiting it and
    // nobody could handle one.
    try {
        auto releasing = tarvel::DesktopDrop::instance().stopAccessingSecurityScopedResource(bookmark);
        co_await releasing;
    } catch (...) {
    }
}

} // namespace

AssistantDrop assistantDropFrom(const tarvel::DropDetails& details)
{
    AssistantDrop drop;
    for (const std::shared_ptr<const tarvel::TarvelItem>& item : details.items) {
        if (!item)
            continue;
        if (const auto* text = dynamic_cast<const tarvel::DropStringItem*>(item.get())) {
            drop.texts.append(DroppedText{text->mimeTypeText(), text->value()});
            continue;
        }
        // Null items and items that are neither text nor file are skipped.
        if (!dynamic_cast<const tarvel::DropFileItem*>(item.get()))
            continue;
        DroppedFile file;
        file.name = item->storedName().value_or(QString());
        file.path = item->path();
        file.localPath = item->localPath().value_or(QString());
        // The captured shared pointer keeps the item alive after the drop details are gone.
        file.open = [item] { return attachmentSource(item->openRead()); };
        if (const std::optional<QByteArray> bookmark = item->appleBookmark()) {
            const QByteArray mark = *bookmark;
            // The captured bookmark belongs to the lambda object and not to the coroutine frame,
            // so the callback has to outlive its task.
            file.startAccess = [mark]() -> QCoro::Task<bool> {
                auto asking = tarvel::DesktopDrop::instance().startAccessingSecurityScopedResource(mark);
                co_return co_await asking;
            };
            file.stopAccess = [mark] {
                // Passed by value, so the running task keeps its own copy after this callback
                // returns.
                auto releasing = releaseAccess(mark);
                Q_UNUSED(releasing);
            };
        }
        drop.files.append(std::move(file));
    }
    return drop;
}

} // namespace velk
