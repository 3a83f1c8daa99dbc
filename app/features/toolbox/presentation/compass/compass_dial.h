#pragma once

#include "core/design/app_typography.h"
#include "core/design/color_scheme.h"

#include <QPixmap>
#include <QPolygonF>
#include <QWidget>

#include <optional>

class QPainter;

namespace velk {

// The compass rose with a marker on its rim at the bearing. The whole rose is drawn once into a
// layer of its own and drawn again only when the description or the size changes.
class CompassDial : public QWidget {
    Q_OBJECT
public:
    struct Description {
        std::optional<double> bearing;
        ColorScheme scheme;
        QColor background;
        TextStyle labelStyle;

        bool shouldRepaint(const Description& previous) const;
    };

    explicit CompassDial(QWidget* parent = nullptr);

    void setDescription(Description description);
    const Description& description() const { return m_description; }
    // Times the layer was drawn afresh.
    int layerPaints() const { return m_layerPaints; }

    static void paint(QPainter& painter, const QSizeF& size, const Description& dial);
    // The point at distance d from c in direction θ degrees clockwise from north.
    static QPointF pointAt(const QPointF& c, double distance, double degrees);
    // The marker's four corners: rim tip, right shoulder, inner notch, left shoulder.
    static QPolygonF markerShape(const QPointF& c, double r, double bearing);
    // The number labels' font size for a dial of radius r: the style's size (12 without one)
    // scaled by r / 148, never grown.
    static qreal labelSize(const TextStyle& style, double r);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Description m_description;
    QPixmap m_layer;
    bool m_layerValid = false;
    int m_layerPaints = 0;
};

} // namespace velk
