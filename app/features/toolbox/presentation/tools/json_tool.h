#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velk {

class DashboardController;
class ToolInputs;
class JsonEditor;
class ToolResult;
class ToolTextEdit;

// The JSON formatter: the inspecting JSON editor on the shared text, Format and Compact while the
// text is valid JSON, and the last formatting while the editor still holds the text it was made
// from. The line under the buttons says why indenting was refused.
class JsonTool : public QWidget {
    Q_OBJECT
public:
    JsonTool(DashboardController* controller, ToolInputs* inputs, bool expanded, QWidget* parent = nullptr);

    ToolTextEdit* editor() const;
    JsonEditor* jsonEditor() const { return m_editor; }
    QPushButton* formatButton() const { return m_format; }
    QPushButton* compactButton() const { return m_compact; }
    QLabel* issueLine() const { return m_issue; }
    ToolResult* resultBar() const;

private:
    void refresh();
    void refreshDraft();
    void format(bool compact);
    QCoro::Task<> formatLater(bool compact);

    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_inputs;
    bool m_expanded;
    QLabel* m_caption;
    JsonEditor* m_editor;
    QLabel* m_issue;
    QPushButton* m_format;
    QPushButton* m_compact;
    QPointer<ToolResult> m_result;
    QString m_shownDraft;
    qsizetype m_refusalAt = -1; // where Format last refused too deep a text, until it changes
};

} // namespace velk
