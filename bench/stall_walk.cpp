// Preloaded beside the stall probe: walks velk through its screens from inside the process (no
// window manager or input tool needed under Xvfb) and writes when each step began, in the probe's
// time base (milliseconds since the library was loaded), to STALLWALK_OUT.
//
// Steps: start; each destination of the rail or bar; each page of the personal menu; every tool's
// page, opened from the tool browser; the web directory's updates view and a refresh of its feeds.
// Widgets are found by class and object name, so the walk follows the screens without screen
// coordinates. At the end of every step it also writes the process's resident memory and the heap
// in use (STALLWALK_ROUNDS=2 walks the pages twice: what the second round adds is what visits keep).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point origin;
FILE* out = nullptr;

double sinceStart()
{
    return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

void note(const QString& text)
{
    if (!out)
        return;
    std::fprintf(out, "%.0f %s\n", sinceStart(), text.toUtf8().constData());
    std::fflush(out);
}

long residentKiB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// Resident memory, the heap in use and the heap held from the system (in use or free, every
// arena), in KiB.
void noteMemory()
{
    const struct mallinfo2 heap = mallinfo2();
    note(QStringLiteral("mem %1 %2 %3")
             .arg(residentKiB())
             .arg(qulonglong((heap.uordblks + heap.hblkhd) / 1024))
             .arg(qulonglong((heap.arena + heap.hblkhd) / 1024)));
}

QList<QWidget*> visibleWidgets(const char* className, const QString& objectName = {})
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible())
            continue;
        if (className && qstrcmp(widget->metaObject()->className(), className) != 0)
            continue;
        if (!objectName.isEmpty() && widget->objectName() != objectName)
            continue;
        found.append(widget);
    }
    // In reading order: the rail top to bottom, the bar start to end.
    std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return found;
}

bool click(QWidget* widget)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// Leaves the page on top: its back arrow, else the back keys.
void goBack()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isVisible() &&
            widget->objectName().endsWith(QLatin1String("back"), Qt::CaseInsensitive) && click(widget))
            return;
    }
    if (QWidget* window = QApplication::activeWindow())
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
}

struct Step {
    QString name;
    std::function<void()> run;
    int waitMs;
};

std::vector<Step> steps;
size_t nextStep = 0;

void runNext()
{
    // The memory at the end of the step before (the start's, the first time).
    noteMemory();
    if (nextStep >= steps.size()) {
        note(QStringLiteral("end"));
        QApplication::quit();
        return;
    }
    Step& step = steps[nextStep++];
    note(QStringLiteral("step ") + step.name);
    step.run();
    QTimer::singleShot(step.waitMs, qApp, runNext);
}

void add(QString name, std::function<void()> run, int waitMs)
{
    steps.push_back({std::move(name), std::move(run), waitMs});
}

QWidget* destination(int index)
{
    const QList<QWidget*> items = visibleWidgets("velk::NavigationItem");
    return index < items.size() ? items.at(index) : nullptr;
}

// The tools in their listing order, as their pages and the browser's rows name them.
const char* const tools[] = {
    "calculator",     "converter",       "countdown",   "notes",        "dice",
    "dateDifference", "stopwatch",       "text",        "json",         "qr",
    "checklist",      "randomDraw",      "compass",     "level",        "fuel",
    "worldClock",     "bluetoothFinder", "zodiacDaily", "dailyFortune", "ichingDivination"};

