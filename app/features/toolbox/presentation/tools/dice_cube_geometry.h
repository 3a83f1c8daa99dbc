#pragma once

#include <QList>
#include <QMatrix4x4>
#include <QPainterPath>
#include <QPointF>

#include <array>
#include <optional>
#include <vector>

namespace velk::dicecube {

// Angles about x and y, in radians.
struct Rotation {
    double x = 0;
    double y = 0;
    bool operator==(const Rotation&) const = default;
};

// The turn that brings a face (1 to 6) to the front; (0, 0) for none or any other value.
Rotation frontRotation(std::optional<int> face);

// How far a die's tumble has come: 1 at rest; while moving, dice wait by their position (four
// apart move in step) and ease out.
double progress(std::optional<double> motion, int index);
// +1 for an even position, −1 for an odd one: neighbours turn opposite ways.
int direction(int index);

// The whole cube's transform for a half edge `s` at progress `t`.
QMatrix4x4 viewTransform(double s, double t, bool moving, int index, Rotation from, Rotation to);

// The square (±1, ±1) scaled by s, carried by the matrix and divided by w.
std::array<QPointF, 4> projectCorners(const QMatrix4x4& transform, double s);
double cross(QPointF o, QPointF a, QPointF b);

// The outline of the cube: hull of its eight corners with softened corners.
QPainterPath roundedSilhouette(const QMatrix4x4& view, double s);

struct Face {
    int number = 1;
    QMatrix4x4 transform; // view × the face's orientation × a shift of s towards the viewer
    std::array<QPointF, 4> corners;
    double facing = 0; // the share of the face's true area the viewer sees
};
// The faces turned towards the viewer, in face order.
std::vector<Face> visibleFaces(const QMatrix4x4& view, double s);

// Pip positions of a face, in units of 0.49 s from its centre (y grows downwards).
const QList<QPointF>& pips(int face);

} // namespace velk::dicecube
