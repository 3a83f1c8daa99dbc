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
    QToolButton* closeButton() const { return m_close; }

signals:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void restyle();

    ElidedLabel* m_label;
    QList<QPointer<QWidget>> m_watched;
    QPushButton* m_action;
    QToolButton* m_close;
    std::function<void()> m_run;
};

} // namespace velk
