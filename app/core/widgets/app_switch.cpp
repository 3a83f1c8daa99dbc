/*
 * Paints a sliding on/off switch over a checkable button. The button holds the checked state, and
 * m_position, from 0 for off to 1 for on, holds where the thumb is drawn. A toggle runs slideTo(),
 * which animates or jumps m_position, and each change asks for a repaint.
 */
#include "core/widgets/app_switch.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/widgets/accessibility_roles.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velk {

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent), m_animation(new QVariantAnimation(this))
{
    setAccessibleRole(this, QAccessible::CheckBox);
    setCheckable(true);
    // Has Qt repaint on enter and leave, which the underMouse() test in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(kSlideMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { slideTo(on); });
    connect(&ThemeContext::instance(), &ThemeContext::changed, this, [this] { update(); });
}

void AppSwitch::slideTo(bool on)
{
    const qreal target = on ? 1.0 : 0.0;
    // A slide still running would go on overwriting m_position after the direct jump below.
    m_animation->stop();
    if (PlatformAppearance::instance().reducedMotion() || !isVisible()) {
        m_position = target;
        update();
        return;
    }
    // Starting from the drawn position lets a toggle in mid-slide turn back without a jump: from
    // 0.4, not from 1.
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(target);
    m_animation->start();
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = ThemeContext::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF track(0, 0, kTrackWidth, kTrackHeight);
    track.moveCenter(QRectF(rect()).center());
    // Mirrored for right-to-left, so on (1) lies at the left end.
    const qreal p = layoutDirection() == Qt::RightToLeft ? 1.0 - m_position : m_position;
    const bool on = isChecked();
    QColor trackFill = on ? s.primary : s.surfaceContainerHighest;
    QColor thumbFill = on ? s.onPrimary : s.outline;
    if (!isEnabled()) {
        trackFill.setAlphaF(0.12);
        thumbFill.setAlphaF(0.38);
    }
    painter.setPen(on ? Qt::NoPen : QPen(isEnabled() ? s.outline : trackFill, 2));
    painter.setBrush(trackFill);
    // Inset by half the 2-wide pen, which keeps the outline inside the track.
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), kTrackHeight / 2.0 - 1, kTrackHeight / 2.0 - 1);
    // Size and colours follow the checked state at once; only the position slides.
    const qreal diameter = on ? 24 : 16;
    const qreal left = track.left() + kTrackHeight / 2.0;
    const qreal right = track.right() - kTrackHeight / 2.0;
    const QPointF centre(left + (right - left) * p, track.center().y());
    if (underMouse() || hasFocus()) {
        QColor layer = on ? s.primary : s.onSurface;
        layer.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        // Drawn before the thumb, so the faint hover or focus disc lies beneath it.
        painter.drawEllipse(centre, 20, 20);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbFill);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

} // namespace velk
