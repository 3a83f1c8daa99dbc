#pragma once

#include <QComboBox>

namespace velk {

// A drop-down whose shown choice ends in an ellipsis when the box is too narrow for it, with the
// whole choice in its tool tip; the plain style would cut it mid-letter.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The current choice as drawn at the current width.
    QString shownText() const;
    // True while a key or a wheel turn on the closed box is changing its choice: the box then steps
    // through the choices, so an entry that opens a dialog waits until it is picked from the list.
    bool steppingWhileClosed() const { return m_steppingWhileClosed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void refreshToolTip();
    QString m_autoToolTip;
    bool m_steppingWhileClosed = false;
};

} // namespace velk
