/*
 * Asks the user to confirm a change and hands the answer to the awaiting coroutine as a bool.
 * confirmToolChange() builds a dialog on the context's window with an optional title, the message
 * and two buttons wired to reject and accept. DialogScrim then opens it with the keyboard on the
 * cancel button, and awaitDialog() suspends the coroutine until there is a result code. Nothing is
 * changed here: the caller acts on the answer.
 */
#include "core/widgets/tool_feedback.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/safe_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace {

namespace tool_feedback_style {
constexpr int dialogPadding = 24;
constexpr int contentGap = 24;
constexpr int subjectGap = 16;
constexpr int actionGap = 8;
constexpr int maxDialogWidth = 560;
constexpr int windowMargin = 16;
} // namespace tool_feedback_style

} // namespace

QCoro::Task<bool> confirmToolChange(QWidget* context, QString message, QString confirmLabel, QString subject)
{
    // Without a widget there is no window to ask on, so the answer is the same as a cancel.
    if (!context)
        co_return false;
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("toolbox.confirm"));
    // It sits on the window's layer, outside the toolbox's pages, so it takes the toolbox's
    // colours from its opener explicitly.
    if (ThemeContext::isDashboardScoped(context))
        ThemeContext::instance().scopeToDashboard(dialog);
    const AppTheme& theme = ThemeContext::of(context);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(tool_feedback_style::dialogPadding, tool_feedback_style::dialogPadding,
                               tool_feedback_style::dialogPadding, tool_feedback_style::dialogPadding);
    column->setSpacing(tool_feedback_style::contentGap);
    if (!subject.isEmpty()) {
        auto* title = new QLabel(subject, dialog);
        title->setObjectName(QStringLiteral("toolbox.confirm.subject"));
        // Plain text, so a subject that contains markup is shown as written instead of being
        // rendered.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(theme.text.headlineSmall.font());
        column->addWidget(title);
        // The layout already leaves contentGap, 24, between title and message; a spacer of 16 - 24
        // = -8 narrows that one gap to subjectGap, 16.
        column->addSpacing(tool_feedback_style::subjectGap - tool_feedback_style::contentGap);
    }
    auto* text = new QLabel(message, dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme.text.bodyMedium.font());
    column->addWidget(text);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(tool_feedback_style::actionGap);
    actions->addStretch(1);
    auto* cancel = new QPushButton(escapeMnemonic(toolkitTexts::cancel()), dialog);
    cancel->setObjectName(QStringLiteral("toolbox.confirm.cancel"));
    AppButtonStyles::setKind(cancel, ButtonKind::text);
    // Qt makes push buttons in a dialog auto-default, and Enter could then press one; this is
    // switched off for both buttons.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(escapeMnemonic(confirmLabel), dialog);
    confirm->setObjectName(QStringLiteral("toolbox.confirm.accept"));
    AppButtonStyles::setKind(confirm, ButtonKind::filled);
    confirm->setAutoDefault(false);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    // The answer that changes nothing has the keyboard first.
    DialogScrim::open(
        context, dialog,
        {tool_feedback_style::maxDialogWidth, tool_feedback_style::windowMargin, /*pressBesideRejects=*/true},
        cancel);
    auto waiting = awaitDialog(dialog);
    const int code = co_await waiting;
    // Any result code other than Accepted counts as no.
    co_return code == QDialog::Accepted;
}

} // namespace velk
