/*
 * Builds the card for one model answer: a label saying who answered, the reply written into a
 * single text document, and the request's figures when a usage record exists. The
 * WisdomAiReplyCard constructor creates these children from top to bottom and calls render last,
 * because render writes into the text view made before it. Names and figures are worked out by the
 * static functions identityFor and metricsFor, and the widgets keep the results, so callers can
 * read back what is shown. In render the steps become a two-column table, which alignStepNumbers
 * corrects once the rows are written.
 */
#include "features/wisdom/presentation/wisdom_ai_reply_card.h"

#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/app_date_time_format.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/flow_layout.h"
#include "features/ai/domain/model_endpoint_resolver.h"
#include "features/ai/domain/model_service_preset.h"
#include "features/ai/presentation/model_identity.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_markdown_text.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace wisdom_ai_reply_card_style {
// The 1 px line of a divider sits in the middle of this height, so the divider brings its own
// space above and below.
constexpr int dividerHeight = 8;
// Used by halves: 12 / 2 = 6 px below a heading and 6 px above the table of steps.
constexpr qreal headingGap = 12;
constexpr qreal sectionGap = 16;
constexpr qreal stepGap = 8;
constexpr qreal numberGap = 8;
constexpr int numberWeight = 600;
// Rises closer than this share a baseline to the eye.
constexpr qreal sameRise = 1.0;
constexpr qreal panelPadding = 12;
constexpr int metricIcon = 16;
constexpr int metricSpacing = 24;
constexpr int metricRunSpacing = 8;
constexpr int metricIconGap = 8;
const BilingualText interpretation{QStringLiteral("Interpretation"), QStringLiteral("解读")};
const BilingualText suggestedActions{QStringLiteral("Suggested actions"), QStringLiteral("行动建议")};
const BilingualText reflectionQuestion{QStringLiteral("Reflection question"), QStringLiteral("反思问题")};
const BilingualText tokenUsage{QStringLiteral("Token usage"), QStringLiteral("Token 用量")};
const BilingualText duration{QStringLiteral("Duration"), QStringLiteral("耗时")};
const BilingualText completedAt{QStringLiteral("Completed at"), QStringLiteral("完成时间")};
} // namespace wisdom_ai_reply_card_style

namespace {

// The line is a child of a taller box, so the card's column handles the line and the space around
// it as one item.
QFrame* wisdomReplyDivider(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setFixedHeight(wisdom_ai_reply_card_style::dividerHeight);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("wisdomReplyDivider"));
    layout->addWidget(line, 0, Qt::AlignVCenter);
    // HexArgb writes the colour with its alpha, so a translucent divider colour stays translucent
    // in the style sheet.
    onThemeChanged(line, [line] {
        line->setStyleSheet(QStringLiteral("QFrame#wisdomReplyDivider { border: none; background: %1; }")
                                .arg(ThemeContext::of(line).dividerColor.name(QColor::HexArgb)));
    });
    return box;
}

// A heading block: the level's text style, marked as a heading for assistive technology.
void wisdomReplyHeading(QTextCursor& cursor, const QString& text, const TextStyle& style, int level,
                        qreal gapAbove, bool first)
{
    QTextBlockFormat block;
    block.setHeadingLevel(level);
    block.setTopMargin(first ? 0 : gapAbove);
    block.setBottomMargin(wisdom_ai_reply_card_style::headingGap / 2);
    const QTextCharFormat chars = style.charFormat();
    // With first set, the cursor stands in an empty block that already exists, at the start of the
    // document or of a frame. That block is reformatted; inserting another would leave an empty
    // line above the heading.
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block, chars);
    cursor.setBlockCharFormat(chars);
    cursor.insertText(text, chars);
}

