/*
 * Tries a launcher first and falls back to a dialog with the address in full when nothing was
 * opened. The coroutine sets the order: await the launcher, check that the calling widget still
 * exists and is visible, build the dialog, show it over a scrim and wait for it to close. The
 * builder just lays out widgets and wires the close button; both sides find that button and the
 * address view by object name.
 */
#include "features/wisdom/presentation/wisdom_source.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/address_text_view.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/safe_text.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "platform/url_launcher.h"
#include "platform/widgets/qt_url_launcher.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

namespace wisdom_source_style {
// Taken off both sides of the width, so the address view gets 480 - 2 * 24 = 432 pixels.
constexpr int dialogPadding = 24;
constexpr int titleGap = 16;
constexpr int contentGap = 24;
constexpr int dialogWidth = 480;
constexpr int maxAddressLines = 8;
constexpr int windowMargin = 16;
const BilingualText title{QStringLiteral("Source address"), QStringLiteral("来源地址")};
} // namespace wisdom_source_style

namespace {

// The dialog is parented to the top-level window of the context, not to the context itself, so the
// context must not be null here.
QDialog* wisdomSourceDialog(QWidget* context, const QString& address)
{
    using namespace wisdom_source_style;
    const AppTheme& theme = ThemeContext::of(context);
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QString::fromLatin1(wisdomKitNames::sourceDialog));
    dialog->setWindowTitle(wisdomText(title));
    fillDialogBackground(dialog, theme);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    // Gaps differ between the rows, so the layout adds none and explicit spacers set them.
    column->setSpacing(0);
    auto* heading = new QLabel(wisdomText(title), dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme.text.headlineSmall.font(heading->font()));
    column->addWidget(heading);
    column->addSpacing(titleGap);

    // An address reads left to right in every language, has no spaces to break at and may be long.
    QTextEdit* text = addressTextView(address, dialogWidth - 2 * dialogPadding, maxAddressLines, dialog);
    text->setObjectName(QString::fromLatin1(wisdomKitNames::sourceAddress));
    text->setFont(AppTypography::technicalText(theme).font(text->font()));
    column->addWidget(text);
    column->addSpacing(contentGap);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = new QPushButton(escapeMnemonic(toolkitTexts::close()), dialog);
    close->setObjectName(QString::fromLatin1(wisdomKitNames::sourceClose));
    AppButtonStyles::setKind(close, ButtonKind::text);
    // Push buttons in a QDialog are auto-default otherwise, and Return could then press this one.
    close->setAutoDefault(false);
    actions->addWidget(close);
    column->addLayout(actions);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

} // namespace

QCoro::Task<> openWisdomSource(QWidget* context, QUrl uri, std::shared_ptr<UrlLauncher> launcher)
{
    using namespace wisdom_source_style;
    // The widget can be destroyed while the launcher is awaited. The address and the launcher are
    // by-value parameters and live in the coroutine's frame.
    QPointer<QWidget> caller(context);
    if (!launcher)
        launcher = std::make_shared<QtUrlLauncher>();
    // The outcome is carried out of the try block in a flag because a catch handler may not
    // contain co_await, and the dialog has to be awaited.
    bool opened = false;
    try {
        auto opening = launcher->open(uri);
        opened = co_await std::move(opening);
    } catch (const std::runtime_error&) {
        // A launcher that fails counts as one that declined; logic errors stay loud.
        opened = false;
    }
    if (opened || !caller || !caller->isVisible())
        co_return;
    // The encoded form keeps spaces and non-ASCII characters as percent escapes, so the copied
    // text is the address as a browser takes it.
    QDialog* dialog = wisdomSourceDialog(caller, uri.toString(QUrl::FullyEncoded));
    // Over the page, dimmed behind, as the app's other dialogs; a press beside it closes it.
    DialogScrim::open(caller, dialog, {dialogWidth, windowMargin, /*pressBesideRejects=*/true},
                      dialog->findChild<QPushButton*>(QString::fromLatin1(wisdomKitNames::sourceClose)));
    auto closing = awaitDialog(dialog);
    co_await std::move(closing);
}

} // namespace velk
