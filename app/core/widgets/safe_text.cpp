#include "core/widgets/safe_text.h"

#include <QTextDocument>

namespace velk {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString escapeMnemonic(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

} // namespace velk

#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace velk {

void drawPlainLine(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                   Qt::LayoutDirection widgetDirection)
{
    const Qt::Alignment horizontal = QStyle::visualAlignment(widgetDirection, alignment & Qt::AlignHorizontal_Mask);
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    QTextOption option(horizontal | (vertical ? vertical : Qt::AlignVCenter));
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.save();
    painter.setLayoutDirection(option.textDirection());
    painter.drawText(QRectF(rect), text, option);
    painter.restore();
}

} // namespace velk
