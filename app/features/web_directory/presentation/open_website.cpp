/*
 * Hands a web address to the platform's launcher and, if it does not open, falls back in steps: a
 * message bar offering a copy, then a dialog with the address when copying fails.
 * confirmOpenWebsite() asks first and then joins the same path. The coroutines hold the calling
 * widget in a QPointer and look at it again after waiting, since it can be hidden or deleted
 * meanwhile. Exceptions from the launcher and the clipboard count as plain failures.
 */
#include "features/web_directory/presentation/open_website.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/address_text_view.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_action_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/persistent_message_bar.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/domain/website_uri.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

namespace open_website_style {
constexpr int dialogPadding = 24;
constexpr int titleGap = 16;
constexpr int contentGap = 24;
constexpr int actionGap = 8;
constexpr int dialogWidth = 480;
constexpr int maxAddressLines = 8;
constexpr int windowMargin = 16;
} // namespace open_website_style

namespace {

// isVisible() is false as soon as an ancestor is hidden, so a page that was switched away counts
// as gone; a window merely covered by another one still counts as shown.
bool websiteCallerShown(const QPointer<QWidget>& context)
{
    return context && context->isVisible();
}

QTextEdit* websiteAddressView(const QString& address, const AppTheme& theme, QWidget* parent)
{
    // The text gets the dialog's width less both paddings: 480 - 2 * 24 = 432.
    QTextEdit* view =
        addressTextView(address, open_website_style::dialogWidth - 2 * open_website_style::dialogPadding,
                        open_website_style::maxAddressLines, parent);
    view->setObjectName(QString::fromLatin1(websiteLinkNames::addressText));
    view->setFont(theme.text.bodyMedium.font());
    return view;
}

// A dialog with a title, the address and a row for its buttons, on a dimmed layer over the
// caller's window.
QDialog* websiteDialog(QWidget* context, const char* name, const QString& title, const QString& address,
                       QHBoxLayout** actions)
{
    // The window owns the dialog and WA_DeleteOnClose frees it, so the pointer must not be used
    // once it has closed. The context must not be null here.
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    const AppTheme& theme = ThemeContext::of(context);
    fillDialogBackground(dialog, theme);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(open_website_style::dialogPadding, open_website_style::dialogPadding,
                               open_website_style::dialogPadding, open_website_style::dialogPadding);
    column->setSpacing(0);
    auto* heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme.text.headlineSmall.font());
    column->addWidget(heading);
    column->addSpacing(open_website_style::titleGap);
    column->addWidget(websiteAddressView(address, theme, dialog));
    column->addSpacing(open_website_style::contentGap);
    *actions = new QHBoxLayout;
    (*actions)->setSpacing(open_website_style::actionGap);
    (*actions)->addStretch(1);
    // The row holds only a leading stretch so far, so the buttons a caller adds gather at the
    // trailing end in the order added.
    column->addLayout(*actions);
    DialogScrim::cover(
        context, dialog,
        {open_website_style::dialogWidth, open_website_style::windowMargin, /*pressBesideRejects=*/true});
    return dialog;
}

void showWebsiteAddressDialog(QWidget* context, const QString& address)
{
    QHBoxLayout* actions = nullptr;
    QDialog* dialog = websiteDialog(context, websiteLinkNames::addressDialog, l10n().directoryUrlField(),
                                    address, &actions);
    QPushButton* close = addDialogActionButton(dialog, actions, websiteLinkNames::closeButton,
                                               toolkitTexts::close(), ButtonKind::text);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    close->setFocus();
}

