/*
 * Shows a cast of six lines as it grows: three coins in the air, the lines so far and a caption.
 * IChingCastPreview holds the finished throws and the pending one, and its refresh passes faces,
 * lines and texts on to the child widgets. Motion takes another path: while a toss runs, the coin
 * slots listen to the shared animation and work out their pose from its current value when they
 * paint, so no pose is stored between frames. The animation comes from the caller; this code reads
 * it but doesn't start or stop it.
 */
#include "features/wisdom/presentation/iching_cast.h"

#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/wisdom/presentation/iching_result_text.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace velk {

namespace iching_cast_style {
constexpr int panelRadius = 12;
constexpr int panelPadding = 16;
constexpr int sectionSpacing = 12;
constexpr int coinSize = 48;
// Room for the highest toss: 16 px of rest space, the 48 px coin and the 32 px lift of the third
// coin make exactly 96. A higher lift would be cut off at the top.
constexpr int slotHeight = 96;
constexpr int restHeight = 16;
constexpr int slotSpacing = 8;
// Holds 44 px of bar, a 4 px gap and the 8 px dot of a moving line.
constexpr int lineColumnWidth = 56;
constexpr int lineSpacing = 8;
constexpr int barHeight = 4;
constexpr int barGap = 4;
constexpr int movingDot = 8;
// A coin seen edge-on keeps 14 % of its width, about 6.7 px, so it doesn't vanish in mid-turn.
constexpr qreal minimumSqueeze = 0.14;
constexpr qreal faceFrom = 0.84;
constexpr qreal watermarkOpacity = 0.55;
// The face value sits in a 16 × 12 box 68 % of the way from the centre to the bottom edge.
constexpr qreal faceBoxWidth = 16;
constexpr qreal faceBoxHeight = 12;
constexpr qreal faceOffset = 0.68;
} // namespace iching_cast_style

namespace {

BilingualText ichingCastPair(const char* en, const char* zh)
{
    return {QString::fromUtf8(en), QString::fromUtf8(zh)};
}

// Chooses the language first and fills in the number afterwards, so both texts need the {1}
// placeholder.
QString ichingCastNumbered(const char* en, const char* zh, int number)
{
    const QString n = QString::number(number);
    return wisdomText(ichingCastPair(en, zh)).replace(QStringLiteral("{1}"), n);
}

} // namespace

// Maps the time t of the shared animation, from 0 to 1, to the pose of one coin. The index, 0 to
// 2, sets how late the coin starts, how high it flies and how often it turns.
IChingCoinPose ichingCoinPose(int index, qreal t)
{
    // The coins start 0.1 apart and fly for 0.76 each, so they land at 0.76, 0.86 and 0.96, all
    // before the animation ends. The clamp holds a coin still before its start and after its
    // landing.
    const qreal p = std::clamp((t - 0.1 * index) / 0.76, 0.0, 1.0);
    // The factor is odd, with 3, 5 or 7 half turns, so the cosine ends at −1: the coin lands at
    // full width with its value side up. An even factor would end at 1 and the value wouldn't
    // show.
    const qreal spin = std::cos(std::numbers::pi * p * (2 * index + 3));
    IChingCoinPose pose;
    pose.progress = p;
    pose.lift = std::sin(std::numbers::pi * p) * (24 + 4 * index);
    pose.squeeze = std::max(std::abs(spin), iching_cast_style::minimumSqueeze);
    // The sign alone isn't enough: the second coin already has a negative cosine for progress
    // between 0.5 and 0.7, and its value would flash in mid-air. With the threshold it appears
    // once progress passes 0.9.
    pose.showsFace = p >= iching_cast_style::faceFrom && spin < 0;
    return pose;
}

// The position counts from 1, and the part about a moving line is added just for changing lines.
QString describeCastLine(int position, IChingLine line)
{
    QStringList parts{wisdomText(ichingTexts::line(position)), QString::number(ichingLineValue(line)),
                      wisdomText(ichingLineTitle(line))};
    if (ichingLineIsChanging(line))
        parts << wisdomText(ichingTexts::moving());
    return parts.join(QStringLiteral(" · "));
}

QColor ichingBronze(bool dark)
{
    return dark ? QColor(0xE2, 0xBC, 0x80) : QColor(0x79, 0x55, 0x1F);
}

