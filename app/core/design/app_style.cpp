#include "core/design/app_style.h"

#include "core/design/app_button_styles.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace velk {

namespace app_style_style {
// What the style sheet's push buttons leave between icon and text as drawn (Qt reserves 4, the
// text's box starts nearer).
constexpr int qtIconGap = 2;
} // namespace app_style_style

void setIconBesideText(QAbstractButton* button, const QIcon& icon, int size)
{
    // Qt's own gap reads as touching. The rest of the token's gap is clear room on both sides of the
    // glyph, so it holds whichever side of the text the icon stands on.
    const int room = std::max(0, AppButtonStyles::base().iconTextGap - app_style_style::qtIconGap);
    const qreal ratio = button->devicePixelRatioF();
    QIcon padded;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        const QPixmap glyph = icon.pixmap(QSize(size, size), ratio, mode);
        QPixmap canvas(QSize(size + 2 * room, size) * ratio);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.drawPixmap(QPointF(room, 0), glyph);
        painter.end();
        padded.addPixmap(canvas, mode);
    }
    button->setIcon(padded);
    button->setIconSize(QSize(size + 2 * room, size));
}

} // namespace velk
