#pragma once

#include <QPushButton>

namespace velk {

// A push button whose label ends in an ellipsis when the button is given less than its text
// needs, with the whole text in its tool tip; the plain style keeps the text centred and cuts it
// at both ends. It asks for its whole text (sizeHint) but can be made as narrow as a few letters.
class ElidingPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidingPushButton(QWidget* parent = nullptr);
    explicit ElidingPushButton(const QString& text, QWidget* parent = nullptr);

    // The label as drawn at the current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshToolTip();
    QString m_autoToolTip;
};

} // namespace velk
