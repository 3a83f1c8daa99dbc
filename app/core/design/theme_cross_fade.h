#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velk {

// The picture of a window taken just before its theme changes, laid over the window while the new
// theme is applied under it and faded out over kDurationMs. Input passes through to the window
// meanwhile. The old picture is the window's last frame where the platform keeps it whole (else the
// window drawn afresh); the fade's first frame draws the window under it once in the new theme and
// keeps that picture, and later frames blend the two pictures without drawing the window again.
// Without animation (reduced motion, a window not on screen) the change is applied alone and no
// picture is taken.
class ThemeCrossFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;
    // How far the fade's first frame stands beyond the time the change took to apply: one frame.
    static constexpr int kFirstStepMs = 16;
    // How long memory made ahead for a fade's pictures waits for the fade.
    static constexpr int kKeepRoomsMs = 3000;

    // Makes the memory for a fade's two pictures of `window` ahead, off the UI thread, while the
    // change cannot be applied yet (its choice is being saved): a whole window's copy first touched
    // in the change itself cost tens of milliseconds of page faults before the first frame.
    static void prepare(QWidget* window);
    // How many pictures went into memory that prepare() made.
    static int picturesInPreparedMemory();

    // Applies the change under a fade of `window`; a fade still running there gives way to the new
    // one, which starts from what it showed. Returns the fade, or none when the change was applied
    // without one.
    static ThemeCrossFade* run(QWidget* window, const std::function<void()>& apply);
    // The fade running over the window, if any.
    static ThemeCrossFade* runningOver(const QWidget* window);

    // How much of the old picture still shows, from 1 down to 0.
    double opacity() const { return m_opacity; }
    QVariantAnimation* animation() const { return m_animation; }
    // The window as it was.
    const QImage& picture() const { return m_picture; }
    // The window in the new theme as the fade's first frame drew it; none before that frame, or
    // where the platform does not keep a window's frame whole (the window is then drawn at every
    // frame of the fade).
    const QImage& nextPicture() const { return m_next; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeCrossFade(QWidget* window, QImage picture);
    // What the fade shows now.
    QImage shown() const;

    QImage m_picture;
    QImage m_next;
    double m_opacity = 1.0;
    // A frame of the window is being drawn: its picture under the fade is the screen's.
    bool m_inFrame = false;
    QVariantAnimation* m_animation;
};

} // namespace velk
