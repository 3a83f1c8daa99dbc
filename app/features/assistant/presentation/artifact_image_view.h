#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>

#include <optional>

class QGestureEvent;
class QTimer;

namespace velk {

// The picture of an image preview in a viewer that pans and zooms. It opens fitted to the view
// (never enlarged); Ctrl+wheel, a pinch, + and - zoom around the pointer or the view's centre,
// 0 goes back to the fitted view, a double click zooms in there or back, and a drag, the wheel,
// the arrow keys or the scroll bars pan. The scale stays between the
// fitted one (1:1 for a picture smaller than the view) and kMaxZoom, and no side of the zoomed
// picture grows past kMaxShownSide, so the scroll ranges stay bounded whatever was decoded.
class ArtifactImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 8.0;
    static constexpr int kMaxShownSide = 16384;
    static constexpr double kStep = 1.25;

    explicit ArtifactImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    bool hasImage() const { return !m_pixmap.isNull(); }

    // Logical pixels on screen per pixel of the picture.
    double scale() const { return m_scale; }
    double minimumScale() const;
    double maximumScale() const;
    // Still at the scale it opened with (it then follows the view's size).
    bool isFitted() const { return m_fitted; }
    // Where the picture's top-left corner is drawn in the viewport.
    QPointF pictureOrigin() const;

    // Multiplies the scale, keeping the picture's point under `anchor` (viewport coordinates)
    // where it is; the view's centre without one.
    void zoomBy(double factor, std::optional<QPointF> anchor = std::nullopt);
    void zoomIn() { zoomBy(kStep); }
    void zoomOut() { zoomBy(1 / kStep); }
    void resetZoom();

signals:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double fittedScale() const;
    QSizeF shownSize() const;
    void setScale(double scale);
    void updateRanges();
    void gesture(QGestureEvent* event);

    QPixmap m_pixmap;
    // The picture at the scale in force, kept while it is smaller than its pixels.
    QPixmap m_scaled;
    QTimer* m_settle = nullptr;
    double m_scale = 1.0;
    bool m_fitted = true;
    std::optional<QPoint> m_dragFrom;
};

} // namespace velk
