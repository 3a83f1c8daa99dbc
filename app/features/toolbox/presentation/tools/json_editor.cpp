/*
 * Shows JSON text in an edit field and keeps three views of one inspection in step: the colours in
 * the text, the status line below it and the correction buttons. The JsonEditingController holds
 * the text, the inspection, the selection and the undo state, and the widget reads them again
 * whenever the controller signals a change. A text change makes the highlighter redraw every block
 * and then runs refresh(), which sets the status line and the buttons. Corrections go the other
 * way, from a button through correct() to the controller. The selection travels in both
 * directions, with m_showingSelection stopping the echo.
 */
#include "features/toolbox/presentation/tools/json_editor.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/color_mix.h"
#include "core/design/theme_context.h"
#include "core/json/json_inspection.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/json_editing_controller.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace json_editor_style {
constexpr int gap = 8;
constexpr int statusGap = 6;
constexpr int iconSize = 16;
constexpr QRgb successDark = 0xFF6BD7A5;
constexpr QRgb successLight = 0xFF16845A;
constexpr double successTowardText = 0.35;
constexpr double successBackground = 0.14;
} // namespace json_editor_style

namespace {

// While the text is checked, the status line keeps its room when hidden, so the first status (or
// its going with the text) never moves the buttons below.
void keepStatusRoom(QWidget* status, bool keep)
{
    QSizePolicy policy = status->sizePolicy();
    // A layout normally gives the space of a hidden widget to the others; this flag makes it stay
    // reserved.
    policy.setRetainSizeWhenHidden(keep);
    status->setSizePolicy(policy);
}

// The dark theme uses its green as it is. The light theme mixes its green with the scheme's
// onSurface colour, so the result also follows the scheme in force.
QColor jsonEditorSuccessText(const AppTheme& theme)
{
    if (theme.isDark())
        return QColor::fromRgba(json_editor_style::successDark);
    return mixColor(QColor::fromRgba(json_editor_style::successLight), theme.scheme.onSurface,
                    json_editor_style::successTowardText);
}

} // namespace

// Draws the text of an inspected field: every fragment an issue covers in the error style, the
// rest in the success style. Offsets of the inspection are mapped onto the document's blocks.
class JsonHighlighter : public QSyntaxHighlighter {
public:
    // The base constructor makes the document the highlighter's parent, so the document deletes it
    // and JsonEditor never has to.
    JsonHighlighter(JsonEditingController* controller, QTextDocument* document)
        : QSyntaxHighlighter(document), m_controller(controller)
    {
    }

