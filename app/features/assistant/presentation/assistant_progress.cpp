/*
 * Draws a reply's status card: a header row with a sign or spinner, a title and a chevron, above a
 * foldable scroll area that holds the model's reasoning. New values come in through setValues(),
 * and a tap or key goes through toggle(); both end in refresh(), which derives the title, the
 * signs and the open state from m_values and m_expanded. On the way refresh() has writeReasoning()
 * move waiting text into the view, so that the height is measured on the current text. From then
 * on the text lives in the view alone, and m_shownLength, m_shownStart and m_shownEnd stand in for
 * it in comparisons. m_shownExpanded is the state last applied, against which the next refresh()
 * decides whether to fold or unfold.
 */
#include "features/assistant/presentation/assistant_progress.h"

#include "core/design/app_icons.h"
#include "core/design/directional_icon.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/long_text_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace velk {

namespace assistant_progress_style {
constexpr int kPadding = 12;
constexpr int kRowHeight = 24;
constexpr int kSign = 20;
constexpr int kGap = 8;
constexpr int kRadius = 12;
// Empty space below the card, inside the widget: the layout adds it to the bottom margin (12 / 2 +
// 8 = 14) and paintEvent() takes it off the painted shape, so the two must use the same value.
constexpr int kBottomGap = 8;
constexpr int kSpinnerPeriodMs = 900;
// The characters kept of each end of the shown reasoning to tell a continued stream from another text.
constexpr qsizetype kReasoningEnds = 32;
} // namespace assistant_progress_style

// The turn loops without end from 0 to 360 degrees, and each step only asks for a repaint;
// paintEvent() reads the angle from the animation itself. It is not started here but in
// showEvent(), so a hidden spinner costs no timer ticks.
ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(assistant_progress_style::kSpinnerPeriodMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An eighth of the size but at least 2: a size of 20 gives a pen of 2.5. The box is inset by
    // the full pen width, so the stroke and its round caps stay inside the widget.
    const qreal pen = qMax(2.0, m_size / 8.0);
    painter.setPen(QPen(ThemeContext::of(this).scheme.primary, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc() counts in sixteenths of a degree, counter-clockwise when positive: the minus makes
    // the arc turn clockwise, and 270 * 16 spans three quarters of the circle.
    const int start = int(-m_turn->currentValue().toDouble() * 16);
    painter.drawArc(box, start, 270 * 16);
}

// Builds the card folded, with the area hidden to match m_shownExpanded. The given reasoning is
// not written here: m_reasoningWaits starts true, so the first refresh() writes it and opens the
// area if expanded() says so.
AssistantProgress::AssistantProgress(Values values, QWidget* parent)
    : QWidget(parent), m_values(std::move(values))
{
    m_hasReasoning = !QStringView(m_values.reasoning).trimmed().isEmpty();
    using namespace assistant_progress_style;
    setFocusPolicy(Qt::TabFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2 + kBottomGap);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(kGap);
    m_sign = new IconView(AppIcon::usageCompleted, kSign, this);
    row->addWidget(m_sign);
    m_spinner = new ProgressSpinner(kSign, this);
    row->addWidget(m_spinner);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    setAccessibleRole(m_title, QAccessible::StaticText);
    row->addWidget(m_title, 1);
    // Beside the sign at the leading edge: a label aligns by its text's own direction, which put
    // an English fallback at the far side of an Arabic row.
    const auto alignTitle = [this] {
        const Qt::Alignment leading = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        m_title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | leading);
    };
    alignTitle();
    onLayoutDirectionChanged(m_title, alignTitle);
    m_chevron = new IconView(AppIcon::expandMore, kSign, this);
    row->addWidget(m_chevron);
    column->addLayout(row);
    // The reasoning may run to megabytes: a text of pieces, laid out only where the area shows it
    // and only growing at its end while it streams.
    m_reasoningArea = new QScrollArea(this);
    m_reasoningArea->setObjectName(QStringLiteral("assistantReasoning"));
    m_reasoningArea->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so the text wraps to it and only its height can exceed
    // the area.
    m_reasoningArea->setWidgetResizable(true);
    m_reasoningArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_reasoningArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_reasoningArea->setMaximumHeight(kReasoningMaxHeight);
    m_reasoningArea->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    m_reasoning = new LongTextView(page);
    m_reasoning->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    pageColumn->addWidget(m_reasoning);
    pageColumn->addStretch(1);
    m_reasoningArea->setWidget(page);
    m_reasoningArea->hide();
    column->addWidget(m_reasoningArea);
    // The text grew (its pieces were measured): the open area grows with it, and while the model
    // still thinks the newest reasoning stays in view.
    connect(m_reasoningArea->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { followReasoning(); });
    m_heightAnimation = new QVariantAnimation(this);
    m_heightAnimation->setDuration(kAnimationMs);
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_reasoningArea->setFixedHeight(value.toInt()); });
    // Only after closing has run to its end is the area hidden, as hiding it earlier would cut the
    // movement short. After opening, followReasoning() catches up with text that came in during
    // the animation, when it does nothing.
    connect(m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_shownExpanded)
            m_reasoningArea->hide();
        followReasoning();
    });
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { refresh(false); });
}

