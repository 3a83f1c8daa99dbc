// Preloaded beside the stall probe: walks velk through its screens and writes when each step began,
// in the probe's time base (milliseconds since the library was loaded), to STALLWALK_OUT.
//
// The input is real: the walk finds each target widget in the process (by class and object name)
// and writes where it is on the screen to STALLWALK_INPUT, a pipe that bench/stalls.py reads and
// turns into pointer and key events through the X server (xdotool). A target outside its scroll
// area's view is first brought in by wheel turns over that area. Nothing here clicks, types or
// changes a setting in-process, and the library links Qt Widgets only (velk loads it anyway). The
// bench's feed server is velk's proxy through the environment (https_proxy, which Qt reads); its
// certificate authority is trusted by STALLWALK_TRUST (bench/local_trust.cpp, which links Qt
// Network), loaded only once velk has loaded Qt Network itself.
//
// Steps: start; each destination of the rail or bar; each page of the personal menu; every tool's
// page, opened from the tool browser; theme changes; the world clock's page held open; the web
// directory's updates view and a refresh of its feeds; optionally the checklist's page with its list
// scrolled, and a chat grown by real sends. At
// the end of every step it also writes the process's resident memory and the heap in use
// (STALLWALK_ROUNDS=2 walks the pages twice: what the second round adds is what visits keep).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point origin;
FILE* out = nullptr;
// Where the input requests go: one line each, "click X Y", "wheel X Y up|down N", "key KEYS",
// "type TEXT", in root window coordinates.
FILE* input = nullptr;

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

void request(const QString& line)
{
    if (!input) {
        note(QStringLiteral("no input channel for: ") + line);
        return;
    }
    std::fprintf(input, "%s\n", line.toUtf8().constData());
    std::fflush(input);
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

QWidget* first(const QList<QWidget*>& widgets)
{
    return widgets.isEmpty() ? nullptr : widgets.first();
}

using Finder = std::function<QWidget*()>;

// The scroll area whose view clips widget, if any.
QAbstractScrollArea* scrollAreaOf(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up);
            area && area->viewport()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

// What is shown when a target is missing, for the log: the visible widgets' object names.
QString shownNames()
{
    QStringList shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isVisible() && !widget->objectName().isEmpty() && shown.size() < 40)
            shown << widget->objectName();
    }
    return shown.join(u',');
}

// The largest shown window that is not a popup: velk's main window.
QWidget* mainWindow()
{
    QWidget* main = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || (top->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        if (!main || top->width() * top->height() > main->width() * main->height())
            main = top;
    }
    return main;
}

// Clicks the middle of what find() gives through the window system, once it is in its scroll
// area's view and has stopped moving (a page slides in when pushed): wheel turns over the area
// bring it into view first. At most `tries` rounds of 60 ms.
// Points of the main window far from its top bar, whose menus open there: where a change of the
// whole window's picture (a theme change) shows without the menu's own closing.
QString watchPoints()
{
    QWidget* main = mainWindow();
    if (!main)
        return {};
    const QRect frame(main->mapToGlobal(QPoint()), main->size());
    const QPoint points[] = {{frame.left() + 40, frame.bottom() - 40},
                             {frame.center().x(), frame.bottom() - 40},
                             {frame.right() - 40, frame.bottom() - 40},
                             {frame.center().x(), frame.top() + frame.height() * 3 / 4}};
    QStringList text;
    for (const QPoint& point : points)
        text << QString::number(point.x()) << QString::number(point.y());
    return text.join(u' ');
}

