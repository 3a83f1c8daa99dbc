#pragma once

#include "platform/qr_image_scanner.h"

#include <array>

class QIODevice;

namespace velk {

// Larger pictures are scaled down to this many pixels a side before looking for codes: enough for
// a code on a phone photo, and it bounds the memory and time one read can take.
inline constexpr int qrPictureMaxSide = 4096;

// File name endings of the picture kinds read (also what the image picker offers).
inline constexpr std::array<const char*, 11> qrPictureSuffixes = {"png", "jpg",  "jpeg", "gif", "bmp", "webp",
                                                                  "tif", "tiff", "pbm",  "pgm", "ppm"};

// Reads the QR codes in an encoded picture of those kinds, told apart by content, not by name.
// Transparent parts count as white; a larger picture is read scaled down to fit
// `qrPictureMaxSide`. Throws QrImageError when the bytes are no such picture or cannot be
// decoded. Safe on any thread.
QList<DetectedCode> readQrCodesInPicture(QIODevice* device);

} // namespace velk
