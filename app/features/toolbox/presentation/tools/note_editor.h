#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velk {

class DashboardController;
class NoteFocus;
class TextModel;
class ToolTextEdit;

// The quick note's field: edits the shared note text and saves it only on Submit, and only over
// the note it was looking at, so a note changed elsewhere meanwhile is never overwritten.
class NoteEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype noteLimit = 20000;

    NoteEditor(DashboardController* controller, TextModel* text, bool expanded, bool autofocus,
               NoteFocus* focus = nullptr, QWidget* parent = nullptr);

    ToolTextEdit* field() const { return m_field; }
    QPushButton* submitButton() const { return m_submit; }
    QLabel* counter() const { return m_counter; }
    bool saving() const { return m_saving; }
    // Whether the counter shows the error colour.
    bool counterOverLimit() const { return m_overLimit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void restyle();
    QCoro::Task<> save(QString text, QString expectedNote);

    QPointer<DashboardController> m_controller;
    QPointer<TextModel> m_text;
    bool m_expanded;
    bool m_autofocus;
    bool m_focused = false;
    ToolTextEdit* m_field;
    QWidget* m_footer;
    QLabel* m_counter;
    QPushButton* m_submit;
    bool m_saving = false;
    bool m_overLimit = false;
    // The saved note as it was when the footer was last brought up to date.
    QString m_footerNote;
};

} // namespace velk