// With a watch label, the click is timed to the first change of the main window's picture (see
// watchPoints), which the script prints under that label.
void press(Finder find, const QString& missing, int tries = 60, QPoint last = QPoint(-1, -1),
           const QString& watch = {})
{
    QWidget* widget = find();
    if (!widget || !widget->isEnabled()) {
        if (tries > 0) {
            QTimer::singleShot(60, qApp, [find, missing, tries, watch] {
                press(find, missing, tries - 1, QPoint(-1, -1), watch);
            });
            return;
        }
        note(missing + QStringLiteral("; shown: ") + shownNames());
        return;
    }
    const QPoint middle = widget->rect().center();
    const QPoint at = widget->mapToGlobal(middle);
    if (widget->visibleRegion().contains(middle)) {
        if (at == last || tries <= 0) {
            if (watch.isEmpty())
                request(QStringLiteral("click %1 %2").arg(at.x()).arg(at.y()));
            else
                request(QStringLiteral("watch-click %1 %2 %3 | %4")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(watchPoints(), watch));
            return;
        }
        QTimer::singleShot(60, qApp,
                           [find, missing, tries, at, watch] { press(find, missing, tries - 1, at, watch); });
        return;
    }
    QAbstractScrollArea* area = scrollAreaOf(widget);
    if (!area || tries <= 0) {
        note(missing + QStringLiteral(" (not in view); shown: ") + shownNames());
        return;
    }
    QWidget* view = area->viewport();
    const int y = widget->mapTo(view, middle).y();
    const QPoint over = view->mapToGlobal(view->rect().center());
    request(QStringLiteral("wheel %1 %2 %3 2")
                .arg(over.x())
                .arg(over.y())
                .arg(y < 0 ? QStringLiteral("up") : QStringLiteral("down")));
    QTimer::singleShot(
        150, qApp, [find, missing, tries, watch] { press(find, missing, tries - 1, QPoint(-1, -1), watch); });
}

void pressNamed(const QString& objectName, const QString& missing)
{
    press([objectName] { return first(visibleWidgets(nullptr, objectName)); }, missing);
}

// Leaves the page on top: its back arrow, else the back keys.
void goBack()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isVisible() && qobject_cast<QAbstractButton*>(widget) && widget->isEnabled() &&
            widget->objectName().endsWith(QLatin1String("back"), Qt::CaseInsensitive)) {
            press([target = QPointer<QWidget>(widget)] { return target.data(); },
                  QStringLiteral("missing back"));
            return;
        }
    }
    request(QStringLiteral("key alt+Left"));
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

void pressDestination(int index)
{
    press([index] { return destination(index); }, QStringLiteral("missing destination"));
}

// Picks the entry'th button, top to bottom, of the visible top-level drop-down named menuName.
void pressMenuEntry(const QString& menuName, int entry, const QString& watch = {})
{
    press(
        [menuName, entry]() -> QWidget* {
            for (QWidget* menu : QApplication::topLevelWidgets()) {
                if (!menu->isVisible() || menu->objectName() != menuName)
                    continue;
                QList<QAbstractButton*> entries = menu->findChildren<QAbstractButton*>();
                std::sort(entries.begin(), entries.end(), [](QWidget* a, QWidget* b) {
                    return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
                });
                if (entry < entries.size())
                    return entries.at(entry);
            }
            return nullptr;
        },
        QStringLiteral("missing menu entry"), 60, QPoint(-1, -1), watch);
}

// The tools in their listing order, as their pages and the browser's rows name them.
const char* const tools[] = {
    "calculator",     "converter",       "countdown",   "notes",        "dice",
    "dateDifference", "stopwatch",       "text",        "json",         "qr",
    "checklist",      "randomDraw",      "compass",     "level",        "fuel",
    "worldClock",     "bluetoothFinder", "zodiacDaily", "dailyFortune", "ichingDivination"};

void pressToolRow(const QString& name)
{
    pressNamed(QStringLiteral("catalog-") + name, QStringLiteral("missing tool row"));
}

void planPages(int settle)
{
    // Destinations in rail order: the toolbox first shows at start, the others on their click.
    const char* destinations[] = {"web directory", "assistant", "mine", "toolbox"};
    const int order[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        const int index = order[i];
        add(
            QStringLiteral("destination: ") + QLatin1String(destinations[i]),
            [index] { pressDestination(index); }, settle);
    }
    // The personal menu lives on "mine".
    add(
        QStringLiteral("(to mine)"), [] { pressDestination(3); }, settle);
    for (int entry = 0; entry < 7; ++entry) {
        add(
            QStringLiteral("personal menu page %1").arg(entry + 1),
            [entry] {
                press(
                    [entry]() -> QWidget* {
                        const QList<QWidget*> entries = visibleWidgets("velk::PersonalMenuEntry");
                        return entry < entries.size() ? entries.at(entry) : nullptr;
                    },
                    QStringLiteral("missing or disabled entry"));
            },
            settle);
        add(QStringLiteral("(back)"), goBack, settle / 2);
    }
    // Every tool's page, from the browser the app bar's search opens; back to the browser after each.
    add(
        QStringLiteral("(to toolbox)"), [] { pressDestination(0); }, settle);
    add(
        QStringLiteral("tool browser"),
        [] { pressNamed(QStringLiteral("toolSearchButton"), QStringLiteral("missing tool search")); },
        settle);
    for (const char* tool : tools) {
        const QString name = QLatin1String(tool);
        add(
            QStringLiteral("tool page ") + name, [name] { pressToolRow(name); }, settle);
        add(QStringLiteral("(back)"), goBack, settle / 2);
    }
    add(QStringLiteral("(back home)"), goBack, settle);
}

