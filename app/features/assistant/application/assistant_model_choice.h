#pragma once

#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_settings.h"
#include "features/assistant/application/assistant_chat.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velk {

class AssistantWorkspaceState;

// One row of the model sheet: a usable model, whether it is the one the chat would use, and
// whether it can take the chat's pending attachments (rows that cannot are disabled).
struct ModelChoice {
    CustomModel model;
    bool selected = false;
    bool enabled = true;
};

// Offers the usable models and completes with the id the user picked, or none when the sheet was
// closed without a choice. The screen shows it as a bottom sheet.
class ModelChooser {
public:
    virtual ~ModelChooser() = default;
    virtual QCoro::Task<std::optional<QString>> choose(QList<ModelChoice> choices) = 0;
};

// The model side of the workspace: the settings last read, the model a chat uses and the model
// sheet. A part of the workspace state, which owns it and emits changed() for it.
class AssistantModelChoice {
public:
    explicit AssistantModelChoice(AssistantWorkspaceState& state) : m_state(state) {}

    // The settings of the last successful read; none after a failed one.
    const std::optional<ModelSettings>& modelSettings() const { return m_modelSettings; }
    // Reads the model settings; none when reading failed (and modelSettings becomes none).
    QCoro::Task<std::optional<ModelSettings>> loadModels();
    // The chat's model, else the default model, else the first usable one; none without any.
    static std::optional<CustomModel> selectedModel(const Chat& chat,
                                                    const std::optional<ModelSettings>& settings);
    // Whether the model can take the chat's pending attachments.
    static bool supportsDraft(const Chat& chat, const CustomModel& model);
    // Asks the chooser for the chat's model; the choice is dropped when the user left the chat.
    QCoro::Task<> chooseModel();

private:
    AssistantWorkspaceState& m_state;
    std::optional<ModelSettings> m_modelSettings;
};

} // namespace velk
