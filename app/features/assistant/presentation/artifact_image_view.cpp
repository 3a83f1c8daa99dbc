/*
 * Draws one pixmap in a scroll area that pans and zooms around a point. Wheel, key, pinch and
 * double-click input ends in zoomBy() or resetZoom(), and both pass through setScale(), which
 * stores the scale, renews the scroll ranges and asks for a repaint. No separate pan offset is
 * kept: the scroll bar values are the position, and pictureOrigin() turns them into the place
 * where painting starts. The ranges depend on the scale, so a new scale has to be in force before
 * scroll values are set, or they are cut to the old range.
 */
#include "features/assistant/presentation/artifact_image_view.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velk {

namespace artifact_image_view_style {
// One wheel notch zooms by one step.
constexpr double kWheelNotch = 120.0;
constexpr int kScrollStep = 24;
// A fitted scale is never taken below this, even in a view of no size.
constexpr double kLeastScale = 0.01;
// While a zoom runs the picture is drawn fast; this long after its last step it is drawn smooth.
constexpr int kSettleMs = 150;
} // namespace artifact_image_view_style

ArtifactImageView::ArtifactImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    using namespace artifact_image_view_style;
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Lets the page behind show around the picture; a scroll area's viewport is otherwise filled
    // from the palette.
    viewport()->setAutoFillBackground(false);
    viewport()->grabGesture(Qt::PinchGesture);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    // The timeout only repaints: by then m_settle is inactive, which is what makes paintEvent()
    // draw smoothly.
    connect(m_settle, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
}

void ArtifactImageView::setImage(const QImage& image)
{
    m_pixmap = QPixmap::fromImage(image);
    // paintEvent() tells scaled copies apart by size alone, so a new picture of the same shown
    // size would otherwise be drawn from the old copy.
    m_scaled = QPixmap();
    resetZoom();
}

double ArtifactImageView::fittedScale() const
{
    if (m_pixmap.isNull())
        return 1.0;
    const QSize view = viewport()->size();
    const double fit =
        std::min(double(view.width()) / m_pixmap.width(), double(view.height()) / m_pixmap.height());
    // A 4000x1000 picture in a 1000x500 view gives min(0.25, 0.5) = 0.25; a 100x100 one gives 5,
    // cut to 1.
    return std::clamp(fit, artifact_image_view_style::kLeastScale, 1.0);
}

double ArtifactImageView::minimumScale() const
{
    return fittedScale();
}

double ArtifactImageView::maximumScale() const
{
    if (m_pixmap.isNull())
        return 1.0;
    const double bySide = double(kMaxShownSide) / std::max(m_pixmap.width(), m_pixmap.height());
    // A longest side of 1024 allows 16, cut to 8; one of 4096 allows 4. The outer max keeps this
    // bound from falling below minimumScale(), which std::clamp() requires of its callers' bounds.
    return std::max(minimumScale(), std::min(kMaxZoom, bySide));
}

QSizeF ArtifactImageView::shownSize() const
{
    return QSizeF(m_pixmap.size()) * m_scale;
}

QPointF ArtifactImageView::pictureOrigin() const
{
    const QSizeF shown = shownSize();
    const QSize view = viewport()->size();
    const QScrollBar* h = horizontalScrollBar();
    // Right to left the scroll bar starts at its far end, and so does the view of the picture.
    const double scrolledX = layoutDirection() == Qt::RightToLeft ? h->value() - h->maximum() : -h->value();
    // Each axis is settled alone: centred if the picture fits, scrolled if not. With a range of
    // 600, left to right a value of 250 gives -250; right to left 600 gives 0 and 0 gives -600.
    const double x = shown.width() <= view.width() ? (view.width() - shown.width()) / 2 : scrolledX;
    const double y = shown.height() <= view.height() ? (view.height() - shown.height()) / 2
                                                     : -double(verticalScrollBar()->value());
    return {x, y};
}