void paintIChingCoin(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const QPointF c = rect.center();
    // The 1 px margin holds the outer half of the 1.5 px pen. A 48 px square gives a radius of 23;
    // a side of 2 px or less leaves nothing to draw.
    const qreal r = std::min(rect.width(), rect.height()) / 2 - 1;
    if (r <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.5));
    painter.drawEllipse(c, r, r);
    QColor inner = color;
    inner.setAlphaF(color.alphaF() * 0.65);
    painter.setPen(QPen(inner, 1.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(c, 0.85 * r, 0.85 * r);
    painter.setPen(QPen(color, 1.5));
    const qreal hole = 0.48 * r;
    painter.drawRect(QRectF(c.x() - hole / 2, c.y() - hole / 2, hole, hole));
    // Three short arcs at 0, −π/2 and π (clockwise angles); Qt counts degrees anticlockwise.
    painter.setPen(QPen(color, 1.0));
    const qreal arcRadius = 0.62 * r;
    const QRectF arcBox(c.x() - arcRadius, c.y() - arcRadius, 2 * arcRadius, 2 * arcRadius);
    // Half an arc is 0.24 radians, about 13.75 degrees, so an arc spans about 27.5.
    const qreal half = 0.24 * 180 / std::numbers::pi;
    for (const qreal angle : {0.0, -std::numbers::pi / 2, std::numbers::pi}) {
        // The sign flips for Qt's direction: −π/2 becomes 90 degrees, the top of the coin. drawArc
        // takes sixteenths of a degree, hence the factor 16.
        const qreal qtAngle = -angle * 180 / std::numbers::pi;
        painter.drawArc(arcBox, int((qtAngle - half) * 16), int(2 * half * 16));
    }
    painter.restore();
}

// ---- IChingCoinSlot

IChingCoinSlot::IChingCoinSlot(int index, QWidget* parent) : QWidget(parent), m_index(index)
{
    setFixedSize(sizeHint());
}

QSize IChingCoinSlot::sizeHint() const
{
    return {iching_cast_style::coinSize, iching_cast_style::slotHeight};
}

void IChingCoinSlot::setFace(std::optional<CoinFace> face)
{
    if (m_face == face)
        return;
    m_face = face;
    update();
}

// Passing null ends the link to the animation, and the slot then paints the default pose.
void IChingCoinSlot::setAnimation(QVariantAnimation* animation)
{
    if (m_animation == animation)
        return;
    // Drops the old link first, or the slot would go on repainting for an animation it no longer
    // shows.
    disconnect(m_connection);
    m_animation = animation;
    if (animation)
        m_connection = connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    update();
}

void IChingCoinSlot::paintEvent(QPaintEvent*)
{
    ++m_paints;
    const AppTheme& theme = ThemeContext::of(this);
    IChingCoinPose pose;
    if (m_animation)
        pose = ichingCoinPose(m_index, m_animation->currentValue().toReal());
    const qreal size = iching_cast_style::coinSize;
    // At rest the coin's lower edge is at y 80; the lift moves it up from there.
    const qreal bottom = height() - iching_cast_style::restHeight - pose.lift;
    const qreal width = size * pose.squeeze;
    const QRectF coin((this->width() - width) / 2, bottom - size, width, size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Squeezing the drawing keeps the rings round when the coin faces the viewer.
    painter.save();
    // Moving the origin to the coin's centre makes the squeeze work from the middle, so the coin
    // stays in place while it turns.
    painter.translate(coin.center());
    painter.scale(pose.squeeze, 1);
    paintIChingCoin(painter, QRectF(-size / 2, -size / 2, size, size), ichingBronze(theme.isDark()));
    painter.restore();
    // Drawn after the restore, so the digit isn't squeezed with the coin. The face may be set from
    // the start of the toss; the pose holds it back until the coin is about to land.
    if (m_face && pose.showsFace) {
        QFont font = theme.text.labelLarge.font();
        font.setBold(true);
        const qreal r = size / 2 - 1;
        const QPointF centre(coin.center().x(), coin.center().y() + iching_cast_style::faceOffset * r);
        const QRectF box(centre.x() - iching_cast_style::faceBoxWidth / 2,
                         centre.y() - iching_cast_style::faceBoxHeight / 2, iching_cast_style::faceBoxWidth,
                         iching_cast_style::faceBoxHeight);
        const QString text = QString::number(coinFaceValue(*m_face));
        const QFontMetricsF metrics(font);
        // Shrinks a large font to the box but doesn't enlarge a small one. The lower bound of 1 on
        // the measures avoids a division by zero.
        const qreal scale = std::min({1.0, box.width() / std::max(1.0, metrics.horizontalAdvance(text)),
                                      box.height() / std::max(1.0, metrics.height())});
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.setPen(theme.scheme.onSurface);
        // The box is divided by the scale because the painter multiplies by it. With a scale of
        // 0.6 the 16 × 12 box becomes about 26.7 × 20 and lands on 16 × 12 again.
        const QRectF textBox(-box.width() / scale / 2, -box.height() / scale / 2, box.width() / scale,
                             box.height() / scale);
        painter.drawText(textBox, Qt::AlignCenter, text);
    }
}

// ---- IChingLinePreview

IChingLinePreview::IChingLinePreview(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize IChingLinePreview::sizeHint() const
{
    return {iching_cast_style::lineColumnWidth, iching_cast_style::movingDot};
}

// No line means that this place hasn't been cast yet; it is painted as a whole bar in the faint
// outline colour.
void IChingLinePreview::setLine(std::optional<IChingLine> line, bool latest)
{
    if (m_line == line && m_latest == latest)
        return;
    m_line = line;
    m_latest = latest;
    update();
}

void IChingLinePreview::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    const bool moving = m_line && ichingLineIsChanging(*m_line);
    const QColor color = !m_line
                             ? theme.scheme.outlineVariant
                             : (m_latest || moving ? theme.scheme.primary : theme.scheme.onSurfaceVariant);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The dot's space is kept free for lines that don't move too, so the bars of all six lines
    // align.
    const qreal barsWidth = width() - iching_cast_style::barGap - iching_cast_style::movingDot;
    const qreal y = (height() - iching_cast_style::barHeight) / 2.0;
    const qreal radius = iching_cast_style::barHeight / 2.0;
    QList<QRectF> bars;
    if (m_line && !ichingLineIsYang(*m_line)) {
        // From 44 px of bar the gap takes 4, which leaves two halves of 20.
        const qreal half = (barsWidth - iching_cast_style::barGap) / 2;
        bars << QRectF(0, y, half, iching_cast_style::barHeight)
             << QRectF(half + iching_cast_style::barGap, y, half, iching_cast_style::barHeight);
    } else {
        bars << QRectF(0, y, barsWidth, iching_cast_style::barHeight);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QRectF bar : bars) {
        // Mirrors within the widget: a dot at 48 to 56 moves to 0 to 8, and a whole bar at 0 to 44
        // moves to 12 to 56.
        if (rtl)
            bar.moveLeft(width() - bar.right());
        painter.drawRoundedRect(bar, radius, radius);
    }
    if (moving) {
        QRectF dot(barsWidth + iching_cast_style::barGap, (height() - iching_cast_style::movingDot) / 2.0,
                   iching_cast_style::movingDot, iching_cast_style::movingDot);
        if (rtl)
            dot.moveLeft(width() - dot.right());
        painter.drawEllipse(dot);
    }
}

// ---- IChingCastPreview

IChingCastPreview::IChingCastPreview(QVariantAnimation* castMotion, QWidget* parent)
    : QWidget(parent), m_castMotion(castMotion)
{
    setObjectName(QStringLiteral("iching.castPreview"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(iching_cast_style::panelPadding, iching_cast_style::panelPadding,
                               iching_cast_style::panelPadding, iching_cast_style::panelPadding);
    column->setSpacing(iching_cast_style::sectionSpacing);
    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("iching.castStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status);

    auto* row = new QHBoxLayout;
    row->setSpacing(iching_cast_style::slotSpacing);
    row->addStretch(1);
    for (int i = 0; i < 3; ++i) {
        auto* slot = new IChingCoinSlot(i, content);
        m_slots << slot;
        row->addWidget(slot, 0, Qt::AlignBottom);
    }
    row->addSpacing(iching_cast_style::sectionSpacing);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(iching_cast_style::lineSpacing);
    lines->addStretch(1);
    // Created in casting order so that an index here matches the index of the throw, then laid out
    // in reverse: the first line cast stands at the bottom.
    for (int i = 0; i < 6; ++i)
        m_lines << new IChingLinePreview(content);
    for (int i = 5; i >= 0; --i)
        lines->addWidget(m_lines.at(i));
    lines->addStretch(1);
    row->addLayout(lines);
    row->addStretch(1);
    column->addLayout(row);

    m_caption = new QLabel(content);
    m_caption->setObjectName(QStringLiteral("iching.castCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    column->addWidget(m_caption);

    // The motif in the primary colour at 55 %; the watermark scales that down again for the theme.
    QColor motif = ThemeContext::instance().theme().scheme.primary;
    motif.setAlphaF(iching_cast_style::watermarkOpacity);
    auto* watermark = new WisdomWatermark(WisdomWatermarkKind::iching, content, this, motif);
    outer->addWidget(watermark);

    if (m_castMotion) {
        // The caption and status change only when the toss starts or ends, never per frame.
        connect(m_castMotion, &QVariantAnimation::stateChanged, this, [this] { refresh(); });
    }
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { refresh(); });
    // Comes last because it writes to the labels, slots and lines made above.
    refresh();
}

void IChingCastPreview::setCast(const QList<CoinThrow>& throws, const std::optional<CoinThrow>& pending)
{
    m_throws = throws;
    m_pending = pending;
    refresh();
}

QString IChingCastPreview::statusText() const
{
    return ichingCastNumbered("{1} of 6 lines cast", "已成 {1} / 6 爻", int(m_throws.size()));
}

QString IChingCastPreview::captionText() const
{
    if (m_pending)
        return ichingCastNumbered("Casting line {1}…", "正在投第 {1} 爻…", int(m_throws.size()) + 1);
    if (m_throws.isEmpty())
        return wisdomText(ichingCastPair("Ready to cast", "准备投掷"));
    return describeCastLine(int(m_throws.size()), m_throws.last().line());
}

// Leaves the coin values out while a throw is pending, so a screen reader doesn't give the result
// away before the coins land.
QString IChingCastPreview::captionAccessibleText() const
{
    QString text = statusText();
    if (!m_pending && !m_throws.isEmpty()) {
        const QList<CoinFace> coins = m_throws.last().coins();
        QString coinsText = wisdomText(ichingCastPair("Coins: {1}, {2}, {3}", "铜钱点数：{1}、{2}、{3}"));
        for (int i = 0; i < 3; ++i)
            coinsText.replace(QStringLiteral("{%1}").arg(i + 1), QString::number(coinFaceValue(coins.at(i))));
        text += QStringLiteral(". ") + coinsText;
    }
    return text;
}

void IChingCastPreview::refresh()
{
    m_status->setText(statusText());
    const QString caption = captionText();
    // Compared before the text is replaced. A refresh that leaves the caption as it was, or runs
    // while the panel is hidden, announces nothing.
    const bool changed = m_caption->text() != caption;
    m_caption->setText(caption);
    m_caption->setAccessibleName(captionAccessibleText());
    if (changed && isVisible()) {
        QAccessibleEvent event(m_caption, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // The coins show the pending throw, or else the last finished one, so they keep their faces
    // between tosses.
    std::optional<CoinThrow> shown = m_pending;
    if (!shown && !m_throws.isEmpty())
        shown = m_throws.last();
    // A pending throw alone doesn't move the coins; the animation must be running as well. When it
    // stops, the state change brings another refresh, which takes it away from the slots.
    const bool tossing = m_pending && m_castMotion && m_castMotion->state() == QAbstractAnimation::Running;
    for (int i = 0; i < 3; ++i) {
        m_slots.at(i)->setFace(shown ? std::optional<CoinFace>(shown->coins().at(i)) : std::nullopt);
        m_slots.at(i)->setAnimation(tossing ? m_castMotion.data() : nullptr);
    }
    for (int i = 0; i < 6; ++i) {
        // Places beyond the finished throws are cleared, so a shorter list, as after a restart,
        // empties the old lines.
        const bool cast = i < m_throws.size();
        m_lines.at(i)->setLine(cast ? std::optional<IChingLine>(m_throws.at(i).line()) : std::nullopt,
                               cast && i == m_throws.size() - 1);
    }
}

// Just the labels store fonts and colours; the coins and lines read the theme when they paint.
void IChingCastPreview::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_status->setFont(theme.text.labelMedium.font());
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_status->setPalette(statusPalette);
    m_caption->setFont(theme.text.bodyMedium.withWeight(600).font());
    update();
}

void IChingCastPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Mirroring is worked out during painting, so a repaint is enough and no state changes.
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
}

void IChingCastPreview::paintEvent(QPaintEvent*)
{
    const ColorScheme& scheme = ThemeContext::of(this).scheme;
    QPainter painter(this);
    paintOutlinedBox(painter, scheme, rect(), iching_cast_style::panelRadius, scheme.surfaceContainerLow);
}

} // namespace velk
