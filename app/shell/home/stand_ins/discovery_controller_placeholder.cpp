/*
 * Records lifecycle calls in plain fields and emits changed() at most once, on the first load()
 * before dispose().
 */
#include "shell/home/stand_ins/discovery_controller_placeholder.h"

namespace velk {

DiscoveryControllerPlaceholder::DiscoveryControllerPlaceholder(QObject* parent) : QObject(parent) {}

void DiscoveryControllerPlaceholder::load()
{
    // Counted ahead of the guard, so repeated calls and calls after disposal show up too.
    ++m_loadCalls;
    if (m_disposed || m_loaded)
        return;
    m_loaded = true;
    emit changed();
}

void DiscoveryControllerPlaceholder::setForeground(bool foreground)
{
    if (m_disposed || foreground == m_foreground)
        return;
    m_foreground = foreground;
    m_foregroundChanges.append(foreground);
}

void DiscoveryControllerPlaceholder::setLocale(const QString& languageTag)
{
    if (m_disposed)
        return;
    m_locale = languageTag;
}

void DiscoveryControllerPlaceholder::dispose()
{
    m_disposed = true;
    // Drops every receiver of changed(), while other connections stay.
    disconnect(this, &DiscoveryControllerPlaceholder::changed, nullptr, nullptr);
}

} // namespace velk
