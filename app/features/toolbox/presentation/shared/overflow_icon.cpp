/*
 * Supplies two icons from one engine that draws one or two columns of three dots. Direct painting
 * and pixmap requests both end in drawn(), which keeps a single pixmap and redraws it when the
 * pixel size, the scale or the disabled state differs.
 */
#include "features/toolbox/presentation/shared/overflow_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace velk {

namespace {

// Draws the dots at whatever size is asked for, and keeps the last drawing for the next paint (a
// list paints one per row). Not a pixmap icon: those go through QPixmapCache, whose flush timer
// wakes the idle process.
class DotsIconEngine : public QIconEngine {
public:
    DotsIconEngine(const QColor& color, int columns) : m_color(color), m_columns(columns) {}
    // The copy takes the kept drawing along; QPixmap shares its data, so this costs little.
    QIconEngine* clone() const override { return new DotsIconEngine(*this); }
    QString key() const override { return QStringLiteral("velkDots"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        // The drawing is made in device pixels to stay sharp: a 24-unit square on a display with
        // ratio 2 asks for 48 pixels.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QRect square(0, 0, side, side);
        square.moveCenter(rect.center());
        painter->drawPixmap(square, drawn(qRound(side * scale), scale, mode == QIcon::Disabled));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The size is in device pixels; the caller sets the pixmap's scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        return drawn(side, scale, mode == QIcon::Disabled);
    }

private:
    QPixmap drawn(int pixels, qreal scale, bool disabled)
    {
        // The colour is not part of the check because it never changes after construction.
        if (!m_drawn.isNull() && m_drawn.width() == pixels && m_drawn.devicePixelRatio() == scale &&
            m_drawnDisabled == disabled)
            return m_drawn;
        QPixmap pixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is given its ratio and shared
            // with m_drawn. While painting, the ratio is still 1, so the coordinates below are
            // plain pixels.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            if (disabled)
                painter.setOpacity(0.38);
            const qreal size = pixels;
            // At 24 pixels the radius is 2 and the rows sit at 6, 12 and 18. A single column
            // stands at 12, two columns at 9 and 15.
            const qreal radius = size / 12.0;
            const qreal step = size / 4.0;
            for (int column = 0; column < m_columns; ++column) {
                const qreal x =
                    m_columns == 1 ? size / 2.0 : size / 2.0 + (column == 0 ? -1 : 1) * size / 8.0;
                for (int row = 0; row < 3; ++row)
                    painter.drawEllipse(QPointF(x, step * (row + 1)), radius, radius);
            }
        }
        pixmap.setDevicePixelRatio(scale);
        m_drawn = pixmap;
        m_drawnDisabled = disabled;
        return pixmap;
    }

    QColor m_color;
    int m_columns;
    QPixmap m_drawn;
    bool m_drawnDisabled = false;
};

} // namespace

QIcon overflowIcon(const QColor& color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new DotsIconEngine(color, 1));
}

QIcon dragGripIcon(const QColor& color)
{
    return QIcon(new DotsIconEngine(color, 2));
}

} // namespace velk
