#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace velk {

// An on/off switch: a track with a sliding thumb. The slide is skipped under reduced motion.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;
    static constexpr int kMinimumHit = 48;
    static constexpr int kSlideMs = 150;

    explicit AppSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kTrackWidth + 4, kMinimumHit}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the thumb is: 0 off, 1 on; in between while it slides.
    qreal thumbPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void slideTo(bool on);

    qreal m_position = 0;
    QVariantAnimation* m_animation;
};

} // namespace velk
