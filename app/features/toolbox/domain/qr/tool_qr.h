#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velk {

// A QR symbol as the encoder gives it: `size` modules a side, row by row, one byte per module
// whose lowest bit is set for a dark module.
struct QrSymbol {
    int size = 0;
    int version = 0;
    QByteArray modules;

    bool dark(int x, int y) const { return (modules.at(y * size + x) & 1) != 0; }
    bool operator==(const QrSymbol&) const = default;
};

// The bytes a version 40 symbol holds at error correction level M.
inline constexpr int toolQrByteCapacity = 2331;

// The text exactly as given (not trimmed) in byte mode over its UTF-8, level M, in the smallest
// version that holds it; none when it does not fit version 40 or the encoder refuses it.
std::optional<QrSymbol> validateToolQr(const QString& text);

// The same at error correction level L, for codes shown on a screen to a camera nearby (pairing
// codes): the smallest version that holds the text in byte mode; none when it does not fit.
std::optional<QrSymbol> encodeQrLevelL(const QString& text);

// One code a scanner found in an image or a camera frame.
struct ScannedCode {
    enum class Format { qr, other };
    Format format = Format::other;
    QString text;
};

// The text of the first QR code with a text; codes of other formats are ignored.
std::optional<QString> qrValue(const std::optional<QList<ScannedCode>>& result);

} // namespace velk
