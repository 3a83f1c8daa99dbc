#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// What task and report files share: the size limit, the strict reader of a file's JSON object,
// the text-member rule and the one time form both write.

// The largest development file read, in bytes.
inline constexpr qsizetype developmentFileMaxBytes = 32768;

// The file's JSON object when it is at most developmentFileMaxBytes long, strict UTF-8 holding
// one JSON object whose "kind" is `kind` and whose "version" is the integer 1. Throws
// DevelopmentFormatError ("Development file is too large", "Unrecognized development file") or
// the parser's JsonFormatError.
JsonValue readDevelopmentFile(const QByteArray& bytes, QStringView kind);

// The member `key` of the object when it is a text that is not blank, at most `limit` code
// points long and free of control characters other than tab and line feed; returned untrimmed.
// Throws DevelopmentFormatError "Invalid <key>" otherwise.
QString readDevelopmentText(const JsonValue& object, const QString& key, qsizetype limit);

// True when the text holds no control character but tab and line feed (U+007F counts as one).
bool isDevelopmentTextClean(QStringView text);

// The time as both files write it: UTC, milliseconds, three more digits when there are
// microseconds, and "Z" ("2025-03-04T05:06:07.089Z").
QString developmentTimeText(const Instant& time);
// An ISO-8601 time as the files carry it; none when it does not read.
std::optional<Instant> parseDevelopmentTime(QStringView text);

} // namespace velk
