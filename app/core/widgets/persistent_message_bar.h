#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace velk {

class ElidedLabel;

// A message that stays at the bottom of its host until the user acts on it or closes it: the text,
// an optional action and a close button. A new message replaces the one shown. (Short notices that
// go away by themselves use the shell's transient bar.)
class PersistentMessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    static constexpr int kMaxWidth = 560;
    static constexpr int kRadius = 8;

    explicit PersistentMessageBar(QWidget* host);
    ~PersistentMessageBar() override;

    // Shows the text; with an action label, a button that runs the action and then closes the bar.
    void showMessage(const QString& text, const QString& actionLabel = QString(),
                     std::function<void()> action = {});
    void dismiss();
    QString text() const;
    // Three lines by default; 0 shows the whole text, for a message whose end matters (a file name).
    void setMaxLines(int lines);
    QPushButton* actionButton() const { return m_action; }
    // Marks a widget at the bottom of a window (a composer, say) that bars of that window keep
    // clear of: while it is shown, they sit above it rather than over its controls.
    static void keepClearOf(QWidget* widget);
    // The height a shown bar takes above such a widget, the gap included; 0 while none sits there.
    // The widget gets a QEvent::DynamicPropertyChange for kRoomProperty when it changes, so what
    // runs behind it (a conversation's last line) can keep out from under the bar.
    static int roomAbove(const QWidget* widget);
    static constexpr char kRoomProperty[] = "velkMessageBarRoom";
    QToolButton* closeButton() const { return m_close; }

signals:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();
    // Tells the widgets kept clear of how much room the bar takes above them (only `above`).
    void reportRoom(QWidget* above, int room);
    void restyle();

    ElidedLabel* m_label;
    QList<QPointer<QWidget>> m_watched;
    QPushButton* m_action;
    QToolButton* m_close;
    std::function<void()> m_run;
};

} // namespace velk
