/*
 * Builds the form for adding or editing one model and runs its actions. Input signals go through
 * changed(), which copies the widgets into m_fields, drops the old status and calls refresh(),
 * which works out what is shown and enabled. Presets, shortcuts and a picked model name travel the
 * other way: they alter m_fields, and writeFields() puts the result into the widgets. Saving,
 * leaving, choosing a preset and checking are coroutines holding a QPointer; after a wait they
 * test that the page still exists and is mounted before using it, since it can be closed
 * meanwhile.
 */
#include "features/ai/presentation/model_editor_page.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/safe_text.h"
#include "features/ai/domain/model_failure.h"
#include "features/ai/presentation/model_dialogs.h"
#include "features/ai/presentation/model_labels.h"
#include "platform/in_memory_preferences_store.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace model_editor_page_style {
constexpr int kFieldGap = 16;
constexpr int kLabelGap = 4;
constexpr int kRowGap = 8;
constexpr int kLimitGap = 12;
constexpr int kProgressHeight = 4;
// Height limit of a validation message, counted in text lines; restyle() turns it into pixels.
constexpr int kErrorLines = 3;
constexpr int kParameterLines = 3;
constexpr int kShortcutMinimum = 48;
constexpr int kToggleSize = 40;
constexpr int kToggleIcon = 20;
// A shortcut's K is 1024 tokens, so a button labelled 8K writes 8192.
constexpr int kTokensPerThousand = 1024;
} // namespace model_editor_page_style

namespace {

// An example with a full path, for when the address is used exactly as typed; the local hint below
// shows that a bare host and port will do.
const QString kExactPathHint = QStringLiteral("https://models.example.com/v1/inference");
const QString kLocalAddressHint = QStringLiteral("192.168.1.20:11434");

QLabel* editorPlainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Without this QLabel guesses the format, and typed addresses or message texts that look like
    // HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void editorLabelStyle(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
}

