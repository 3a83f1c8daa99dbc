/*
 * Draws the zodiac dial from a cached pixmap and lays a short animated reflection over it. The
 * first show event starts the animation, whose ticks store the progress and request a repaint;
 * painting then blits the picture and adds the reflection. Setters and theme or language changes
 * merely request a repaint, because dial() compares its key on each paint and redraws when
 * something differs.
 */
#include "features/wisdom/presentation/zodiac_wheel.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "features/wisdom/presentation/zodiac_dial.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velk {

ZodiacWheel::ZodiacWheel(ZodiacSign sign, QWidget* parent) : QWidget(parent), m_sign(sign)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, which keeps the widget square up to maxSide.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration only: the screen states the sign in words.
    setAccessibleRole(this, QAccessible::NoRole);
    // Decided once, at construction: under reduced motion there is no animation object, and the
    // other methods take the null pointer as "no gleam".
    if (!PlatformAppearance::instance().reducedMotion()) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(gleamMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_gleam = v.toReal();
            update(dialRect());
        });
    }
    onThemeChanged(this, [this] { update(); });
    bindRetranslate(this, [this] { update(); });
}

void ZodiacWheel::setSign(ZodiacSign sign)
{
    if (sign == m_sign)
        return;
    m_sign = sign;
    update();
}

QString ZodiacWheel::localeName() const
{
    return m_localeName.isEmpty() ? l10n().localeTag() : m_localeName;
}

void ZodiacWheel::setLocaleName(const QString& name)
{
    m_localeName = name;
    update();
}

QRect ZodiacWheel::dialRect() const
{
    // The smallest of the three limits wins: at 500 by 400 the side is 352 and the left edge (500
    // − 352) / 2 = 74. The square stays at the top.
    const int side = std::min({width(), height(), maxSide});
    return QRect((width() - side) / 2, 0, side, side);
}

bool ZodiacWheel::isGleaming() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

int ZodiacWheel::heightForWidth(int width) const
{
    return std::min(width, int(maxSide));
}

QSize ZodiacWheel::sizeHint() const
{
    return {maxSide, maxSide};
}

const QPixmap& ZodiacWheel::dial()
{
    const qreal ratio = devicePixelRatioF();
    const CacheKey key{m_sign, ThemeContext::of(this).isDark(), localeName(), dialRect().width(), ratio};
    if (key == m_key && !m_cache.isNull())
        return m_cache;
    m_key = key;
    // Allocated in device pixels, so a side of 352 at ratio 2 gives 704 pixels; setting the ratio
    // lets the painter keep using logical units.
    m_cache = QPixmap(QSize(key.side, key.side) * ratio);
    m_cache.setDevicePixelRatio(ratio);
    m_cache.fill(Qt::transparent);
    QPainter painter(&m_cache);
    paintEngravedDial(painter, QRectF(0, 0, key.side, key.side), key.sign, key.dark, key.locale);
    ++m_renders;
    return m_cache;
}

void ZodiacWheel::paintEvent(QPaintEvent*)
{
    const QRect square = dialRect();
    if (square.isEmpty())
        return;
    QPainter painter(this);
    painter.drawPixmap(square.topLeft(), dial());
    // Still drawn after the animation ends, with the progress resting at its last value.
    if (m_animation)
        paintRimReflection(painter, QRectF(square), m_sign, m_gleam);
}

void ZodiacWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows, such as returning to the page, do not replay the gleam.
    if (m_started)
        return;
    m_started = true;
    if (m_animation)
        m_animation->start();
}

void ZodiacWheel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace velk
