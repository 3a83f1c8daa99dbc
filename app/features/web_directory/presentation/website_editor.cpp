/*
 * Lets the user add or edit a site in a modal form and hands the outcome back to a coroutine. The
 * caller awaits ask, which puts the dialog over the context's window and waits for it to close.
 * Saving trims and checks the fields; a failed check keeps the dialog open with messages under the
 * fields, while a good one stores the site as the result before accepting. The result is therefore
 * meaningful only after acceptance, and ask reads it only then.
 */
#include "features/web_directory/presentation/website_editor.h"

#include "core/widgets/dialog_action_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/domain/website_uri.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

namespace velk {

namespace website_editor_style {
constexpr int padding = 24;
constexpr int fieldGap = 16;
constexpr int actionGap = 8;
constexpr int notesLines = 3;
constexpr int margin = 24;
} // namespace website_editor_style

// Whether a site was passed decides the title and the starting texts here, and the id in save.
WebsiteEditor::WebsiteEditor(std::optional<Website> website, QWidget* parent)
    : QDialog(parent), m_website(std::move(website))
{
    setObjectName(QStringLiteral("websiteEditor"));
    // Taken from the parent when there is one, so the dialog matches the window it opens over.
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    fillDialogBackground(this, theme);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(website_editor_style::padding, website_editor_style::padding,
                              website_editor_style::padding, website_editor_style::padding);
    outer->setSpacing(website_editor_style::fieldGap);
    m_title = new QLabel(m_website ? l10n().directoryEdit() : l10n().directoryAdd(), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(theme.text.titleLarge.font());
    // Texts this language lacks show in English, laid out left to right even in an Arabic window.
    followTextDirection(m_title);
    outer->addWidget(m_title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(4);

    // Plain text keeps markup characters in a label visible as they are instead of being
    // interpreted.
    auto addLabel = [&](const QString& text) {
        auto* label = new QLabel(text, form);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        followTextDirection(label);
        fields->addWidget(label);
        return label;
    };
    QLabel* nameLabel = addLabel(l10n().directoryTitleField());
    // The limit counts graphemes, so a letter with combining marks uses up one of the 100 places.
    m_name = new LimitedLineEdit(kNameLimit, TextLimitUnit::graphemes, form);
    m_name->setObjectName(QStringLiteral("websiteEditorName"));
    m_name->setText(m_website ? m_website->name : QString());
    nameLabel->setBuddy(m_name);
    fields->addWidget(m_name);
    TextCounter::attach(m_name);
    // Created hidden and without a message; save fills it in and decides whether it shows.
    m_nameError = hiddenMessageLabel(form);
    fields->addWidget(m_nameError);
    fields->addSpacing(website_editor_style::fieldGap);

    QLabel* addressLabel = addLabel(l10n().directoryUrlField());
    m_address = new LimitedLineEdit(kAddressLimit, TextLimitUnit::graphemes, form);
    m_address->setObjectName(QStringLiteral("websiteEditorAddress"));
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    // Addresses read left to right in every language.
    m_address->setLayoutDirection(Qt::LeftToRight);
    m_address->setText(m_website ? m_website->address : QString());
    addressLabel->setBuddy(m_address);
    fields->addWidget(m_address);
    TextCounter::attach(m_address);
    m_addressError = hiddenMessageLabel(form);
    fields->addWidget(m_addressError);
    fields->addSpacing(website_editor_style::fieldGap);

    addLabel(l10n().directoryNoteField());
    m_notes = new LimitedPlainTextEdit(kNotesLimit, TextLimitUnit::graphemes, form);
    m_notes->setObjectName(QStringLiteral("websiteEditorNotes"));
    // Tab moves on to the next control instead of typing a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setPlainText(m_website ? m_website->notes : QString());
    const int lineHeight = m_notes->fontMetrics().lineSpacing();
    // Room for three lines plus the document margin above and below and 4 extra pixels: with a
    // line spacing of 16 and a margin of 4 that is 48 + 8 + 4 = 60. Longer notes scroll inside the
    // box.
    m_notes->setFixedHeight(lineHeight * website_editor_style::notesLines +
                            2 * int(m_notes->document()->documentMargin()) + 4);
    fields->addWidget(m_notes);
    TextCounter::attach(m_notes);
    fields->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    // The errors take lines of their own under their fields.
    keepScrollBodyFitted(scroll);

    // The window's style sheet would win over a palette colour.
    for (QLabel* error : {m_nameError, m_addressError})
        error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name(QColor::HexArgb)));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(website_editor_style::actionGap);
    actions->addStretch(1);
    m_cancel =
        addDialogActionButton(this, actions, "websiteEditorCancel", toolkitTexts::cancel(), ButtonKind::text);
    m_save = addDialogActionButton(this, actions, "websiteEditorSave", l10n().toolSave(), ButtonKind::filled);
    // Enter in either one-line field saves, as Save does.
    m_save->setDefault(true);
    outer->addLayout(actions);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &WebsiteEditor::save);
}

