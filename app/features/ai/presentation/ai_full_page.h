#pragma once

#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class ElidedLabel;
class PageTopBar;

// The frame of the model service's full pages: a top bar with back and a one-line title, over a
// scrolling column centred and at most 720 wide. Pages put their content into column().
class AiFullPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;

    explicit AiFullPage(QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QVBoxLayout* column() const { return m_columnLayout; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QToolButton* backButton() const { return m_back; }

    // What back does; by default it pops the page when it is on top.
    virtual void goBack();

    // A widget at the end of the top bar (an action such as Save).
    void addTopBarAction(QWidget* action);
    // A widget right under the top bar, outside the scrolling column (a progress line); it keeps its
    // room while hidden.
    void setUnderBar(QWidget* widget);
    // Lays the column out at once, down to the room the scroll area gives it, instead of over the
    // event-loop turns its layout requests take: a column that grew by many widgets would be drawn
    // squeezed into its old height in between.
    void settleColumn();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyleFrame();
    void placeColumn();

    PageTopBar* m_topBar;
    QToolButton* m_back;
    ElidedLabel* m_title;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
};

} // namespace velk