// Processor time of the whole process so far (every thread), in ms.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Opens the app bar's theme button and picks an entry: 0 system, 1 light, 2 dark; the choice's
// click is timed to the window's first changed picture under the given label.
void chooseTheme(int entry, const QString& label)
{
    press([] { return first(visibleWidgets("velk::ThemeButton")); }, QStringLiteral("missing theme button"));
    QTimer::singleShot(300, qApp,
                       [entry, label] { pressMenuEntry(QStringLiteral("appDropdownMenu"), entry, label); });
}

// Theme changes over the toolbox and over My space. The step holds the menu's opening 300 ms
// before the choice as well as the change, and lasts until the picture's watch has seen the screen
// hold still for its second after the fade: a step ending sooner let the window's close at the
// walk's end reach the last watch.
void planTheme(int settle)
{
    const int changeSettle = std::max(settle, 2200);
    const auto change = [changeSettle](const char* name, int entry) {
        const QString label = QLatin1String(name);
        add(
            label, [entry, label] { chooseTheme(entry, label); }, changeSettle);
    };
    add(
        QStringLiteral("(to toolbox)"), [] { pressDestination(0); }, settle);
    change("theme dark over the toolbox", 2);
    change("theme light over the toolbox", 1);
    add(
        QStringLiteral("(to mine)"), [] { pressDestination(3); }, settle);
    change("theme dark over my space", 2);
    change("theme light over my space", 1);
}

// The toolbox, then its tool browser, where the tools' pages are opened from.
void planToolBrowser(int settle)
{
    add(
        QStringLiteral("(to toolbox)"), [] { pressDestination(0); }, settle);
    add(
        QStringLiteral("(tool browser)"),
        [] { pressNamed(QStringLiteral("toolSearchButton"), QStringLiteral("missing tool search")); },
        settle);
}

// The world clock's page held open for a while, with the processor time it took.
// STALLWALK_CLOCK_WINDOW=1280x720 sizes the main window first (the page's cost follows its size).
void planClock(int settle)
{
    const QList<QByteArray> size = qgetenv("STALLWALK_CLOCK_WINDOW").split('x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        const QSize wanted(size[0].toInt(), size[1].toInt());
        add(
            QStringLiteral("(window %1 x %2)").arg(wanted.width()).arg(wanted.height()),
            [wanted] {
                if (QWidget* main = mainWindow())
                    main->resize(wanted);
            },
            settle);
    }
    planToolBrowser(settle);
    add(
        QStringLiteral("(world clock page)"), [] { pressToolRow(QStringLiteral("worldClock")); }, settle * 2);
    const int holdMs = qEnvironmentVariableIntValue("STALLWALK_CLOCK_MS") > 0
                           ? qEnvironmentVariableIntValue("STALLWALK_CLOCK_MS")
                           : 20000;
    add(
        QStringLiteral("world clock page held open"),
        [holdMs] {
            // The pointer rests outside the window, so no hover repaints count.
            request(QStringLiteral("park"));
            const double start = cpuMs();
            QTimer::singleShot(holdMs, qApp, [start, holdMs] {
                note(QStringLiteral("world clock page: %1 ms of processor time a second over %2 s")
                         .arg((cpuMs() - start) * 1000.0 / holdMs, 0, 'f', 1)
                         .arg(holdMs / 1000));
            });
        },
        holdMs + 200);
    // The same again with the stall probe paused: its wake-ups (a thread every 1 ms and a queued
    // call on the UI thread) cost more than the page under this goal.
    add(
        QStringLiteral("(world clock page held open, probe paused)"),
        [holdMs] {
            using Pause = void (*)(bool);
            const auto pause = reinterpret_cast<Pause>(dlsym(RTLD_DEFAULT, "stallProbePause"));
            if (pause)
                pause(true);
            const double start = cpuMs();
            QTimer::singleShot(holdMs, qApp, [start, holdMs, pause] {
                const double used = cpuMs() - start;
                if (pause)
                    pause(false);
                note(QStringLiteral(
                         "world clock page, probe paused: %1 ms of processor time a second over %2 s")
                         .arg(used * 1000.0 / holdMs, 0, 'f', 1)
                         .arg(holdMs / 1000));
            });
        },
        holdMs + 200);
    add(QStringLiteral("(back)"), goBack, settle / 2);
    add(QStringLiteral("(back home)"), goBack, settle);
}

