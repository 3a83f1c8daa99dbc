#pragma once

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace velk {

class Clipboard;
class UrlLauncher;

// What opening an address needs of the platform; the root hands both to the home page.
struct WebsiteLinkServices {
    std::shared_ptr<UrlLauncher> launcher;
    std::shared_ptr<Clipboard> clipboard;
};

// The one way web features open an address in the browser. Only an address that passes the
// directory's address rule (http or https with a host) reaches the launcher: the system would
// start whatever program another scheme is registered to. When the launcher fails or declines,
// and the calling widget is still shown, a lasting message offers to copy the address; when the
// copy fails too, a dialog shows the address to select by hand. Never fails.
QCoro::Task<> openWebsite(QWidget* context, QUrl uri, WebsiteLinkServices services);

// Asks "Open this website?" with the address shown; only the open button answers yes (Cancel,
// Escape and closing answer no). On yes, while the caller is still shown, calls onConfirmed and
// then opens the address; completes once that is done.
QCoro::Task<> confirmOpenWebsite(QWidget* context, QUrl address, WebsiteLinkServices services,
                                 std::function<void()> onConfirmed = {});

// Object names, for tests and for finding what is shown.
namespace websiteLinkNames {
inline constexpr const char* failedBar = "websiteOpenFailedBar";
inline constexpr const char* addressDialog = "websiteAddressDialog";
inline constexpr const char* addressText = "websiteAddressText";
inline constexpr const char* confirmDialog = "websiteConfirmOpenDialog";
inline constexpr const char* cancelButton = "websiteDialogCancel";
inline constexpr const char* openButton = "websiteDialogOpen";
inline constexpr const char* closeButton = "websiteDialogClose";
} // namespace websiteLinkNames

} // namespace velk
