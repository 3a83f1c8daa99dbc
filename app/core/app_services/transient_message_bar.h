#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace velk {

// A short message shown at the bottom of the window that goes away by itself; a new message
// replaces the one shown. It floats over its parent and follows the parent's size.
class TransientMessageBar : public QWidget {
    Q_OBJECT
public:
    // The standard display time before the bar hides itself.
    static constexpr int kDisplayMs = 4000;

    explicit TransientMessageBar(QWidget* parent);

    void showMessage(const QString& text);
    QString text() const;
    // Shown, whether or not its window is on screen yet.
    bool isShowing() const { return !isHidden(); }
    // The running hide timer, for tests that end the display time by hand.
    QTimer* hideTimer() const { return m_timer; }

    // The bar of the window that holds the widget; none outside the application's root.
    static TransientMessageBar* of(const QWidget* widget);
    // Shows the text in the bar of the widget's window; does nothing without one.
    static void show(const QWidget* context, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label;
    QTimer* m_timer;
};

} // namespace velk
