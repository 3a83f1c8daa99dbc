// Preloaded into velk by bench/startup.py: notes when the dashboard shown after the splash has first
// been painted. Once the widget named DASHBOARDWATCH_NAME (default "toolbox.dashboard.list") gets a
// paint event while visible, a queued call (it runs after the turn's painting and the window's flush)
// writes the system's monotonic clock in seconds to DASHBOARDWATCH_OUT, and the watch ends. Links Qt
// Widgets only, which velk loads anyway.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <time.h>

namespace {

class DashboardWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->objectName() == target()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isVisible()) {
                m_seen = true;
                QMetaObject::invokeMethod(this, &DashboardWatch::note, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static QString target()
    {
        const char* name = std::getenv("DASHBOARDWATCH_NAME");
        return QString::fromLatin1(name ? name : "toolbox.dashboard.list");
    }
    void note()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const char* path = std::getenv("DASHBOARDWATCH_OUT");
        if (FILE* out = std::fopen(path ? path : "dashboardwatch.log", "w")) {
            std::fprintf(out, "%.6f\n", double(now.tv_sec) + double(now.tv_nsec) / 1e9);
            std::fclose(out);
        }
        qApp->removeEventFilter(this);
        deleteLater();
    }

    bool m_seen = false;
};

void begin()
{
    qApp->installEventFilter(new DashboardWatch(qApp));
}

__attribute__((constructor)) void load()
{
    // Programs velk starts (a session bus, helpers) must not load the watch again.
    unsetenv("LD_PRELOAD");
    std::thread([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QMetaObject::invokeMethod(QCoreApplication::instance(), begin, Qt::QueuedConnection);
    }).detach();
}

} // namespace
