#pragma once

#include <QLabel>

namespace velk {

// The rail's tooltip: a small plain label that the home page places itself (beside the rail,
// centred on the item), since Qt's own tooltips always open below the pointer.
class RailTooltip : public QLabel {
    Q_OBJECT
public:
    explicit RailTooltip(QWidget* parent);

    // Shows the text with its top-left corner at the point (parent coordinates).
    void showAt(const QString& text, QPoint topLeft);
    // The size the text needs, for placing it before it is shown.
    QSize sizeFor(const QString& text) const;

private:
    void restyle();
};

} // namespace velk
