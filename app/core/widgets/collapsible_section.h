#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace velk {

// A section whose content folds away under its header; the header is one tappable row with the
// title and a chevron showing the state.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 48;

    CollapsibleSection(const QString& title, QWidget* content, bool expanded = false,
                       QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void setTitle(const QString& title);
    QString title() const;
    // Draws the title in the style of a heading of that level (AppHeading's scale); 0 keeps the
    // default title-small row.
    void setHeadingLevel(int level);
    // Without the header's side inset, so the title lines up with text around the section.
    void setFlush(bool flush);
    QAbstractButton* header() const { return m_header; }
    QWidget* content() const { return m_content; }

signals:
    void expandedChanged(bool expanded);

private:
    QAbstractButton* m_header;
    QWidget* m_content;
    bool m_expanded;
};

} // namespace velk
