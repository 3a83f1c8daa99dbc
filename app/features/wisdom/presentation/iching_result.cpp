/*
 * Turns a finished cast into a column of cards, and throws that column away and builds it anew
 * when the language or theme changes. rebuild() takes one IChingResultText from texts() and draws
 * the cards, the result bar and the AI context from it, so they agree on the chosen passages. The
 * helpers return widgets without a parent, which the caller must put into a layout. hexagramCard()
 * also appends to member lists, so rebuild() has to clear those first. Changes of width or text
 * scale go to placeCards(), which only turns the direction of the hexagram cards. IChingStrokeRow
 * paints a single line of a figure.
 */
#include "features/wisdom/presentation/iching_result.h"

#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/flow_layout.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/wisdom/application/wisdom_ai.h"
#include "features/wisdom/domain/zhouyi.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_source.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velk {

namespace iching_result_style {
constexpr int blockSpacing = 12;
constexpr int cardSpacing = 12;
// Upper bound of the figure's width; hexagramCard() takes half of it, 72, as the lower bound.
constexpr int figureMaxWidth = 144;
constexpr int figureRowSpacing = 8;
constexpr int strokeHeight = 8;
// Half of strokeHeight, which gives the bars fully round ends. Change the two together.
constexpr int strokeRadius = 4;
constexpr int yinGap = 12;
// Width kept free at the end of a row for the dot. It has to stay at least as wide as markDot, or
// the dot would run into the bar or past the edge.
constexpr int markSlot = 12;
constexpr int markDot = 8;
constexpr int passageSpacing = 8;
constexpr int linkSpacing = 8;
} // namespace iching_result_style