// Kept as a flag because writeReasoning() empties m_values.reasoning, which can't be asked later.
// Reasoning of white space alone counts as none.
bool AssistantProgress::hasReasoning() const
{
    return m_hasReasoning;
}

// The user's choice, once made, wins over the state of the stream. Without one the card is open
// while active and not yet writing; generating an image does not close it by itself.
bool AssistantProgress::expanded() const
{
    if (!hasReasoning())
        return false;
    if (m_expanded)
        return *m_expanded;
    return m_values.active && !m_values.writing;
}

// The first match wins, so the order is the priority: an active reply that is both writing and
// generating an image shows the image label, and the other flags are ignored once it is inactive.
QString AssistantProgress::label() const
{
    const AppLocalizations texts = l10n();
    if (!m_values.active)
        return texts.chatReasoningDetails();
    if (m_values.generatingImage)
        return texts.chatImageActive();
    if (m_values.writing)
        return texts.chatWritingActive();
    if (hasReasoning())
        return texts.chatReasoningActive();
    return texts.chatModelWaiting();
}

bool AssistantProgress::spinning() const
{
    // isHidden() tells what refresh() set on the spinner itself, so the answer also holds while
    // the card's window is not shown.
    return !m_spinner->isHidden();
}

bool AssistantProgress::showsReasoning(QStringView reasoning) const
{
    using namespace assistant_progress_style;
    // Texts shorter than kReasoningEnds are compared whole: for 10 characters both ends are the
    // same 10. A change in the middle of a longer text that keeps its length goes unnoticed.
    const qsizetype ends = std::min(reasoning.size(), kReasoningEnds);
    return reasoning.size() == m_shownLength && reasoning.first(ends) == m_shownStart &&
           reasoning.last(ends) == m_shownEnd;
}

void AssistantProgress::setValues(const Values& values)
{
    // Waiting text is still in m_values and is compared in full; once written, m_values.reasoning
    // is empty and the comparison must go against what the view shows.
    const bool sameReasoning =
        m_reasoningWaits ? values.reasoning == m_values.reasoning : showsReasoning(values.reasoning);
    if (sameReasoning && values.active == m_values.active && values.writing == m_values.writing &&
        values.generatingImage == m_values.generatingImage)
        return;
    m_values.active = values.active;
    m_values.writing = values.writing;
    m_values.generatingImage = values.generatingImage;
    if (!sameReasoning) {
        m_values.reasoning = values.reasoning;
        m_reasoningWaits = true;
        m_hasReasoning = !QStringView(values.reasoning).trimmed().isEmpty();
    }
    refresh(true);
}

// Brings the view up to the waiting reasoning, by appending when it continues the shown text and
// by starting over when it doesn't. The shown length and ends must be updated with every write, as
// the next call relies on them.
void AssistantProgress::writeReasoning()
{
    using namespace assistant_progress_style;
    if (!m_reasoningWaits)
        return;
    m_reasoningWaits = false;
    // Let go of the text at once: the stream's own copy then grows in place.
    const QString reasoning = std::exchange(m_values.reasoning, QString());
    if (showsReasoning(reasoning))
        return;
    // Streamed reasoning only grows: only what came since the last update is written.
    QStringView added = reasoning;
    const qsizetype ends = std::min(m_shownLength, kReasoningEnds);
    // With 100 characters shown and 130 received, the first 32 and those from 68 to 99 must match
    // what was kept; then only the last 30 are appended. The size is checked first, which keeps
    // the slices in range. With nothing shown yet the ends are empty and match, so the whole text
    // is appended.
    if (reasoning.size() >= m_shownLength && added.first(ends) == m_shownStart &&
        added.sliced(m_shownLength - ends, ends) == m_shownEnd) {
        added = added.sliced(m_shownLength);
    } else {
        m_reasoning->clear();
    }
    QTextCharFormat format;
    if (m_reasoningColor.isValid())
        format.setForeground(m_reasoningColor);
    m_reasoning->appendPlainText(added, format);
    m_shownLength = reasoning.size();
    const qsizetype kept = std::min(m_shownLength, kReasoningEnds);
    m_shownStart = reasoning.first(kept);
    m_shownEnd = reasoning.last(kept);
    followReasoning();
}

