#pragma once

#include <QFrame>

class QVBoxLayout;

namespace velk {

// A rounded box inside a mode panel or a tool: an outline for grouped content, a tinted fill for
// the one figure a panel leads with, or a plain surface a step off the card's for a tool's result.
// It paints itself from the theme: a theme change repaints it and polishes nothing. Its column holds
// the content.
class PanelBox : public QFrame {
    Q_OBJECT
public:
    enum class Kind { outlined, filled, surface };

    PanelBox(Kind kind, qreal radius, int inset, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    qreal m_radius;
    QVBoxLayout* m_column;
};

} // namespace velk
