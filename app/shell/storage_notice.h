#pragma once

#include "platform/preferences_store.h"

#include <QString>

class QWidget;

namespace velk {

class DashboardController;

// Tells the user that the preferences file did not read and where it was kept, on a bar that
// stays until closed, shown over the page's window when the page first shows (the home page, once
// the splash has ended).
void showStorageNoticeWhenShown(QWidget* page, const QString& keptAsidePath);

// Tells the user, on the same bar and when the page first shows, that nothing keeps a second start
// of the program off the data folder, so a second window would write over this one's changes.
void showUnguardedFolderNoticeWhenShown(QWidget* page, const QString& dataFolder);

// Tells the user, once a run, why the toolbox's record cannot be kept: the record did not read
// (default settings are in use) or the preferences file at `location` cannot be read or written.
// Shown on the same bar, over the page's window, as soon as the page shows and the controller
// reports the failure; the dashboard's own line goes on saying that saving failed.
void showToolboxStorageNotice(QWidget* page, DashboardController* controller, const QString& location);

// The words of that notice for the controller's current failure; empty while there is none. A
// store that told why it failed (a read-only folder, a full disk) has the cause named instead.
QString toolboxStorageNoticeText(const DashboardController& controller, const QString& location);

// The notice that names why the store failed and where; empty when it could not tell.
QString storageCauseText(PreferencesError::Cause cause, const QString& path);

// Puts that notice on the window's storage bar, unless the bar already shows it; false (and
// nothing shown) when the cause is unknown, so the caller says what failed instead.
bool showStorageCause(QWidget* context, PreferencesError::Cause cause, const QString& path);

} // namespace velk
