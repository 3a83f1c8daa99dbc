#pragma once

#include <QLayout>
#include <QList>

namespace velk {

// Children side by side in their natural sizes, wrapping to a new row when the width runs out.
// Rows start at the leading edge, so the flow mirrors in right-to-left text, or stand centred.
// A child wider than the row is cut to it and, when its height follows its width, given the height
// for that width (a nested flow that wraps in turn).
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    // Each row centred in the width instead of starting at the leading edge.
    void setCentred(bool centred);
    bool centred() const { return m_centred; }
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
    bool m_centred = false;
};

} // namespace velk