void planDirectory(int settle)
{
    // The web directory's updates view, then a refresh of every feed it lists.
    add(
        QStringLiteral("(to web directory)"), [] { pressDestination(1); }, settle);
    add(
        QStringLiteral("directory updates view"),
        [] {
            pressNamed(QStringLiteral("directoryFilter"), QStringLiteral("missing filter"));
            // The menu's fifth entry is the updates view; the menu is the app's own drop-down, whose
            // entries are buttons.
            QTimer::singleShot(300, qApp, [] { pressMenuEntry(QStringLiteral("directoryFilterMenu"), 4); });
        },
        settle);
    const int refreshWait = qEnvironmentVariableIntValue("STALLWALK_REFRESH_MS") > 0
                                ? qEnvironmentVariableIntValue("STALLWALK_REFRESH_MS")
                                : 8000;
    add(
        QStringLiteral("feed refresh"),
        [] { pressNamed(QStringLiteral("directoryRefresh"), QStringLiteral("missing refresh")); },
        refreshWait);
    add(
        QStringLiteral("(home at the end)"), [] { pressDestination(0); }, settle);
}

// The checklist tool's page opened from the tool browser, then 30 wheel turns down over its list
// and 30 back (bench/stalls.py seeds the items with STALLS_CHECKLIST_ITEMS).
void planChecklist(int settle)
{
    planToolBrowser(settle);
    add(
        QStringLiteral("checklist page open"), [] { pressToolRow(QStringLiteral("checklist")); }, settle * 2);
    add(
        QStringLiteral("checklist page scroll"),
        [] {
            QWidget* list = first(visibleWidgets("velk::ChecklistListView"));
            if (!list) {
                note(QStringLiteral("missing checklist list; shown: ") + shownNames());
                return;
            }
            const QRect shown = list->visibleRegion().boundingRect();
            const QPoint over = list->mapToGlobal(shown.center());
            request(QStringLiteral("wheel %1 %2 down 30").arg(over.x()).arg(over.y()));
            request(QStringLiteral("wheel %1 %2 up 30").arg(over.x()).arg(over.y()));
        },
        settle * 3);
    add(QStringLiteral("(back)"), goBack, settle / 2);
    add(QStringLiteral("(back home)"), goBack, settle);
}

// The work mode chosen from the app bar's mode title, Study and Home in turn (both show the
// checklist card; bench/stalls.py seeds its items with STALLS_CHECKLIST_ITEMS). Each step holds the
// menu's opening 300 ms before the choice as well as the switch. STALLWALK_MODE_ROUNDS (default 3).
void planModes(int settle)
{
    const auto choose = [](const QString& id) {
        pressNamed(QStringLiteral("toolbox.profile"), QStringLiteral("missing mode title"));
        QTimer::singleShot(300, qApp, [id] {
            pressNamed(QStringLiteral("mode-") + id, QStringLiteral("missing mode entry"));
        });
    };
    add(
        QStringLiteral("(to toolbox)"), [] { pressDestination(0); }, settle);
    add(
        QStringLiteral("(mode study)"), [choose] { choose(QStringLiteral("study")); }, settle);
    const int rounds = std::max(1, qEnvironmentVariableIntValue("STALLWALK_MODE_ROUNDS") > 0
                                       ? qEnvironmentVariableIntValue("STALLWALK_MODE_ROUNDS")
                                       : 3);
    for (int round = 0; round < rounds; ++round) {
        add(
            QStringLiteral("mode study to home"), [choose] { choose(QStringLiteral("home")); }, settle);
        add(
            QStringLiteral("mode home to study"), [choose] { choose(QStringLiteral("study")); }, settle);
    }
}

QWidget* composerField()
{
    for (QWidget* widget : visibleWidgets(nullptr)) {
        if (qobject_cast<QPlainTextEdit*>(widget) &&
            qstrcmp(widget->metaObject()->className(), "velk::ComposerField") == 0)
            return widget;
    }
    return nullptr;
}

