#pragma once

#include "features/toolbox/domain/clock/wall_time.h"
#include "features/toolbox/domain/clock/world_clock_city.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <optional>

class QPainter;

namespace velk {

enum class DialHandsShape { feuille, sword, needle };
enum class DialMarkers { roman, numerals, han, batons, facets };

// Each clock city's own look; a clock without a city takes the last row.
struct DialStyle {
    QRgb accent = 0xFF8B7463;
    DialHandsShape hands = DialHandsShape::sword;
    DialMarkers markers = DialMarkers::numerals;
    friend bool operator==(const DialStyle&, const DialStyle&) = default;
};
DialStyle dialStyle(std::optional<WorldClockCity> city);

// The face, ink and trim colours of a style by day or by night.
struct DialColors {
    QColor face, ink, trim;
    friend bool operator==(const DialColors&, const DialColors&) = default;
};
DialColors dialColors(QRgb accent, bool night);
// Night for the place's night phases, and always in a dark theme.
bool dialIsNight(const WallTime& time, bool darkTheme);

// The place's wall time counted as if it were UTC, in seconds: what the hands show.
double dialSeconds(const WallTime& time);
// Hand directions in degrees clockwise from 12 o'clock.
struct DialHandAngles {
    double hour, minute, second;
};
DialHandAngles dialHandAngles(double seconds);

// The face painter: a value compared with its predecessor to decide on a repaint.
struct DialFace {
    QString label;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    DialStyle style;
    DialColors colors;
    bool night = false;

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const DialFace& previous) const { return !(previous == *this); }
    friend bool operator==(const DialFace&, const DialFace&) = default;
};

// The hands painter, with the wheels of the movement. The second hand shows `seconds`; the hour
// and minute hands and the wheels show `tickSeconds`, the last time given, as their glide within
// a second moves them by a small fraction of a pixel (none: `seconds`).
struct DialHands {
    double seconds = 0;
    std::optional<double> tickSeconds;
    bool animationsDisabled = false;
    DialHandsShape hands = DialHandsShape::sword;
    QColor ink, trim;

    double tick() const { return tickSeconds.value_or(seconds); }
    void paint(QPainter& painter, const QSizeF& size) const;
    // The wheels in the window; the hands over them.
    void paintWheels(QPainter& painter, const QSizeF& size) const;
    void paintHands(QPainter& painter, const QSizeF& size) const;
    // The hour and minute hands, and the second hand with the centre's caps.
    void paintTickHands(QPainter& painter, const QSizeF& size) const;
    void paintSecondHand(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const DialHands& previous) const
    {
        return previous.seconds != seconds || previous.tick() != tick() ||
               previous.animationsDisabled != animationsDisabled || previous.hands != hands ||
               previous.ink != ink || previous.trim != trim;
    }
    // What the hands and the wheels cover on a dial of this side, in its pixels: the part a new
    // time paints again.
    QRegion region(qreal side) const { return secondRegion(side) + tickRegion(side); }
    // The second hand with the centre's caps.
    QRegion secondRegion(qreal side) const;
    // The hour and minute hands and, unless they stand still, the wheels' window.
    QRegion tickRegion(qreal side) const;
    // The wheels' window's box on a dial of this side, in its pixels.
    static QRect wheelsRect(qreal side);
    friend bool operator==(const DialHands&, const DialHands&) = default;
};

// The analogue dial of one clock card. The face is painted once into a cache (per size, device
// pixel ratio and face painter) and again only when its painter changes; each new time draws the
// wheels and the hour and minute hands over a copy of it once, and repaints only where the hands
// and the wheels were and are; a glide's frames then copy that picture under the second hand. The hands glide
// to each new time over 220 ms (ease-out cubic) at a modest frame rate shared by every dial, over the last
// second only of a longer jump, and jump at once for another city or UTC offset, when the platform asks for
// reduced motion and while no part of the dial is on screen.
class WorldClockDial : public QWidget {
    Q_OBJECT
public:
    WorldClockDial(const WallTime& time, qreal size, std::optional<WorldClockCity> city, const QString& label,
                   QWidget* parent = nullptr);
    ~WorldClockDial() override;

    void setTime(const WallTime& time);
    void setCity(std::optional<WorldClockCity> city);
    void setLabel(const QString& label);
    void setDialSize(qreal size);

    const DialFace& face() const { return m_face; }
    const DialHands& hands() const { return m_hands; }
    // How often the face was painted into its cache, the wheels and the hour and minute hands over
    // it into theirs, and the dial painted (tests).
    int facePaints() const { return m_facePaints; }
    int tickPaints() const { return m_tickPaints; }
    int handsPaints() const { return m_handsPaints; }
    // Whether the hands are gliding toward the last time given.
    bool gliding() const;
    // The glide's frames: every dial moves on the same timer.
    static constexpr int kGlideFrameMs = 40;
    QSize sizeHint() const override;

    // The shown value for an animated one and its target: a long jump glides over its last second.
    static double shownSeconds(double animated, double target) { return std::max(animated, target - 1.0); }
    // Whether a glide with this far still to go on a dial of this side may end at once: the second
    // hand's tip would move less than a quarter of a pixel more.
    static bool glideRestIsInvisible(double secondsLeft, qreal side);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class DialGlide;
    void rebuildFace();
    void setShown(double seconds);
    // Moves the glide on to this moment (ms on the glide's clock); false once it has ended.
    bool glideTo(qint64 nowMs);

    WallTime m_time;
    qreal m_size;
    std::optional<WorldClockCity> m_city;
    QString m_label;
    DialFace m_face;
    DialHands m_hands;
    QPixmap m_faceCache;
    bool m_faceDirty = true;
    // The face with the wheels, the hour and the minute hand at the last time given, made again
    // when that time or the look changes: a glide's frames copy it and draw the second hand.
    QPixmap m_tickCache;
    std::optional<DialHands> m_tickCacheFor;
    int m_tickFace = -1; // the face paint the tick's picture was made over
    int m_facePaints = 0;
    int m_tickPaints = 0;
    int m_handsPaints = 0;
    double m_target = 0;
    std::optional<std::pair<std::optional<WorldClockCity>, int>> m_animationKey;
    // The running glide: from what value, since when (ms on the glide's clock); none at rest.
    std::optional<std::pair<double, qint64>> m_glideFrom;
    double m_animated = 0;
};

} // namespace velk
