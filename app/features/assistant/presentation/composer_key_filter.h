#pragma once

#include <QObject>
#include <QPointer>

namespace velk {

class AssistantWorkspaceState;

// Sits on the composer field: hands Return and Ctrl/Meta+V to the workspace, and reports the
// input method's preedit and the field's focus. Everything the workspace leaves goes on to the
// field (so Shift+Return breaks the line and the keypad's Enter stays with it).
class ComposerKeyFilter : public QObject {
    Q_OBJECT
public:
    ComposerKeyFilter(QObject* field, AssistantWorkspaceState* state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<AssistantWorkspaceState> m_state;
};

} // namespace velk
