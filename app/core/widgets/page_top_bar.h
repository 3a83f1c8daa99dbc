#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace velk {

class ElidedLabel;

// The bar over a full page: a back arrow (object name "back") that points the way the page came
// from, a one-line title ("pageTitle") and room for actions at the end.
class PageTopBar : public QWidget {
    Q_OBJECT
public:
    explicit PageTopBar(std::function<void()> onBack, QWidget* parent = nullptr);

    QToolButton* backButton() const { return m_back; }
    ElidedLabel* title() const { return m_title; }
    void addAction(QWidget* action);
    // The title's style and the arrow from the current theme and layout direction; the page calls
    // it when either changes.
    void restyle();

private:
    QToolButton* m_back;
    ElidedLabel* m_title;
};

// Sets a top bar's side paddings by start and end on the sides its direction puts them: layout
// margins do not mirror, which left an arrow's narrow padding on the far side in right to left.
// Callers set it again when the bar's direction changes.
void setTopBarPadding(QWidget* bar, int start, int end);

} // namespace velk
