#pragma once

#include "features/assistant/application/assistant_workspace_state.h"

#include <functional>

class QWidget;

namespace velk {

// The model sheet: "Choose model" over the usable models in their stored order, the chat's model
// marked with a check, rows the draft cannot go to disabled. A tap closes the sheet with that
// model's id; closing it otherwise chooses nothing.
class AssistantModelSheet : public ModelChooser {
public:
    static constexpr double kHeightShare = 0.6;

    // The sheet opens over the window of the widget `host` gives at the time.
    explicit AssistantModelSheet(std::function<QWidget*()> host);

    QCoro::Task<std::optional<QString>> choose(QList<ModelChoice> choices) override;

    // The sheet's content: the heading and one row per choice (object name "modelRow").
    static QWidget* content(const QList<ModelChoice>& choices, std::function<void(const QString& id)> onPick);

private:
    std::function<QWidget*()> m_host;
};

} // namespace velk
