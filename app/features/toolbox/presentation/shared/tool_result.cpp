/*
 * Presents a tool's result text with buttons to copy and save it and a menu to add it to the quick
 * note, share it or pass it to the assistant. These actions work on m_text, which setText keeps
 * current. Saving and appending are coroutines: they hold the widget and the controller through
 * QPointers and check them again after a wait, as either may be gone by then. Labels are set in
 * retranslate, icons and the output font in restyle; the constructor registers both for later
 * changes.
 */
#include "features/toolbox/presentation/shared/tool_result.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/text/text_measures.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/growing_text_view.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/shared/overflow_icon.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"

#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace tool_result_style {
constexpr int partGap = 8;
constexpr int cardPadding = 16;
constexpr int iconSize = 18;
constexpr int menuButtonSize = 40;
// The dots are drawn for this size; a tool button's default 16 would shrink them to a faint blur.
constexpr int menuIconSize = 24;
constexpr int dialogPadding = 24;
constexpr int dialogGap = 16;
constexpr int dialogWidth = 520;
constexpr int dialogMaxTextHeight = 360;
constexpr int dialogMargin = 16;
// Counted in graphemes over the whole joined note, not just the added part.
constexpr qsizetype noteLimit = 20000;
} // namespace tool_result_style

namespace {

// Joins with a blank line between: "Milk" and "42" become "Milk\n\n42". A current note of nothing
// but whitespace is replaced by the addition.
QString proposedNote(const QString& current, const QString& addition)
{
    if (current.trimmed().isEmpty())
        return addition;
    return current + QStringLiteral("\n\n") + addition;
}

// The parameters are taken by value so that the coroutine owns them; references could dangle once
// the caller has returned. done runs only while bar still exists, and callers may rely on that.
QCoro::Task<> saveResultAndReport(QPointer<ToolResult> bar, QPointer<DashboardController> controller,
                                  DashboardTool tool, QString text, std::function<void()> done)
{
    // Without a controller this stays false, and the user gets the message for a failed save.
    bool saved = false;
    if (controller) {
        auto saveResultTask = controller->record().saveResult(tool, text);
        saved = co_await saveResultTask;
    }
    // The widget may have been destroyed during the save; then there is no button to restore and
    // nowhere to show a message.
    if (!bar)
        co_return;
    done();
    TransientMessageBar::show(bar, saved ? l10n().toolSavedResult() : l10n().personalSaveFailed());
}

// The review dialog of the new quick note; Save accepts, Cancel and Escape reject.
QDialog* buildAppendDialog(QWidget* context, const QString& newNote)
{
    const AppTheme& theme = ThemeContext::of(context);
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("toolbox.appendNote"));
    fillDialogBackground(dialog, theme);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(tool_result_style::dialogPadding, tool_result_style::dialogPadding,
                               tool_result_style::dialogPadding, tool_result_style::dialogPadding);
    column->setSpacing(tool_result_style::dialogGap);
    column->addWidget(new AppHeading(l10n().toolAppendNote(), 2, 0, dialog));

    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Up to this height the text area can grow with the note; a longer note scrolls while the
    // buttons stay in view.
    scroll->setMaximumHeight(tool_result_style::dialogMaxTextHeight);
    auto* body = new QWidget(scroll);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(tool_result_style::partGap);
    auto* hint = new QLabel(l10n().toolAppendNoteHint(), body);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    const TextStyle supporting = AppTypography::supportingText(theme);
    hint->setFont(supporting.font());
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, supporting.color);
    hint->setPalette(hintPalette);
    auto* preview = new QLabel(newNote, body);
    preview->setObjectName(QStringLiteral("toolbox.appendNote.preview"));
    // Plain text shows any markup in the note literally, so the user reviews the very string that
    // will be saved.
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    preview->setFont(theme.text.bodyLarge.font());
    bodyColumn->addWidget(hint);
    bodyColumn->addWidget(preview);
    // Keeps the hint and the note at the top when the area is taller than they are.
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // The note wraps at the width the dialog gets on the window's layer.
    keepScrollBodyFitted(scroll);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(tool_result_style::partGap);
    actions->addStretch(1);
    auto* cancel = new QPushButton(escapeMnemonic(toolkitTexts::cancel()), dialog);
    cancel->setObjectName(QStringLiteral("toolbox.appendNote.cancel"));
    AppButtonStyles::setKind(cancel, ButtonKind::text);
    // QDialog makes its push buttons auto-default; with that off on both buttons, Enter does not
    // pick one by itself.
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(escapeMnemonic(l10n().toolSave()), dialog);
    save->setObjectName(QStringLiteral("toolbox.appendNote.save"));
    AppButtonStyles::setKind(save, ButtonKind::filled);
    save->setAutoDefault(false);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);
    // The result code set by reject or accept is the answer that appendNoteFlow waits for.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