namespace {

// The literals hold Chinese characters, so they are decoded explicitly as UTF-8.
BilingualText ichingResultViewPair(const char* en, const char* zh)
{
    return {QString::fromUtf8(en), QString::fromUtf8(zh)};
}

// The language is picked when this runs, so a label made with it keeps its wording until rebuild()
// makes a new label.
QString ichingResultViewText(const char* en, const char* zh)
{
    return wisdomText(ichingResultViewPair(en, zh));
}

// One row of a hexagram figure: the line's bar or bars, then a slot with a dot when it moves.
class IChingStrokeRow : public QWidget {
public:
    // The height is fixed and the width is left to the layout, so paintEvent() works out
    // horizontal positions from width() but takes the height from the constant.
    IChingStrokeRow(bool yang, bool marked, QWidget* parent) : QWidget(parent), m_yang(yang), m_marked(marked)
    {
        setFixedHeight(iching_result_style::strokeHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ThemeContext::of(this);
        // A moving line differs by colour and by its dot, so the mark does not rest on colour
        // alone.
        const QColor color = m_marked ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The slot comes off the width of unmarked rows too, so still and moving lines end at the
        // same x. In a row 144 wide the stroke is 132.
        const qreal strokeWidth = width() - iching_result_style::markSlot;
        const qreal h = iching_result_style::strokeHeight;
        const qreal r = iching_result_style::strokeRadius;
        QList<QRectF> bars;
        if (m_yang) {
            bars << QRectF(0, 0, strokeWidth, h);
        } else {
            // For a stroke of 132 each half is (132 - 12) / 2 = 60, giving bars from 0 to 60 and
            // from 72 to 132. The outer edges match those of an unbroken line.
            const qreal half = (strokeWidth - iching_result_style::yinGap) / 2;
            bars << QRectF(0, 0, half, h) << QRectF(half + iching_result_style::yinGap, 0, half, h);
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (QRectF bar : bars) {
            // Positions are worked out left to right and mirrored here. In a row of 144, a bar
            // from 0 to 132 gets the left edge 144 - 132 = 12, which leaves the slot on the left.
            if (rtl)
                bar.moveLeft(width() - bar.right());
            painter.drawRoundedRect(bar, r, r);
        }
        if (m_marked) {
            painter.setBrush(theme.scheme.primary);
            // Centred in the slot: x is 132 + (12 - 8) / 2 = 134 in a row of 144, and y is 0
            // because the dot is as tall as the stroke. Mirrored, its left edge becomes 144 - 142
            // = 2.
            QRectF dot(strokeWidth + (iching_result_style::markSlot - iching_result_style::markDot) / 2.0,
                       (h - iching_result_style::markDot) / 2, iching_result_style::markDot,
                       iching_result_style::markDot);
            if (rtl)
                dot.moveLeft(width() - dot.right());
            painter.drawEllipse(dot);
        }
    }

private:
    bool m_yang;
    bool m_marked;
};

} // namespace

// The inputs are kept for the widget's whole life because each rebuild reads them again. The
// controller is held through a QPointer, so it may be destroyed first and then reads as null.
IChingResult::IChingResult(IChingReading reading, DashboardController* controller, WisdomTheme theme,
                           QString question, UseInAssistant useInAssistant, QWidget* parent)
    : QWidget(parent), m_reading(std::move(reading)), m_controller(controller), m_theme(theme),
      m_question(std::move(question)), m_useInAssistant(std::move(useInAssistant))
{
    setObjectName(QStringLiteral("iching.result"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The first build also comes through this binding: the constructor does not call rebuild()
    // itself, and the theme handler below does nothing until content exists.
    bindRetranslate(this, [this] { rebuild(); });
    onThemeChanged(this, [this] {
        // Colours are painted from the theme on every paint; the text styles are read at build time.
        if (m_content)
            rebuild();
    });
    // A new text scale moves the width at which the cards fit side by side, and it need not come
    // with a resize event, so the check is run from here as well.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { placeCards(); });
}

// Makes a fresh object on each call, with the locale of that moment. A caller that needs
// consistent strings should hold on to one result, as rebuild() does.
IChingResultText IChingResult::texts() const
{
    return IChingResultText(m_reading, m_theme, l10n().localeTag());
}

QStringList IChingResult::trigramLines() const
{
    return m_trigramLines;
}
QStringList IChingResult::evidenceTitles() const
{
    return m_evidenceTitles;
}
QStringList IChingResult::reflectionTitles() const
{
    return m_reflectionTitles;
}
QString IChingResult::stableNote() const
{
    return m_stableNote;
}

QLabel* IChingResult::classicalLabel(const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text keeps Qt from guessing at rich text, so any markup characters in a passage are
    // shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Passages can be selected and copied, by mouse or keyboard; the other labels built here leave
    // this off.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(ThemeContext::of(this).text.bodyLarge.font());
    return label;
}

QLabel* IChingResult::supportingLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const TextStyle style = AppTypography::supportingText(ThemeContext::of(this));
    label->setFont(style.font());
    QPalette palette = label->palette();
    // The colour is copied into the palette at build time, unlike the strokes, which look it up
    // while painting. A theme change reaches this label only through rebuild().
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// `number` counts from 1 at the bottom line, while the hexagram data is indexed from 0, so callers
// pass position + 1. A new widget is made on each call because a widget can sit in one layout
// only, and a moving line is shown both in its own card and among all six.
QWidget* IChingResult::linePassage(const ZhouyiLine& line, int number)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(iching_result_style::passageSpacing);
    auto* title = new QLabel(wisdomText(ichingTexts::line(number)) + QStringLiteral(" · ") + line.label);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(ThemeContext::of(this).text.titleSmall.font());
    column->addWidget(title);
    column->addWidget(classicalLabel(ichingClassicalText(l10n().localeTag(), line.text)));
    return box;
}

// Builds one card and records it in m_hexagramCards and its trigram text in m_trigramLines. Both
// lists follow the order of the calls, so the primary hexagram must be built before the
// transformed one. `marked` holds positions from 0 to 5; an empty list gives a figure without
// dots.
QWidget* IChingResult::hexagramCard(const QString& label, const Hexagram& hexagram, const QList<int>& marked)
{
    const QString locale = l10n().localeTag();
    auto* card = new WisdomCard(label);
    card->setObjectName(QStringLiteral("iching.hexagramCard"));
    auto* title = new QLabel(ichingHexagramTitle(locale, hexagram));
    title->setObjectName(QStringLiteral("iching.hexagramTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(ThemeContext::of(this).text.headlineSmall.font());
    card->addChild(title);

    auto* figureHolder = new QWidget;
    auto* centre = new QHBoxLayout(figureHolder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* figure = new QWidget;
    figure->setMaximumWidth(iching_result_style::figureMaxWidth);
    figure->setMinimumWidth(iching_result_style::figureMaxWidth / 2);
    auto* rows = new QVBoxLayout(figure);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(iching_result_style::figureRowSpacing);
    // Position 0 is the bottom line, but the layout fills from the top, so the loop runs down from
    // 5. Counting up would draw the hexagram upside down.
    for (int position = 5; position >= 0; --position) {
        const bool isMarked = marked.contains(position);
        auto* row = new IChingStrokeRow(hexagram.yangAt(position), isMarked, figure);
        QString description = wisdomText(ichingTexts::line(position + 1)) + u' ' +
                              ichingResultViewText(hexagram.yangAt(position) ? "Yang" : "Yin",
                                                   hexagram.yangAt(position) ? "阳" : "阴");
        if (isMarked)
            description += QStringLiteral(" · ") + wisdomText(ichingTexts::moving());
        row->setAccessibleName(description);
        rows->addWidget(row);
    }
    centre->addStretch(1);
    // The large stretch lets the figure take nearly all the width until it reaches its maximum of
    // 144. Space beyond that goes to the two equal stretches, which keeps it centred.
    centre->addWidget(figure, 100);
    centre->addStretch(1);
    card->addChild(figureHolder);

    const QString trigrams = ichingTrigramLine(locale, hexagram);
    m_trigramLines << trigrams;
    auto* trigramLabel = new QLabel(trigrams);
    trigramLabel->setObjectName(QStringLiteral("iching.trigramLine"));
    trigramLabel->setTextFormat(Qt::PlainText);
    trigramLabel->setWordWrap(true);
    card->addChild(trigramLabel);
    m_hexagramCards << card;
    return card;
}

// Safe to repeat, since it reads the stored inputs and leaves them unchanged. The reading is fixed
// at construction, so each run yields the same number of hexagram cards: one if no line moves,
// otherwise two.
void IChingResult::rebuild()
{
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // Deletion waits for the event loop, so the old content is first taken out of the layout
        // and hidden; otherwise it could show beside the new column for a moment.
        m_content->deleteLater();
    }
    // These still refer to the content being discarded. Without the clearing, the lists would grow
    // with each rebuild, and a count of four cards would make placeCards() stack them even in a
    // wide window.
    m_hexagramCards.clear();
    m_trigramLines.clear();
    m_evidenceTitles.clear();
    m_reflectionTitles.clear();
    m_stableNote.clear();
    m_transformedSection = nullptr;
    m_aiButton = nullptr;

    const IChingResultText result = texts();
    const QString locale = result.locale();
    const ZhouyiPassage& primary = Zhouyi::forNumber(result.primary().number());
    const ZhouyiPassage& transformed = Zhouyi::forNumber(result.transformed().number());
    // With no moving line the transformed hexagram is the same as the primary one, so its card and
    // its text section are left out.
    const bool moves = !result.moving().isEmpty();

    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(iching_result_style::blockSpacing);

    // 1. The hexagrams.
    auto* cards = new QWidget;
    // Starts stacked; placeCards() at the end of the rebuild sets the direction that suits the
    // width.
    m_cardsLayout = new QBoxLayout(QBoxLayout::TopToBottom, cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(iching_result_style::cardSpacing);
    // Equal stretch shares the width evenly when the cards stand side by side. Top alignment keeps
    // each card at its own height when a title wraps in just one of them.
    m_cardsLayout->addWidget(
        hexagramCard(wisdomText(ichingTexts::primaryHexagram()), result.primary(), result.moving()), 1,
        Qt::AlignTop);
    if (moves)
        m_cardsLayout->addWidget(
            hexagramCard(wisdomText(ichingTexts::transformedHexagram()), result.transformed(), {}), 1,
            Qt::AlignTop);
    column->addWidget(cards);

    // 2. Passages to read first.
    auto* evidence = new WisdomCard(ichingResultViewText("Passages to read first", "取辞重点"));
    evidence->setObjectName(QStringLiteral("iching.evidence"));
    evidence->addChild(supportingLabel(result.rule()));
    // Titles are recorded in the order of the sections, which is the order the selection gives.
    for (const SelectedPassage& passage : result.selection().passages()) {
        const QString title = result.evidenceTitle(passage);
        m_evidenceTitles << title;
        auto* section = new AppTextSection(title, 3);
        section->addWidget(classicalLabel(result.classicalText(passage.text)));
        evidence->addChild(section);
    }
    column->addWidget(evidence);

    // 3. Everyday words.
    auto* everyday = new WisdomCard(ichingResultViewText("In everyday words", "白话解读"));
    for (const IChingReflectionEntry& reflection : result.reflections()) {
        m_reflectionTitles << reflection.title;
        auto* section = new AppTextSection(reflection.title, 3);
        auto* text = new QLabel(reflection.text);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(ThemeContext::of(this).text.bodyLarge.font());
        section->addWidget(text);
        everyday->addChild(section);
    }
    auto* credit = new QLabel(ichingResultViewText("Velk reflections based on the imagery of the hexagrams.",
                                                   "Velk 根据卦象编写的生活反思。"));
    credit->setTextFormat(Qt::PlainText);
    credit->setWordWrap(true);
    credit->setFont(ThemeContext::of(this).text.bodySmall.font());
    everyday->addChild(credit);
    column->addWidget(everyday);

    // 4. Moving lines.
    auto* movingCard = new WisdomCard(ichingResultViewText("Moving lines", "动爻"));
    movingCard->setObjectName(QStringLiteral("iching.movingLines"));
    if (!moves) {
        // Set only when nothing moves, so stableNote() stays empty in the other case, after the
        // clearing above.
        m_stableNote = ichingResultViewText("All six lines are stable. The hexagram stays the same.",
                                            "六爻均未变动，之卦与本卦相同。");
        auto* note = new QLabel(m_stableNote);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        movingCard->addChild(note);
    }
    for (const int position : result.moving())
        movingCard->addChild(linePassage(primary.lines.at(position), position + 1));
    column->addWidget(movingCard);

    // 5. The traditional text.
    auto* traditional = new WisdomCard(ichingResultViewText("Traditional reading", "传统解读"));
    auto* judgment = new AppTextSection(wisdomText(ichingTexts::judgment()), 3);
    judgment->addWidget(classicalLabel(result.classicalText(primary.judgment)));
    traditional->addChild(judgment);
    auto* image = new AppTextSection(ichingResultViewText("The Image", "大象传"), 3);
    image->addWidget(classicalLabel(result.classicalText(primary.image)));
    traditional->addChild(image);
    auto* allLines = new QWidget;
    auto* allColumn = new QVBoxLayout(allLines);
    allColumn->setContentsMargins(0, 0, 0, 0);
    allColumn->setSpacing(iching_result_style::blockSpacing);
    for (int position = 0; position < 6; ++position)
        allColumn->addWidget(linePassage(primary.lines.at(position), position + 1));
    traditional->addChild(new CollapsibleSection(
        ichingResultViewText("All six line statements", "查看全部六爻爻辞"), allLines));
    if (moves) {
        auto* transformedText = new QWidget;
        auto* transformedColumn = new QVBoxLayout(transformedText);
        transformedColumn->setContentsMargins(0, 0, 0, 0);
        transformedColumn->setSpacing(iching_result_style::blockSpacing);
        transformedColumn->addWidget(classicalLabel(result.classicalText(transformed.judgment)));
        for (int position = 0; position < 6; ++position)
            transformedColumn->addWidget(linePassage(transformed.lines.at(position), position + 1));
        // The pointer stays null when no line moves, so users of transformedTextSection() must
        // check it.
        m_transformedSection = new CollapsibleSection(
            ichingResultViewText("Transformed hexagram text", "查看之卦卦辞与爻辞"), transformedText);
        traditional->addChild(m_transformedSection);
    }
    column->addWidget(traditional);

    // 6. The interpretation, from the same map the summary is made of.
    WisdomAiContext context;
    context.interpretation = WisdomInterpretation::iChing;
    context.localResult = result.localResult();
    // Copied, not moved: the next rebuild needs the question again. The same holds for the
    // callback handed to the result bar.
    context.question = m_question;
    auto* interpret = new WisdomAiButton(std::move(context));
    interpret->setObjectName(QStringLiteral("iching.interpret"));
    m_aiButton = interpret;
    column->addWidget(interpret, 0, Qt::AlignLeading);

    // 7. The result bar: its actions carry the summary, never a card of it.
    m_resultBar = new ToolResult(result.summary(), DashboardTool::ichingDivination, m_controller,
                                 m_useInAssistant, false);
    m_resultBar->setObjectName(QStringLiteral("iching.resultBar"));
    column->addWidget(m_resultBar);

    // 8. Sources.
    auto* sources = new WisdomCard(ichingResultViewText("Sources", "经文来源"));
    sources->addChild(supportingLabel(wisdomText(ichingTexts::sourcesCaption())));
    sources->addChild(supportingLabel(ichingResultViewText(
        "Three fair coins per line. Yin counts 2, yang 3. Sums 6 and 9 change. Sums 7 and 8 stay. Read the "
        "six lines "
        "from the bottom up.",
        "每爻投掷三枚等概率铜钱，阴计 2、阳计 3。6、9 为动爻，7、8 为静爻。六爻自下而上排列。")));
    sources->addChild(supportingLabel(
        ichingResultViewText("Passage selection follows the changing-line rules in Yi Xue Qi Meng. Velk "
                             "presents both judgments together "
                             "when three lines move.",
                             "取辞参照《易学启蒙》「考变占」。三爻动时，Velk 将两卦卦辞并列供对读。")));
    auto* links = new QWidget;
    auto* flow = new FlowLayout(links, iching_result_style::linkSpacing, iching_result_style::linkSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* en;
        const char* zh;
        const QUrl& url;
    } sourceLinks[] = {
        {"Passage selection source", "「考变占」出处", Zhouyi::changingLineRules()},
        {"Chinese text", "《周易》原文", Zhouyi::originalSource()},
        {"Drask translation", "Drask 英译", Zhouyi::englishSource()},
        {"Digital edition", "数字底本", Zhouyi::transcription()},
    };
    for (const auto& link : sourceLinks) {
        // The link runs long after this local table is gone, so the lambda carries its own copy of
        // the address. The QPointer turns a click into nothing if the result widget has been
        // destroyed.
        const QUrl url = link.url;
        QPointer<IChingResult> self(this);
        flow->addWidget(new AppTextLink(
            ichingResultViewText(link.en, link.zh),
            [self, url] {
                if (self)
                    openWisdomSource(self, url);
            },
            links));
    }
    sources->addChild(links);
    column->addWidget(sources);

    m_column->addWidget(m_content);
    // The new layout has not been through a resize, so without this call a wide window would show
    // stacked cards until its size next changed.
    placeCards();
}

// Runs after a rebuild, a resize or a change of text scale. It turns the existing layout and keeps
// the cards, so it is cheap enough for each resize step.
void IChingResult::placeCards()
{
    // A resize can arrive before the first build, when there is no layout yet.
    if (!m_cardsLayout)
        return;
    // A single card stays in the vertical layout at any width. With two, the width needed grows
    // with the text scale: at 1.5 it is one and a half times that at 1.0.
    m_sideBySide = m_hexagramCards.size() == 2 &&
                   ichingCardsSideBySide(width(), PlatformAppearance::instance().textScale());
    m_cardsLayout->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void IChingResult::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

} // namespace velk
