#pragma once

#include "core/desktop_window_kit/window_host.h"
#include "platform/preferences_store.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace velk {

class VelkApp;

// What the application's start needs from its engine.
struct VelkEntry {
    // The command-line arguments without the program path.
    QStringList arguments;
    QString assetsPath;
    std::shared_ptr<PreferencesStore> preferences;
    // The user's data folder when nothing keeps a second start off it; else empty.
    QString unguardedDataFolder;
    std::shared_ptr<WindowHost> windowHost;
    // Hands the root to the engine's view; the host shows its window once it is laid out.
    std::function<void(QWidget* root)> setContent;
};

// The page types a sub-window may show; none in this application.
QSet<QString> registeredWindowPages();

// Starts the application: reads the launch, restores the theme and language (both at once),
// creates the window service and puts the root in the view. A sub-window launch fails with
// WindowStateError "Desktop window page is not registered"; malformed arguments fail with the
// launch's format errors. The result is the root, owned by the view.
QCoro::Task<VelkApp*> runVelk(VelkEntry entry);

} // namespace velk