void editorSetText(QLineEdit* edit, const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and clears the undo history even for the same
    // text, so a field that already matches is left alone.
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// A labelled input with the message of its last validation under it.
struct ModelEditorPage::FieldRow {
    // These pointers only refer to widgets, which belong to their Qt parents; destroying a
    // FieldRow deletes none of them. Hiding box takes the label, the input and the message away
    // together.
    QWidget* box = nullptr;
    QLabel* label = nullptr;
    QLabel* error = nullptr;
    // The key fieldError() looks a row up by; the box's object name is this plus "Row".
    QString name;
};

// m_fields is initialised from m_model because the model parameter has already been moved from, so
// m_model has to be declared before m_fields in the class. buildForm() comes before writeFields(),
// which needs the widgets, and the first filling does not count as an edit.
ModelEditorPage::ModelEditorPage(ModelKind kind, std::optional<CustomModel> model, SaveOperation onSave,
                                 ModelPageServices services, QWidget* parent)
    : AiFullPage(parent), m_kind(kind), m_model(std::move(model)), m_onSave(std::move(onSave)),
      m_services(std::move(services)), m_fields(ModelEditorFields::initial(kind, m_model))
{
    setObjectName(QStringLiteral("modelEditorPage"));
    buildForm();
    writeFields();
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
}

ModelEditorPage::~ModelEditorPage()
{
    // A running test or list fetch ends as cancelled; nothing is written to the page afterwards.
    if (m_client)
        m_client->cancelPendingRequests();
}

// Creates the widgets once and connects them. Texts that depend on the language are left to
// retranslate(), and fonts and colours to restyle(), so both can run again without rebuilding the
// form.
void ModelEditorPage::buildForm()
{
    using namespace model_editor_page_style;
    // Presets are offered only for a new model. For an existing one neither preset control is
    // created, which is why later code tests m_providerPresets for null and loops over a possibly
    // empty m_localPresets.
    const bool adding = !m_model;

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("modelSave"));
    AppButtonStyles::setKind(m_save, ButtonKind::text);
    connect(m_save, &QPushButton::clicked, this, &ModelEditorPage::save);
    addTopBarAction(m_save);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("modelEditorProgress"));
    // Equal minimum and maximum make Qt show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(kProgressHeight);
    m_progress->hide();
    setUnderBar(m_progress);

    QVBoxLayout* form = column();
    form->setSpacing(kFieldGap);

    if (adding && m_kind == ModelKind::local) {
        m_localPresetRow = new QWidget(this);
        auto* flow = new FlowLayout(m_localPresetRow, kRowGap, kRowGap);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const ModelServicePreset& preset : ModelServicePreset::local()) {
            auto* button = new QPushButton(escapeMnemonic(preset.label), m_localPresetRow);
            button->setObjectName(QStringLiteral("modelLocalPreset"));
            AppButtonStyles::setKind(button, ButtonKind::outlined);
            // The preset is captured by copy, since the click comes long after the loop's
            // reference has ended.
            connect(button, &QPushButton::clicked, this, [this, preset] { applyPreset(preset); });
            flow->addWidget(button);
            m_localPresets.append(button);
        }
        form->addWidget(m_localPresetRow);
    }
    if (adding && m_kind == ModelKind::internet) {
        // A row of its own: the button runs the other way round to put its arrow after the text,
        // and a layout aligns a widget by the widget's own direction, so "leading" in the form put
        // it at the far end.
        auto* presetRow = new QWidget(this);
        auto* presetLine = new QHBoxLayout(presetRow);
        presetLine->setContentsMargins(0, 0, 0, 0);
        m_providerPresets = new QPushButton(presetRow);
        m_providerPresets->setObjectName(QStringLiteral("modelProviderPresets"));
        AppButtonStyles::setKind(m_providerPresets, ButtonKind::outlined);
        connect(m_providerPresets, &QPushButton::clicked, this, &ModelEditorPage::choosePreset);
        presetLine->addWidget(m_providerPresets);
        presetLine->addStretch(1);
        form->addWidget(presetRow);
    }

    // Stacks label, input and message in one box and gives the input its parent. The message
    // starts hidden, and from then on its hidden flag is the record of whether the field passed
    // its last validation.
    const auto makeRow = [this](QWidget* parent, const char* name, QWidget* input) {
        auto row = std::make_unique<FieldRow>();
        row->name = QString::fromLatin1(name);
        row->box = new QWidget(parent);
        row->box->setObjectName(row->name + QStringLiteral("Row"));
        auto* layout = new QVBoxLayout(row->box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kLabelGap);
        row->label = editorPlainLabel(row->box, "fieldLabel");
        row->error = editorPlainLabel(row->box, "fieldError");
        row->error->hide();
        layout->addWidget(row->label);
        input->setParent(row->box);
        layout->addWidget(input);
        layout->addWidget(row->error);
        return row;
    };
    // Makes an input without a parent, to be placed by the caller. Connecting changed() here, at
    // creation, makes it the first slot to run on each edit; the limit fields rely on that order.
    const auto lineEdit = [this](const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        connect(edit, &QLineEdit::textChanged, this, [this] { changed(); });
        return edit;
    };

    m_endpoint = lineEdit("modelEndpoint");
    m_endpoint->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                                    Qt::ImhNoPredictiveText);
    m_endpointRow = makeRow(this, "endpoint", m_endpoint);
    form->addWidget(m_endpointRow->box);

    m_resolved = new QWidget(this);
    m_resolved->setObjectName(QStringLiteral("modelResolved"));
    auto* resolved = new QVBoxLayout(m_resolved);
    resolved->setContentsMargins(0, 0, 0, 0);
    resolved->setSpacing(kLabelGap);
    m_resolvedCaption = editorPlainLabel(m_resolved, "modelResolvedCaption");
    m_resolvedValue = editorPlainLabel(m_resolved, "modelResolvedValue");
    // Lets the user select and copy the address, which a plain label would not allow.
    m_resolvedValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resolved->addWidget(m_resolvedCaption);
    resolved->addWidget(m_resolvedValue);
    // It comes and goes as the address is typed; its room stays, so the fields under it never
    // jump away from the pointer.
    QSizePolicy keepRoom = m_resolved->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_resolved->setSizePolicy(keepRoom);
    form->addWidget(m_resolved);

    // The key: hidden as it is typed, never offered to prediction, shown only on request.
    auto* keyBox = new QWidget;
    auto* keyLine = new QHBoxLayout(keyBox);
    keyLine->setContentsMargins(0, 0, 0, 0);
    keyLine->setSpacing(kLabelGap);
    m_key = lineEdit("modelKey");
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                               Qt::ImhHiddenText);
    m_key->setParent(keyBox);
    m_keyToggle = new QToolButton(keyBox);
    m_keyToggle->setObjectName(QStringLiteral("modelKeyToggle"));
    m_keyToggle->setAutoRaise(true);
    m_keyToggle->setFixedSize(kToggleSize, kToggleSize);
    m_keyToggle->setIconSize({kToggleIcon, kToggleIcon});
    // Showing the key is not an edit.
    connect(m_keyToggle, &QToolButton::clicked, this, [this] {
        // Only refresh() is called: it applies the echo mode, icon and tooltip. Going through
        // changed() would mark the page as edited and drop the status of the last test.
        m_showKey = !m_showKey;
        refresh();
    });
    keyLine->addWidget(m_key, 1);
    keyLine->addWidget(m_keyToggle, 0);
    m_keyRow = makeRow(this, "key", keyBox);
    form->addWidget(m_keyRow->box);

    m_name = lineEdit("modelName");
    m_name->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_nameRow = makeRow(this, "name", m_name);
    form->addWidget(m_nameRow->box);

    m_timeout = lineEdit("modelTimeout");
    m_timeout->setInputMethodHints(Qt::ImhDigitsOnly);
    m_timeoutRow = makeRow(this, "timeout", m_timeout);
    form->addWidget(m_timeoutRow->box);

    auto* actions = new QWidget(this);
    auto* actionFlow = new FlowLayout(actions, kRowGap, kRowGap);
    actionFlow->setContentsMargins(0, 0, 0, 0);
    m_list = new QPushButton(actions);
    m_list->setObjectName(QStringLiteral("modelFetchList"));
    AppButtonStyles::setKind(m_list, ButtonKind::outlined);
    connect(m_list, &QPushButton::clicked, this, [this] { check(true); });
    m_test = new QPushButton(actions);
    m_test->setObjectName(QStringLiteral("modelTestConnection"));
    AppButtonStyles::setKind(m_test, ButtonKind::outlined);
    connect(m_test, &QPushButton::clicked, this, [this] { check(false); });
    m_cancel = new QPushButton(actions);
    m_cancel->setObjectName(QStringLiteral("modelCancelCheck"));
    AppButtonStyles::setKind(m_cancel, ButtonKind::text);
    connect(m_cancel, &QPushButton::clicked, this, &ModelEditorPage::cancelCheck);
    actionFlow->addWidget(m_list);
    actionFlow->addWidget(m_test);
    actionFlow->addWidget(m_cancel);
    form->addWidget(actions);

    m_statusLabel = editorPlainLabel(this, "modelStatus");
    setAccessibleRole(m_statusLabel, QAccessible::StaticText);
    form->addWidget(m_statusLabel);
    m_imageNote = editorPlainLabel(this, "modelImageTestNote");
    form->addWidget(m_imageNote);

    // The advanced section: its fields live on while it is folded and are checked with the form.
    m_advancedContent = new QWidget;
    auto* advanced = new QVBoxLayout(m_advancedContent);
    advanced->setContentsMargins(0, kRowGap, 0, 0);
    advanced->setSpacing(kFieldGap);
    m_capabilities = new QWidget(m_advancedContent);
    auto* boxes = new FlowLayout(m_capabilities, kFieldGap, kRowGap);
    boxes->setContentsMargins(0, 0, 0, 0);
    const auto checkBox = [this, boxes](const char* name) {
        auto* box = new QCheckBox(m_capabilities);
        box->setObjectName(QString::fromLatin1(name));
        connect(box, &QCheckBox::toggled, this, [this] { changed(); });
        boxes->addWidget(box);
        return box;
    };
    m_toolsBox = checkBox("modelToolCalls");
    m_imagesBox = checkBox("modelImageInput");
    m_reasoningBox = checkBox("modelReasoning");
    m_exactPathBox = checkBox("modelExactPath");
    advanced->addWidget(m_capabilities);

    m_parameters = new GuardedPlainTextEdit;
    m_parameters->setObjectName(QStringLiteral("modelParameters"));
    // Tab moves on to the next control instead of typing a tab character, so keyboard users are
    // not caught in the box.
    m_parameters->setTabChangesFocus(true);
    // Three lines of text plus 16 pixels for the frame and margins: with a line spacing of 17 this
    // gives 17 * 3 + 2 * 8 = 67.
    m_parameters->setFixedHeight(QFontMetrics(m_parameters->font()).lineSpacing() * kParameterLines +
                                 2 * kRowGap);
    connect(m_parameters, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    m_parametersRow = makeRow(m_advancedContent, "parameters", m_parameters);
    advanced->addWidget(m_parametersRow->box);

    m_limits = new QWidget(m_advancedContent);
    m_limits->setObjectName(QStringLiteral("modelLimits"));
    m_limitsLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_limits);
    m_limitsLayout->setContentsMargins(0, 0, 0, 0);
    m_limitsLayout->setSpacing(kLimitGap);
    // Builds one limit's input, message row and shortcut buttons; the flag picks which set of
    // members it fills. The lambda captures locals by reference because it runs only inside
    // buildForm(), while the slots made in it capture the flag by value, as they run later.
    const auto limitGroup = [&](bool input) {
        auto* group = new QWidget(m_limits);
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kLabelGap);
        QLineEdit* edit = lineEdit(input ? "modelInputLimit" : "modelOutputLimit");
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        std::unique_ptr<FieldRow>& row = input ? m_inputRow : m_outputRow;
        row = makeRow(group, input ? "inputLimit" : "outputLimit", edit);
        // Once it shows a message, a limit field is checked again as the user types.
        connect(edit, &QLineEdit::textChanged, this, [this, input] {
            // changed() was connected first, so m_fields already holds the new text here. When a
            // shortcut writes the field, changed() returns early because of m_writing, but
            // m_fields was updated before the widget, so the check still sees the new value.
            FieldRow* limit = input ? m_inputRow.get() : m_outputRow.get();
            if (limit && !limit->error->isHidden())
                showFieldError(limit, ModelEditorFields::validateLimit(input ? m_fields.inputLimit
                                                                             : m_fields.outputLimit));
        });
        layout->addWidget(row->box);
        auto* shortcuts = new QWidget(group);
        auto* flow = new FlowLayout(shortcuts, kLabelGap, kLabelGap);
        flow->setContentsMargins(0, 0, 0, 0);
        const auto& counts = input ? kInputShortcuts : kOutputShortcuts;
        for (const int thousands : counts) {
            auto* button = new QPushButton(QStringLiteral("%1K").arg(thousands), shortcuts);
            // Gives names such as modelShortcutInput8 for the input limit's 8K button.
            button->setObjectName(QStringLiteral("modelShortcut%1%2")
                                      .arg(input ? QStringLiteral("Input") : QStringLiteral("Output"))
                                      .arg(thousands));
            AppButtonStyles::setKind(button, ButtonKind::text);
            button->setMinimumSize(kShortcutMinimum, kShortcutMinimum);
            connect(button, &QPushButton::clicked, this,
                    [this, input, thousands] { applyShortcut(input, thousands); });
            flow->addWidget(button);
            m_shortcuts.append(button);
        }
        layout->addWidget(shortcuts);
        // Equal stretch gives both groups the same share of the width when they stand side by
        // side.
        m_limitsLayout->addWidget(group, 1);
        if (input)
            m_inputLimit = edit;
        else
            m_outputLimit = edit;
    };
    limitGroup(true);
    limitGroup(false);
    advanced->addWidget(m_limits);
    // Watches the content rather than the page, because its own width decides how the limits are
    // arranged. It is installed after m_limitsLayout exists, which placeLimitGroups() uses without
    // a null test.
    m_advancedContent->installEventFilter(this);

    m_advanced = new CollapsibleSection(QString(), m_advancedContent, m_fields.customProtocol, this);
    m_advanced->setObjectName(QStringLiteral("modelAdvanced"));
    form->addWidget(m_advanced);
    form->addStretch(1);
}

