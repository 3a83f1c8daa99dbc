#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velk {

// The picture of a window taken just before its theme changes, laid over the window while the new
// theme is applied under it and faded out over kDurationMs. Input passes through to the window
// meanwhile. Without animation (reduced motion, a window not on screen) the change is applied
// alone and no picture is taken.
class ThemeCrossFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    // Applies the change under a fade of `window`; a fade still running there ends at once first.
    // Returns the fade, or none when the change was applied without one.
    static ThemeCrossFade* run(QWidget* window, const std::function<void()>& apply);
    // The fade running over the window, if any.
    static ThemeCrossFade* runningOver(const QWidget* window);

    // How much of the old picture still shows, from 1 down to 0.
    double opacity() const { return m_opacity; }
    QVariantAnimation* animation() const { return m_animation; }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeCrossFade(QWidget* window, QPixmap picture);

    QPixmap m_picture;
    double m_opacity = 1.0;
    QVariantAnimation* m_animation;
};

} // namespace velk