    void setEnabled(bool enabled)
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        // Formats already applied stay until a block is drawn again, so switching either way needs
        // a full pass.
        rehighlight();
    }

    // The formats hold finished colours, so a theme change has to build them anew and redraw all
    // blocks.
    void setTheme(const AppTheme& theme)
    {
        const QColor base = QColor::fromRgba(theme.isDark() ? json_editor_style::successDark
                                                            : json_editor_style::successLight);
        m_success = QTextCharFormat();
        m_success.setForeground(jsonEditorSuccessText(theme));
        m_success.setBackground(mixColor(theme.scheme.surface, base, json_editor_style::successBackground));
        m_error = QTextCharFormat();
        // A scheme may leave its error container colours unset; the plain error pair then takes
        // their place, text and background each checked on its own.
        m_error.setForeground(theme.scheme.onErrorContainer.isValid() ? theme.scheme.onErrorContainer
                                                                      : theme.scheme.onError);
        m_error.setBackground(theme.scheme.errorContainer.isValid() ? theme.scheme.errorContainer
                                                                    : theme.scheme.error);
        m_error.setFontUnderline(true);
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override
    {
        // Returning without calling setFormat leaves the block plain, because Qt clears a block's
        // formats before each call.
        if (!m_enabled || !m_controller)
            return;
        const JsonInspection& inspection = m_controller->inspection();
        if (!inspection.hasText)
            return;
        // Issue offsets count from the start of the whole text, setFormat from the start of the
        // block. For a block at 10 with 8 characters, an issue from 15 to 22 is cut to 15..18 and
        // drawn as setFormat(5, 3). The next block starts at 19, after the line break, and draws
        // the rest as setFormat(0, 3).
        const qsizetype blockStart = currentBlock().position();
        const qsizetype blockEnd = blockStart + text.size();
        // The success style has to come first: setFormat replaces what was there, so the error
        // ranges below must be written over it.
        setFormat(0, int(text.size()), m_success);
        for (const JsonIssue& issue : inspection.issues) {
            if (issue.start >= blockEnd)
                break; // sorted by start: the rest lie further on
            if (issue.end <= issue.start)
                continue; // a position, named in the status line only
            const qsizetype from = std::max(issue.start, blockStart);
            const qsizetype to = std::min(issue.end, blockEnd);
            // An issue that ended before this block gives an empty range here: one from 2 to 5
            // against a block at 10 yields from 10, to 5.
            if (from < to)
                setFormat(int(from - blockStart), int(to - from), m_error);
        }
    }

private:
    // The highlighter lives as long as the document, which may be longer than the controller, so
    // the pointer must be able to turn null.
    QPointer<JsonEditingController> m_controller;
    bool m_enabled = false;
    QTextCharFormat m_success;
    QTextCharFormat m_error;
};

// A null controller is accepted: the signal connections are left out, and the methods that need
// the controller check for it before use.
JsonEditor::JsonEditor(JsonEditingController* controller, bool inspect, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_inspect(inspect)
{
    setObjectName(QStringLiteral("jsonEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(json_editor_style::gap);

    m_field = new ToolTextEdit(controller, inputLimit, this);
    m_field->setObjectName(QStringLiteral("jsonEditor.field"));
    m_field->setLayoutDirection(Qt::LeftToRight);
    m_field->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_highlighter = new JsonHighlighter(controller, m_field->document());
    column->addWidget(m_field);
    // A long paste keeps only what fits; the user is told rather than left to find the end missing.
    m_cut = toolparts::errorLine(this, QStringLiteral("jsonEditor.cut"));
    tellPasteNotices(m_field, m_cut);
    column->addWidget(m_cut);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("jsonEditor.status"));
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(json_editor_style::statusGap);
    m_statusIcon = new IconView(AppIcon::check, json_editor_style::iconSize, m_status);
    m_statusText = toolparts::label(m_status, QStringLiteral("jsonEditor.statusText"));
    m_statusText->setWordWrap(true);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusRow->addWidget(m_statusText, 1);
    column->addWidget(m_status);
    keepStatusRoom(m_status, inspect);

    m_buttons = new QWidget(this);
    auto* flow = new FlowLayout(m_buttons, json_editor_style::gap, json_editor_style::gap);
    m_repair = new QPushButton(m_buttons);
    m_repair->setObjectName(QStringLiteral("jsonEditor.repair"));
    AppButtonStyles::setKind(m_repair, ButtonKind::tonal);
    m_remove = new QPushButton(m_buttons);
    m_remove->setObjectName(QStringLiteral("jsonEditor.remove"));
    AppButtonStyles::setKind(m_remove, ButtonKind::outlined);
    m_undo = new QPushButton(m_buttons);
    m_undo->setObjectName(QStringLiteral("jsonEditor.undo"));
    AppButtonStyles::setKind(m_undo, ButtonKind::text);
    for (QPushButton* button : {m_repair, m_remove, m_undo}) {
        // Without this, a button inside a dialog could be pressed by the Return key.
        button->setAutoDefault(false);
        flow->addWidget(button);
    }
    column->addWidget(m_buttons);

    connect(m_repair, &QPushButton::clicked, this, [this] { correct(false); });
    connect(m_remove, &QPushButton::clicked, this, [this] { correct(true); });
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (!m_controller)
            return;
        m_controller->undoCorrection();
        emit changed();
    });
    if (controller) {
        connect(controller, &TextModel::textChanged, this, [this] {
            // Qt redraws by itself only the blocks an edit touched, but one typed quote can change
            // the issues of lines far away, so the whole document is drawn again.
            m_highlighter->rehighlight();
            refresh();
        });
        connect(controller, &TextModel::userEdited, this, &JsonEditor::changed);
        connect(controller, &JsonEditingController::selectionChanged, this, &JsonEditor::showSelection);
        // The controller keeps the selection, so a repair knows where the cursor stood.
        const auto keepSelection = [this] {
            // While showSelection() moves the cursor, these signals must not write back: the
            // controller would get a half-set or clamped selection and could call showSelection()
            // again.
            if (m_showingSelection || !m_controller)
                return;
            const QTextCursor cursor = m_field->textCursor();
            // Anchor and position are passed unsorted, so a selection made backwards keeps its
            // direction when it is shown again.
            m_controller->setSelection(JsonSelection{cursor.anchor(), cursor.position()});
        };
        // Both signals are needed, since the anchor can move while the cursor position stays the
        // same.
        connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, keepSelection);
        connect(m_field, &QPlainTextEdit::selectionChanged, this, keepSelection);
        showSelection();
    }
    bindRetranslate(this, [this] {
        m_repair->setText(escapeMnemonic(l10n().jsonRepair()));
        m_remove->setText(escapeMnemonic(l10n().jsonRemove()));
        m_undo->setText(escapeMnemonic(l10n().jsonUndo()));
        refresh();
    });
    onThemeChanged(this, [this] { applyTheme(); });
    // The highlighter starts disabled; this call brings it, the font and the status line to the
    // requested mode.
    setInspect(inspect);
}

void JsonEditor::setVisibleLines(int minimum, int maximum)
{
    m_field->setVisibleLines(minimum, maximum);
}

// Can be called at any time. The highlighter is switched before applyTheme(), which then sets the
// font, renews the formats and ends in refresh().
void JsonEditor::setInspect(bool inspect)
{
    m_inspect = inspect;
    keepStatusRoom(m_status, inspect);
    m_highlighter->setEnabled(inspect);
    applyTheme();
}

void JsonEditor::applyTheme()
{
    const AppTheme& theme = ThemeContext::of(this);
    if (m_inspect) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(qRound(theme.text.bodyMedium.size));
        m_field->setFont(font);
    } else {
        // A default QFont sets no attribute of its own, so the field goes back to the font it
        // inherits.
        m_field->setFont(QFont());
    }
    m_highlighter->setTheme(theme);
    refresh();
}

// Finds the line by counting the breaks before the issue, and the column by counting
// user-perceived characters after the last break. In a text of an opening brace, CR LF, two
// spaces, "a", a space and 1, the 1 is at offset 9. The one break ends at 3, so the line is 2, and
// the six characters from 3 to 8 give column 7.
QString JsonEditor::describe(const JsonIssue& issue) const
{
    const QString text = m_controller ? m_controller->text() : QString();
    // The clamp keeps the slice valid for an issue whose offset lies outside the current text, and
    // for the empty text used when the controller is gone.
    const QStringView before = QStringView(text).left(std::clamp<qsizetype>(issue.start, 0, text.size()));
    // A CR LF pair is one line break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n]"));
    int line = 1;
    qsizetype lineStart = 0;
    QRegularExpressionMatchIterator breaks = lineBreak.globalMatch(before);
    while (breaks.hasNext()) {
        const QRegularExpressionMatch match = breaks.next();
        ++line;
        lineStart = match.capturedEnd();
    }
    const int column = int(graphemeCount(before.mid(lineStart))) + 1;
    QString message;
    switch (issue.kind) {
    case JsonIssueKind::missing:
        message = l10n().jsonExpected(issue.expected);
        break;
    case JsonIssueKind::key:
        message = l10n().jsonKeyIssue();
        break;
    case JsonIssueKind::value:
        message = l10n().jsonValueIssue();
        break;
    case JsonIssueKind::string:
        message = l10n().jsonStringIssue();
        break;
    case JsonIssueKind::extra:
        message = l10n().jsonExtraIssue();
        break;
    }
    return l10n().jsonIssueAt(line, column, message);
}

// Brings the status line and buttons to the controller's present state. It changes nothing in the
// controller, so it may be called as often as needed.
void JsonEditor::refresh()
{
    if (!m_controller || !m_inspect) {
        m_status->hide();
        m_buttons->setVisible(false);
        return;
    }
    const AppTheme& theme = ThemeContext::of(this);
    const JsonInspection& inspection = m_controller->inspection();
    m_status->setVisible(inspection.hasText);
    if (inspection.hasText) {
        const bool valid = inspection.issues.isEmpty();
        const QColor color = valid ? jsonEditorSuccessText(theme) : theme.scheme.error;
        m_statusIcon->setIcon(valid ? AppIcon::check : AppIcon::error);
        m_statusIcon->setColor(color);
        // Issues are sorted by start, so the first in the list is also the first in the text.
        m_statusText->setText(valid ? l10n().jsonValid() : describe(inspection.issues.first()));
        toolparts::setLabelStyle(m_statusText, theme.text.bodySmall, color);
    } else {
        // The room kept is one line, not the last message's.
        m_statusText->clear();
    }
    // Kept while hidden, the line's room is one line at least, so the first status moves nothing.
    m_status->setMinimumHeight(
        std::max(json_editor_style::iconSize, m_statusText->fontMetrics().lineSpacing()));
    // When both corrections give the same text, only the Remove button is offered. When there is
    // no removal text, the comparison is with an empty optional, so any repair text counts as
    // different.
    const bool repair = inspection.repaired && inspection.repaired != inspection.withRemovals;
    const bool remove = inspection.withRemovals.has_value();
    const bool undo = m_controller->canUndoCorrection();
    m_repair->setVisible(repair);
    m_remove->setVisible(remove);
    m_undo->setVisible(undo);
    // The row is hidden as a whole when it has no button to show, so it leaves no gap in the
    // column.
    m_buttons->setVisible(repair || remove || undo);
}

// Applies the text the inspection already holds; nothing is computed here. A click that finds no
// such text does nothing and emits no signal.
void JsonEditor::correct(bool removalsOnly)
{
    if (!m_controller)
        return;
    const JsonInspection& inspection = m_controller->inspection();
    const std::optional<QString> text = removalsOnly ? inspection.withRemovals : inspection.repaired;
    if (!text)
        return;
    // The text is a copy, not a reference into the inspection, so it stays intact while the
    // controller changes its text.
    const QString chosen = *text;
    m_controller->applyCorrection(chosen);
    emit changed();
}

void JsonEditor::showSelection()
{
    if (!m_controller)
        return;
    const JsonSelection selection = m_controller->selection();
    // characterCount() includes the final paragraph separator, so an empty document counts 1 and
    // the last valid cursor position is one less.
    const int length = int(m_field->document()->characterCount()) - 1;
    QTextCursor cursor = m_field->textCursor();
    m_showingSelection = true;
    // Both ends are clamped because the stored selection may reach past the document. With 5
    // characters, base 2 and extent 9 select from 2 to 5.
    cursor.setPosition(std::clamp(int(selection.base), 0, std::max(length, 0)));
    cursor.setPosition(std::clamp(int(selection.extent), 0, std::max(length, 0)), QTextCursor::KeepAnchor);
    m_field->setTextCursor(cursor);
    // Must be cleared on the way out, or later cursor moves by the user would no longer reach the
    // controller.
    m_showingSelection = false;
    refresh();
}

} // namespace velk
