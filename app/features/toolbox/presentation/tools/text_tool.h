#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace velk {

class DashboardController;
class ToolResult;
class ToolTextEdit;

// One of the non-blank, trimmed lines, chosen uniformly; none with fewer than two.
std::optional<QString> drawLine(const QString& text, const std::function<quint32(quint32 bound)>& pick = {});

// The text tool (line operations and counts) and the random draw: the text and the last result
// live in the tool's shared input, so a card and the full page show the same.
class TextTool : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;

    TextTool(DashboardTool tool, DashboardController* controller, ToolTextInput<ToolTextOutcome>* input,
             bool expanded, UseInAssistant onUseInAssistant, QWidget* parent = nullptr);

    ToolTextEdit* field() const { return m_field; }
    QLabel* errorLine() const { return m_error; }
    // Says that the last paste or typing was cut at the field's limit; hidden otherwise.
    QLabel* cutLine() const { return m_cut; }
    QList<QPushButton*> buttons() const { return m_buttons; }
    // The result bar of the last run, if any.
    ToolResult* resultBar() const;
    // The three counts as shown, when the last run was a count.
    QStringList shownCounts() const;

    // What the buttons run; none draws.
    void apply(std::optional<TextOperation> operation);

private:
    void refreshOutcome();
    QWidget* buildOutput(const ToolTextOutcome& outcome);

    DashboardTool m_tool;
    QPointer<DashboardController> m_controller;
    ToolTextInput<ToolTextOutcome>* m_input;
    bool m_expanded;
    UseInAssistant m_onUseInAssistant;
    QLabel* m_caption;
    ToolTextEdit* m_field;
    QLabel* m_error;
    QLabel* m_cut;
    QList<QPushButton*> m_buttons;
    QPointer<ToolResult> m_result;
    QList<QPointer<QWidget>> m_countReadouts;
};

} // namespace velk
