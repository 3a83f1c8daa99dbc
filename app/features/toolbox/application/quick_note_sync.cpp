#include "features/toolbox/application/quick_note_sync.h"

#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/text_model.h"

namespace velk {

QuickNoteSync::QuickNoteSync(DashboardController* controller, TextModel* input, QObject* parent)
    : QObject(parent), m_controller(controller), m_input(input)
{
    if (controller)
        connect(controller, &DashboardController::changed, this, &QuickNoteSync::sync);
    // A record read ahead of time may have arrived before this was made, with no change to come.
    sync();
}

void QuickNoteSync::sync()
{
    if (!m_controller || !m_input)
        return;
    const QString saved = m_controller->record().note();
    if (saved == m_synced)
        return;
    if (m_input->text() == m_synced)
        m_input->setText(saved);
    m_synced = saved;
}

} // namespace velk
