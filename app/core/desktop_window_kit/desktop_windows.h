#pragma once

#include <QObject>
#include <QPointer>

namespace velk {

class DesktopWindowService;

// Makes the window service reachable from every screen: it sits on the root of the screen tree,
// and any object below finds it through its parents.
class DesktopWindows : public QObject {
    Q_OBJECT
public:
    DesktopWindows(DesktopWindowService* service, QObject* root);

    DesktopWindowService* service() const { return m_service; }

    // The service installed above the object; none outside the application's root.
    static DesktopWindowService* of(const QObject* object);

private:
    QPointer<DesktopWindowService> m_service;
};

} // namespace velk
