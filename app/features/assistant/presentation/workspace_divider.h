#pragma once

#include <QWidget>

#include <functional>

namespace velk {

// The draggable, keyboard-movable edge of an assistant pane. Horizontal: a bar between panes
// side by side, moved left and right; vertical: the composer's handle, moved up and down. The
// callback takes a change in logical pixels, positive when the pane it serves grows.
class WorkspaceDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int step = 8;

    // The label is read again after every UI language change.
    WorkspaceDivider(Qt::Orientation axis, std::function<QString()> label,
                     std::function<void(double)> onChanged, bool reversed = false, QWidget* parent = nullptr);
    WorkspaceDivider(Qt::Orientation axis, const QString& label, std::function<void(double)> onChanged,
                     bool reversed = false, QWidget* parent = nullptr);

    bool horizontal() const { return m_axis == Qt::Horizontal; }
    bool hovered() const { return m_hovered; }
    bool focused() const { return m_focused; }
    QString label() const { return m_label; }

    // Applies the direction rules: negated when right-to-left (horizontal only) differs from
    // `reversed`.
    void move(double delta);
    // The accessibility actions grow and shrink the pane whatever the direction.
    void grow(double delta);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double along(const QPointF& point) const { return horizontal() ? point.x() : point.y(); }
    void setLabel(const QString& label);

    Qt::Orientation m_axis;
    QString m_label;
    std::function<void(double)> m_onChanged;
    bool m_reversed;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_dragging = false;
    double m_lastDrag = 0;
};

} // namespace velk
