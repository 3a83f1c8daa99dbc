#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

namespace velk {

class ModalLayer;

// A modal sheet that rises from the bottom of a window over a dimmed page. It is a child of the
// window, not a nested event loop: open() returns at once and onClosed runs once when it goes away
// (a tap on the dimmed page, Escape, or close()); the sheet then deletes itself. While it is open
// the keyboard stays in it (Tab and Shift+Tab go round its controls, the page behind takes none)
// and it goes back to the control that opened the sheet when it closes.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kRadius = 28;
    static constexpr int kHandleTop = 16;
    static constexpr double kMaxHeightShare = 0.9;

    // Shows content in a sheet over the window that holds host.
    static BottomSheet* open(QWidget* host, QWidget* content, std::function<void()> onClosed = {});
    // Content that has no scrolling of its own in a scroll area as tall as the content at the
    // sheet's width: past the sheet's height it scrolls instead of squeezing its fields.
    static QWidget* scrolling(QWidget* content);

    // The most of the window's height the sheet may take, at most kMaxHeightShare; longer content
    // scrolls inside it. Details sheets use a lower share so the page stays in view.
    void setHeightShare(double share);
    double heightShare() const { return m_heightShare; }
    // The sheet takes exactly that share of the window's height, however little its content needs
    // (a list that should open at a fixed size); the content fills it.
    void setExactHeightShare(double share);
    bool exactHeight() const { return m_exactHeight; }

    QWidget* content() const { return m_content; }
    QRect sheetGeometry() const { return m_sheet; }
    // The sheet of the widget's window that is open now, if any.
    static BottomSheet* openIn(const QWidget* widget);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    BottomSheet(QWidget* window, QWidget* content, std::function<void()> onClosed);
    void place();
    // How much taller the content's scroll areas would be showing their whole lists.
    int scrolledAway(int width);

    QWidget* m_content;
    QRect m_sheet;
    double m_heightShare = kMaxHeightShare;
    bool m_exactHeight = false;
    bool m_placing = false;
    std::function<void()> m_onClosed;
    QPointer<QWidget> m_previousFocus;
    ModalLayer* m_modal;
    // The content's lists whose layout changes resize the sheet (compared, never followed).
    QSet<const QObject*> m_lists;
};

} // namespace velk
