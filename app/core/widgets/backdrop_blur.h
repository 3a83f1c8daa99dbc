#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QPainter;
class QRectF;
class QWidget;

namespace velk {

// Blurs an image in place: `passes` box blurs of `radius` pixels across and then down, which
// together come close to a Gaussian. Edges repeat their outermost pixels.
void boxBlur(QImage& image, int radius, int passes = 3);

// Frosted glass for a translucent widget (the frame) floating over a sibling (the source): the
// frame paints a blurred copy of what the source shows under it. Widgets have no backdrop filter,
// so the source's pixels under the frame are drawn again, at a quarter of their size, into an
// image that is blurred and drawn back scaled up. The copy is made on a timer after the frame was
// painted (whatever repaints under a translucent frame repaints the frame too), at most once a
// frame, and blurred again only when the copy changed; so a conversation that scrolls or streams
// under it costs one small drawing per frame and nothing while it is still.
class BackdropBlur : public QObject {
    Q_OBJECT
public:
    static constexpr double kScale = 0.25;
    static constexpr int kFrameMs = 16;

    // `sigma` is the blur's strength in logical pixels, the same in both directions.
    BackdropBlur(QWidget* frame, double sigma);

    void setSource(QWidget* source);
    QWidget* source() const { return m_source; }
    // Off (high contrast): nothing is copied or drawn.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // From the frame's paint event: draws the blurred copy over `target` (frame coordinates, the
    // caller clips to its shape) and asks for a fresh copy on the next frame.
    void paint(QPainter& painter, const QRectF& target);

    // The last blurred copy, small; null before the first or while off.
    QImage image() const { return m_blurred; }
    // How often the source was copied, and how often a changed copy was blurred.
    int copies() const { return m_copies; }
    int blurs() const { return m_blurs; }
    // A copy is asked for (the frame was painted since the last one).
    bool pending() const { return m_timer.isActive(); }
    // Copies now (tests and a caller that knows the source changed).
    void refresh();

private:
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_source;
    double m_sigma;
    bool m_enabled = true;
    QTimer m_timer;
    QImage m_copy;
    QImage m_blurred;
    // Where the copy lies, in the frame's coordinates.
    QRect m_copied;
    int m_copies = 0;
    int m_blurs = 0;
};

} // namespace velk
