/*
 * Builds the import form and runs one import at a time as a coroutine: check the fields, collect
 * links from the page, hand them to the save callback, then close or show a message. Two members
 * hold the phase: a set m_collector means collecting, m_saving means saving, and sync() turns them
 * into enabled fields and a visible progress bar. Collecting can be cancelled at any moment, while
 * saving refuses to close through reject() or a close event. Since the dialog may be gone after
 * each wait, submit() checks that before it touches a member again.
 */
#include "features/web_directory/presentation/website_import_dialog.h"

#include "core/widgets/dialog_action_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/system/error_reporter.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/data/website_collector.h"
#include "features/web_directory/domain/website_uri.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk {

namespace website_import_dialog_style {
constexpr int padding = 24;
constexpr int gap = 12;
constexpr int labelGap = 4;
constexpr int actionGap = 8;
constexpr int margin = 24;
constexpr int progressHeight = 4;
} // namespace website_import_dialog_style

WebsiteImportDialog::WebsiteImportDialog(QSet<QString> knownLinks, Save onSave, HttpClient http,
                                         QWidget* parent)
    : QDialog(parent), m_known(std::move(knownLinks)), m_onSave(std::move(onSave)), m_http(std::move(http))
{
    setObjectName(QStringLiteral("websiteImportDialog"));
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    fillDialogBackground(this, theme);
    const AppLocalizations texts = l10n();

    auto* outer = new QVBoxLayout(this);
    const int pad = website_import_dialog_style::padding;
    outer->setContentsMargins(pad, pad, pad, pad);
    outer->setSpacing(website_import_dialog_style::gap);
    auto* title = new QLabel(texts.directoryImport(), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme.text.titleLarge.font());
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(website_import_dialog_style::gap);

    auto* help = new QLabel(texts.directoryImportHelp(kMaxSites), form);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    fields->addWidget(help);

    // Builds one caption, input and optional error line, and returns the input. A null `error`
    // means that the field has no error line, as for the keyword, which submit() does not check.
    auto addField = [&](const QString& label, qsizetype limit, const QString& hint, bool address,
                        const QString& name, QLabel** error) {
        auto* holder = new QWidget(form);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(website_import_dialog_style::labelGap);
        auto* caption = new QLabel(label, holder);
        caption->setTextFormat(Qt::PlainText);
        column->addWidget(caption);
        auto* field = new LimitedLineEdit(limit, TextLimitUnit::graphemes, holder);
        field->setObjectName(name);
        field->setPlaceholderText(hint);
        if (address) {
            field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
            // Addresses read left to right in every language.
            field->setLayoutDirection(Qt::LeftToRight);
        }
        // Ties the caption to its input, so that assistive tools can name the field by it.
        caption->setBuddy(field);
        column->addWidget(field);
        if (error) {
            *error = hiddenMessageLabel(holder, name + QStringLiteral("Error"));
            column->addWidget(*error);
        }
        fields->addWidget(holder);
        return field;
    };
    m_source = addField(texts.directoryImportSource(), kSourceLimit,
                        QStringLiteral("https://example.com/resources/"), true,
                        QStringLiteral("websiteImportSource"), &m_sourceError);
    m_domain = addField(texts.directoryImportDomain(), kFilterLimit, QStringLiteral("example.com"), true,
                        QStringLiteral("websiteImportDomain"), &m_domainError);
    m_path = addField(texts.directoryImportPath(), kFilterLimit, QStringLiteral("/docs/"), true,
                      QStringLiteral("websiteImportPath"), &m_pathError);
    m_keyword = addField(texts.directoryImportKeyword(), kFilterLimit, QString(), false,
                         QStringLiteral("websiteImportKeyword"), nullptr);

    // Takes the spare height, so the fields stay together at the top of a tall dialog.
    fields->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    // The help wraps at the dialog's width, and the errors take lines of their own.
    keepScrollBodyFitted(scroll);
    m_scroll = scroll;

    // The progress and the outcome stand under the form, outside its scrolling: a message never
    // scrolls the help text out of view to be seen, and shows however far the form was scrolled.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("websiteImportProgress"));
    // An empty range makes the bar a busy indicator, as no total is known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(website_import_dialog_style::progressHeight);
    m_progress->setAccessibleName(texts.directoryImport());
    m_progress->hide();
    outer->addWidget(m_progress);
    m_message = hiddenMessageLabel(this, QStringLiteral("websiteImportMessage"));
    outer->addWidget(m_message);

    // The window's style sheet would win over a palette colour.
    for (QLabel* error : {m_sourceError, m_domainError, m_pathError, m_message})
        error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name(QColor::HexArgb)));

    // The return key walks the fields like the keyboard's next key.
    const QList<LimitedLineEdit*> order{m_source, m_domain, m_path, m_keyword};
    for (qsizetype i = 0; i < order.size(); ++i) {
        // The list is captured by value because the local one is gone when the signal fires;
        // m_submit is created further down but read only then. From the keyword, i is 3 and 4 < 4
        // fails, so the focus goes to the submit button.
        connect(order[i], &QLineEdit::returnPressed, this, [this, order, i] {
            if (i + 1 < order.size())
                order[i + 1]->setFocus(Qt::TabFocusReason);
            else
                m_submit->setFocus(Qt::TabFocusReason);
        });
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(website_import_dialog_style::actionGap);
    actions->addStretch(1);
    m_cancel =
        addDialogActionButton(this, actions, "websiteImportCancel", toolkitTexts::cancel(), ButtonKind::text);
    m_submit = addDialogActionButton(this, actions, "websiteImportSubmit", texts.directoryImportSubmit(),
                                     ButtonKind::filled);
    outer->addLayout(actions);
    connect(m_cancel, &QPushButton::clicked, this, &WebsiteImportDialog::reject);
    // The returned task is dropped: a QCoro task starts at once and runs on without an owner,
    // which is why submit() guards itself against the dialog's end.
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    // Whenever the dialog ends, a running collection ends with it.
    connect(this, &QDialog::finished, this, [this] { cancelCollection(); });
    sync();
}