// Reads the note, joins the text, checks the length, asks the user and only then saves. The text
// is a copy, so a result that changes while the dialog is open does not alter the note under
// review.
QCoro::Task<> appendNoteFlow(QPointer<ToolResult> bar, QPointer<DashboardController> controller, QString text)
{
    if (!bar || !controller)
        co_return;
    // Kept until after the dialog: saveNote gets it as the note the user's review was based on.
    const QString current = controller->record().note();
    const QString next = proposedNote(current, text);
    // Checked before the dialog opens, so nobody reviews a note that would be turned down. Exactly
    // 20000 graphemes still pass, 20001 do not.
    if (graphemeCount(next) > tool_result_style::noteLimit) {
        TransientMessageBar::show(bar, l10n().toolQrTooLong());
        co_return;
    }
    QDialog* dialog = buildAppendDialog(bar, next);
    // Over the page, dimmed behind, as the app's other dialogs; a press beside it cancels.
    DialogScrim::open(
        bar, dialog,
        {tool_result_style::dialogWidth, tool_result_style::dialogMargin, /*pressBesideRejects=*/true});
    auto awaitDialogTask = awaitDialog(dialog);
    const int answer = co_await awaitDialogTask;
    // The dialog may have been open for long, so both pointers are checked again. Cancelling ends
    // the flow without a message.
    if (answer != QDialog::Accepted || !bar || !controller)
        co_return;
    // Saved only while the quick note is still the one the user reviewed.
    auto saveNoteTask = controller->record().saveNote(next, current);
    const bool saved = co_await saveNoteTask;
    // If the widget went away during the save, the save has still run; just the message is
    // dropped.
    if (bar)
        TransientMessageBar::show(bar, saved ? l10n().toolNoteSaved() : l10n().personalSaveFailed());
}

} // namespace

// Without showOutput there is no card, and m_outputHeading and m_outputText stay null; with an
// output widget of the caller's, m_outputText alone stays null. The other methods check both
// pointers for this reason.
ToolResult::ToolResult(QString text, DashboardTool tool, DashboardController* controller,
                       UseInAssistant onUseInAssistant, bool showOutput, QWidget* output, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_tool(tool), m_controller(controller),
      m_onUseInAssistant(std::move(onUseInAssistant))
{
    setObjectName(QStringLiteral("toolbox.result"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(tool_result_style::partGap);

    if (showOutput) {
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("toolbox.result.output"));
        card->setProperty("appCard", QStringLiteral("outlined"));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(tool_result_style::cardPadding, tool_result_style::cardPadding,
                                       tool_result_style::cardPadding, tool_result_style::cardPadding);
        cardColumn->setSpacing(tool_result_style::partGap);
        m_outputHeading = new AppHeading(QString(), 2, 0, card);
        cardColumn->addWidget(m_outputHeading);
        if (output) {
            // The card becomes the parent, so the output widget is destroyed along with it.
            output->setParent(card);
            cardColumn->addWidget(output);
        } else {
            // A view rather than a label: a label wraps only between words and cut a long unbroken
            // line (a hash, an address) at the card's edge.
            m_outputText = new GrowingTextView(card);
            m_outputText->setObjectName(QStringLiteral("toolbox.result.outputText"));
            m_outputText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            cardColumn->addWidget(m_outputText);
        }
        m_outputCard = card;
        column->addWidget(card);
    }

    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, tool_result_style::partGap, tool_result_style::partGap);
    m_copy = new QPushButton(row);
    m_copy->setObjectName(QStringLiteral("toolbox.result.copy"));
    AppButtonStyles::setKind(m_copy, ButtonKind::outlined);
    m_save = new QPushButton(row);
    m_save->setObjectName(QStringLiteral("toolbox.result.save"));
    AppButtonStyles::setKind(m_save, ButtonKind::outlined);
    m_more = new QToolButton(row);
    m_more->setObjectName(QStringLiteral("toolbox.result.more"));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(tool_result_style::menuButtonSize, tool_result_style::menuButtonSize);
    m_more->setIconSize(QSize(tool_result_style::menuIconSize, tool_result_style::menuIconSize));
    flow->addWidget(m_copy);
    flow->addWidget(m_save);
    flow->addWidget(m_more);
    column->addWidget(row);

    connect(m_copy, &QPushButton::clicked, this, &ToolResult::copy);
    connect(m_save, &QPushButton::clicked, this, &ToolResult::save);
    connect(m_more, &QToolButton::clicked, this, &ToolResult::showMenu);

    // Runs after the widgets are built because it fills m_outputText; it also works out m_canShare
    // for the initial text.
    setText(m_text);
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
}

// Updates what the actions use and, if present, the built-in text view. An output widget supplied
// by the caller is not touched, so the caller has to update that one itself.
void ToolResult::setText(const QString& text)
{
    m_text = text;
    // Text made only of whitespace does not count as shareable.
    m_canShare = supportsToolSharing() && !text.trimmed().isEmpty();
    // Setting equal text again would needlessly reset the view's cursor and selection.
    if (m_outputText && m_outputText->toPlainText() != text)
        m_outputText->setPlainText(text);
}

// Evaluated at each opening of the menu, so enabling the notes tool shows up the next time. The
// order here is the order in the menu, and an empty list means no menu opens.
QList<ToolResult::Action> ToolResult::menuEntries() const
{
    QList<Action> entries;
    if (m_controller && m_controller->record().isToolEnabled(DashboardTool::notes))
        entries.append(Action::note);
    if (m_canShare)
        entries.append(Action::share);
    if (m_onUseInAssistant)
        entries.append(Action::assistant);
    return entries;
}

void ToolResult::retranslate()
{
    // Qt reads an ampersand in a button text as a shortcut mark, so labels are escaped before they
    // are set.
    m_copy->setText(escapeMnemonic(toolkitTexts::copy()));
    m_save->setText(escapeMnemonic(l10n().toolSaveResult()));
    m_more->setToolTip(plainToolTip(toolkitTexts::menu()));
    m_more->setAccessibleName(toolkitTexts::menu());
    if (m_outputHeading)
        m_outputHeading->setText(l10n().toolOutput());
}

void ToolResult::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor disabled = theme.scheme.onSurface.lighter(170);
    // The icons are built with fixed colours, so a new theme needs new icons and not just a
    // repaint.
    m_copy->setIcon(
        AppIcons::icon(AppIcon::copy, theme.scheme.primary, disabled, tool_result_style::iconSize));
    m_save->setIcon(
        AppIcons::icon(AppIcon::savedResults, theme.scheme.primary, disabled, tool_result_style::iconSize));
    m_more->setIcon(overflowIcon(theme.scheme.onSurfaceVariant));
    if (m_outputText)
        m_outputText->setFont(theme.text.bodyLarge.font());
}

