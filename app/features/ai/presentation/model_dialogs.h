#pragma once

#include "features/ai/domain/model_service_preset.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace velk {

// The small dialogs of the model pages. Each opens inside the context's window on a dimmed layer
// (DialogScrim) and completes when it closes; dismissing one (Escape, Cancel, a press beside it,
// closing the window) gives none.

// A title, an optional message and two actions: a text button (false) and a filled one (true).
QCoro::Task<std::optional<bool>> askModelChoice(QWidget* context, QString title, QString message,
                                                QString rejectLabel, QString acceptLabel);

// The provider presets in two tabs, the domestic ones first.
QCoro::Task<std::optional<ModelServicePreset>> chooseModelPreset(QWidget* context);

// One of the model ids a service listed.
QCoro::Task<std::optional<QString>> chooseModelName(QWidget* context, QStringList ids);

// Object names tests find the dialogs and their parts by.
namespace modelDialogNames {
inline constexpr char choice[] = "modelChoiceDialog";
inline constexpr char choiceReject[] = "modelChoiceReject";
inline constexpr char choiceAccept[] = "modelChoiceAccept";
inline constexpr char presets[] = "modelPresetDialog";
inline constexpr char presetTabs[] = "modelPresetTabs";
inline constexpr char presetCancel[] = "modelPresetCancel";
inline constexpr char models[] = "modelNameDialog";
inline constexpr char modelList[] = "modelNameList";
inline constexpr char modelCancel[] = "modelNameCancel";
} // namespace modelDialogNames

} // namespace velk
