#pragma once

#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class ElidedLabel;
class PageTopBar;

// The frame of the toolbox's full pages: a top bar with the back action and a one-line title,
// then one scrolling column, centred and at most `maxWidth` wide, padded by the page insets of
// the width it gets. Going back pops the page from the window's navigator.
class ManagePageFrame : public QWidget {
    Q_OBJECT
public:
    explicit ManagePageFrame(int maxWidth, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // The column the page fills; items are stacked top to bottom.
    QVBoxLayout* body() const { return m_body; }
    QWidget* bodyWidget() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QToolButton* backButton() const { return m_back; }
    // Extra actions at the end of the top bar.
    void addAction(QWidget* action);

    QSize sizeHint() const override { return {720, 640}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goBack();
    void restyle();
    void placeColumn();

    int m_maxWidth;
    PageTopBar* m_bar;
    QToolButton* m_back;
    ElidedLabel* m_title;
    QScrollArea* m_scroll;
    QWidget* m_viewport;
    QWidget* m_content;
    QVBoxLayout* m_body;
};

} // namespace velk
