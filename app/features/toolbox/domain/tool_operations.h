#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace velk {

// The text tool's line operations; the member names are also what a tool proposal may ask for.
enum class TextOperation { trim, deduplicate, sort, count };

QString textOperationName(TextOperation operation);
// Exact member name only ("Trim" is none).
std::optional<TextOperation> textOperationFromName(QStringView name);

// Why a tool's text input produced nothing: blank input, or input the tool cannot use.
enum class ToolInputError { empty, invalid };

// Lines split at CR LF, LF or CR; a final break adds no empty line and an empty text has none.
QStringList toolTextLines(QStringView text);

// The result of a line operation, always joined with LF and never ending in a break.
QString processText(QStringView text, TextOperation operation);

// Characters (grapheme clusters), words (runs of non-space) and lines, in that order.
std::array<qsizetype, 3> textCounts(QStringView text);

// The non-blank lines, trimmed, in order.
QStringList checklistLines(QStringView text);

// A tool result number: seven significant digits outside 1e-5..1e8, else up to five decimals.
QString formatToolNumber(double value);

} // namespace velk
