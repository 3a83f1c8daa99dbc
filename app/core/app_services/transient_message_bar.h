#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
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
    // The same with one action at the trailing end (share, say); pressing it hides the bar and
    // runs the action. A later message without one removes it.
    void showMessage(const QString& text, const QString& actionLabel, std::function<void()> action);
    QString text() const;
    // The action's button while a message with one is shown; none otherwise.
    QPushButton* actionButton() const;
    // Shown, whether or not its window is on screen yet.
    bool isShowing() const { return !isHidden(); }
    // The running hide timer, for tests that end the display time by hand.
    QTimer* hideTimer() const { return m_timer; }

    // The bar of the window that holds the widget; none outside the application's root.
    static TransientMessageBar* of(const QWidget* widget);
    // Shows the text in the bar of the widget's window; does nothing without one.
    static void show(const QWidget* context, const QString& text);
    static void show(const QWidget* context, const QString& text, const QString& actionLabel,
                     std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureContent();
    void restyle();
    void place();

    QLabel* m_label = nullptr;
    QPushButton* m_action = nullptr;
    std::function<void()> m_onAction;
    QTimer* m_timer;
};

} // namespace velk