void planPages(int settle)
{
    // Destinations in rail order: the toolbox first shows at start, the others on their click.
    const char* destinations[] = {"web directory", "assistant", "mine", "toolbox"};
    const int order[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        const int index = order[i];
        add(
            QStringLiteral("destination: ") + QLatin1String(destinations[i]),
            [index] {
                if (!click(destination(index)))
                    note(QStringLiteral("missing destination"));
            },
            settle);
    }
    // The personal menu lives on "mine".
    add(
        QStringLiteral("(to mine)"), [] { click(destination(3)); }, settle);
    for (int entry = 0; entry < 7; ++entry) {
        add(
            QStringLiteral("personal menu page %1").arg(entry + 1),
            [entry] {
                const QList<QWidget*> entries = visibleWidgets("velk::PersonalMenuEntry");
                if (entry >= entries.size() || !click(entries.at(entry)))
                    note(QStringLiteral("missing or disabled entry"));
            },
            settle);
        add(QStringLiteral("(back)"), goBack, settle / 2);
    }
    // Every tool's page, from the browser the app bar's search opens; back to the browser after each.
    add(
        QStringLiteral("(to toolbox)"), [] { click(destination(0)); }, settle);
    add(
        QStringLiteral("tool browser"),
        [] {
            const QList<QWidget*> search = visibleWidgets(nullptr, QStringLiteral("toolSearchButton"));
            if (search.isEmpty() || !click(search.first()))
                note(QStringLiteral("missing tool search"));
        },
        settle);
    for (const char* tool : tools) {
        const QString name = QLatin1String(tool);
        add(
            QStringLiteral("tool page ") + name,
            [name] {
                const QList<QWidget*> rows = visibleWidgets(nullptr, QStringLiteral("catalog-") + name);
                if (rows.isEmpty()) {
                    note(QStringLiteral("missing tool row"));
                    return;
                }
                QTest::keyClick(rows.first(), Qt::Key_Return);
            },
            settle);
        add(QStringLiteral("(back)"), goBack, settle / 2);
    }
    add(QStringLiteral("(back home)"), goBack, settle);
}

// Processor time of the whole process so far (every thread), in ms.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Opens the app bar's theme button and picks an entry: 0 system, 1 light, 2 dark.
void chooseTheme(int entry)
{
    const QList<QWidget*> buttons = visibleWidgets("velk::ThemeButton");
    if (buttons.isEmpty() || !click(buttons.first())) {
        note(QStringLiteral("missing theme button"));
        return;
    }
    QTimer::singleShot(300, qApp, [entry] {
        for (QWidget* menu : QApplication::topLevelWidgets()) {
            if (!menu->isVisible() || menu->objectName() != QLatin1String("appDropdownMenu"))
                continue;
            QList<QAbstractButton*> entries = menu->findChildren<QAbstractButton*>();
            std::sort(entries.begin(), entries.end(), [](QWidget* a, QWidget* b) {
                return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
            });
            if (entry < entries.size() && click(entries.at(entry)))
                return;
        }
        note(QStringLiteral("missing theme menu"));
    });
}

// Theme changes over the toolbox and over My space, then the world clock's page held open for a
// while with the processor time it took.
void planThemeAndClock(int settle)
{
    add(
        QStringLiteral("(to toolbox)"), [] { click(destination(0)); }, settle);
    add(
        QStringLiteral("theme dark over the toolbox"), [] { chooseTheme(2); }, settle);
    add(
        QStringLiteral("theme light over the toolbox"), [] { chooseTheme(1); }, settle);
    add(
        QStringLiteral("(to mine)"), [] { click(destination(3)); }, settle);
    add(
        QStringLiteral("theme dark over my space"), [] { chooseTheme(2); }, settle);
    add(
        QStringLiteral("theme light over my space"), [] { chooseTheme(1); }, settle);
    add(
        QStringLiteral("(to toolbox)"), [] { click(destination(0)); }, settle);
    add(
        QStringLiteral("(tool browser)"),
        [] {
            const QList<QWidget*> search = visibleWidgets(nullptr, QStringLiteral("toolSearchButton"));
            if (search.isEmpty() || !click(search.first()))
                note(QStringLiteral("missing tool search"));
        },
        settle);
    add(
        QStringLiteral("(world clock page)"),
        [] {
            const QList<QWidget*> rows = visibleWidgets(nullptr, QStringLiteral("catalog-worldClock"));
            if (!rows.isEmpty())
                QTest::keyClick(rows.first(), Qt::Key_Return);
        },
        settle * 2);
    const int holdMs = qEnvironmentVariableIntValue("STALLWALK_CLOCK_MS") > 0
                           ? qEnvironmentVariableIntValue("STALLWALK_CLOCK_MS")
                           : 20000;
    add(
        QStringLiteral("world clock page held open"),
        [holdMs] {
            const double start = cpuMs();
            QTimer::singleShot(holdMs, qApp, [start, holdMs] {
                note(QStringLiteral("world clock page: %1 ms of processor time a second over %2 s")
                         .arg((cpuMs() - start) * 1000.0 / holdMs, 0, 'f', 1)
                         .arg(holdMs / 1000));
            });
        },
        holdMs + 200);
    add(QStringLiteral("(back)"), goBack, settle / 2);
    add(QStringLiteral("(back home)"), goBack, settle);
}

