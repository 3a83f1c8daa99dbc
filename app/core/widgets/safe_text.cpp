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
    drawPlainLine(painter, rect, alignment, text, widgetDirection,
                  text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void drawPlainLine(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                   Qt::LayoutDirection widgetDirection, Qt::LayoutDirection textDirection)
{
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(widgetDirection, alignment & Qt::AlignHorizontal_Mask);
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    QTextOption option(horizontal | (vertical ? vertical : Qt::AlignVCenter));
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(textDirection);
    painter.save();
    painter.setLayoutDirection(option.textDirection());
    painter.drawText(QRectF(rect), text, option);
    painter.restore();
}

Qt::LayoutDirection plainTextDirection(const QString& text, Qt::LayoutDirection fallback)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return fallback;
}

Qt::LayoutDirection paragraphDirection(const QString& text, Qt::LayoutDirection window)
{
    if (window == Qt::RightToLeft) {
        for (const QChar c : text) {
            if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
                return Qt::RightToLeft;
        }
    }
    return plainTextDirection(text, window);
}

} // namespace velk

#include <QGuiApplication>
#include <QLabel>

namespace velk {

void followTextDirection(QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    const Qt::LayoutDirection window =
        parent ? parent->layoutDirection() : QGuiApplication::layoutDirection();
    label->setLayoutDirection(paragraphDirection(label->text(), window));
}

} // namespace velk
