#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velk {

class AppHeading;

// A titled section: its heading, then its children, 8 apart, over the full width.
class AppTextSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    AppTextSection(const QString& title, int level, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    AppHeading* heading() const { return m_heading; }
    void setTitle(const QString& title);

private:
    QVBoxLayout* m_layout;
    AppHeading* m_heading;
};

} // namespace velk
