#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "tarvel_plugin/file_dialogs.h"
#include "tarvel_plugin/tarvel_drop_target.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace velk::tarvel {

inline constexpr const char* kDropChannel = "com.corvalent.tarvel";

// The native drop plugin: registers the drop target on the engine's view and answers the
// dialog and secure-access calls on the drop channel.
class TarvelPlugin : public engine::Plugin {
public:
    TarvelPlugin(QWidget* view, std::shared_ptr<engine::MethodChannel> channel,
                 std::unique_ptr<DialogRunner> dialogs = std::make_unique<QtDialogRunner>());
    ~TarvelPlugin() override;

    void handleCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);

    bool hasDropTarget() const { return m_dropTarget != nullptr; }

private:
    void showDialog(DialogRequest::Kind kind, const engine::EncodableValue& arguments,
                    std::unique_ptr<engine::MethodResult> result);

    QPointer<QWidget> m_view;
    std::shared_ptr<engine::MethodChannel> m_channel;
    std::unique_ptr<DialogRunner> m_dialogs;
    std::unique_ptr<TarvelDropTarget> m_dropTarget;
};

} // namespace velk::tarvel
