#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace velk::runner {

// The message a later start of the program sends to the one that holds the data folder: its
// command-line arguments. A frame is a four-byte tag, the payload's length (32-bit little-endian)
// and the arguments as a list of texts in the engine's standard codec.
inline constexpr qsizetype kHandOverHeaderBytes = 8;
// Above any command line the system passes to a program, so a real start always fits.
inline constexpr qsizetype kMaxHandOverPayloadBytes = 4 * 1024 * 1024;

// The frame for the arguments; empty when they do not fit.
QByteArray encodeHandOver(const QStringList& arguments);

enum class HandOverRead { Incomplete, Complete, Invalid };

// Reads the bytes received so far. Complete sets the arguments; Incomplete means more may come;
// Invalid means the bytes are not one such frame (a wrong tag, a length over the bound, bytes past
// the frame, or a payload that is not a list of texts).
HandOverRead readHandOver(const QByteArray& received, QStringList* arguments);

} // namespace velk::runner
