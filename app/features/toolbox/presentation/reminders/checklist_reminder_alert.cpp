/*
 * Shows a due reminder in a modal dialog and stays open until an answer is stored or, after a
 * failed store, the user closes it. A click runs answer(), which locks the buttons and starts the
 * acknowledge callback in a coroutine; the outcome comes back to a lambda that either accepts the
 * dialog or shows the failure. Two flags, m_busy and m_failed, decide what refresh() shows, and
 * m_closing tells closeEvent() that a close is intended.
 */
#include "features/toolbox/presentation/reminders/checklist_reminder_alert.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/safe_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk {

namespace checklist_reminder_alert_style {
constexpr int padding = 24;
constexpr int gap = 16;
constexpr int actionGap = 8;
constexpr int maxContentHeight = 320;
} // namespace checklist_reminder_alert_style

namespace {

// The callbacks are taken by value so that they live in the coroutine's frame while the store is
// pending. The dialog is held by a QPointer, which turns null if it is destroyed meanwhile.
QCoro::Task<> runAcknowledge(QPointer<ChecklistReminderAlert> alert,
                             ChecklistReminderAlert::Acknowledge acknowledge, bool snooze,
                             std::function<void(bool)> finished)
{
    auto acknowledgeTask = acknowledge(snooze);
    const bool stored = co_await acknowledgeTask;
    // A dialog that was destroyed or hidden during the wait gets no outcome, which is why the
    // callback may use its own pointer unchecked.
    if (alert && alert->isVisible())
        finished(stored);
}

} // namespace

ChecklistReminderAlert::ChecklistReminderAlert(const QString& itemText, bool snoozeOffered,
                                               Acknowledge acknowledge, QWidget* parent)
    : QDialog(parent), m_acknowledge(std::move(acknowledge))
{
    setObjectName(QStringLiteral("toolbox.reminderAlert"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(
        checklist_reminder_alert_style::padding, checklist_reminder_alert_style::padding,
        checklist_reminder_alert_style::padding, checklist_reminder_alert_style::padding);
    column->setSpacing(checklist_reminder_alert_style::gap);
    m_title = new AppHeading(QString(), 2, 0, this);
    column->addWidget(m_title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Long item text scrolls inside this height, so the buttons below stay within reach.
    scroll->setMaximumHeight(checklist_reminder_alert_style::maxContentHeight);
    auto* body = new QWidget(scroll);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(checklist_reminder_alert_style::actionGap);
    m_text = new QLabel(itemText, body);
    m_text->setObjectName(QStringLiteral("toolbox.reminderAlert.text"));
    // Plain text shows any markup in the item as the characters typed.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_failure = new QLabel(body);
    m_failure->setObjectName(QStringLiteral("toolbox.reminderAlert.failure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    bodyColumn->addWidget(m_text);
    bodyColumn->addWidget(m_failure);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // The failure takes a line of its own under the item's text.
    keepScrollBodyFitted(scroll);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(checklist_reminder_alert_style::actionGap);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("toolbox.reminderAlert.close"));
    AppButtonStyles::setKind(m_close, ButtonKind::text);
    // Push buttons in a QDialog are auto-default, so Enter could press one. All three turn this
    // off, and an answer takes a deliberate choice.
    m_close->setAutoDefault(false);
    actions->addWidget(m_close);
    actions->addStretch(1);
    // Without the offer m_snooze stays null, so refresh() and retranslate() test it before use.
    if (snoozeOffered) {
        m_snooze = new QPushButton(this);
        m_snooze->setObjectName(QStringLiteral("toolbox.reminderAlert.snooze"));
        AppButtonStyles::setKind(m_snooze, ButtonKind::text);
        m_snooze->setAutoDefault(false);
        actions->addWidget(m_snooze);
        connect(m_snooze, &QPushButton::clicked, this, [this] { answer(true); });
    }
    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("toolbox.reminderAlert.stop"));
    AppButtonStyles::setKind(m_stop, ButtonKind::filled);
    m_stop->setAutoDefault(false);
    actions->addWidget(m_stop);
    column->addLayout(actions);
    connect(m_stop, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Leaving without an answer is allowed only after a failed store and not while a retry is
        // running.
        if (m_busy || !m_failed)
            return;
        m_closing = true;
        // The result is 2, distinct from QDialog's Rejected (0) and Accepted (1), so the opener
        // can tell this exit apart.
        done(ClosedUnanswered);
    });

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] {
        QPalette palette = m_failure->palette();
        palette.setColor(QPalette::WindowText, ThemeContext::of(this).scheme.error);
        m_failure->setPalette(palette);
    });
    refresh();
}

// The failure line and the close button get their texts even while hidden, so they are in the
// right language when they appear. The item's own text is left as it is.
void ChecklistReminderAlert::retranslate()
{
    m_title->setText(l10n().checklistReminderDue());
    m_failure->setText(l10n().personalSaveFailed());
    m_close->setText(escapeMnemonic(toolkitTexts::close()));
    if (m_snooze)
        m_snooze->setText(escapeMnemonic(l10n().checklistReminderSnooze()));
    m_stop->setText(escapeMnemonic(l10n().toolStop()));
}

// The states are waiting (neither flag), storing (busy) and failed. Busy and failed are not set
// together, because answer() clears the failure as it sets busy.
void ChecklistReminderAlert::refresh()
{
    if (m_snooze)
        m_snooze->setEnabled(!m_busy);
    m_stop->setEnabled(!m_busy);
    m_failure->setVisible(m_failed);
    // Offered only once storing has failed: the way out of a record that cannot be saved.
    m_close->setVisible(m_failed);
    m_close->setEnabled(!m_busy);
}

void ChecklistReminderAlert::answer(bool snooze)
{
    // A second click during a store is dropped, and without a callback nothing happens.
    if (m_busy || !m_acknowledge)
        return;
    // The state is set before the callback starts, because the callback may finish without
    // suspending and report back before this method returns.
    m_busy = true;
    m_failed = false;
    refresh();
    QPointer<ChecklistReminderAlert> self(this);
    runAcknowledge(this, m_acknowledge, snooze, [self](bool stored) {
        self->m_busy = false;
        if (stored) {
            // closeEvent() refuses a close while this flag is down, so it goes up before accept().
            self->m_closing = true;
            self->accept();
            return;
        }
        // The dialog stays open with its answer buttons enabled again, so the same answer can be
        // retried.
        self->m_failed = true;
        self->refresh();
    });
}

// QDialog sends Escape here, and its own version would finish with Rejected, which stands for
// neither a stored answer nor ClosedUnanswered.
void ChecklistReminderAlert::reject()
{
    // Escape and the back action never close it; only an answer or the close button after a failure.
}

void ChecklistReminderAlert::closeEvent(QCloseEvent* event)
{
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace velk