void ArtifactImageView::updateRanges()
{
    const QSizeF shown = shownSize();
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Rounded up so that the last fraction of a pixel can be reached: 1000.4 shown in a view of
    // 400 gives a range of 601.
    h->setRange(0, std::max(0, int(std::ceil(shown.width())) - view.width()));
    v->setRange(0, std::max(0, int(std::ceil(shown.height())) - view.height()));
    h->setPageStep(view.width());
    v->setPageStep(view.height());
    const bool pans = h->maximum() > 0 || v->maximum() > 0;
    // The cursor depends on m_dragFrom too, which is why a press and a release call this method
    // though no range changes.
    viewport()->setCursor(m_dragFrom ? Qt::ClosedHandCursor : pans ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void ArtifactImageView::setScale(double scale)
{
    m_scale = scale;
    updateRanges();
    // Each step starts the wait over, so smooth drawing returns only after the last one.
    m_settle->start();
    viewport()->update();
    emit zoomChanged();
}

void ArtifactImageView::zoomBy(double factor, std::optional<QPointF> anchor)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (m_pixmap.isNull() || !(factor > 0))
        return;
    const double scale = std::clamp(m_scale * factor, minimumScale(), maximumScale());
    // At a bound the clamp gives back the scale in force, and nothing is repainted or signalled.
    if (scale == m_scale)
        return;
    const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
    // In picture pixels, and taken before setScale() changes the scale and ranges. With the anchor
    // at 200, origin -100 and scale 0.5 the point is 600; at scale 1 the origin becomes 200 - 600
    // = -400, a scroll value of 400.
    const QPointF point = (at - pictureOrigin()) / m_scale;
    // Zooming out to the lower bound makes the picture follow the view again. Exact comparison
    // works because the clamp returns the bound itself.
    m_fitted = scale == fittedScale();
    setScale(scale);
    // Scroll so that the same point of the picture is under the anchor again.
    const QPointF origin = at - point * scale;
    QScrollBar* h = horizontalScrollBar();
    h->setValue(
        int(std::lround(layoutDirection() == Qt::RightToLeft ? h->maximum() + origin.x() : -origin.x())));
    verticalScrollBar()->setValue(int(std::lround(-origin.y())));
}

void ArtifactImageView::resetZoom()
{
    // Set before setScale(): new ranges can show or hide a scroll bar, which resizes the view, and
    // resizeEvent() then decides by this flag.
    m_fitted = true;
    setScale(fittedScale());
    horizontalScrollBar()->setValue(layoutDirection() == Qt::RightToLeft ? horizontalScrollBar()->maximum()
                                                                         : 0);
    verticalScrollBar()->setValue(0);
}

void ArtifactImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_pixmap.isNull())
        return;
    // A fitted picture follows the view; a zoomed one keeps its scale within the new bounds.
    const double scale = m_fitted ? fittedScale() : std::clamp(m_scale, minimumScale(), maximumScale());
    if (scale != m_scale) {
        setScale(scale);
    } else {
        // The ranges and page steps depend on the view's size even when the scale stays.
        updateRanges();
    }
}

void ArtifactImageView::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(viewport());
    const QPointF origin = pictureOrigin();
    const QRectF target(origin, shownSize());
    const QRectF shown = target.intersected(QRectF(viewport()->rect()));
    if (shown.isEmpty())
        return;
    // Only the part in view is drawn, so a zoomed-in picture costs what the view shows.
    const bool settled = !m_settle->isActive();
    if (m_scale < 1.0 && settled) {
        // Smaller than its pixels: scaled smoothly once per scale, then copied.
        const QSize size = target.size().toSize();
        if (m_scaled.size() != size)
            m_scaled = m_pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The copy already has the shown size, so its source is the visible part relative to the
        // picture's corner, without the division by the scale needed below.
        painter.drawPixmap(shown, m_scaled, shown.translated(-origin));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, settled);
    // Back to picture pixels: 400 shown pixels at scale 2 come from 200 of the picture.
    const QRectF source((shown.topLeft() - origin) / m_scale, shown.size() / m_scale);
    painter.drawPixmap(shown, m_pixmap, source);
}

void ArtifactImageView::scrollContentsBy(int, int)
{
    // Nothing is shifted here; the repaint reads the new scroll values through pictureOrigin().
    viewport()->update();
}

void ArtifactImageView::keyPressEvent(QKeyEvent* event)
{
    // The standard zoom sequences ask for a modifier, so the bare keys are tested as well.
    if (event->matches(QKeySequence::ZoomIn) || event->key() == Qt::Key_Plus ||
        event->key() == Qt::Key_Equal) {
        zoomIn();
    } else if (event->matches(QKeySequence::ZoomOut) || event->key() == Qt::Key_Minus) {
        zoomOut();
    } else if (event->key() == Qt::Key_0) {
        resetZoom();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ArtifactImageView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const QPoint delta = event->angleDelta();
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    // A full notch of 120 gives 1.25, -120 gives 0.8, and a touchpad's 30 about 1.057, so four
    // small turns add up to one notch.
    zoomBy(std::pow(kStep, notches / artifact_image_view_style::kWheelNotch), event->position());
    event->accept();
}

void ArtifactImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragFrom = event->position().toPoint();
    updateRanges();
    event->accept();
}

void ArtifactImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - *m_dragFrom;
    // Moving the start along makes each event a small step, so after running into the end of a
    // range the picture follows again as soon as the pointer turns back.
    m_dragFrom = at;
    // The picture follows the pointer.
    QScrollBar* h = horizontalScrollBar();
    h->setValue(layoutDirection() == Qt::RightToLeft ? h->value() + delta.x() : h->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    event->accept();
}

void ArtifactImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragFrom) {
        m_dragFrom.reset();
        updateRanges();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ArtifactImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends this event in place of the second press, so no drag starts from it. The fitted view
    // zooms by 1.25 * 1.25 = 1.5625.
    if (m_fitted)
        zoomBy(kStep * kStep, event->position());
    else
        resetZoom();
    event->accept();
}

bool ArtifactImageView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            // The native value is a change, not a factor: 0.1 zooms by 1.1.
            zoomBy(1.0 + native->value(), native->position());
            return true;
        }
        if (native->gestureType() == Qt::SmartZoomNativeGesture) {
            if (m_fitted)
                zoomBy(2.0, native->position());
            else
                resetZoom();
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        gesture(static_cast<QGestureEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ArtifactImageView::gesture(QGestureEvent* event)
{
    auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return;
    event->accept(pinch);
    // scaleFactor() is relative to the previous event, so the factors multiply up across the
    // pinch. Its centre is in screen coordinates and has to be mapped to the viewport for the
    // anchor.
    if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
        zoomBy(pinch->scaleFactor(), viewport()->mapFromGlobal(pinch->centerPoint()));
}

} // namespace velk
