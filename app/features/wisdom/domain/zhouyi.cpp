/*
 * Turns the compiled-in JSON table into ZhouyiPassage values and hands them out by hexagram
 * number. The first lookup parses the text and decodes it row by row through the helpers, down to
 * labelled lines and language pairs; the result stays in a static list that later lookups index. A
 * malformed table raises std::logic_error, while a bad number from the caller raises
 * WisdomRangeError before the table is touched.
 */
#include "features/wisdom/domain/zhouyi.h"

#include "core/json/json_value.h"
#include "features/wisdom/domain/wisdom_errors.h"
#include "features/wisdom/domain/zhouyi_text.h"

#include <stdexcept>

namespace velk {

namespace {

// The table is compiled in and checked at build time and by its test, so a failed check here is a
// broken build, not bad input.
[[noreturn]] void zhouyiTableBroken(const char* what)
{
    throw std::logic_error(std::string("classical text table: ") + what);
}

QString zhouyiString(const JsonValue& value)
{
    const auto text = value.asString();
    if (!text)
        zhouyiTableBroken("a string was expected");
    return *text;
}

BilingualText zhouyiPair(const JsonValue& value)
{
    if (!value.isArray() || value.size() != 2)
        zhouyiTableBroken("a [Chinese, English] pair was expected");
    // The table puts Chinese first and BilingualText puts English first, so the two swap: element
    // 1 goes to en, element 0 to zh.
    return {zhouyiString(value.at(1)), zhouyiString(value.at(0))};
}

ZhouyiLine zhouyiLine(const JsonValue& value)
{
    if (!value.isArray() || value.size() != 3)
        zhouyiTableBroken("a [label, Chinese, English] statement was expected");
    // The label stays in front; only the texts behind it swap, element 2 becoming en and element 1
    // zh.
    return {zhouyiString(value.at(0)), {zhouyiString(value.at(2)), zhouyiString(value.at(1))}};
}

ZhouyiPassage decodeZhouyiRow(const JsonValue& row)
{
    if (!row.isArray() || row.size() < 5)
        zhouyiTableBroken("a row was expected");
    ZhouyiPassage passage;
    passage.name = {zhouyiString(row.at(1)), zhouyiString(row.at(0))};
    passage.judgment = zhouyiPair(row.at(2));
    passage.image = zhouyiPair(row.at(3));
    const JsonValue& lines = row.at(4);
    if (!lines.isArray())
        zhouyiTableBroken("the line statements were expected");
    for (const JsonValue& line : lines.values())
        passage.lines.append(zhouyiLine(line));
    // A row of five elements leaves extra empty.
    if (row.size() == 6)
        passage.extra = zhouyiLine(row.at(5));
    return passage;
}

const QList<ZhouyiPassage>& zhouyiPassages()
{
    // Initialised once, even when first callers run concurrently. If decoding throws, the static
    // stays uninitialised and the next call tries again.
    static const QList<ZhouyiPassage> passages = [] {
        const auto table = JsonValue::parse(zhouyiText());
        if (!table || !table->isArray())
            zhouyiTableBroken("the table is not a JSON array");
        QList<ZhouyiPassage> decoded;
        for (const JsonValue& row : table->values())
            decoded.append(decodeZhouyiRow(row));
        return decoded;
    }();
    return passages;
}

} // namespace

const ZhouyiPassage& Zhouyi::forNumber(int number)
{
    if (number < 1 || number > 64)
        throw WisdomRangeError(QStringLiteral("number"), number,
                               QStringLiteral("A hexagram number is 1 to 64."));
    const auto& passages = zhouyiPassages();
    if (passages.size() != 64)
        zhouyiTableBroken("64 rows were expected");
    // Rows count from 0 and hexagrams from 1, so number 64 reads index 63. The reference points
    // into the static list and outlives the call.
    return passages[number - 1];
}

const QUrl& Zhouyi::originalSource()
{
    static const QUrl url(QStringLiteral("https://zh.wikisource.org/wiki/周易"));
    return url;
}

const QUrl& Zhouyi::englishSource()
{
    static const QUrl url(QStringLiteral("https://ctext.org/book-of-changes"));
    return url;
}

const QUrl& Zhouyi::transcription()
{
    static const QUrl url(QStringLiteral("https://www.sacred-texts.com/fortunes/iching/book"));
    return url;
}

const QUrl& Zhouyi::changingLineRules()
{
    static const QUrl url(QStringLiteral("https://zh.wikisource.org/zh-hant/易學啟蒙通釋_(四庫全書本)/卷下"));
    return url;
}

} // namespace velk
