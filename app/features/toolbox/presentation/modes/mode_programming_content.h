#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velk {

class DashboardController;
class JsonEditor;
class ToolInputs;
class ToolResult;

// The coding mode's JSON card: one editor for pasted JSON, logs or text, with format and compact
// for JSON, trim for other text and a translation request for the assistant. Results live in the
// shared tool inputs and show only while the editor still holds the text they came from.
class ModeProgrammingContent : public QWidget {
    Q_OBJECT
public:
    ModeProgrammingContent(DashboardController* controller, ToolInputs* inputs, QWidget* parent = nullptr);

    JsonEditor* editor() const { return m_editor; }
    QLabel* caption() const { return m_caption; }
    QPushButton* formatButton() const { return m_format; }
    QPushButton* compactButton() const { return m_compact; }
    QPushButton* trimButton() const { return m_trim; }
    QPushButton* translateButton() const { return m_translate; }
    // The result bar, while one is shown.
    ToolResult* resultBar() const;

    QCoro::Task<> format(bool compact);
    void trim();
    void translate();

private:
    struct State {
        QString text;
        bool hasText = false;
        bool structured = false;
        bool jsonEnabled = false;
        bool textVisible = false;
        bool canFormat = false;
    };
    State state() const;
    void refresh();
    void refreshResult(const State& state);

    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_inputs;
    QLabel* m_caption;
    JsonEditor* m_editor;
    QWidget* m_actions;
    QPushButton* m_format;
    QPushButton* m_compact;
    QPushButton* m_trim;
    QPushButton* m_translate;
    QPointer<ToolResult> m_result;
    QString m_shownResult;
    bool m_shownStructured = false;
};

} // namespace velk
