#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace velk {

class PageNavigator;

// Pushes the page and completes once it has been popped (or its navigator is gone), for callers
// that wait for a full page to close.
QCoro::Task<> pushAndAwaitPop(PageNavigator* navigator, QString name, QWidget* page);

} // namespace velk
