/*
 * Reduces Qt's application state and one window's minimised flag to a single lifecycle state and
 * announces its changes. Both the application's state signal and the window's state event lead to
 * update(), which reads the two inputs afresh and passes the result to setState(). Widgets find
 * the object by walking up their parents with of().
 */
#include "core/app_services/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace velk {

AppLifecycle::AppLifecycle(QObject* parent) : QObject(parent) {}

void AppLifecycle::setState(AppLifecycleState state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that reads state() sees the new value.
    m_state = state;
    emit changed(state);
}

AppLifecycleState AppLifecycle::fromPlatform(Qt::ApplicationState state, bool minimized)
{
    // Minimised outranks the application state: active but minimised gives hidden.
    if (minimized)
        return AppLifecycleState::hidden;
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    return AppLifecycleState::resumed;
}

AppLifecycle* AppLifecycle::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* lifecycle = w->findChild<AppLifecycle*>(QString(), Qt::FindDirectChildrenOnly))
            return lifecycle;
    }
    return nullptr;
}

void AppLifecycle::follow(QWidget* window)
{
    // Only the window followed last may trigger update().
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
    // Following a second window must not connect the signal twice.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::update,
            Qt::UniqueConnection);
    update();
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        update();
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::update()
{
    const bool minimized = m_window && m_window->isMinimized();
    setState(fromPlatform(QGuiApplication::applicationState(), minimized));
}

} // namespace velk
