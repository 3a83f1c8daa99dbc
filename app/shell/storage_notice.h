#pragma once

#include <QString>

class QWidget;

namespace velk {

// Tells the user that the preferences file did not read and where it was kept: the storage
// notice and the kept file's name on a bar that stays until closed, shown over the page's window
// when the page first shows (the home page, once the splash has ended).
void showStorageNoticeWhenShown(QWidget* page, const QString& keptAsidePath);

} // namespace velk