// Sets every text that depends only on the language, then lets refresh() redo the ones that also
// depend on state, such as the key toggle's tooltip and the address hint.
void ModelEditorPage::retranslate()
{
    const AppLocalizations texts = l10n();
    const QString kindLabel = ModelKindLabel::label(m_kind, texts);
    setTitle(m_model ? texts.modelEditTitle(kindLabel) : texts.modelAddTitle(kindLabel));
    m_save->setText(escapeMnemonic(texts.toolSave()));
    // Exists only while a new internet model is added. Qt draws a button's icon on its leading
    // side, so in a left-to-right language the button is set to right-to-left and the arrow lands
    // after the text.
    if (m_providerPresets) {
        m_providerPresets->setText(escapeMnemonic(texts.modelProviderPresets()));
        // The arrow after the text in the language's own direction.
        m_providerPresets->setLayoutDirection(Localization::instance().layoutDirection() == Qt::RightToLeft
                                                  ? Qt::LeftToRight
                                                  : Qt::RightToLeft);
    }
    m_endpointRow->label->setText(texts.modelEndpointLabel());
    m_resolvedCaption->setText(texts.modelResolvedEndpoint());
    m_keyRow->label->setText(texts.modelKeyOptional());
    m_nameRow->label->setText(texts.modelNameLabel());
    m_timeoutRow->label->setText(texts.modelTimeoutLabel());
    m_list->setText(escapeMnemonic(texts.modelFetchList()));
    m_test->setText(escapeMnemonic(texts.modelTestConnection()));
    m_cancel->setText(escapeMnemonic(toolkitTexts::cancel()));
    m_imageNote->setText(texts.modelImageTestNote());
    m_advanced->setTitle(texts.modelAdvancedSettings());
    m_toolsBox->setText(escapeMnemonic(texts.modelToolCalls()));
    m_imagesBox->setText(escapeMnemonic(texts.modelImageInput()));
    m_reasoningBox->setText(escapeMnemonic(texts.modelReasoning()));
    m_exactPathBox->setText(escapeMnemonic(texts.modelExactPath()));
    m_parametersRow->label->setText(texts.modelRequestParameters());
    m_inputRow->label->setText(texts.modelInputLimit());
    m_outputRow->label->setText(texts.modelOutputLimit());
    m_inputLimit->setPlaceholderText(texts.modelProviderDefault());
    m_outputLimit->setPlaceholderText(texts.modelProviderDefault());
    for (QLabel* label :
         {m_endpointRow->label, m_resolvedCaption, m_keyRow->label, m_nameRow->label, m_timeoutRow->label,
          m_imageNote, m_parametersRow->label, m_inputRow->label, m_outputRow->label})
        placeAtWindowStart(label);
    refresh();
}