// A number and its step's first line stand in cells of their own, so they share a baseline only
// while their first lines rise alike. Arabic-Indic digits come from a font that rises higher than a
// step's Latin words: the cell whose first line rises less is padded down by the difference. Lines
// that rise alike (the same script on both sides) are left where they are.
void alignStepNumbers(QTextDocument* document, QTextTable* table)
{
    // Measured on a layout of the block's own: the document is laid out only once the view is placed.
    const auto rise = [document](const QTextTableCell& cell) {
        // A step may run over several blocks; the number stands beside the first, so that one is
        // measured.
        const QTextBlock block = cell.firstCursorPosition().block();
        // The block's character formats are copied along with its text, so fonts set on parts of
        // the text count. The document's default font covers whatever they leave open.
        QTextLayout layout(block.text(), document->defaultFont());
        layout.setFormats(block.textFormats());
        QTextOption unwrapped;
        // Without wrapping, the one line created runs to the first line separator or the end of
        // the text, so the result does not depend on a column width.
        unwrapped.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(unwrapped);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        return line.isValid() ? line.ascent() : 0.0;
    };
    // One edit block joins the cell changes, so the document reacts to them once and not cell by
    // cell.
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (int row = 0; row < table->rows(); ++row) {
        QTextTableCell cells[] = {table->cellAt(row, 0), table->cellAt(row, 1)};
        // Both rises are taken before either cell is padded, and padding is no part of a measured
        // line, so correcting one column cannot affect the other.
        const qreal rises[] = {rise(cells[0]), rise(cells[1])};
        for (int column = 0; column < 2; ++column) {
            // Positive for the cell that rises less, so at most one cell of a row is padded. With
            // rises of 15 and 13, column 0 gets 13 - 15 = -2 and is skipped, while column 1 gets
            // 15 - 13 = 2. Its top padding is added to, not replaced: a gap of 8 becomes 10, and
            // the space between rows survives.
            const qreal lower = rises[1 - column] - rises[column];
            if (lower < wisdom_ai_reply_card_style::sameRise)
                continue;
            QTextTableCellFormat format = cells[column].format().toTableCellFormat();
            format.setTopPadding(format.topPadding() + lower);
            cells[column].setFormat(format);
        }
    }
    edit.endEditBlock();
}

// Used both to measure the number column and to fill it, so the width fits the text that is
// written.
QString wisdomReplyNumber(int n)
{
    return displayInteger(n, modelUsageNumberLocale(l10n().localeTag())) + QLatin1Char('.');
}

} // namespace

// What the usage record reports wins over the model's configuration, field by field. An empty
// model name in the record counts as not reported.
WisdomAiModelLabel::Identity WisdomAiModelLabel::identityFor(const CustomModel& model,
                                                             const std::optional<ModelUsageRecord>& usage)
{
    Identity identity;
    identity.model = usage && !usage->model.isEmpty() ? usage->model : model.name;
    if (usage && usage->provider) {
        identity.provider = usage->provider;
    } else {
        // Without a reported provider the service name is derived from the configuration. The
        // configured name goes in here even when the record supplied the model name shown above.
        const ModelEndpointMatch match =
            ModelEndpointResolver::resolve(model.endpoint, model.customProtocol, model.name);
        identity.provider = ModelServicePreset::serviceName(model.endpoint, match.provider);
    }
    // These two come from a usage record alone; without one they stay unset.
    if (usage) {
        identity.upstreamProvider = usage->upstreamProvider;
        identity.requestedModel = usage->requestedModel;
    }
    return identity;
}

WisdomAiModelLabel::WisdomAiModelLabel(const CustomModel& model, const std::optional<ModelUsageRecord>& usage,
                                       QWidget* parent)
    : QWidget(parent), m_identity(identityFor(model, usage))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ModelIdentity(m_identity.model, m_identity.provider, m_identity.upstreamProvider,
                                        m_identity.requestedModel, this));
}

// Returns the figures in display order: tokens, then the duration if one was recorded, then the
// completion time. The list therefore has two or three entries, and the constructor below relies
// on tokens standing at index 0.
QList<WisdomRequestMetrics::Metric> WisdomRequestMetrics::metricsFor(const ModelUsageRecord& usage)
{
    using namespace wisdom_ai_reply_card_style;
    const AppLocalizations text = l10n();
    const QLocale locale = modelUsageNumberLocale(text.localeTag());
    QList<Metric> out;

    Metric tokens{wisdomText(tokenUsage), {}, {}};
    if (usage.total) {
        tokens.value = formatTokenTotal(locale, *usage.total);
        // Input and output are optional independently of each other. Joining a list puts the
        // separator between parts that exist, so one part stands alone, and no parts leave the
        // detail empty, which drops the item's third line.
        QStringList parts;
        if (usage.input)
            parts << text.modelUsageInput() + QLatin1Char(' ') + formatTokenCount(locale, *usage.input);
        if (usage.output)
            parts << text.modelUsageOutput() + QLatin1Char(' ') + formatTokenCount(locale, *usage.output);
        tokens.detail = parts.join(QStringLiteral(" · "));
    } else {
        // Without a total the model services word what was reported, or that nothing was.
        tokens.value = usageSummary(usage);
    }
    out.append(tokens);

    // Stays 0 when no duration was recorded; the completion time is then the record's own time.
    qint64 durationMs = 0;
    if (usage.duration) {
        durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(*usage.duration).count();
        out.append(Metric{wisdomText(duration), formatUsageDuration(locale, locale, durationMs), {}});
    }
    // The record's time counts as the start of the request: 10:00:00 with 2500 ms gives
    // 10:00:02.5.
    const QDateTime done = usage.time.toDateTime().addMSecs(durationMs);
    out.append(Metric{wisdomText(completedAt), AppDateTimeFormat::of(text).timestamp(done), {}});
    return out;
}

