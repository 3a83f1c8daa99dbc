/*
 * Reads the model settings, works out which model a chat uses and lets the user change it.
 * chooseModel awaits loadModels first, so the sheet is built from settings just read; the row
 * selectedModel returns is marked, and rows whose model supportsDraft refuses are disabled. The
 * send flow calls the same three functions, so a marked row and the model of the next send follow
 * one rule. After an await the state is reached only through a QPointer, since it may have gone
 * meanwhile.
 */
#include "features/assistant/application/assistant_model_choice.h"

#include "features/assistant/application/assistant_workspace_state.h"

#include <QPointer>

#include <memory>

namespace velk {

namespace {

// Keeps the order of the settings, on which the fallback in selectedModel depends. Absent settings
// and settings without a valid model both give an empty list, so a caller that must tell them
// apart tests the settings.
QList<CustomModel> usableModels(const std::optional<ModelSettings>& settings)
{
    QList<CustomModel> usable;
    if (!settings)
        return usable;
    for (const CustomModel& model : settings->models()) {
        if (model.valid())
            usable.append(model);
    }
    return usable;
}

} // namespace

QCoro::Task<std::optional<ModelSettings>> AssistantModelChoice::loadModels()
{
    QPointer<AssistantWorkspaceState> self(&m_state);
    // A copy in the frame: the state may be gone when the read ends.
    const std::shared_ptr<const ModelSettingsStore> store = m_state.m_services.settings;
    std::optional<ModelSettings> settings;
    if (store) {
        try {
            auto reading = store->load();
            settings = co_await reading;
        } catch (...) {
            settings.reset();
        }
    }
    // Stored even when empty: a failed read or a missing store replaces the settings read before.
    if (self && !self->m_disposed) {
        self->m_models->m_modelSettings = settings;
        emit self->changed();
    }
    co_return settings;
}

std::optional<CustomModel> AssistantModelChoice::selectedModel(const Chat& chat,
                                                               const std::optional<ModelSettings>& settings)
{
    const QList<CustomModel> usable = usableModels(settings);
    if (usable.isEmpty())
        return std::nullopt;
    // Usable models exist only if settings do, so the dereference holds. The chat's id hides the
    // default: with usable models a and c, default c and a chat that chose the unusable b, the
    // result is a.
    const std::optional<QString> wanted = chat.modelId ? chat.modelId : settings->defaultId();
    if (wanted) {
        for (const CustomModel& model : usable) {
            if (model.id == *wanted)
                return model;
        }
    }
    // A chosen model that became unusable falls back to the first usable one, not the default.
    return usable.first();
}

bool AssistantModelChoice::supportsDraft(const Chat& chat, const CustomModel& model)
{
    if (model.generatesImages())
        return chat.attachments.isEmpty();
    // Attachments without bytes pass even for a model that takes no images.
    if (!model.images) {
        for (const AssistantAttachment& attachment : chat.attachments) {
            if (attachment.bytes)
                return false;
        }
    }
    return true;
}

QCoro::Task<> AssistantModelChoice::chooseModel()
{
    QPointer<AssistantWorkspaceState> self(&m_state);
    const ChatPointer chat = m_state.m_currentChat;
    auto loading = loadModels();
    const std::optional<ModelSettings> settings = co_await loading;
    if (!self || self->m_disposed || self->m_currentChat != chat)
        co_return;
    const QList<CustomModel> usable = usableModels(settings);
    if (usable.isEmpty()) {
        self->setNotice(chat,
                        ChatError::of(settings ? ChatNotice::modelRequired : ChatNotice::modelLoadFailed));
        co_return;
    }
    const std::optional<CustomModel> selected = selectedModel(*chat, settings);
    QList<ModelChoice> choices;
    bool marked = false;
    for (const CustomModel& model : usable) {
        // Marks only the first equal row, should the settings hold the same model twice.
        const bool isSelected = !marked && selected && *selected == model;
        marked = marked || isSelected;
        choices.append({model, isSelected, supportsDraft(*chat, model)});
    }
    const std::shared_ptr<ModelChooser> chooser = self->m_services.chooser;
    if (!chooser)
        co_return;
    auto choosing = chooser->choose(choices);
    const std::optional<QString> id = co_await choosing;
    // The sheet may stay open for long, so the state and the chat are checked again before the id
    // is stored.
    if (!id || !self || self->m_disposed || self->m_currentChat != chat)
        co_return;
    chat->modelId = *id;
    chat->error.reset();
    emit self->changed();
}

} // namespace velk