// Applies the theme to labels that keep their style between refreshes. The status colour and the
// key toggle's icon depend on state as well as theme, so the closing refresh() handles those.
void ModelEditorPage::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    for (FieldRow* row : {m_endpointRow.get(), m_keyRow.get(), m_nameRow.get(), m_timeoutRow.get(),
                          m_inputRow.get(), m_outputRow.get(), m_parametersRow.get()}) {
        editorLabelStyle(row->label, theme.text.bodyMedium);
        editorLabelStyle(row->error, theme.text.bodySmall.withColor(theme.scheme.error));
        // Caps a message at three lines and two spare pixels: a line height of 16 gives 16 * 3 + 2
        // = 50. The cast drops the fraction before multiplying, so 16.8 gives 50 too.
        row->error->setMaximumHeight(
            int(theme.text.bodySmall.lineHeight()) * model_editor_page_style::kErrorLines + 2);
    }
    editorLabelStyle(m_resolvedCaption, AppTypography::supportingText(theme));
    editorLabelStyle(m_resolvedValue, AppTypography::technicalText(theme));
    // A line's room before there is an address to show.
    m_resolvedValue->setMinimumHeight(QFontMetrics(m_resolvedValue->font()).height());
    editorLabelStyle(m_imageNote, AppTypography::supportingText(theme));
    if (m_providerPresets)
        m_providerPresets->setIcon(
            AppIcons::icon(AppIcon::dropDown, theme.scheme.primary, theme.scheme.onSurfaceVariant));
    refresh();
}

