#pragma once

#include <QScrollArea>

class QHBoxLayout;

namespace velk {

// The frame of the personal menu's destination: a vertical scroll with the page insets of the
// width, holding its child at the top on the start side, at most 720 wide.
class DestinationPage : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 720;

    explicit DestinationPage(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // The bottom safe-area inset, added to the bottom inset.
    void setBottomSafeInset(int inset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyInsets();

    QWidget* m_child;
    QHBoxLayout* m_row;
    int m_bottomSafeInset = 0;
};

} // namespace velk