WisdomRequestMetrics::WisdomRequestMetrics(const ModelUsageRecord& usage, QWidget* parent)
    : QWidget(parent), m_metrics(metricsFor(usage))
{
    using namespace wisdom_ai_reply_card_style;
    setObjectName(QStringLiteral("wisdomRequestMetrics"));
    auto* flow = new FlowLayout(this, metricSpacing, metricRunSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    const AppTheme& theme = ThemeContext::of(this);
    const AppIcon icons[] = {AppIcon::usageTokens, AppIcon::usageDuration, AppIcon::usageCompletedAt};
    // Position 1 holds either the duration or the completion time, so the label decides the icon.
    // Both sides of that comparison come from wisdomText, so they match as long as the language is
    // the one metricsFor used.
    for (int i = 0; i < m_metrics.size(); ++i) {
        const Metric& metric = m_metrics[i];
        // Without a duration the third icon belongs to the completion time.
        const AppIcon icon =
            i == 0 ? icons[0] : (metric.label == wisdomText(completedAt) ? icons[2] : icons[1]);
        auto* item = new QWidget(this);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(metricIconGap);
        auto* glyph = new IconView(icon, metricIcon, item);
        glyph->setColor(theme.scheme.primary);
        // The glyph gets an empty accessible name, since the label beside it already says in words
        // what the figure is.
        glyph->setAccessibleName(QString());
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        // Plain text keeps characters such as < in a value from being read as markup. The colour
        // goes into the WindowText role, which QLabel draws its text with.
        const auto line = [item, texts](const QString& s, const TextStyle& style) {
            auto* label = new QLabel(s, item);
            label->setTextFormat(Qt::PlainText);
            label->setFont(style.font(label->font()));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, style.color);
            label->setPalette(palette);
            texts->addWidget(label);
        };
        line(metric.label, theme.text.labelMedium.withColor(AppTypography::supportingText(theme).color));
        line(metric.value, theme.text.bodySmall.withWeight(700).withColor(theme.scheme.onSurface));
        if (!metric.detail.isEmpty())
            line(metric.detail, theme.text.labelSmall.withColor(AppTypography::supportingText(theme).color));
        row->addLayout(texts);
        flow->addWidget(item);
        // Level labels: a value with a detail line under it is taller than its neighbours.
        flow->setAlignment(item, Qt::AlignTop);
    }
}

WisdomAiReplyCard::WisdomAiReplyCard(const CustomModel& model, const WisdomAiResult& result, QWidget* parent)
    : WisdomCard(parent)
{
    setObjectName(QStringLiteral("wisdomAiReplyCard"));
    addChild(new WisdomAiModelLabel(model, result.usage, this));
    addChild(wisdomReplyDivider(this));
    m_text = new GrowingTextView(this);
    m_text->setObjectName(QStringLiteral("wisdomReplyText"));
    addChild(m_text);
    // Without a usage record neither the second divider nor the figures are made, and metrics()
    // returns null.
    if (result.usage) {
        addChild(wisdomReplyDivider(this));
        m_metrics = new WisdomRequestMetrics(*result.usage, this);
        addChild(m_metrics);
    }
    render(result);
}