// Copies the widgets into m_fields. No widget stands for id or kind, so those two keep the values
// they already have.
void ModelEditorPage::readFields()
{
    m_fields.endpoint = m_endpoint->text();
    m_fields.key = m_key->text();
    m_fields.name = m_name->text();
    m_fields.timeout = m_timeout->text();
    m_fields.inputLimit = m_inputLimit->text();
    m_fields.outputLimit = m_outputLimit->text();
    m_fields.parameters = m_parameters->toPlainText();
    m_fields.tools = m_toolsBox->isChecked();
    m_fields.images = m_imagesBox->isChecked();
    m_fields.reasoning = m_reasoningBox->isChecked();
    m_fields.customProtocol = m_exactPathBox->isChecked();
}

// The reverse of readFields(). While it runs, m_writing makes changed() return at once. Otherwise
// setting the address would trigger readFields(), which would copy the old key, name and limits
// from widgets not yet written back over the new values in m_fields.
void ModelEditorPage::writeFields()
{
    // The earlier value is kept and restored, so a nested call would not lift the block while an
    // outer one is still writing.
    const bool wasWriting = std::exchange(m_writing, true);
    editorSetText(m_endpoint, m_fields.endpoint);
    editorSetText(m_key, m_fields.key);
    editorSetText(m_name, m_fields.name);
    editorSetText(m_timeout, m_fields.timeout);
    editorSetText(m_inputLimit, m_fields.inputLimit);
    editorSetText(m_outputLimit, m_fields.outputLimit);
    // setPlainText resets the cursor and the undo history, so it is called only for a real
    // difference.
    if (m_parameters->toPlainText() != m_fields.parameters)
        m_parameters->setPlainText(m_fields.parameters);
    m_toolsBox->setChecked(m_fields.tools);
    m_imagesBox->setChecked(m_fields.images);
    m_reasoningBox->setChecked(m_fields.reasoning);
    m_exactPathBox->setChecked(m_fields.customProtocol);
    m_writing = wasWriting;
}

// The one path for edits. A call without an update comes from a widget whose new value only has to
// be read. With an update, the widgets are read first, the update works on those current values,
// and the result is written back before the page is marked as edited.
void ModelEditorPage::changed(const std::function<void()>& update)
{
    if (m_writing)
        return;
    readFields();
    if (update) {
        update();
        writeFields();
    }
    m_dirty = true;
    // The last status described the values before this edit, so it no longer applies.
    m_status.reset();
    refresh();
}

// Shows the message, or hides it when there is no error. validateForm(), fieldError() and the
// limit fields later read the label's hidden flag as the result, so messages should be set through
// here.
void ModelEditorPage::showFieldError(FieldRow* row, std::optional<ModelFieldError> error)
{
    row->error->setText(error ? modelFieldErrorText(*error, l10n()) : QString());
    row->error->setVisible(bool(error));
}

QString ModelEditorPage::fieldError(const QString& field) const
{
    for (FieldRow* row : {m_endpointRow.get(), m_keyRow.get(), m_nameRow.get(), m_timeoutRow.get(),
                          m_inputRow.get(), m_outputRow.get(), m_parametersRow.get()}) {
        // isHidden() is true only for a widget hidden itself, not for one inside a hidden parent,
        // so a message in the folded advanced section is still found. An unknown name and a field
        // without a message both give an empty string.
        if (row->name == field)
            return row->error->isHidden() ? QString() : row->error->text();
    }
    return {};
}

// Runs the checks for all rows without stopping at the first failure, so the user sees every
// message at once. The answer is then read back from the labels.
bool ModelEditorPage::validateForm()
{
    readFields();
    // A model that generates images has no limit fields on screen, so whatever text they still
    // hold must not block saving or testing.
    const bool images = m_fields.draft().generatesImages();
    showFieldError(m_endpointRow.get(), m_fields.validateEndpoint());
    showFieldError(m_keyRow.get(), m_fields.validateKey());
    showFieldError(m_nameRow.get(), m_fields.validateName());
    showFieldError(m_timeoutRow.get(), m_fields.validateTimeout());
    // Hidden fields are not part of the form.
    showFieldError(m_parametersRow.get(),
                   m_fields.customProtocol ? m_fields.validateParameters() : std::nullopt);
    showFieldError(m_inputRow.get(),
                   images ? std::nullopt : ModelEditorFields::validateLimit(m_fields.inputLimit));
    showFieldError(m_outputRow.get(),
                   images ? std::nullopt : ModelEditorFields::validateLimit(m_fields.outputLimit));
    bool passed = true;
    for (FieldRow* row : {m_endpointRow.get(), m_keyRow.get(), m_nameRow.get(), m_timeoutRow.get(),
                          m_inputRow.get(), m_outputRow.get(), m_parametersRow.get()})
        passed = passed && row->error->isHidden();
    // Unfolds the section when one of its fields failed; otherwise saving would be refused with no
    // visible reason.
    if (!passed && m_fields.advancedSectionFails())
        m_advanced->setExpanded(true);
    return passed;
}