WebsiteImportDialog::~WebsiteImportDialog()
{
    *m_alive = false;
    // The flag is already false here, so cancelCollection() leaves out sync(), and a submit()
    // woken by the cancel returns without using the dialog. The flag is shared with that coroutine
    // and outlives the dialog.
    cancelCollection();
}

// Asks isHidden(), not isVisible(): the latter is also false for a shown line while the dialog
// itself is not on screen. The label can keep old text while hidden, so the text alone would
// mislead. The three error getters below work the same way.
QString WebsiteImportDialog::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}
QString WebsiteImportDialog::sourceError() const
{
    return m_sourceError->isHidden() ? QString() : m_sourceError->text();
}
QString WebsiteImportDialog::domainError() const
{
    return m_domainError->isHidden() ? QString() : m_domainError->text();
}
QString WebsiteImportDialog::pathError() const
{
    return m_pathError->isHidden() ? QString() : m_pathError->text();
}

// Brings the controls in line with the phase and must follow each change of m_collector or
// m_saving. While collecting, the fields and the submit button are off and Cancel stays on; while
// saving, Cancel is off too.
void WebsiteImportDialog::sync()
{
    const bool busy = isBusy();
    for (LimitedLineEdit* field : {m_source, m_domain, m_path, m_keyword})
        field->setEnabled(!busy);
    m_submit->setEnabled(!busy);
    m_cancel->setEnabled(!m_saving);
    m_progress->setVisible(busy);
}

// An empty string hides the line; other text is also announced to assistive tools.
void WebsiteImportDialog::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (!message.isEmpty())
        announce(m_message);
}

// Does nothing without a collector, so the several ways a dialog ends can each call it. The member
// is emptied before cancel() runs, so that a coroutine resumed by it already sees the change, and
// the local pointer keeps the collector alive through the call.
void WebsiteImportDialog::cancelCollection()
{
    if (!m_collector)
        return;
    // The running collect() fails at once; it finds its collector gone and changes nothing.
    std::shared_ptr<WebsiteCollector> collector = std::move(m_collector);
    m_collector.reset();
    collector->cancel();
    if (*m_alive)
        sync();
}

void WebsiteImportDialog::reject()
{
    // A save under way cannot be called back, and the dialog still has to report its outcome.
    if (m_saving)
        return;
    cancelCollection();
    QDialog::reject();
}

void WebsiteImportDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through reject(), which refuses while saving; Return never submits by itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taking the key here keeps QDialog from pressing its default button. A line edit has
        // emitted returnPressed by then, so the focus has already moved on.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WebsiteImportDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window does not start at reject(), so the refusal while saving is needed here
    // too.
    if (m_saving) {
        event->ignore();
        return;
    }
    cancelCollection();
    QDialog::closeEvent(event);
}

