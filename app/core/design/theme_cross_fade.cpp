#include "core/design/theme_cross_fade.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_roots.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>

namespace velk {

namespace {

// The window's frame as last drawn, where the platform keeps it whole in one image between frames
// (and while a frame is drawn, with what is drawn so far); none elsewhere.
QImage lastFrame(QWidget* window)
{
    const QString platform = QGuiApplication::platformName();
    const bool wholeFrames = platform == QLatin1String("xcb") || platform == QLatin1String("offscreen") ||
                             platform == QLatin1String("windows");
    QBackingStore* store = wholeFrames && window->isWindow() ? window->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto* frame = static_cast<const QImage*>(device);
    if (frame->isNull() || frame->size() != (QSizeF(window->size()) * frame->devicePixelRatio()).toSize())
        return {};
    return frame->copy();
}

QPixmap pictureOf(QImage frame)
{
    const qreal ratio = frame.devicePixelRatio();
    QPixmap picture = QPixmap::fromImage(std::move(frame));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace

ThemeCrossFade* ThemeCrossFade::runningOver(const QWidget* window)
{
    return window ? window->findChild<ThemeCrossFade*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ThemeCrossFade* ThemeCrossFade::run(QWidget* window, const std::function<void()>& apply)
{
    ThemeCrossFade* running = runningOver(window);
    if (!window || !window->isVisible() || PlatformAppearance::instance().reducedMotion()) {
        delete running;
        apply();
        return nullptr;
    }
    // The last frame is on screen already: drawing the whole window again for it would cost a frame
    // of the old theme before the first of the new. A fade still running hands on what it shows.
    QPixmap picture;
    if (running) {
        picture = running->shown();
        delete running;
    } else {
        QImage frame = lastFrame(window);
        picture = frame.isNull() ? window->grab() : pictureOf(std::move(frame));
    }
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

QPixmap ThemeCrossFade::shown() const
{
    if (m_next.isNull())
        return m_picture;
    QPixmap blend = m_next;
    QPainter painter(&blend);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_picture);
    return blend;
}

void ThemeCrossFade::paintEvent(QPaintEvent* event)
{
    // Painted last in a frame that drew the whole window under it: the frame holds the new theme's
    // picture now. Kept, and the fade paints alone from here on (opaque, nothing under it is drawn).
    if (m_next.isNull() && m_inFrame && QRegion(rect()).subtracted(event->region()).isEmpty()) {
        QImage frame = lastFrame(parentWidget());
        if (!frame.isNull()) {
            m_next = pictureOf(std::move(frame));
            setAttribute(Qt::WA_OpaquePaintEvent);
        }
    }
    m_inFrame = false;
    QPainter painter(this);
    const QRectF target(event->rect());
    const auto source = [&target](const QPixmap& picture) {
        const qreal ratio = picture.devicePixelRatio();
        return QRectF(target.topLeft() * ratio, target.size() * ratio);
    };
    if (!m_next.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(target, m_next, source(m_next));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setOpacity(m_opacity);
    painter.drawPixmap(target, m_picture, source(m_picture));
}

bool ThemeCrossFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        // The pictures no longer match a window of another size: let the new theme show at once.
        if (event->type() == QEvent::Resize)
            deleteLater();
        // A frame of the window (not a picture of it drawn elsewhere) begins; it ends in this turn.
        if (event->type() == QEvent::UpdateRequest && !m_inFrame) {
            m_inFrame = true;
            QTimer::singleShot(0, this, [this] { m_inFrame = false; });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velk
