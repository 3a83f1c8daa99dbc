#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace velk {

class DashboardController;
class TextModel;

// Copies the saved quick note into the note input whenever the controller changes, unless the
// user has edited the input since the last copy: a note saved elsewhere (the assistant, a tool
// result) shows up, and unsaved typing is never overwritten.
class QuickNoteSync : public QObject {
    Q_OBJECT
public:
    QuickNoteSync(DashboardController* controller, TextModel* input, QObject* parent = nullptr);

    // The last saved note copied into the input.
    const QString& syncedNote() const { return m_synced; }
    void sync();

private:
    QPointer<DashboardController> m_controller;
    QPointer<TextModel> m_input;
    QString m_synced;
};

} // namespace velk