// WA_Resized tells that the card has been given a size; before that its width says nothing about
// the final layout, so the plain hint stands. The hint is raised but not lowered: 300 px becomes
// 360 when the content needs 360 at the current width, and stays 300 when it needs 280.
QSize WisdomAiReplyCard::sizeHint() const
{
    QSize hint = WisdomCard::sizeHint();
    if (testAttribute(Qt::WA_Resized) && hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    return hint;
}

void WisdomAiReplyCard::render(const WisdomAiResult& result)
{
    using namespace wisdom_ai_reply_card_style;
    const AppTheme& theme = ThemeContext::of(this);
    const WisdomMarkdownStyle markdown{theme.text.bodyLarge, AppTypography::supportingText(theme),
                                       theme.scheme.surfaceContainerHighest, theme.dividerColor};
    QTextDocument* document = m_text->document();
    // Clearing leaves a single empty block, which the first heading takes over.
    document->clear();
    QTextCursor cursor(document);
    // Everything up to endEditBlock counts as one edit, including what other cursors write into
    // this document, so it is not laid out again after each insertion.
    cursor.beginEditBlock();

    wisdomReplyHeading(cursor, wisdomText(interpretation), theme.text.titleMedium, 2, 0, true);
    // Gives the markdown writer an empty block to reuse. The new block starts as a copy of the
    // heading's format, which the writer replaces with its own, so the heading level does not
    // carry over into the text.
    cursor.insertBlock();
    insertWisdomMarkdown(cursor, result.reply.summary(), markdown);

    wisdomReplyHeading(cursor, wisdomText(suggestedActions), theme.text.titleSmall, 3, sectionGap, false);
    QTextTableFormat grid;
    grid.setBorder(0);
    grid.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    grid.setCellSpacing(0);
    grid.setCellPadding(0);
    grid.setTopMargin(headingGap / 2);
    grid.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    const QStringList& steps = result.reply.steps();
    const TextStyle numberStyle =
        theme.text.bodyLarge.withWeight(numberWeight).withColor(theme.scheme.primary);
    // The numbers' column is as wide as the widest number, so no number wraps.
    const QFontMetricsF numberMetrics(numberStyle.font());
    // Each number is measured, because in a font with digits of unequal width the last number need
    // not be the widest.
    qreal numberWidth = 0;
    for (int i = 0; i < steps.size(); ++i)
        numberWidth = std::max(numberWidth, numberMetrics.horizontalAdvance(wisdomReplyNumber(i + 1)));
    // A widest number of 18.3 px gives 19 + 8 + 2 = 29 px. The number's block takes 8 of these as
    // its right margin, which leaves 21 px for 19 px of text. The second column takes the rest of
    // the width.
    grid.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, std::ceil(numberWidth) + numberGap + 2),
         QTextLength(QTextLength::VariableLength, 0)});
    QTextTable* table = cursor.insertTable(int(steps.size()), 2, grid);
    for (int i = 0; i < steps.size(); ++i) {
        // The number keeps the step's own line metrics, so it sits on the step's first line.
        QTextCursor number = table->cellAt(i, 0).firstCursorPosition();
        QTextBlockFormat numberBlock;
        numberBlock.setRightMargin(numberGap);
        number.setBlockFormat(numberBlock);
        number.insertText(wisdomReplyNumber(i + 1), numberStyle.charFormat());
        QTextCursor step = table->cellAt(i, 1).firstCursorPosition();
        // The cell's own empty block is reused for the first paragraph, so the step's text begins
        // on the cell's first line, level with the number.
        insertWisdomMarkdown(step, steps[i], markdown);
        // Row 0 gets no padding, as the table's top margin already sets it off from the heading.
        if (i > 0) {
            // Rows stand apart by both cells' top padding. Set after the text: a cell's format lives
            // in its first character's format, which writing the step's text replaces.
            for (int column = 0; column < 2; ++column) {
                QTextTableCell cell = table->cellAt(i, column);
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                format.setTopPadding(stepGap);
                cell.setFormat(format);
            }
        }
    }
    // The last position in the table is still inside its last cell. One block further is the
    // paragraph after the table; without this step the panel would be inserted into that cell.
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);

    QTextFrameFormat panel;
    panel.setBackground(theme.scheme.surfaceContainer);
    panel.setPadding(panelPadding);
    panel.setTopMargin(sectionGap);
    panel.setBorder(0);
    QTextFrame* frame = cursor.insertFrame(panel);
    QTextCursor inside = frame->firstCursorPosition();
    // A new frame starts with an empty block of its own, so the heading counts as first here too.
    // It needs no gap above, because the panel's padding provides the space.
    wisdomReplyHeading(inside, wisdomText(reflectionQuestion), theme.text.titleSmall, 3, 0, true);
    inside.insertBlock();
    insertWisdomMarkdown(inside, result.reply.reflection(), markdown);
    // A document always ends in a block after its last frame; that one takes no room.
    QTextCursor tail(document);
    tail.movePosition(QTextCursor::End);
    QTextBlockFormat none;
    // A fixed height applies whatever the font, so the line takes 1 px.
    none.setLineHeight(1, QTextBlockFormat::FixedHeight);
    tail.setBlockFormat(none);
    // An empty block still takes its font from its block character format, so that is made small
    // as well.
    QTextCharFormat tiny;
    tiny.setProperty(QTextFormat::FontPixelSize, 1);
    tail.setBlockCharFormat(tiny);
    cursor.endEditBlock();
    // Has to follow the loop above: it measures the first lines as written and adds to the row
    // gaps already set.
    alignStepNumbers(document, table);
    // Reading starts at the top: the view's own cursor was carried to the end by the writing.
    m_text->moveCursor(QTextCursor::Start);
    // Tells the surrounding layouts that the view's size hint has changed with the new text.
    m_text->updateGeometry();
}

} // namespace velk
