#pragma once

#include <QString>

namespace velk {

// The classical text table as JSON: an array of 64 rows in King Wen order, one row per line. Each
// row holds the Chinese name (traditional characters), the pinyin name, the judgment [Chinese,
// English], the Image [Chinese, English], the six line statements bottom first as [label,
// Chinese, English], and, in rows 1 and 2 only, the all-lines-moving statement in the same form.
// The Chinese is the received text; the English the 1882 translation. Built into the library from
// zhouyi_text.json.
QString zhouyiText();

} // namespace velk