// Parameters are taken by value so they live in the coroutine's frame; the bar's action that
// starts this may be gone before the copy ends.
QCoro::Task<> copyWebsiteAddress(QPointer<QWidget> context, QString address,
                                 std::shared_ptr<Clipboard> clipboard)
{
    bool copied = false;
    try {
        if (clipboard) {
            auto writing = clipboard->setText(address);
            co_await std::move(writing);
            // Set only after the wait, so a throw on the way, like a missing clipboard, ends in
            // the address dialog.
            copied = true;
        }
    } catch (...) {
        copied = false;
    }
    if (!websiteCallerShown(context))
        co_return;
    if (copied)
        TransientMessageBar::show(context, l10n().toolCopied());
    else
        showWebsiteAddressDialog(context, address);
}

// The bar lives on the window so it outlasts the page that asked; a new failure replaces it.
PersistentMessageBar* websiteFailedBar(QWidget* context)
{
    QWidget* host = context->window();
    // Found by object name among the window's direct children; without the name set below, each
    // failure would add another bar.
    auto* bar = host->findChild<PersistentMessageBar*>(QString::fromLatin1(websiteLinkNames::failedBar),
                                                       Qt::FindDirectChildrenOnly);
    if (!bar) {
        bar = new PersistentMessageBar(host);
        bar->setObjectName(QString::fromLatin1(websiteLinkNames::failedBar));
    }
    return bar;
}

} // namespace

QCoro::Task<> openWebsite(QWidget* context, QUrl uri, WebsiteLinkServices services)
{
    // A null context is allowed: the address is still opened, but a failure then shows nothing.
    QPointer<QWidget> caller(context);
    const QString address = uri.toString(QUrl::FullyEncoded);
    bool opened = false;
    // Anything else than a web address (file:, a custom scheme) is never handed to the system.
    if (const std::optional<QUrl> web = websiteUri(address); web && services.launcher) {
        try {
            auto opening = services.launcher->open(*web);
            opened = co_await std::move(opening);
        } catch (...) {
            opened = false;
        }
    }
    if (opened || !websiteCallerShown(caller))
        co_return;
    PersistentMessageBar* bar = websiteFailedBar(caller);
    // The bar can outlast the caller, so its action keeps the clipboard alive and holds the caller
    // weakly. Pressed after the caller has gone, it still copies but shows nothing.
    std::shared_ptr<Clipboard> clipboard = services.clipboard;
    bar->showMessage(l10n().directoryOpenFailed(), toolkitTexts::copy(),
                     [caller, address, clipboard] { copyWebsiteAddress(caller, address, clipboard); });
}

QCoro::Task<> confirmOpenWebsite(QWidget* context, QUrl address, WebsiteLinkServices services,
                                 std::function<void()> onConfirmed)
{
    // Unlike openWebsite(), nothing opens without a context, as there is no window to ask in.
    if (!context)
        co_return;
    QPointer<QWidget> caller(context);
    QHBoxLayout* actions = nullptr;
    QDialog* dialog = websiteDialog(context, websiteLinkNames::confirmDialog, l10n().directoryConfirmOpen(),
                                    address.toString(QUrl::FullyEncoded), &actions);
    QPushButton* cancel = addDialogActionButton(dialog, actions, websiteLinkNames::cancelButton,
                                                toolkitTexts::cancel(), ButtonKind::text);
    QPushButton* open = addDialogActionButton(dialog, actions, websiteLinkNames::openButton,
                                              l10n().directoryOpenInBrowser(), ButtonKind::filled);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    // Not the address field: a caret there reads as an invitation to edit.
    cancel->setFocus();
    auto answering = awaitDialog(dialog);
    const int answer = co_await std::move(answering);
    // A yes that finds the caller hidden or deleted is dropped: no callback, no opening. The
    // dialog may be freed by now, so only the answer is read.
    if (answer != QDialog::Accepted || !websiteCallerShown(caller))
        co_return;
    // The default is an empty function, and calling one would throw.
    if (onConfirmed)
        onConfirmed();
    // The callback may have deleted the caller. Only its existence counts here, so a callback that
    // merely hides it does not stop the opening.
    if (!caller)
        co_return;
    auto opening = openWebsite(caller, address, services);
    co_await std::move(opening);
}

} // namespace velk
