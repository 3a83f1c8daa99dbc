#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace velk::runner {

// The program's arguments for the application: without the program path, in order; an argument
// that is not valid UTF-8 becomes an empty text.
QStringList argumentsFromCommandLine(int argc, const char* const* argv);

// Whether the arguments start a sub-window (they begin with the application's sub-window marker).
bool isSubWindowLaunch(const QStringList& arguments);

// Strict UTF-8 to text: empty or invalid input gives an empty text.
QString textFromUtf8(const char* utf8);

// The window rectangle in physical pixels for a monitor of the given DPI: origin and size are
// scaled by DPI / 96 and truncated.
QRect scaledWindowRect(QPoint origin, QSize size, int dpi);

// The first argument of a sub-window's start, as the application's launch record reads it.
inline constexpr const char* kSubWindowMarker = "multi_window";

inline constexpr const char* kWindowTitle = "Velk";
inline constexpr QPoint kWindowOrigin{10, 10};
inline constexpr QSize kWindowSize{1280, 720};

} // namespace velk::runner
