/*
 * Builds the checklist tool around its list view: the add button, the text editor dialog, and the
 * widget that shows either the rows or an empty message. Data flows in through refresh(), which
 * copies the checklist out of the controller's record each time the controller signals a change.
 * User actions flow out as coroutines that ask the record to add, update or delete an item. The
 * shown list is not edited on the way, so a row follows once the controller reports the change. A
 * save that fails is reported in a message bar instead.
 */
#include "features/toolbox/presentation/checklist/checklist_content.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/checklist/checklist_reminder_dialog.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace checklist_content_style {
constexpr int gap = 8;
constexpr int addIcon = 16;
constexpr int compactIcon = 18;
// Smallest side of the outlined button, its border included.
constexpr int outlinedMinimum = 32;
constexpr int outlinedRadius = 8;
constexpr int outlinedPadding = 8;
constexpr int tileLineGap = 2;
constexpr int editorPadding = 24;
constexpr int editorGap = 16;
// Serves both as the dialog's own minimum width and as the width handed to the scrim that shows
// it.
constexpr int editorWidth = 360;
constexpr int editorMargin = 16;
} // namespace checklist_content_style

// ---------------------------------------------------------------- add button

ChecklistAddButton::ChecklistAddButton(DashboardController* controller, std::optional<int> availableWidth,
                                       QWidget* parent)
    : QWidget(parent), m_controller(controller), m_available(availableWidth)
{
    setObjectName(QStringLiteral("checklist.add"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("checklist.add.button"));
    // Qt makes push buttons inside a dialog auto-default, so Enter pressed in a neighbouring field
    // could click them; this one opts out.
    m_button->setAutoDefault(false);
    row->addWidget(m_button, 0, Qt::AlignLeading | Qt::AlignVCenter);
    row->addStretch(1);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_button, &QPushButton::clicked, this,
            [this] { editChecklistItem(this, m_controller, std::nullopt); });
    // A new language changes the label and a new theme its font, so either can change whether the
    // label fits; both run the whole of restyle().
    bindRetranslate(this, [this] { restyle(); });
    onThemeChanged(this, [this] { restyle(); });
}

void ChecklistAddButton::setAvailableWidth(std::optional<int> width)
{
    // restyle() sets a style sheet and size limits, which makes the layout work again, so an
    // unchanged width stops here.
    if (width == m_available)
        return;
    m_available = width;
    restyle();
}

qreal ChecklistAddButton::labelWidth() const
{
    const AppTheme& theme = ThemeContext::of(this);
    // Measures the bare label, without the icon, padding and border that the button adds around
    // it. The fit test in restyle() therefore uses the button's size hint and not this figure.
    return QFontMetricsF(theme.text.bodySmall.font()).horizontalAdvance(l10n().personalAddItem());
}

void ChecklistAddButton::restyle()
{
    namespace checklist_content_style = checklist_content_style;
    const AppTheme& theme = ThemeContext::of(this);
    const QString label = l10n().personalAddItem();
    // Set before the modes part, so the button keeps a name for screen readers when it shows no
    // text.
    m_button->setAccessibleName(label);
    if (!m_available) {
        m_iconOnly = false;
        // Clears the style sheet that an earlier outlined pass may have left; the tooltip and the
        // width cap are undone below for the same reason.
        m_button->setStyleSheet(QString());
        AppButtonStyles::setKind(m_button, ButtonKind::filled);
        // Qt reads a single & in button text as a shortcut mark, so a label that contains one has
        // to be escaped.
        m_button->setText(escapeMnemonic(label));
        m_button->setToolTip(QString());
        m_button->setIconSize(
            QSize(checklist_content_style::compactIcon, checklist_content_style::compactIcon));
        m_button->setIcon(AppIcons::icon(AppIcon::add, theme.scheme.onPrimary, QColor(),
                                         checklist_content_style::compactIcon));
        m_button->setMinimumSize(0, 0);
        m_button->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    // Whether the label fits is the button's own width with it: an estimate of the icon, gap and
    // margins fell a few pixels short and the label was cut instead of dropped.
    const auto outlined = [&](bool iconOnly) {
        AppButtonStyles::setKind(m_button, ButtonKind::outlined);
        m_button->setFont(theme.text.bodySmall.font());
        // The three colours go in through one multi-argument arg() and the numbers follow; HexArgb
        // keeps each colour's alpha. A style sheet's min-height leaves out the border, so %6 is 32
        // - 2 = 30 and the two 1px borders bring the height back to 32. Without a label the side
        // padding is 0, which allows a 32px square.
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                           " border-radius: %4px; padding: 0 %5px; min-height: %6px; min-width: %6px; }")
                .arg(theme.scheme.surfaceContainerLow.name(QColor::HexArgb),
                     theme.scheme.onSurfaceVariant.name(QColor::HexArgb),
                     theme.scheme.outlineVariant.name(QColor::HexArgb))
                .arg(checklist_content_style::outlinedRadius)
                .arg(iconOnly ? 0 : checklist_content_style::outlinedPadding)
                .arg(checklist_content_style::outlinedMinimum - 2));
        m_button->setIconSize(QSize(checklist_content_style::addIcon, checklist_content_style::addIcon));
        m_button->setIcon(AppIcons::icon(AppIcon::add, theme.scheme.onSurfaceVariant, QColor(),
                                         checklist_content_style::addIcon));
        m_button->setText(iconOnly ? QString() : escapeMnemonic(label));
        m_button->setToolTip(iconOnly ? plainToolTip(label) : QString());
    };
    // The labelled form is applied first, because sizeHint() has to see the real font, padding and
    // text. With 100px available, a hint of 100 keeps the label and a hint of 101 drops it and
    // styles the button a second time.
    outlined(false);
    m_iconOnly = m_button->sizeHint().width() > *m_available;
    if (m_iconOnly)
        outlined(true);
    m_button->setMinimumSize(checklist_content_style::outlinedMinimum,
                             checklist_content_style::outlinedMinimum);
    // The cap does not go below the minimum set above: with 20px available it is max(32, 20) = 32,
    // so minimum and maximum cannot contradict each other.
    m_button->setMaximumWidth(qMax(checklist_content_style::outlinedMinimum, *m_available));
}

