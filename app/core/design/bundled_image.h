#pragma once

#include <QImage>
#include <QString>

namespace velk {

// Reads one of the application's own PNG files (logo, marks, site icons) with the toolkit's built-in
// reader. A reader left to guess the format asks every image plugin first, which loads all of them
// with their libraries; the shipped files are PNG, so nothing is guessed. An unreadable file gives a
// null image.
QImage readBundledPng(const QString& path);

} // namespace velk
