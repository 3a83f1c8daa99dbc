#pragma once

#include <QString>

class QWidget;

namespace velk {

class DashboardController;

// Tells the user that the preferences file did not read and where it was kept, on a bar that
// stays until closed, shown over the page's window when the page first shows (the home page, once
// the splash has ended).
void showStorageNoticeWhenShown(QWidget* page, const QString& keptAsidePath);

// Tells the user, once a run, why the toolbox's record cannot be kept: the record did not read
// (default settings are in use) or the preferences file at `location` cannot be read or written.
// Shown on the same bar, over the page's window, as soon as the page shows and the controller
// reports the failure; the dashboard's own line goes on saying that saving failed.
void showToolboxStorageNotice(QWidget* page, DashboardController* controller, const QString& location);

// The words of that notice for the controller's current failure; empty while there is none.
QString toolboxStorageNoticeText(const DashboardController& controller, const QString& location);

} // namespace velk
