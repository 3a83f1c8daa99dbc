#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velk {

enum class AppLifecycleState { resumed, inactive, hidden, paused };

// The application's lifecycle as the screens know it, from Qt's application state and the main
// window's minimising. Tests drive it with setState.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject* parent = nullptr);

    AppLifecycleState state() const { return m_state; }
    void setState(AppLifecycleState state);

    // Follows QGuiApplication's state and the window's minimised flag from now on.
    void follow(QWidget* window);

    static AppLifecycleState fromPlatform(Qt::ApplicationState state, bool minimized);

    // Whether the window can be seen. On a desktop a shown, unminimised window stays in view while
    // another window has the focus (inactive), so readouts keep ticking then and stop only when
    // the window is hidden or the application paused.
    static bool isForeground(AppLifecycleState state)
    {
        return state == AppLifecycleState::resumed || state == AppLifecycleState::inactive;
    }
    bool isForeground() const { return isForeground(m_state); }

    // The lifecycle installed on the widget or one of its ancestors (as a direct child), or none.
    static AppLifecycle* of(const QWidget* widget);

signals:
    void changed(velk::AppLifecycleState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    AppLifecycleState m_state = AppLifecycleState::resumed;
    QPointer<QWidget> m_window;
};

} // namespace velk
