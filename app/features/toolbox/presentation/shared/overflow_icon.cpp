#include "features/toolbox/presentation/shared/overflow_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace velk {

namespace {

QIcon dots(const QColor& color, int size, int columns)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal radius = size / 12.0;
    const qreal step = size / 4.0;
    for (int column = 0; column < columns; ++column) {
        const qreal x = columns == 1 ? size / 2.0 : size / 2.0 + (column == 0 ? -1 : 1) * size / 8.0;
        for (int row = 0; row < 3; ++row)
            painter.drawEllipse(QPointF(x, step * (row + 1)), radius, radius);
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon overflowIcon(const QColor& color, int size)
{
    return dots(color, size, 1);
}

QIcon dragGripIcon(const QColor& color, int size)
{
    return dots(color, size, 2);
}

} // namespace velk
