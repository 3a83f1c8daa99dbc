#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

#include <optional>

class QPainter;

namespace velk {

// One toothed wheel of the dial's movement, in the dial's 100 × 100 frame.
struct Wheel {
    int teeth = 8;
    QPointF centre;
    qreal radius = 4; // the pitch radius

    qreal toothDepth() const { return teeth == 8 ? 0.82 : 0.58; }
    qreal rootRadius() const { return radius - toothDepth(); }
    qreal tipRadius() const { return radius + toothDepth(); }
    int spokeWindows() const { return teeth == 24 ? 4 : 3; }

    // The toothed rim with its spoke windows cut out (even-odd), built once per wheel.
    const QPainterPath& outline() const;
    // Draws the wheel turned by `turns` (clockwise positive) with shading that turns with it.
    void paint(QPainter& painter, const QColor& base, qreal turns) const;
    // The same, from a picture of the wheel at rest kept per colour and scale.
    void paintTurned(QPainter& painter, const QColor& base, qreal turns) const;
    // The wheel at rest, centred in a square image at this many device pixels a frame unit.
    QImage sprite(const QColor& base, qreal pixelsPerUnit) const;

    static QPainterPath cutWheel(const Wheel& wheel);
};

// The small gear train seen through a window in the lower half of the dial: the window is part of
// the seldom repainted face, the wheels turn with every new time. Outlines are built once.
struct ClockDialMovement {
    static const Wheel& small();
    static const Wheel& medium();
    static const Wheel& large();
    static qreal mediumPhase();
    static qreal smallPhase();
    static const QPainterPath& window();

    // The phase of the driven wheel, in turns, at which a gap of it faces a tooth of the driver.
    static qreal meshPhase(const Wheel& driver, const Wheel& driven, qreal driverPhase);
    // The rotation of each wheel, in turns, at wall-clock seconds (none: the rest phases).
    struct Turns {
        qreal small, medium, large;
    };
    static Turns turnsAt(std::optional<double> seconds);

    static void paintWindow(QPainter& painter, const QColor& faceColor, const QColor& trimColor);
    static void paintWheels(QPainter& painter, const QColor& trimColor, std::optional<double> seconds);
};

} // namespace velk
