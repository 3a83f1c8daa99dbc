#include "core/design/theme_cross_fade.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_roots.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velk {

ThemeCrossFade* ThemeCrossFade::runningOver(const QWidget* window)
{
    return window ? window->findChild<ThemeCrossFade*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ThemeCrossFade* ThemeCrossFade::run(QWidget* window, const std::function<void()>& apply)
{
    if (ThemeCrossFade* running = runningOver(window))
        delete running;
    if (!window || !window->isVisible() || PlatformAppearance::instance().reducedMotion()) {
        apply();
        return nullptr;
    }
    // Drawn from the widgets, not read back from the screen, so it works on every platform and
    // holds only this window.
    QPixmap picture = window->grab();
    auto* fade = new ThemeCrossFade(window, std::move(picture));
    apply();
    fade->raise();
    fade->m_animation->start();
    return fade;
}

ThemeCrossFade::ThemeCrossFade(QWidget* window, QPixmap picture)
    : QWidget(window), m_picture(std::move(picture)), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("themeCrossFade"));
    // A picture over the window: it takes no part in the theme's styling.
    markThemeInert(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    m_animation->setDuration(kDurationMs);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
}

void ThemeCrossFade::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const qreal ratio = m_picture.devicePixelRatio();
    const QRectF target(event->rect());
    painter.drawPixmap(target, m_picture, QRectF(target.topLeft() * ratio, target.size() * ratio));
}

bool ThemeCrossFade::eventFilter(QObject* watched, QEvent* event)
{
    // The old picture no longer matches a window of another size: let the new theme show at once.
    if (watched == parent() && event->type() == QEvent::Resize)
        deleteLater();
    return QWidget::eventFilter(watched, event);
}

} // namespace velk