void ModelEditorPage::setStatus(std::optional<Status> status)
{
    // refresh() has to come before the announcement, as it is what puts the new text into the
    // label and shows it. Passing none clears the line silently.
    m_status = std::move(status);
    refresh();
    if (m_status)
        announce(m_statusLabel);
}

// Derives the visible state from m_fields, the status and the running flags. It neither reads the
// inputs into m_fields nor marks an edit, so theme, language and progress changes can call it
// freely.
void ModelEditorPage::refresh()
{
    // m_save is the first widget buildForm() makes; before it exists there is nothing to update.
    if (!m_save)
        return;
    const AppLocalizations texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    const bool isBusy = busy();
    m_save->setEnabled(!isBusy);
    m_progress->setVisible(isBusy);
    // Back is blocked only while saving. During a test or list fetch the user may leave, and the
    // request is then cancelled.
    backButton()->setEnabled(!m_saving);
    for (QPushButton* button : m_localPresets)
        button->setEnabled(!isBusy);
    if (m_providerPresets)
        m_providerPresets->setEnabled(!isBusy);
    for (QWidget* field : std::initializer_list<QWidget*>{m_endpoint, m_key, m_name, m_timeout, m_inputLimit,
                                                          m_outputLimit, m_parameters})
        field->setEnabled(!isBusy);

    m_keyToggle->setEnabled(!isBusy);
    m_key->setEchoMode(m_showKey ? QLineEdit::Normal : QLineEdit::Password);
    const QString toggleText = m_showKey ? texts.modelHideKey() : texts.modelShowKey();
    m_keyToggle->setIcon(
        AppIcons::icon(m_showKey ? AppIcon::hideSecret : AppIcon::showSecret, theme.scheme.onSurfaceVariant));
    m_keyToggle->setToolTip(plainToolTip(toggleText));
    m_keyToggle->setAccessibleName(toggleText);

    // The exact path takes precedence over the kind: a local model with it on also gets the full
    // URL as its hint.
    if (m_fields.customProtocol)
        m_endpoint->setPlaceholderText(kExactPathHint);
    else if (m_kind == ModelKind::local)
        m_endpoint->setPlaceholderText(kLocalAddressHint);
    else
        m_endpoint->setPlaceholderText(texts.modelEndpointHint());

    const CustomModel model = m_fields.draft();
    const bool images = model.generatesImages();
    const ModelEndpointMatch match = model.endpointMatch();
    // When both addresses exist the image one is shown. With an invalid address or no match the
    // line is hidden and keeps its old text, which is replaced before it is shown again.
    const std::optional<QString> address = match.imageEndpoint ? match.imageEndpoint : match.endpoint;
    const bool showResolved = CustomModel::validEndpoint(model.endpoint) && address;
    m_resolved->setVisible(showResolved);
    if (showResolved)
        m_resolvedValue->setText(*address);

    // Listing needs an address the model list can be derived from, so the button stays off without
    // one. The test button stays on and leaves the explaining to validateForm().
    m_list->setEnabled(!isBusy && model.modelsEndpoint().has_value());
    m_test->setEnabled(!isBusy);
    m_cancel->setVisible(m_checking);

    m_statusLabel->setVisible(bool(m_status));
    if (m_status) {
        m_statusLabel->setText(m_status->text);
        editorLabelStyle(m_statusLabel, theme.text.bodyMedium.withColor(
                                            m_status->error ? theme.scheme.error : theme.scheme.primary));
    }
    m_imageNote->setVisible(images);

    // Tool calls, image input, reasoning and limits are hidden for image generation. The exact
    // path box stays, so the user can always switch that mode back. Hidden controls keep their
    // values.
    m_toolsBox->setVisible(!images);
    m_imagesBox->setVisible(!images);
    m_reasoningBox->setVisible(!images);
    for (QCheckBox* box : {m_toolsBox, m_imagesBox, m_reasoningBox, m_exactPathBox})
        box->setEnabled(!isBusy);
    m_parametersRow->box->setVisible(m_fields.customProtocol);
    m_limits->setVisible(!images);
    for (QPushButton* button : m_shortcuts)
        button->setEnabled(!isBusy);
    // Sent last, so that listeners find the widgets in their final state.
    emit refreshed();
}

bool ModelEditorPage::eventFilter(QObject* watched, QEvent* event)
{
    // Resize follows width changes and Show covers the first time the section is opened. The event
    // is still passed on, so the content handles it as usual.
    if (watched == m_advancedContent && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeLimitGroups();
    return AiFullPage::eventFilter(watched, event);
}

void ModelEditorPage::placeLimitGroups()
{
    const qreal scale = PlatformAppearance::instance().textScale();
    // The needed width grows with the text: at a text scale of 1.5 the groups go side by side only
    // from one and a half times kSideBySideWidth.
    const bool side = m_advancedContent->width() >= kSideBySideWidth * scale;
    const QBoxLayout::Direction direction = side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_limitsLayout->direction() != direction)
        m_limitsLayout->setDirection(direction);
}

