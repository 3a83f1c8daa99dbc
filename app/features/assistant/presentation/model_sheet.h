#pragma once

#include "features/assistant/application/assistant_model_choice.h"

#include <QColor>

#include <functional>

class QWidget;

namespace velk {

// The model sheet: "Choose model" over the usable models in their stored order, the chat's model
// marked with a check, rows the draft cannot go to disabled. It takes 0.6 of the window's height.
// A tap closes the sheet with that model's id; Cancel, or closing it otherwise, chooses nothing.
class AssistantModelSheet : public ModelChooser {
public:
    static constexpr double kHeightShare = 0.6;

    // The sheet opens over the window of the widget `host` gives at the time.
    explicit AssistantModelSheet(std::function<QWidget*()> host);

    QCoro::Task<std::optional<QString>> choose(QList<ModelChoice> choices) override;

    // The sheet's content: the heading, one row per choice (object name "modelRow", its label
    // "modelName" centred in it) and Cancel ("modelSheetCancel").
    static QWidget* content(const QList<ModelChoice>& choices, std::function<void(const QString& id)> onPick,
                            std::function<void()> onCancel);
    // A row's text colour: the selected row takes its fill's own ink.
    static QColor rowTextColor(const ModelChoice& choice, const struct AppTheme& theme);

private:
    std::function<QWidget*()> m_host;
};

} // namespace velk
