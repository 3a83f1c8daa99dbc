/*
 * Builds the text forms of drag and drop details, joining the items' own texts with commas and
 * printing positions through offsetText().
 */
#include "tarvel/presentation/drop_details.h"

#include <QStringList>

namespace velk::tarvel {

// One decimal is kept: (12.34, 5) gives "Offset(12.3, 5.0)".
QString offsetText(QPointF offset)
{
    return QStringLiteral("Offset(%1, %2)").arg(offset.x(), 0, 'f', 1).arg(offset.y(), 0, 'f', 1);
}

QString DragDetails::toString() const
{
    QStringList previews;
    for (const DropItemPreview& preview : items)
        previews << preview.toString();
    return QStringLiteral("DragDetails(items: [%1], localPosition: %2, globalPosition: %3)")
        .arg(previews.join(QStringLiteral(", ")), offsetText(localPosition), offsetText(globalPosition));
}

QString DropDetails::toString() const
{
    QStringList texts;
    for (const auto& item : items)
        texts << item->toString();
    // The operation's toString is qualified, since the plain name would find this member function,
    // which takes no argument.
    return QStringLiteral("DropDetails(items: [%1], localPosition: %2, globalPosition: %3, operation: %4)")
        .arg(texts.join(QStringLiteral(", ")), offsetText(localPosition), offsetText(globalPosition),
             tarvel::toString(operation));
}

} // namespace velk::tarvel