bool ModelEditorPage::sideBySideLimits() const
{
    return m_limitsLayout->direction() == QBoxLayout::LeftToRight;
}

bool ModelEditorPage::event(QEvent* event)
{
    // The navigator can be found only once the page sits inside it, so the guard is tried on each
    // new parent and each show until it is installed.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        installCloseGuard();
    return AiFullPage::event(event);
}

void ModelEditorPage::installCloseGuard()
{
    // Installs at most once, and not after closing has begun, because closePage() removes the
    // guard and a late show event must not bring it back.
    if (m_guardInstalled || m_closing)
        return;
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    m_guardInstalled = true;
    QPointer<ModelEditorPage> self(this);
    // Back requests the page did not start (a gesture, a pop to the root) ask first while edited.
    navigator->setCloseGuard(this, [self] {
        // Returning false stops the pop, and leave() asks in its place. While saving, leave() does
        // nothing, so the request is simply refused until the save has ended.
        if (!self || self->m_closing || (!self->m_dirty && !self->m_saving))
            return true;
        self->leave();
        return false;
    });
    // Popped without asking (nothing edited): the running check goes with the page.
    connect(navigator, &PageNavigator::changed, this, [this] {
        if (m_client && !modelPageMounted(this))
            m_client->cancelPendingRequests();
    });
}

void ModelEditorPage::closePage()
{
    // Set before anything else, so that the guard, saving, leaving and new checks all stand down
    // while the page goes.
    m_closing = true;
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    // The guard is removed before the pop, and the pop happens only when this page is on top;
    // otherwise it would close another page.
    navigator->setCloseGuard(this, {});
    if (navigator->isOnTop(this))
        navigator->pop();
}

// Made on first use and kept for later checks, so a page that runs no check creates no client.
// Without a shared usage store, counts go to one in memory and last only as long as it does.
ModelClient& ModelEditorPage::client()
{
    if (!m_client) {
        std::shared_ptr<const ModelUsageStore> usage = m_services.usage;
        ModelUsageStore store =
            usage ? *usage : ModelUsageStore(std::make_shared<InMemoryPreferencesStore>());
        // The failure callback may run after the page is gone, so it holds a QPointer and not the
        // page itself.
        QPointer<ModelEditorPage> self(this);
        m_client = std::make_unique<ModelClient>(
            m_services.http, store,
            [self] {
                if (modelPageMounted(self))
                    TransientMessageBar::show(self, l10n().modelUsageSaveFailed());
            },
            m_services.clock);
    }
    return *m_client;
}

void ModelEditorPage::goBack()
{
    leave();
}

void ModelEditorPage::leave()
{
    // A QCoro task starts at once and runs on after the returned object is dropped, so it can
    // outlast this page. That is why it gets a QPointer and not this; the same goes for the three
    // calls below.
    runLeave(QPointer<ModelEditorPage>(this));
}

void ModelEditorPage::save()
{
    runSave(QPointer<ModelEditorPage>(this));
}

void ModelEditorPage::check(bool listModels)
{
    runCheck(QPointer<ModelEditorPage>(this), listModels);
}

void ModelEditorPage::choosePreset()
{
    runChoosePreset(QPointer<ModelEditorPage>(this));
}

void ModelEditorPage::cancelCheck()
{
    // Only ends the request. m_checking stays set until runCheck() resumes from its wait and
    // clears it, so the page is not unlocked too early.
    if (m_checking && m_client)
        m_client->cancelPendingRequests();
}

void ModelEditorPage::applyPreset(const ModelServicePreset& preset)
{
    // Tested here as well as in runChoosePreset(), because the page can become busy while the
    // preset dialog is open.
    if (busy())
        return;
    // changed() runs the update before it returns, so capturing the preset by reference is enough.
    // m_presetModel carries the name written by the last preset over to the next one.
    changed([this, &preset] { m_fields.applyPreset(preset, m_presetModel); });
}

void ModelEditorPage::applyShortcut(bool input, int thousands)
{
    if (busy())
        return;
    // Widened before multiplying, so the product cannot overflow an int. The number is written as
    // bare digits: 32 gives "32768".
    const QString text = QString::number(qint64(thousands) * model_editor_page_style::kTokensPerThousand);
    changed([this, input, &text] { (input ? m_fields.inputLimit : m_fields.outputLimit) = text; });
}