void AssistantProgress::toggle()
{
    if (!hasReasoning())
        return;
    // Stores the opposite of the effective state, not of an earlier choice: the first tap on a
    // card that opened by itself closes it, and it stays closed as more reasoning streams in.
    m_expanded = !expanded();
    refresh(true);
}

void AssistantProgress::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() <= m_reasoningArea->y()) {
        toggle();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AssistantProgress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Applies the present values to the widgets. The title is set and announced only when its text
// changes, so a stream of updates under one label is not read out again and again.
void AssistantProgress::refresh(bool animate)
{
    const bool reduced = PlatformAppearance::instance().reducedMotion();
    const QString text = label();
    if (m_title->text() != text) {
        m_title->setText(text);
        m_spinner->setAccessibleName(text);
        announce(m_title);
    }
    // Either the sign or the spinner stands in the row, never both: the spinner only while active
    // with motion allowed.
    m_sign->setVisible(!m_values.active || reduced);
    m_sign->setIcon(m_values.active ? AppIcon::moreHorizontal : AppIcon::usageCompleted);
    m_spinner->setVisible(m_values.active && !reduced);
    const bool reasoning = hasReasoning();
    m_chevron->setVisible(reasoning);
    setCursor(reasoning ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(text);

    // Written before the open state is applied, because openHeight() measures the text in the
    // view.
    writeReasoning();
    const bool open = expanded();
    m_chevron->setIcon(open ? AppIcon::expandLess : AppIcon::expandMore);
    if (open == m_shownExpanded) {
        update();
        return;
    }
    m_shownExpanded = open;
    // Stopping midway does not emit finished, so the handler of the abandoned movement can't hide
    // the area.
    m_heightAnimation->stop();
    if (!animate || reduced || !isVisible()) {
        if (open)
            m_reasoningArea->setFixedHeight(openHeight());
        m_reasoningArea->setVisible(open);
    } else {
        m_reasoningArea->show();
        // Closing starts from the present height, so an opening that was cut short folds back from
        // where it had got to.
        m_heightAnimation->setStartValue(open ? 0 : m_reasoningArea->height());
        m_heightAnimation->setEndValue(open ? openHeight() : 0);
        m_heightAnimation->start();
    }
    followReasoning();
    update();
}

// A text 90 high gives 90, one 500 high gives 176, and an empty one still gets a line. While the
// area is hidden its viewport may not be laid out, so the width comes from the card less its side
// paddings: 300 - 2 * 12 = 276.
int AssistantProgress::openHeight() const
{
    const int width = m_reasoningArea->isVisible()
                          ? m_reasoningArea->viewport()->width()
                          : std::max(1, this->width() - 2 * assistant_progress_style::kPadding);
    const int line = m_reasoning->fontMetrics().lineSpacing();
    return std::clamp(m_reasoning->heightForWidth(width), line, int(kReasoningMaxHeight));
}

void AssistantProgress::followReasoning()
{
    // The running animation owns the area's height; setting it here as well would fight with each
    // step.
    if (!m_shownExpanded || m_heightAnimation->state() == QAbstractAnimation::Running)
        return;
    // Set only when it differs: a new height can change the scroll range, which calls this method
    // again.
    if (const int height = openHeight(); m_reasoningArea->height() != height)
        m_reasoningArea->setFixedHeight(height);
    // Applies for as long as the reply is active, writing included; afterwards the scroll position
    // is left to the reader.
    if (m_values.active) {
        QScrollBar* bar = m_reasoningArea->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void AssistantProgress::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_sign->setColor(theme.scheme.primary);
    m_chevron->setColor(theme.scheme.onSurfaceVariant);
    m_title->setFont(theme.text.labelLarge.font());
    const TextStyle supporting = AppTypography::supportingText(theme);
    m_reasoning->setFont(supporting.font());
    m_reasoningArea->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
    if (m_reasoningColor != supporting.color) {
        // The text carries its colour (the pieces draw in the body's): written again in the new one.
        m_reasoningColor = supporting.color;
        // Pieces near the screen now, the others as they come near (far ones keep only their text).
        m_reasoning->restylePieces([colour = m_reasoningColor](QTextDocument& text) {
            QTextCharFormat format;
            format.setForeground(colour);
            QTextCursor all(&text);
            all.select(QTextCursor::Document);
            all.mergeCharFormat(format);
        });
    }
    refresh(false);
}

void AssistantProgress::paintEvent(QPaintEvent*)
{
    using namespace assistant_progress_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the one-pixel outline on whole pixels so it stays sharp; the bottom
    // also leaves out kBottomGap.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kBottomGap);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    // Shown expanded, the card reads as selected.
    if (m_shownExpanded)
        painter.fillPath(shape, theme.scheme.secondaryContainer);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.drawPath(shape);
    // It takes Tab to open its reasoning: the ring shows where the keyboard is.
    paintFocusRing(painter, this, card, kRadius);
}

} // namespace velk
