#pragma once

class QWidget;

namespace velk::runner {

// Windows only: attach to the parent's console (or open one under a debugger) and make the
// thread a single-threaded COM apartment, before anything else runs.
void prepareWindowsProcess();
// Windows only: undo the COM initialisation after the message loop.
void finishWindowsProcess();
// Windows only: follow the user's light or dark app theme in the title bar, now and whenever
// the desktop window manager reports a colour change.
void followTitleBarTheme(QWidget* window);

} // namespace velk::runner
