#pragma once

#include <QAbstractButton>

namespace velk {

// A filter chip: a rounded, checkable label; selected it fills with the secondary container colour.
// No check mark is drawn. Toggling reports through QAbstractButton::toggled; screens decide what a
// group of chips means (one at a time, none at all).
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kPadding = 16;
    static constexpr int kRadius = 8;

    explicit FilterChip(const QString& label, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};

} // namespace velk
