/*
 * Keeps one process-wide share service and runs shares through it. The accessors and the support
 * check read the same slot, so installing another service changes what later calls see, while a
 * share already under way keeps the one it copied. A ShareFailure ends as a message on the calling
 * widget instead of reaching the caller.
 */
#include "features/toolbox/presentation/shared/tool_sharing.h"

#include "core/app_services/transient_message_bar.h"
#include "core/localization/localization.h"

#include <QPointer>
#include <QWidget>

namespace velk {

namespace {
std::shared_ptr<ToolShareService>& installedService()
{
    static std::shared_ptr<ToolShareService> service;
    return service;
}
} // namespace

ToolShareService* toolShareService()
{
    return installedService().get();
}

void setToolShareService(std::shared_ptr<ToolShareService> service)
{
    installedService() = std::move(service);
}

bool supportsToolSharing()
{
    return toolShareService() != nullptr;
}

QCoro::Task<> shareToolContent(QWidget* context, std::optional<QString> text,
                               std::optional<QString> attachmentPath)
{
    // Hold the service for the whole share even if another is installed meanwhile.
    const std::shared_ptr<ToolShareService> service = installedService();
    if (!service)
        co_return;
    QPointer<QWidget> guard(context);
    std::optional<QRect> anchor;
    // A global position only means something for a created, visible widget; otherwise the anchor
    // stays empty.
    if (context && context->testAttribute(Qt::WA_WState_Created) && context->isVisible())
        anchor = QRect(context->mapToGlobal(QPoint(0, 0)), context->size());
    bool failed = false;
    try {
        auto shareTask = service->share(std::move(text), anchor, std::move(attachmentPath));
        co_await shareTask;
    } catch (const ShareFailure&) {
        failed = true;
    }
    // The widget may be destroyed during the await, so the guard is tested here, not the raw
    // pointer.
    if (failed && guard)
        TransientMessageBar::show(guard, l10n().toolShareFailed());
}

} // namespace velk
