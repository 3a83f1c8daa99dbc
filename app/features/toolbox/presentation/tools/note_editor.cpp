/*
 * Edits one note in a text field with a counter and a Submit button laid over its bottom edge. The
 * text being typed lives in the TextModel, the saved note in the controller's record, and
 * refresh() compares the two to decide whether Submit is enabled. A click starts the coroutine
 * save(), which asks for confirmation when the text is blank, stores the note and shows the
 * outcome. m_saving is set for the length of that run and keeps Submit disabled, and refresh()
 * must follow each change of it.
 */
#include "features/toolbox/presentation/tools/note_editor.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tool_host/tool_content_args.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace velk {

namespace note_editor_style {
constexpr int pageMinLines = 6;
constexpr int pageMaxLines = 14;
constexpr int cardMinLines = 1;
constexpr int cardMaxLines = 3;
constexpr int footerHeight = 40;
constexpr int footerInset = 8;
constexpr int submitIcon = 18;
} // namespace note_editor_style

NoteEditor::NoteEditor(DashboardController* controller, TextModel* text, bool expanded, bool autofocus,
                       NoteFocus* focus, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_text(text), m_expanded(expanded), m_autofocus(autofocus)
{
    setObjectName(QStringLiteral("note"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_field = new ToolTextEdit(text, noteLimit, this);
    m_field->setObjectName(QStringLiteral("note.field"));
    m_field->setVisibleLines(expanded ? note_editor_style::pageMinLines : note_editor_style::cardMinLines,
                             expanded ? note_editor_style::pageMaxLines : note_editor_style::cardMaxLines);
    m_field->setBottomPadding(note_editor_style::footerHeight);

    // The footer lies over the field's bottom edge, in the room the padding leaves.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("note.footer"));
    m_footer->setFixedHeight(note_editor_style::footerHeight);
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(note_editor_style::footerInset + 4, 0, note_editor_style::footerInset, 4);
    m_counter = toolparts::label(m_footer, QStringLiteral("note.counter"));
    m_counter->setLayoutDirection(Qt::LeftToRight);
    m_submit = new QPushButton(m_footer);
    m_submit->setObjectName(QStringLiteral("note.submit"));
    AppButtonStyles::setKind(m_submit, ButtonKind::text);
    m_submit->setAutoDefault(false);
    row->addWidget(m_counter);
    row->addStretch(1);
    row->addWidget(m_submit);
    grid->addWidget(m_field, 0, 0);
    // The footer shares the field's grid cell, aligned to the bottom, which is what puts it on top
    // of the field instead of below it. raise() then keeps it in front.
    grid->addWidget(m_footer, 0, 0, Qt::AlignBottom);
    m_footer->raise();

    if (focus)
        focus->attach(m_field);

    connect(m_submit, &QPushButton::clicked, this, [this] {
        // m_footerNote is the saved note as refresh() last saw it. It goes along as the expected
        // value, so the record is told which note this edit started from.
        if (m_text)
            save(m_text->text(), m_footerNote);
    });
    if (text)
        connect(text, &TextModel::textChanged, this, &NoteEditor::refresh);
    if (controller)
        connect(controller, &DashboardController::changed, this, &NoteEditor::refresh);
    bindRetranslate(this, [this] {
        m_field->setPlaceholderText(l10n().toolNoteHint());
        m_field->setAccessibleName(l10n().toolNoteHint());
        m_submit->setText(escapeMnemonic(l10n().toolNoteSubmit()));
    });
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

void NoteEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first show only; showing the editor again later leaves the focus where
    // it is.
    if (m_autofocus && !m_focused) {
        m_focused = true;
        QPointer<ToolTextEdit> field(m_field);
        // The zero timer waits for the event loop, so focus is set after the show has been
        // handled. The QPointer covers a field deleted before then.
        QTimer::singleShot(0, this, [field] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void NoteEditor::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_submit->setIcon(AppIcons::icon(
        AppIcon::send, theme.scheme.primary,
        [&] {
            QColor c = theme.scheme.onSurface;
            c.setAlphaF(0.38);
            return c;
        }(),
        note_editor_style::submitIcon));
    m_submit->setIconSize(QSize(note_editor_style::submitIcon, note_editor_style::submitIcon));
    // refresh() sets the colour only when its result differs from m_overLimit. If the text is
    // within the limit, the flag goes from false to true here, refresh() finds false, sets the new
    // theme's colour and puts the flag back.
    m_overLimit = !m_overLimit; // the counter's colour is set again
    refresh();
}

void NoteEditor::refresh()
{
    const QString text = m_text ? m_text->text() : QString();
    // Counts user-perceived characters, so an emoji made of several UTF-16 units counts as one.
    const qsizetype count = graphemeCount(text);
    // A text of exactly noteLimit characters is still allowed.
    const bool over = count > noteLimit;
    m_counter->setText(QString::number(count) + QLatin1Char('/') + QString::number(noteLimit));
    if (over != m_overLimit) {
        m_overLimit = over;
        const AppTheme& theme = ThemeContext::of(this);
        TextStyle counterStyle = theme.text.bodySmall;
        toolparts::setLabelStyle(m_counter, counterStyle,
                                 over ? theme.scheme.error : theme.scheme.onSurfaceVariant);
    }
    const QString saved = m_controller ? m_controller->record().note() : QString();
    // Remembered for the Submit click, so the note sent as expected is the one this state was
    // worked out from.
    m_footerNote = saved;
    // A blank text can be submitted only when a note is saved, where it means deletion. With
    // nothing saved, a text of two spaces leaves the button disabled; with "a" saved, an empty
    // field enables it.
    const bool enabled = m_controller && m_controller->record().loaded() && !m_saving && !over &&
                         text != saved && (!saved.isEmpty() || !isBlank(text));
    m_submit->setEnabled(enabled);
}

// The strings are taken by value because the coroutine outlives the click: it must store the text
// as it was then, even if the user types on or a dialog stays open meanwhile.
QCoro::Task<> NoteEditor::save(QString text, QString expectedNote)
{
    QPointer<NoteEditor> self(this);
    QPointer<DashboardController> controller(m_controller);
    // Set before the first wait, so a second click cannot start another save while this one is
    // open.
    m_saving = true;
    refresh();
    if (isBlank(text)) {
        const QString message = l10n().personalConfirmDelete();
        const QString confirmLabel = l10n().personalDelete();
        auto confirmToolChangeTask = confirmToolChange(this, message, confirmLabel);
        const bool confirmed = co_await confirmToolChangeTask;
        // A declined deletion changes nothing in the record; only the button state has to be
        // restored, and only if the editor still exists.
        if (!confirmed) {
            if (self) {
                self->m_saving = false;
                self->refresh();
            }
            co_return;
        }
    }
    // The confirmation may have been open for long, so both objects are checked again before they
    // are used.
    if (!self || !controller)
        co_return;
    bool saved = false;
    try {
        const std::optional<QString> expected = expectedNote;
        auto saveNoteTask = controller->record().saveNote(text, expected);
        saved = co_await saveNoteTask;
    } catch (...) {
        // A failure by exception must also end the saving state, or Submit would stay disabled.
        // The exception is then passed on to the task.
        if (self) {
            self->m_saving = false;
            self->refresh();
        }
        throw;
    }
    // The note may be stored by now even though the editor is gone; only the message and the
    // button update are left out.
    if (!self)
        co_return;
    TransientMessageBar::show(self, saved ? l10n().toolNoteSaved() : l10n().personalSaveFailed());
    self->m_saving = false;
    self->refresh();
}

} // namespace velk
