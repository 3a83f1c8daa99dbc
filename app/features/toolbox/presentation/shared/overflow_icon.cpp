#include "features/toolbox/presentation/shared/overflow_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace velk {

namespace {

// Draws the dots into whatever rectangle is asked for. Painting goes straight to the painter:
// a pixmap icon would go through QPixmapCache, whose flush timer wakes the idle process.
class DotsIconEngine : public QIconEngine {
public:
    DotsIconEngine(const QColor& color, int columns) : m_color(color), m_columns(columns) {}
    QIconEngine* clone() const override { return new DotsIconEngine(*this); }
    QString key() const override { return QStringLiteral("velkDots"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal size = std::min(rect.width(), rect.height());
        if (size <= 0)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.38);
        const QPointF origin(rect.x() + (rect.width() - size) / 2.0, rect.y() + (rect.height() - size) / 2.0);
        const qreal radius = size / 12.0;
        const qreal step = size / 4.0;
        for (int column = 0; column < m_columns; ++column) {
            const qreal x = m_columns == 1 ? size / 2.0 : size / 2.0 + (column == 0 ? -1 : 1) * size / 8.0;
            for (int row = 0; row < 3; ++row)
                painter->drawEllipse(origin + QPointF(x, step * (row + 1)), radius, radius);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

private:
    QColor m_color;
    int m_columns;
};

} // namespace

QIcon overflowIcon(const QColor& color)
{
    return QIcon(new DotsIconEngine(color, 1));
}

QIcon dragGripIcon(const QColor& color)
{
    return QIcon(new DotsIconEngine(color, 2));
}

} // namespace velk