QCoro::Task<> ModelEditorPage::runSave(QPointer<ModelEditorPage> self)
{
    if (!self || self->busy() || self->m_closing)
        co_return;
    if (!self->validateForm())
        co_return;
    // The draft is taken before the wait and lives in the coroutine, so it stays valid for the
    // whole save even if the page is destroyed.
    const CustomModel model = self->m_fields.draft();
    self->m_saving = true;
    self->m_status.reset();
    self->refresh();
    // A copy for the same reason: the page's own callback would be destroyed together with the
    // page while the save is still running.
    SaveOperation onSave = self->m_onSave;
    bool stored = false;
    try {
        if (onSave) {
            auto saving = onSave(model);
            stored = co_await saving;
        }
    } catch (...) {
        // An exception, a false result and a missing callback all end the same way: the page stays
        // open with the store error, and the input is kept.
        stored = false;
    }
    if (!modelPageMounted(self))
        co_return;
    self->m_saving = false;
    if (!stored) {
        self->setStatus(Status{l10n().modelStoreError(), true});
        co_return;
    }
    self->refresh();
    // m_dirty is still set here, but closePage() removes the guard first, so no question about
    // discarding appears after a successful save.
    self->closePage();
}

QCoro::Task<> ModelEditorPage::runLeave(QPointer<ModelEditorPage> self)
{
    // m_leaving keeps a second back request from opening another question on top of the first.
    if (!self || self->m_saving || self->m_leaving || self->m_closing)
        co_return;
    if (self->m_dirty) {
        self->m_leaving = true;
        const AppLocalizations texts = l10n();
        auto asking = askModelChoice(self, texts.modelDiscardTitle(), texts.modelDiscardMessage(),
                                     texts.modelKeepEditing(), texts.modelDiscard());
        const std::optional<bool> answer = co_await asking;
        // Only the page's existence is tested at first, so that m_leaving is cleared even on a
        // page no longer mounted; the mounted test follows before closing.
        if (!self)
            co_return;
        self->m_leaving = false;
        // The answer has three states: only true discards the edits. False and none, a question
        // closed without a choice, both keep the page open.
        if (answer != true || !modelPageMounted(self))
            co_return;
    }
    self->closePage();
}

QCoro::Task<> ModelEditorPage::runChoosePreset(QPointer<ModelEditorPage> self)
{
    if (!self || self->busy())
        co_return;
    if (QWidget* focused = self->focusWidget())
        focused->clearFocus();
    auto choosing = chooseModelPreset(self);
    const std::optional<ModelServicePreset> preset = co_await choosing;
    if (preset && modelPageMounted(self))
        self->applyPreset(*preset);
}

// Runs either the connection test or the list fetch. Both send the draft taken before the wait and
// share the busy state, the failure handling and the clean-up at the end.
QCoro::Task<> ModelEditorPage::runCheck(QPointer<ModelEditorPage> self, bool listModels)
{
    if (!self || self->busy() || self->m_closing)
        co_return;
    self->readFields();
    const CustomModel model = self->m_fields.draft();
    if (listModels) {
        // Only what a request needs; the model name may still be empty.
        std::optional<ModelFieldError> refused = self->m_fields.validateEndpoint();
        if (!refused)
            refused = self->m_fields.validateTimeout();
        if (!refused)
            refused = self->m_fields.validateKey();
        // Only the first refusal is shown, in the status line and not under its field, in the
        // order address, timeout, key. A test validates the whole form instead.
        if (refused) {
            self->setStatus(Status{modelFieldErrorText(*refused, l10n()), true});
            co_return;
        }
    } else if (!self->validateForm()) {
        co_return;
    }
    if (QWidget* focused = self->focusWidget())
        focused->clearFocus();
    // Set before the first wait, so a second click finds the page busy. It stays set while the
    // user picks a name from the fetched list.
    self->m_checking = true;
    self->m_status.reset();
    self->refresh();

    std::optional<Status> outcome;
    // Stays none after a test or a failure. That keeps "no list was fetched" apart from "the list
    // is empty", which gets a message of its own.
    std::optional<QStringList> ids;
    try {
        if (listModels) {
            auto listing = self->client().listModels(model);
            ids = co_await listing;
        } else {
            auto testing = self->client().test(model);
            co_await testing;
            outcome = Status{l10n().modelTestSuccess(), false};
        }
    } catch (const ModelFailureError& failure) {
        // A failure the client can name gets its own label; anything else falls to the general
        // message below.
        outcome = Status{ModelFailureLabel::label(failure.failure(), l10n()), true};
    } catch (...) {
        outcome = Status{l10n().modelTestFailure(), true};
    }
    if (!modelPageMounted(self))
        co_return;
    if (ids && ids->isEmpty()) {
        outcome = Status{l10n().modelListEmpty(), false};
    } else if (ids) {
        auto choosing = chooseModelName(self, *ids);
        const std::optional<QString> chosen = co_await choosing;
        if (!modelPageMounted(self))
            co_return;
        // changed() checks only m_writing, so the name can be set while m_checking is still on;
        // applyPreset() would refuse at this point. Closing the chooser without a choice leaves
        // the name and the edited state alone.
        if (chosen) {
            // Picked from the list: the name changes as an edit, and stays through presets.
            self->changed([&self, &chosen] { self->m_fields.name = *chosen; });
        }
    }
    // Cleared before the final refresh on either branch, which unlocks the fields. There is no
    // outcome after the name chooser, so the status line then stays empty.
    self->m_checking = false;
    if (outcome)
        self->setStatus(outcome);
    else
        self->refresh();
}

} // namespace velk
