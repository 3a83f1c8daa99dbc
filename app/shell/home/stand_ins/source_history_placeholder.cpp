/*
 * Disposal sets a flag and disconnects all receivers of changed(); calling it again is harmless.
 */
#include "shell/home/stand_ins/source_history_placeholder.h"

namespace velk {

SourceHistoryPlaceholder::SourceHistoryPlaceholder(QObject* parent) : QObject(parent) {}

void SourceHistoryPlaceholder::dispose()
{
    m_disposed = true;
    disconnect(this, &SourceHistoryPlaceholder::changed, nullptr, nullptr);
}

} // namespace velk