// A chat grown by real sends to the bench's model server (the default model in the keyring):
// each send types a short question into the composer and presses Return, and the step holds the
// send and the streamed reply. STALLWALK_CHAT_MESSAGES (default 500) is the chat's length at the
// end, two messages a send.
void planChat(int settle)
{
    const int messages = qEnvironmentVariableIntValue("STALLWALK_CHAT_MESSAGES") > 0
                             ? qEnvironmentVariableIntValue("STALLWALK_CHAT_MESSAGES")
                             : 500;
    const int sendMs = qEnvironmentVariableIntValue("STALLWALK_SEND_MS") > 0
                           ? qEnvironmentVariableIntValue("STALLWALK_SEND_MS")
                           : 1200;
    add(
        QStringLiteral("(to assistant)"), [] { pressDestination(2); }, settle);
    add(
        QStringLiteral("(into the composer)"),
        [] { press(composerField, QStringLiteral("missing composer")); }, settle / 2);
    for (int sent = 0; 2 * sent < messages; ++sent) {
        add(
            QStringLiteral("chat send %1").arg(2 * sent),
            [sent] {
                request(QStringLiteral("type Please go on from where we stopped, number %1").arg(sent));
                request(QStringLiteral("key Return"));
            },
            sendMs);
    }
    add(
        QStringLiteral("(chat done)"), [] {}, settle);
}

void plan()
{
    const int settle = qEnvironmentVariableIntValue("STALLWALK_SETTLE_MS") > 0
                           ? qEnvironmentVariableIntValue("STALLWALK_SETTLE_MS")
                           : 1500;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("STALLWALK_ROUNDS"));
    // STALLWALK_PARTS: a comma-separated choice of pages, theme, clock, directory, checklist, modes and
    // chat.
    const QByteArray partsText = qgetenv("STALLWALK_PARTS");
    const QList<QByteArray> parts =
        (partsText.isEmpty() ? QByteArray("pages,theme,clock,directory") : partsText).split(',');
    for (const QByteArray& part : parts) {
        if (part == "pages") {
            for (int round = 0; round < rounds; ++round) {
                if (round > 0)
                    add(
                        QStringLiteral("round %1").arg(round + 1), [] {}, 10);
                planPages(settle);
            }
        } else if (part == "theme") {
            planTheme(settle);
        } else if (part == "clock") {
            planClock(settle);
        } else if (part == "directory") {
            planDirectory(settle);
        } else if (part == "chat") {
            planChat(settle);
        } else if (part == "checklist") {
            planChecklist(settle);
        } else if (part == "modes") {
            planModes(settle);
        } else {
            note(QStringLiteral("unknown part ") + QString::fromLatin1(part));
        }
    }
}

// Once velk has loaded Qt Network (its network module, after the first frame), the bench's
// certificate authority is trusted in the process: the feed server's certificates verify as a
// site's would. Waits on a thread of its own, looking every 2 ms.
void trustOnceNetworkLoads()
{
    const char* library = std::getenv("STALLWALK_TRUST");
    const char* authority = std::getenv("STALLWALK_CA");
    if (!library || !authority)
        return;
    std::thread([library = std::string(library), authority = std::string(authority)] {
        for (;;) {
            if (void* network = dlopen("libQt6Network.so.6", RTLD_NOW | RTLD_NOLOAD)) {
                dlclose(network);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        void* trust = dlopen(library.c_str(), RTLD_NOW);
        using Trust = int (*)(const char*);
        const auto call = trust ? reinterpret_cast<Trust>(dlsym(trust, "velkBenchTrust")) : nullptr;
        const int trusted = call ? call(authority.c_str()) : 0;
        note(QStringLiteral("trusting the bench's authority: %1 certificate(s)").arg(trusted));
    }).detach();
}

void begin()
{
    const char* channel = std::getenv("STALLWALK_INPUT");
    if (channel)
        input = std::fopen(channel, "w");
    // STALLWALK_PARTS=none: no steps, only the local server's trust (bench/startup.py's idle run).
    if (qgetenv("STALLWALK_PARTS") == "none") {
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
    trustOnceNetworkLoads();
    std::thread([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QMetaObject::invokeMethod(QCoreApplication::instance(), begin, Qt::QueuedConnection);
    }).detach();
}

} // namespace
