#pragma once

#include <QLayout>

namespace velk {

// One column that takes the whole width it is given up to a maximum and stays centred beyond it,
// at the top. A box layout with a centring alignment gives the column its preferred width
// instead, so a page with little text in it collapses to a strip and one laid out while hidden
// keeps the width it had.
class CentredColumnLayout : public QLayout {
public:
    CentredColumnLayout(QWidget* column, int maxWidth, QWidget* parent);
    ~CentredColumnLayout() override;

    void setMaxWidth(int width);
    int maxWidth() const { return m_maxWidth; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int columnWidth(int available) const;

    QLayoutItem* m_item = nullptr;
    int m_maxWidth;
};

} // namespace velk
