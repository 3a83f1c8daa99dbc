/*
 * Answers the method calls of the drop channel and owns the drop target for the view. handleCall
 * picks a dialog kind by method name, and showDialog builds the request, hands it to the
 * DialogRunner and answers when the runner reports an outcome. The channel is shared with the drop
 * target, which sends its drag messages over it.
 */
#include "tarvel_plugin/tarvel_plugin.h"

namespace velk::tarvel {

using engine::EncodableMap;
using engine::EncodableValue;

TarvelPlugin::TarvelPlugin(QWidget* view, std::shared_ptr<engine::MethodChannel> channel,
                           std::unique_ptr<DialogRunner> dialogs)
    : m_view(view), m_channel(std::move(channel)), m_dialogs(std::move(dialogs))
{
    // Without a view there is no drag-and-drop; the dialogs still work.
    if (m_view)
        m_dropTarget = std::make_unique<TarvelDropTarget>(m_view, m_channel);
}

TarvelPlugin::~TarvelPlugin()
{
    // The channel is shared and can outlive the plugin, so its handler, which may point at this
    // object, is removed before the members go.
    if (m_channel)
        m_channel->setMethodCallHandler({});
    if (m_dropTarget)
        m_dropTarget->detach();
    m_dropTarget.reset();
}

void TarvelPlugin::handleCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
{
    // Arguments that are not a map count as an empty map.
    const EncodableValue arguments =
        call.arguments.is<EncodableMap>() ? call.arguments : EncodableValue(EncodableMap{});
    const QString& method = call.method;
    // Each branch uses the result once. The two security-scoped calls open no dialog and answer
    // with a fixed value, and an unknown name is reported as not implemented.
    if (method == QLatin1String("openFile"))
        showDialog(DialogRequest::Kind::OpenFile, arguments, std::move(result));
    else if (method == QLatin1String("openFiles"))
        showDialog(DialogRequest::Kind::OpenFiles, arguments, std::move(result));
    else if (method == QLatin1String("getDirectoryPath"))
        showDialog(DialogRequest::Kind::OpenDirectory, arguments, std::move(result));
    else if (method == QLatin1String("getDirectoryPaths"))
        showDialog(DialogRequest::Kind::OpenDirectories, arguments, std::move(result));
    else if (method == QLatin1String("getSaveLocation"))
        showDialog(DialogRequest::Kind::Save, arguments, std::move(result));
    else if (method == QLatin1String("startAccessingSecurityScopedResource"))
        result->success(EncodableValue(false));
    else if (method == QLatin1String("stopAccessingSecurityScopedResource"))
        result->success(EncodableValue(true));
    else
        result->notImplemented();
}

void TarvelPlugin::showDialog(DialogRequest::Kind kind, const EncodableValue& arguments,
                              std::unique_ptr<engine::MethodResult> result)
{
    const DialogRequest request = dialogRequest(kind, arguments);
    // The dialog belongs to the top-level window, not to the view inside it. If the view has been
    // destroyed, the dialog opens without an owner.
    QWidget* owner = m_view ? m_view->window() : nullptr;
    // The result moves into the callback: the call is answered exactly once, when the dialog closes.
    std::shared_ptr<engine::MethodResult> pending(result.release());
    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent; hence the shared pointer. The plugin itself is not captured, so a dialog that
    // closes after the plugin is gone can still answer.
    m_dialogs->run(request, owner, [kind, pending](const DialogOutcome& outcome) {
        pending->success(dialogResult(kind, outcome));
    });
}

} // namespace velk::tarvel
