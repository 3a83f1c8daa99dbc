/*
 * Translates the field's Qt events into calls on the workspace's composer inputs: preedit and
 * focus are reported and passed on, while a key is offered first and withheld from the field if it
 * was handled.
 */
#include "features/assistant/presentation/composer_key_filter.h"

#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/application/assistant_workspace_state.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace velk {

ComposerKeyFilter::ComposerKeyFilter(QObject* field, AssistantWorkspaceState* state)
    : QObject(field), m_state(state)
{
    // The filter is also the field's child, so it is deleted with it.
    field->installEventFilter(this);
}

bool ComposerKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Once the workspace state is gone, the field goes on as a plain editor.
    if (!m_state)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::InputMethod:
        // An empty preedit means the composition was committed or dropped.
        m_state->inputs().setComposing(!static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty());
        break;
    case QEvent::FocusIn:
        m_state->inputs().setComposerFocused(true);
        break;
    case QEvent::FocusOut:
        m_state->inputs().setComposerFocused(false);
        // A preedit does not outlive the focus.
        m_state->inputs().setComposing(false);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        ComposerKey composerKey;
        composerKey.key = key->key();
        composerKey.modifiers = key->modifiers();
        composerKey.phase = event->type() == QEvent::KeyRelease ? ComposerKey::Phase::release
                            : key->isAutoRepeat()               ? ComposerKey::Phase::repeat
                                                                : ComposerKey::Phase::press;
        // Returning true stops delivery, so the field neither inserts a line break nor pastes for
        // a key the workspace took.
        if (m_state->inputs().handleComposerKey(composerKey)) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk
