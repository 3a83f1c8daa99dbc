/*
 * Shows an editable text with a row of action buttons and, below them, the result of the last run.
 * A button calls apply(), which reads the text from the shared input and stores an outcome there.
 * The outcome's change signal then brings refreshOutcome() into play in any view tied to that
 * input, and it rebuilds the error state and the result bar. Because text and outcome live outside
 * the widget, apply() does not touch the result widgets itself. A user edit clears the outcome, so
 * a result does not stay beside text it was not made from.
 */
#include "features/toolbox/presentation/tools/text_tool.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/tool_operations.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace velk {

namespace text_tool_style {
// Bounds what the user types or pastes. A longer text already in the model is still shown whole by
// ToolTextEdit.
constexpr qsizetype textLimit = 16000;
// These four bound the height in visible lines, not the text: eight lines show in full on the
// page, while a card shows four and scrolls.
constexpr int pageMinLines = 5;
constexpr int pageMaxLines = 12;
constexpr int cardMinLines = 2;
constexpr int cardMaxLines = 4;
constexpr int gap = 8;
constexpr int captionGap = 4;
constexpr int countGap = 24;
} // namespace text_tool_style

namespace {

// The drawn line: selectable, and wrapped anywhere, so one long word never runs past the card.
// (A label wraps only between words.)
class TextToolDrawnLine : public GuardedTextEdit {
public:
    // The scroll bars are off because the widget is meant to be as tall as its text, and the
    // document margin is zero so that the measured height is the text's alone.
    TextToolDrawnLine(const QString& text, const TextStyle& style, const QColor& color)
    {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setStyleSheet(
            QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0px; color: %1; }")
                .arg(cssColor(color)));
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setFont(style.font());
        setPlainText(text);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The size hints depend on the laid-out text; without this the parent layout would keep
        // the height it asked for earlier.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Measuring happens on a copy, since setting a width on the live document would lay it out
        // again, and the size signal connected above would then ask for yet another layout.
        std::unique_ptr<QTextDocument> measure(document()->clone());
        measure->setDefaultFont(font());
        // A negative text width means "do not wrap" to QTextDocument, so an unsized widget is
        // measured at one pixel instead.
        measure->setTextWidth(qMax(1, width));
        // Rounded up so that a height of 20.25 becomes 21 and the last line keeps its foot.
        return int(std::ceil(measure->size().height()));
    }
    QSize sizeHint() const override { return {QTextEdit::sizeHint().width(), heightForWidth(width())}; }
    // The least height is the full text height, so a tight layout cannot squeeze lines away, while
    // a width of 0 lets the line narrow and wrap.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }
};

} // namespace

// A caller may pass pick to choose the index itself; it receives the number of candidates as an
// exclusive upper bound. Without it the global random generator chooses.
std::optional<QString> drawLine(const QString& text, const std::function<quint32(quint32 bound)>& pick)
{
    const QStringList candidates = checklistLines(text);
    if (candidates.size() < 2)
        return std::nullopt;
    const quint32 bound = quint32(candidates.size());
    const quint32 index = pick ? pick(bound) : QRandomGenerator::global()->bounded(bound);
    // An index past the end is held to the last line: with three candidates, a pick of 7 gives
    // index 2.
    return candidates.at(int(qMin(index, bound - 1)));
}

// The input may be null: the field then has no model and the buttons do nothing. It is kept as a
// plain pointer and not owned, so it has to outlive this widget; the controller is watched by a
// QPointer instead.
TextTool::TextTool(DashboardTool tool, DashboardController* controller, ToolTextInput<ToolTextOutcome>* input,
                   bool expanded, UseInAssistant onUseInAssistant, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_controller(controller), m_input(input), m_expanded(expanded),
      m_onUseInAssistant(std::move(onUseInAssistant))
{
    setObjectName(tool == DashboardTool::randomDraw ? QStringLiteral("randomDraw") : QStringLiteral("text"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(text_tool_style::gap);

    m_caption = toolparts::label(this, QStringLiteral("textTool.caption"));
    m_field = new ToolTextEdit(input ? input->controller() : nullptr, text_tool_style::textLimit, this);
    m_field->setObjectName(QStringLiteral("textTool.field"));
    m_field->setVisibleLines(expanded ? text_tool_style::pageMinLines : text_tool_style::cardMinLines,
                             expanded ? text_tool_style::pageMaxLines : text_tool_style::cardMaxLines);
    m_caption->setBuddy(m_field);
    m_error = toolparts::errorLine(this, QStringLiteral("textTool.error"));
    // A long paste keeps only what fits; the user is told rather than left to find the end missing.
    m_cut = toolparts::errorLine(this, QStringLiteral("textTool.cut"));
    // Connected before the userEdited handler below. For a cut edit the field updates the model
    // first, which hides the notice, and then emits limitReached, which shows it again.
    tellPasteNotices(m_field, m_cut);
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(text_tool_style::captionGap);
    fieldColumn->addWidget(m_caption);
    fieldColumn->addWidget(m_field);
    fieldColumn->addWidget(m_cut);
    fieldColumn->addWidget(m_error);
    column->addLayout(fieldColumn);

    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, text_tool_style::gap, text_tool_style::gap);
    // Buttons are appended in the order they are made, and the retranslation below finds them by
    // that index. A new button needs its text set at the matching place there.
    auto addButton = [&](const QString& name, ButtonKind kind, std::optional<TextOperation> operation) {
        auto* button = new QPushButton(row);
        button->setObjectName(name);
        AppButtonStyles::setKind(button, kind);
        // Keeps Enter in a surrounding dialog from pressing one of these buttons.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, operation] { apply(operation); });
        flow->addWidget(button);
        m_buttons.append(button);
    };
    if (tool == DashboardTool::randomDraw) {
        addButton(QStringLiteral("textTool.draw"), ButtonKind::filled, std::nullopt);
    } else {
        addButton(QStringLiteral("textTool.trim"), ButtonKind::tonal, TextOperation::trim);
        addButton(QStringLiteral("textTool.deduplicate"), ButtonKind::tonal, TextOperation::deduplicate);
        addButton(QStringLiteral("textTool.sort"), ButtonKind::tonal, TextOperation::sort);
        addButton(QStringLiteral("textTool.count"), ButtonKind::tonal, TextOperation::count);
    }
    column->addWidget(row);

    if (input) {
        // Any edit typed into any view of the tool drops the last result and its error.
        connect(input->controller(), &TextModel::userEdited, this, [this] {
            // An edit that is cut again says so once it has reached the model.
            m_cut->hide();
            // The test avoids writing to the shared outcome on keystrokes that have no result to
            // drop.
            if (m_input && m_input->outcome()->value())
                m_input->outcome()->setValue(std::nullopt);
        });
        // Views sharing the input listen to the same outcome, so a run on a card also updates an
        // open full page.
        connect(input->outcome(), &ObservableNotifier::changed, this, &TextTool::refreshOutcome);
    }
    bindRetranslate(this, [this] {
        const bool draw = m_tool == DashboardTool::randomDraw;
        m_caption->setText(draw ? l10n().toolChoices() : l10n().toolInputText());
        m_field->setAccessibleName(m_caption->text());
        if (draw) {
            m_buttons.at(0)->setText(escapeMnemonic(l10n().toolDraw()));
        } else {
            m_buttons.at(0)->setText(escapeMnemonic(l10n().toolTrimLines()));
            m_buttons.at(1)->setText(escapeMnemonic(l10n().toolDedupeLines()));
            m_buttons.at(2)->setText(escapeMnemonic(l10n().toolSortLines()));
            m_buttons.at(3)->setText(escapeMnemonic(l10n().toolCountText()));
        }
        // The error text and the count labels are taken from the current language while the
        // outcome is shown, so they are built again here.
        refreshOutcome();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    });
}

// Takes one of three paths: no operation draws a line, count measures the text, and the others
// transform it. Blank text, or a draw with fewer than two candidates, stores an error outcome that
// replaces the previous result and returns early.
void TextTool::apply(std::optional<TextOperation> operation)
{
    if (!m_input)
        return;
    const QString text = m_input->controller()->text();
    if (isBlank(text)) {
        m_input->outcome()->setValue(ToolTextOutcome{std::nullopt, ToolInputError::empty, std::nullopt});
        return;
    }
    ToolTextOutcome outcome;
    if (!operation) {
        const std::optional<QString> drawn = drawLine(text);
        if (!drawn) {
            m_input->outcome()->setValue(
                ToolTextOutcome{std::nullopt, ToolInputError::invalid, std::nullopt});
            return;
        }
        outcome.value = *drawn;
    } else if (*operation == TextOperation::count) {
        const auto counts = textCounts(text);
        // The numbers are kept beside the text: buildOutput() makes readouts from them, while
        // value holds the same counts as plain text for the result bar. Both use the order
        // characters, words, lines.
        outcome.counts = QList<int>{int(counts[0]), int(counts[1]), int(counts[2])};
        const QString rows[] = {l10n().toolCharacters(), l10n().toolWords(), l10n().toolLines()};
        QStringList lines;
        // Counts of 11, 2 and 1 give three lines, with two spaces between a label and its number.
        for (int i = 0; i < 3; ++i)
            lines.append(rows[i] + QStringLiteral("  ") + QString::number(counts[size_t(i)]));
        outcome.value = lines.join(QLatin1Char('\n'));
    } else {
        outcome.value = processText(text, *operation);
    }
    // This write is what updates the screen, through the connection to refreshOutcome().
    m_input->outcome()->setValue(outcome);
    // Reached after a successful run alone, so failed attempts are not recorded as use.
    if (m_controller)
        m_controller->record().recordUse(m_tool);
}

// Makes the special display for counts or a drawn line, and returns nullptr for the line
// operations. The widget has no parent yet; refreshOutcome() hands it to the new ToolResult.
QWidget* TextTool::buildOutput(const ToolTextOutcome& outcome)
{
    m_countReadouts.clear();
    const AppTheme& theme = ThemeContext::of(this);
    // The size test protects the indexing of 0 to 2 below.
    if (outcome.counts && outcome.counts->size() == 3) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("textTool.counts"));
        auto* flow = new FlowLayout(row, text_tool_style::countGap, text_tool_style::gap);
        const QString labels[] = {l10n().toolCharacters(), l10n().toolWords(), l10n().toolLines()};
        for (int i = 0; i < 3; ++i) {
            auto* pair = new QWidget(row);
            auto* pairColumn = new QVBoxLayout(pair);
            pairColumn->setContentsMargins(0, 0, 0, 0);
            pairColumn->setSpacing(0);
            QLabel* label = toolparts::label(pair);
            label->setText(labels[i]);
            toolparts::setLabelStyle(label, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
            auto* readout = new ToolReadout(toolparts::groupedInteger(outcome.counts->at(i)), false,
                                            std::nullopt, std::nullopt, pair);
            readout->setObjectName(QStringLiteral("textTool.count.%1").arg(i));
            pairColumn->addWidget(label);
            pairColumn->addWidget(readout);
            flow->addWidget(pair);
            m_countReadouts.append(readout);
        }
        return row;
    }
    if (m_tool == DashboardTool::randomDraw && outcome.value) {
        auto* drawn = new TextToolDrawnLine(*outcome.value, theme.text.titleMedium, theme.scheme.onSurface);
        drawn->setObjectName(QStringLiteral("textTool.drawn"));
        return drawn;
    }
    return nullptr;
}

QStringList TextTool::shownCounts() const
{
    QStringList counts;
    // The pointers go null when their result bar is deleted, and such entries are skipped. After a
    // run that was not a count the list is empty.
    for (const auto& readout : m_countReadouts)
        if (auto* r = qobject_cast<ToolReadout*>(readout.data()))
            counts.append(r->text());
    return counts;
}

// Brings this view in line with the shared outcome by replacing the result bar rather than
// updating it. With no outcome the bar is removed and the error state cleared.
void TextTool::refreshOutcome()
{
    if (!m_input)
        return;
    const std::optional<ToolTextOutcome>& outcome = m_input->outcome()->value();
    const bool error = outcome && outcome->error;
    // Both kinds of input error, empty and invalid, show the same message.
    toolparts::showError(m_error, error ? l10n().toolInvalidInput() : QString());
    m_field->setProperty("appError", error ? QStringLiteral("true") : QStringLiteral("false"));
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolishing and
    // polishing makes the field pick up the new appError value.
    m_field->style()->unpolish(m_field);
    m_field->style()->polish(m_field);
    if (m_result) {
        // Deleted at once, not later, so the old and new bars do not share the column. The
        // QPointer turns null by itself, which leaves resultBar() empty if no new bar follows.
        delete m_result;
        m_countReadouts.clear();
    }
    if (outcome && outcome->value) {
        m_result = new ToolResult(*outcome->value, m_tool, m_controller, m_onUseInAssistant, true,
                                  buildOutput(*outcome), this);
        // The constructor installed a QVBoxLayout, so the cast holds; the bar lands below the
        // button row.
        static_cast<QVBoxLayout*>(layout())->addWidget(m_result);
    }
}

} // namespace velk

namespace velk {
ToolResult* TextTool::resultBar() const
{
    return m_result.data();
}
} // namespace velk