// ---------------------------------------------------------------- editor

ChecklistEditor::ChecklistEditor(const QString& title, const QString& initialText, QWidget* parent)
    : QDialog(parent), m_text(initialText)
{
    namespace checklist_content_style = checklist_content_style;
    setObjectName(QStringLiteral("checklist.editor"));
    setWindowTitle(title);
    setMinimumWidth(checklist_content_style::editorWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(checklist_content_style::editorPadding, checklist_content_style::editorPadding,
                               checklist_content_style::editorPadding,
                               checklist_content_style::editorPadding);
    column->setSpacing(checklist_content_style::editorGap);
    column->addWidget(new AppHeading(title, 2, 0, this));

    // Read from the parent where there is one, so the caption takes the theme of the place the
    // dialog was opened from.
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(checklist_content_style::tileLineGap);
    auto* caption = toolparts::label(this);
    caption->setText(l10n().toolInputText());
    toolparts::setLabelStyle(caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    m_field = new LimitedLineEdit(kTextLimit, TextLimitUnit::graphemes, this);
    m_field->setObjectName(QStringLiteral("checklist.editor.text"));
    m_field->setAccessibleName(l10n().toolInputText());
    // Filled before textChanged is connected; m_text already holds the same text from the
    // initializer list.
    m_field->setText(initialText);
    caption->setBuddy(m_field);
    fieldBox->addWidget(caption);
    fieldBox->addWidget(m_field);
    column->addLayout(fieldBox);
    m_counter = TextCounter::attach(m_field);

    const auto buttons = toolparts::addDialogButtons(this, column, checklist_content_style::gap,
                                                     QStringLiteral("checklist.editor"), false);
    m_cancel = buttons.cancel;
    m_save = buttons.ok;
    m_save->setText(escapeMnemonic(l10n().toolSave()));
    // Makes the same blank test as submit(), so Save is disabled exactly while submit() would
    // refuse the text.
    const auto update = [this] { m_save->setEnabled(!trimWhiteSpace(m_text).isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, [this, update](const QString& text) {
        m_text = text;
        update();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &ChecklistEditor::submit);
    connect(m_save, &QPushButton::clicked, this, &ChecklistEditor::submit);
    // The initial text raised no update, so the first state is set by hand: a new item starts with
    // an empty field and Save disabled.
    update();
    m_field->setFocus();
}

// Ends the dialog with the trimmed text. Enter comes here straight from the field, past a disabled
// Save button, so the blank test is needed again; a text of spaces leaves the dialog open.
// m_result must be set before accept(), because editChecklistItem() reads it while the accepted
// signal is being sent.
void ChecklistEditor::submit()
{
    const QString trimmed = trimWhiteSpace(m_text).toString();
    if (trimmed.isEmpty())
        return;
    m_result = trimmed;
    accept();
}

// Runs the whole edit: opens the dialog, waits for the answer, then updates the given item or adds
// a new one. The item is taken by value, since the coroutine goes on long after its caller has
// returned.
QCoro::Task<> editChecklistItem(QWidget* context, DashboardController* controller,
                                std::optional<ChecklistItem> item)
{
    // Widget and controller may both be destroyed during a wait. These pointers turn null when
    // that happens, so the code after a co_await uses them and not the raw parameters.
    QPointer<QWidget> guard(context);
    QPointer<DashboardController> owner(controller);
    const QString title = item ? l10n().personalEditItem() : l10n().personalAddItem();
    if (!context || !context->window())
        co_return;
    auto* dialog = new ChecklistEditor(title, item ? item->text : QString(), context->window());
    // The text is copied out while accepted is being sent, so nothing has to be read from the
    // dialog after the wait, when it may be gone. The shared pointer keeps the copy alive for both
    // the lambda and this coroutine.
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->result(); });
    DialogScrim::open(context, dialog,
                      {checklist_content_style::editorWidth, checklist_content_style::editorMargin,
                       /*pressBesideRejects=*/true},
                      dialog->field());
    auto waiting = awaitDialog(dialog);
    const int answer = co_await waiting;
    // A cancelled dialog, or a widget or controller that went away meanwhile, ends here with
    // nothing stored.
    if (answer != QDialog::Accepted || !*chosen || !guard || !owner)
        co_return;
    bool saved = false;
    if (item) {
        // The second argument is the done state, as setDone() passes it; it is left empty because
        // only the text was edited.
        auto updateChecklistItemTask = owner->record().updateChecklistItem(item->id, std::nullopt, **chosen);
        saved = co_await updateChecklistItemTask;
    } else {
        QStringList texts;
        texts.append(**chosen);
        auto addChecklistItemsTask = owner->record().addChecklistItems(texts);
        saved = co_await addChecklistItemsTask;
    }
    // The save was another wait, so the widget is tested again before a message is shown on it.
    if (!saved && guard)
        TransientMessageBar::show(guard, l10n().personalSaveFailed());
}

// ---------------------------------------------------------------- content

ChecklistContent::ChecklistContent(DashboardController* controller, bool expanded, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_expanded(expanded)
{
    setObjectName(QStringLiteral("checklist"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(checklist_content_style::gap);
    if (expanded) {
        m_add = new ChecklistAddButton(controller, std::nullopt, this);
        column->addWidget(m_add);
    }
    // The message and the list share the column, and refresh() shows one of them at a time.
    m_empty = toolparts::label(this, QStringLiteral("checklist.empty"));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_list = new ChecklistListView(this);
    column->addWidget(m_list);
    connect(m_list, &ChecklistListView::doneToggled, this,
            [this](const QString& id, bool done) { setDone(id, done); });
    connect(m_list, &ChecklistListView::actionChosen, this,
            [this](const ChecklistItem& item, ChecklistAction action) { runAction(item, action); });

    // A null controller is allowed: there is nothing to connect, and refresh() then shows the
    // empty message.
    if (controller)
        connect(controller, &DashboardController::changed, this, &ChecklistContent::refresh);
    bindRetranslate(this, [this] { m_empty->setText(l10n().personalEmpty()); });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_empty, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    });
    // The changed signal tells of later changes only, so the first list is loaded here.
    refresh();
}

// Hands over the complete checklist each time; the list's model works out which rows really
// differ.
void ChecklistContent::refresh()
{
    const QList<ChecklistItem> items =
        m_controller ? m_controller->record().library().checklist : QList<ChecklistItem>();
    m_empty->setVisible(items.isEmpty());
    m_list->setVisible(!items.isEmpty());
    m_list->setItems(items);
}

// Starts the action and returns at once. The dialogs and saves go on in their own coroutines,
// which report their own failures.
void ChecklistContent::runAction(const ChecklistItem& item, ChecklistAction action)
{
    switch (action) {
    case ChecklistAction::edit:
        editChecklistItem(this, m_controller, item);
        break;
    case ChecklistAction::reminder:
        editChecklistReminder(this, m_controller, item.text, item);
        break;
    case ChecklistAction::deleteItem:
        deleteItem(item);
        break;
    }
}

// The id is taken by value because the signal that brought it passes a reference, which need not
// last until the save is done.
QCoro::Task<> ChecklistContent::setDone(QString id, bool done)
{
    QPointer<ChecklistContent> self(this);
    if (!m_controller)
        co_return;
    auto updateChecklistItemTask = m_controller->record().updateChecklistItem(id, done);
    const bool saved = co_await updateChecklistItemTask;
    if (!saved && self)
        TransientMessageBar::show(self, l10n().personalSaveFailed());
}

// Asks first and deletes after a yes. The item is a copy, so a refresh while the question is open
// does not change what gets deleted.
QCoro::Task<> ChecklistContent::deleteItem(ChecklistItem item)
{
    QPointer<ChecklistContent> self(this);
    auto confirmToolChangeTask =
        confirmToolChange(this, l10n().personalConfirmDelete(), l10n().personalDelete());
    const bool confirmed = co_await confirmToolChangeTask;
    // self is tested before its member is read, since the widget may have been destroyed during
    // the question; m_controller is a QPointer and may have turned null on its own.
    if (!confirmed || !self || !self->m_controller)
        co_return;
    auto deleteChecklistItemTask = self->m_controller->record().deleteChecklistItem(item);
    const bool saved = co_await deleteChecklistItemTask;
    if (!saved && self)
        TransientMessageBar::show(self, l10n().personalSaveFailed());
}

} // namespace velk