// Runs one import from check to outcome. Invalid fields or an empty rule end it before any
// collector exists, a cancel ends it silently, and a failure or an empty result leaves the form
// open for another try.
QCoro::Task<> WebsiteImportDialog::submit()
{
    // The method is public, so the disabled button alone would not stop a second run.
    if (isBusy())
        co_return;
    const AppLocalizations texts = l10n();
    const std::optional<QUrl> source = websiteUri(m_source->text());
    const bool domainOk = WebsiteImportRule::validDomain(m_domain->text());
    const bool pathOk = WebsiteImportRule::validPathPrefix(m_path->text());
    // All three fields are judged before any return, so each wrong one shows its error at once,
    // and an error from the last try disappears when its field is now right.
    const QList<std::pair<QLabel*, bool>> checks{
        {m_sourceError, source.has_value()}, {m_domainError, domainOk}, {m_pathError, pathOk}};
    for (const auto& [label, ok] : checks) {
        label->setText(texts.toolInvalidInput());
        label->setVisible(!ok);
    }
    if (!source || !domainOk || !pathOk) {
        // The focus goes to the first wrong field in the form's order: with both domain and path
        // wrong, it is the domain.
        if (!source)
            m_source->setFocus();
        else
            (domainOk ? m_path : m_domain)->setFocus();
        co_return;
    }
    const WebsiteImportRule rule(*source, m_domain->text(), m_path->text(), m_keyword->text());
    // At least one filter is needed; emptiness is judged on the rule's values, not on the raw
    // field texts.
    if (rule.domain().isEmpty() && rule.pathPrefix().isEmpty() && rule.keyword().isEmpty()) {
        setMessage(texts.directoryImportRuleRequired());
        co_return;
    }
    // Qt moves the focus on from a widget that gets disabled; clearing it first keeps it from
    // hopping along the form as sync() turns the fields off.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // The coroutine holds its own reference, so the collector lives until this run ends even if
    // the member is dropped. The pointer also identifies the run.
    auto collector = std::make_shared<WebsiteCollector>(m_http);
    setMessage(QString());
    m_collector = collector;
    sync();

    // Both guards live in the coroutine, not in the dialog. The flag falls at the start of the
    // destructor, while the QPointer is cleared only later in the destruction.
    QPointer<WebsiteImportDialog> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    QList<WebsiteCollectedLink> links;
    bool failed = false;
    try {
        QCoro::Task<QList<WebsiteCollectedLink>> collecting = collector->collect(rule, m_known);
        links = co_await std::move(collecting);
    } catch (...) {
        // A cancel and a real failure both end up here; the check below tells them apart.
        failed = true;
    }
    // Must come before any use of a member, and its order matters: m_collector is read only once
    // the dialog is known to exist. It differs from `collector` after a cancel, or when a later
    // run has put its own there.
    if (!self || !*alive || m_collector != collector)
        co_return;
    // There is no wait between this line and the setting of m_saving, so the event loop cannot
    // start another run in the gap.
    m_collector.reset();
    if (failed) {
        setMessage(texts.directoryImportFailed());
        sync();
        co_return;
    }
    m_saving = !links.isEmpty();
    sync();

    // Zero stands for nothing new and an empty optional for a failed save. With no links the
    // callback is skipped and the zero remains.
    std::optional<int> count = 0;
    if (!links.isEmpty()) {
        try {
            QCoro::Task<std::optional<int>> saving = m_onSave(std::move(links));
            count = co_await std::move(saving);
        } catch (...) {
            // Reported before the dialog is checked, so a failed save is recorded even when the
            // dialog is gone.
            reportError(std::current_exception(), QStringLiteral("web directory: saving imported sites"));
            count = std::nullopt;
        }
    }
    if (!self || !*alive)
        co_return;
    // Ends the busy phase first, so the form can be used again if the dialog stays open.
    m_saving = false;
    sync();
    if (!count)
        setMessage(texts.personalSaveFailed());
    else if (*count == 0)
        setMessage(texts.directoryImportEmpty());
    else
        setMessage(QString());
    if (count && *count > 0) {
        // Stored before accept(), because ask() reads it once the dialog has been accepted. A
        // count of 12 closes the dialog; 0 leaves it open with the message set above.
        m_savedCount = *count;
        accept();
    }
}

// Creates the dialog as a child of the context's window and waits for its end. An empty optional
// stands for a missing context, a closed dialog, and one destroyed during the wait, which the
// guard detects.
QCoro::Task<std::optional<int>> WebsiteImportDialog::ask(QWidget* context, QSet<QString> knownLinks,
                                                         Save onSave, HttpClient http)
{
    if (!context || !context->window())
        co_return std::nullopt;
    QWidget* window = context->window();
    auto* dialog = new WebsiteImportDialog(std::move(knownLinks), std::move(onSave), std::move(http), window);
    QPointer<WebsiteImportDialog> guard(dialog);
    // A press beside the dialog is swallowed: an import is never dismissed by a stray click.
    QCoro::Task<bool> asking = askOnScrim(
        dialog,
        {WebsiteImportDialog::kMaxWidth, website_import_dialog_style::margin, /*pressBesideRejects=*/false},
        QStringLiteral("websiteImportScrim"), dialog->m_source);
    const bool accepted = co_await std::move(asking);
    if (!accepted || !guard)
        co_return std::nullopt;
    co_return guard->savedCount();
}

} // namespace velk
