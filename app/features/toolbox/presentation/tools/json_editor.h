#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velk {

class IconView;
class JsonEditingController;
class JsonHighlighter;
class ToolTextEdit;
struct JsonIssue;

// The JSON field: the text drawn in a success style with every faulty fragment marked, the first
// issue with its line and column under it (or a success line), and buttons that put in one of the
// repair texts and undo that. With inspection off it is a plain text field.
class JsonEditor : public QWidget {
    Q_OBJECT
public:
    // The input limit, in user-perceived characters.
    static constexpr qsizetype inputLimit = 16000;

    JsonEditor(JsonEditingController* controller, bool inspect, QWidget* parent = nullptr);

    ToolTextEdit* field() const { return m_field; }
    QWidget* statusLine() const { return m_status; }
    QLabel* statusText() const { return m_statusText; }
    // Tells a paste cut to the field's limit, or one that could not be read.
    QLabel* cutLine() const { return m_cut; }
    QPushButton* repairButton() const { return m_repair; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* undoButton() const { return m_undo; }
    void setVisibleLines(int minimum, int maximum);
    void setInspect(bool inspect);
    bool inspects() const { return m_inspect; }

    // The status text of one issue of the current text: line, column and what to do.
    QString describe(const JsonIssue& issue) const;

signals:
    // After every edit by the user and after every repair or undo.
    void changed();

private:
    void refresh();
    void applyTheme();
    void correct(bool removalsOnly);
    void showSelection();

    QPointer<JsonEditingController> m_controller;
    bool m_inspect;
    ToolTextEdit* m_field;
    QLabel* m_cut;
    JsonHighlighter* m_highlighter;
    QWidget* m_status;
    IconView* m_statusIcon;
    QLabel* m_statusText;
    QWidget* m_buttons;
    QPushButton* m_repair;
    QPushButton* m_remove;
    QPushButton* m_undo;
    bool m_showingSelection = false;
};

} // namespace velk