QString WebsiteEditor::nameError() const
{
    // Asks isHidden and not isVisible, so the answer depends on the last check alone and not on
    // whether the dialog is on screen.
    return m_nameError->isHidden() ? QString() : m_nameError->text();
}
QString WebsiteEditor::addressError() const
{
    return m_addressError->isHidden() ? QString() : m_addressError->text();
}
QString WebsiteEditor::titleText() const
{
    return m_title->text();
}

// Both fields are checked on every attempt, so two mistakes show two messages at once, and a
// corrected field loses its message on the next try. Notes are optional and never block saving.
void WebsiteEditor::save()
{
    const QString name = m_name->text().trimmed();
    const QString address = m_address->text().trimmed();
    const bool nameOk = !name.isEmpty();
    // The parsed URL serves only as the check; the site keeps the trimmed text as it was typed.
    const std::optional<QUrl> url = websiteUri(address);
    m_nameError->setText(l10n().toolInvalidInput());
    followTextDirection(m_nameError);
    m_nameError->setVisible(!nameOk);
    m_addressError->setText(l10n().toolInvalidInput());
    followTextDirection(m_addressError);
    m_addressError->setVisible(!url);
    // Focus goes to the first field that failed: to the name if it is empty, even when the address
    // is wrong too, and otherwise to the address.
    if (!nameOk || !url) {
        (nameOk ? static_cast<QWidget*>(m_address) : m_name)->setFocus();
        return;
    }
    Website site;
    // An edited site keeps its id, so the caller can match it to the existing one; a new site gets
    // a random one.
    site.id = m_website ? m_website->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    site.name = name;
    site.address = address;
    site.notes = m_notes->toPlainText().trimmed();
    // Set before accept, because whoever waits for the dialog reads the result once it has closed.
    m_result = site;
    accept();
}

// Both arguments matter beyond the first step: the site is taken by value and moved into the
// editor, so no reference to the caller's data is held across the wait. A null context completes
// at once without a site.
QCoro::Task<std::optional<Website>> WebsiteEditor::ask(QWidget* context, std::optional<Website> website)
{
    if (!context || !context->window())
        co_return std::nullopt;
    QWidget* window = context->window();
    auto* editor = new WebsiteEditor(std::move(website), window);
    // The editor is a child of the window and may be destroyed with it during the wait. The guard
    // then turns null, and the coroutine ends without a site instead of reading a deleted dialog.
    QPointer<WebsiteEditor> guard(editor);
    QCoro::Task<bool> asking = askOnScrim(
        editor, {WebsiteEditor::kMaxWidth, website_editor_style::margin, /*pressBesideRejects=*/true},
        QStringLiteral("websiteEditorScrim"), editor->m_name);
    const bool accepted = co_await std::move(asking);
    if (!accepted || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

} // namespace velk
