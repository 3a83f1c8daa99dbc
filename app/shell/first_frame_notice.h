#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velk {

// A one-shot completion without a value: fires once, when the main window's first frame has been
// drawn. Whoever asks after it has fired is answered at once.
class FirstFrameNotice : public QObject {
    Q_OBJECT
public:
    explicit FirstFrameNotice(QObject* parent = nullptr);

    bool isDone() const { return m_done; }
    // Completes the notice; later calls change nothing.
    void markDone();
    // Runs the step once the notice has completed (now, when it already has), while receiver lives.
    void whenDone(QObject* receiver, std::function<void()> step);

    // Completes the notice once a first paint in the widget's window has finished.
    void watchFirstPaint(QWidget* widget);

signals:
    void done();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_done = false;
    QPointer<QWidget> m_watched;
};

} // namespace velk
