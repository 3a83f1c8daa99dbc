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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshToolTip();
    QString m_autoToolTip;
};

} // namespace velk