void plan()
{
    const int settle = qEnvironmentVariableIntValue("STALLWALK_SETTLE_MS") > 0
                           ? qEnvironmentVariableIntValue("STALLWALK_SETTLE_MS")
                           : 1500;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("STALLWALK_ROUNDS"));
    for (int round = 0; round < rounds; ++round) {
        if (round > 0)
            add(
                QStringLiteral("round %1").arg(round + 1), [] {}, 10);
        planPages(settle);
    }
    planThemeAndClock(settle);
    // The web directory's updates view, then a refresh of every feed it lists.
    add(
        QStringLiteral("(to web directory)"), [] { click(destination(1)); }, settle);
    add(
        QStringLiteral("directory updates view"),
        [] {
            const QList<QWidget*> filters = visibleWidgets(nullptr, QStringLiteral("directoryFilter"));
            if (filters.isEmpty() || !click(filters.first())) {
                note(QStringLiteral("missing filter"));
                return;
            }
            // The menu's fifth entry is the updates view; the menu is the app's own drop-down, whose
            // entries are buttons.
            QTimer::singleShot(300, qApp, [] {
                for (QWidget* menu : QApplication::topLevelWidgets()) {
                    if (!menu->isVisible() || menu->objectName() != QLatin1String("directoryFilterMenu"))
                        continue;
                    QList<QAbstractButton*> entries = menu->findChildren<QAbstractButton*>();
                    std::sort(entries.begin(), entries.end(), [](QWidget* a, QWidget* b) {
                        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
                    });
                    if (entries.size() > 4 && click(entries.at(4)))
                        return;
                }
                note(QStringLiteral("missing filter menu"));
            });
        },
        settle);
    const int refreshWait = qEnvironmentVariableIntValue("STALLWALK_REFRESH_MS") > 0
                                ? qEnvironmentVariableIntValue("STALLWALK_REFRESH_MS")
                                : 8000;
    add(
        QStringLiteral("feed refresh"),
        [] {
            const QList<QWidget*> refresh = visibleWidgets(nullptr, QStringLiteral("directoryRefresh"));
            if (refresh.isEmpty() || !click(refresh.first()))
                note(QStringLiteral("missing refresh"));
        },
        refreshWait);
    add(
        QStringLiteral("(home at the end)"), [] { click(destination(0)); }, settle);
}

// Every request goes to the local feed server; its certificate authority is trusted in here only.
void useLocalServer()
{
    const QByteArray proxy = qgetenv("STALLWALK_PROXY_PORT");
    if (proxy.isEmpty())
        return;
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.toUShort()));
    const QString ca = qEnvironmentVariable("STALLWALK_CA");
    if (!ca.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(ca);
        QSslConfiguration::setDefaultConfiguration(tls);
    }
}

void begin()
{
    useLocalServer();
    // STALLWALK_STEPS=none: only the local server, for a run that a script drives from outside.
    if (qgetenv("STALLWALK_STEPS") == "none") {
        note(QStringLiteral("step start"));
        return;
    }
    plan();
    const int startWait = qEnvironmentVariableIntValue("STALLWALK_START_MS") > 0
                              ? qEnvironmentVariableIntValue("STALLWALK_START_MS")
                              : 4000;
    note(QStringLiteral("step start"));
    QTimer::singleShot(startWait, qApp, runNext);
}

__attribute__((constructor)) void load()
{
    origin = Clock::now();
    // Programs velk starts (a session bus, helpers) must not load the probe and the walk again:
    // they would write over the logs.
    unsetenv("LD_PRELOAD");
    const char* path = std::getenv("STALLWALK_OUT");
    out = std::fopen(path ? path : "stallwalk.log", "w");
    // The walk's time base on the system's monotonic clock, to line the steps up with a profile
    // (perf record -k CLOCK_MONOTONIC).
    if (out)
        std::fprintf(out, "0 origin %.3f\n",
                     std::chrono::duration<double, std::milli>(origin.time_since_epoch()).count());
    std::thread([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QMetaObject::invokeMethod(QCoreApplication::instance(), begin, Qt::QueuedConnection);
    }).detach();
}

} // namespace