void ToolResult::copy()
{
    QGuiApplication::clipboard()->setText(m_text);
    TransientMessageBar::show(this, l10n().toolCopied());
}

void ToolResult::save()
{
    if (m_saving)
        return;
    // The flag and the disabled button block a second save until the first has finished; the
    // callback below resets both.
    m_saving = true;
    m_save->setEnabled(false);
    QPointer<ToolResult> self(this);
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle. The callback uses self unchecked because saveResultAndReport calls it only after
    // finding this same widget alive.
    saveResultAndReport(this, m_controller, m_tool, m_text, [self] {
        self->m_saving = false;
        self->m_save->setEnabled(true);
    });
}

void ToolResult::showMenu()
{
    const QList<Action> entries = menuEntries();
    if (entries.isEmpty())
        return;
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("toolbox.result.menu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    for (Action entry : entries) {
        QString label;
        switch (entry) {
        case Action::note:
            label = l10n().toolAppendNote();
            break;
        case Action::share:
            label = l10n().toolShare();
            break;
        case Action::assistant:
            label = l10n().toolSendToAi();
            break;
        }
        QAction* action = m_menu->addAction(escapeMnemonic(label));
        action->setData(int(entry));
        // entry is captured by value as the loop variable is gone by then. m_text, in contrast, is
        // read when the action fires, so a result that changed while the menu was open is used in
        // its new form.
        connect(action, &QAction::triggered, this, [this, entry] {
            switch (entry) {
            case Action::note:
                appendNote();
                break;
            case Action::share:
                shareToolContent(m_more, m_text);
                break;
            case Action::assistant:
                if (m_onUseInAssistant)
                    m_onUseInAssistant(m_text);
                break;
            }
        });
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The menu lines up with the button's end edge. Left to right, a corner at x 500 and a menu
    // 180 wide give a left edge of 320; right to left, the button's left corner is used as it is.
    const QPoint corner = rtl ? m_more->rect().bottomLeft() : m_more->rect().bottomRight();
    QPoint at = m_more->mapToGlobal(corner);
    if (!rtl)
        at.rx() -= m_menu->sizeHint().width();
    // Above the button when the window has no room under it.
    at.setY(appMenuGeometry(m_more, m_menu->sizeHint()).top());
    m_menu->popup(at);
}

void ToolResult::appendNote()
{
    appendNoteFlow(this, m_controller, m_text);
}

} // namespace velk
