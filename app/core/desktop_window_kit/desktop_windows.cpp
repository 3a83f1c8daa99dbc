/*
 * Finds the window service by walking up from an object: the holder is a direct child of the root,
 * so each ancestor's own children are searched, nearest ancestor first.
 */
#include "core/desktop_window_kit/desktop_windows.h"

#include "core/desktop_window_kit/desktop_window_service.h"

namespace velk {

DesktopWindows::DesktopWindows(DesktopWindowService* service, QObject* root)
    : QObject(root), m_service(service)
{
    setObjectName(QStringLiteral("desktopWindows"));
}

DesktopWindowService* DesktopWindows::of(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (auto* scope = o->findChild<DesktopWindows*>(QString(), Qt::FindDirectChildrenOnly))
            return scope->service();
    }
    return nullptr;
}

} // namespace velk
