#pragma once

#include "core/design/color_scheme.h"
#include "features/toolbox/domain/level/level_measurement.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

namespace velk {

// The level's bubble gauge: a bull's-eye with a bubble for both axes, a tube for one. The bubble
// moves with the tilt and stops at 12 degrees; the gauge turns green when the surface is level.
class LevelDial : public QWidget {
    Q_OBJECT
public:
    // What the dial draws; a new description repaints only when it differs from the last.
    struct Description {
        std::optional<QPointF> offset; // (x, y) tilt in degrees
        LevelView view = LevelView::xy;
        bool aligned = false;
        ColorScheme scheme;

        bool shouldRepaint(const Description& previous) const;
    };

    static constexpr int kMaxWidth = 288;

    explicit LevelDial(QWidget* parent = nullptr);

    void setDescription(Description description);
    const Description& description() const { return m_description; }
    // Paints done so far; a repeated description does not add one.
    int paintCount() const { return m_paints; }

    static void paint(QPainter& painter, const QSizeF& size, const Description& dial);
    // Where the bubble's centre goes in a drawing area of that size; none without an offset.
    static std::optional<QPointF> bubbleCentre(const QSizeF& size, const std::optional<QPointF>& offset,
                                               LevelView view);
    // 0xFF6BD7A5 in a dark scheme, 0xFF16845A in a light one.
    static QColor levelGreen(const ColorScheme& scheme);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Description m_description;
    int m_paints = 0;
};

} // namespace velk
