#pragma once

#include <QCoroTask>
#include <QUrl>

#include <memory>

class QWidget;

namespace velk {

class UrlLauncher;

// Opens a cited source in the system's default way. When the launcher declines or fails, and the
// calling widget is still shown, a dialog shows the whole address to select and copy by hand; the
// call completes when that dialog is closed. Without a launcher the system's own is used.
QCoro::Task<> openWisdomSource(QWidget* context, QUrl uri, std::shared_ptr<UrlLauncher> launcher = nullptr);

} // namespace velk
