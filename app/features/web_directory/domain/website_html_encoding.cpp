/*
 * Turns the raw bytes of a page into text by first settling on one decoder name. decodeHtmlPage
 * takes the first source that yields such a name, and apart from byte-order marks these sources
 * give labels that htmlEncodingForLabel must resolve through the alias table. The prescan and
 * htmlEncodingAttribute walk the same bytes with one shared index, so each relies on where the
 * other leaves it. htmlContentTypeCharset and xmlDeclarationEncoding are not called here; they
 * return labels as written, which still need the lookup.
 */
#include "features/web_directory/domain/website_html_encoding.h"

#include <QList>
#include <QStringDecoder>

#include <array>

namespace velk {

namespace {

// One row of the alias table: several labels may share one decoder name. The lookup lowers its key
// and compares exactly, so a label with an upper-case letter would never match.
struct HtmlEncodingAlias {
    const char* label;
    const char* name;
};

// The HTML standard's labels for the encodings the decoder has (ISO-8859-16 and the replacement
// encoding are left out: such pages fall back).
constexpr HtmlEncodingAlias htmlEncodingAliases[] = {
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"cn-big5", "Big5"},
    {"csbig5", "Big5"},
    {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"},
    {"csksc56011987", "EUC-KR"},
    {"euc-kr", "EUC-KR"},
    {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"windows-949", "EUC-KR"},
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "windows-1252"},
};

// Exactly the five blanks HTML counts as whitespace; unlike isspace this leaves out the vertical
// tab and does not depend on the locale.
bool htmlEncodingIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Lowers ASCII letters only, so bytes of multi-byte characters pass through unchanged whatever the
// locale.
char htmlEncodingLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The standard's "get an attribute" step of the prescan; false at the end of the tag or input.
bool htmlEncodingAttribute(QByteArrayView bytes, qsizetype& i, QByteArray& name, QByteArray& value)
{
    name.clear();
    value.clear();
    const qsizetype n = bytes.size();
    // A slash between attributes counts as a blank, so "<meta / charset=x>" still reaches charset.
    while (i < n && (htmlEncodingIsSpace(bytes[i]) || bytes[i] == '/'))
        ++i;
    // The index stays on the '>' so that the caller decides how to step over it. Past this point
    // the first byte always goes into the name, so a true result means a non-empty name and an
    // index that has moved; the callers' loops need this to end.
    if (i >= n || bytes[i] == '>')
        return false;
    while (i < n) {
        const char c = bytes[i];
        // A leading '=' belongs to the name, hence the check for an empty one; only a later '='
        // starts the value.
        if (c == '=' && !name.isEmpty()) {
            ++i;
            break;
        }
        // Blanks may stand before the '='. If something else follows them, the attribute has no
        // value and the index already rests on the next name: "a b=c" gives "a" with an empty
        // value, then "b" with "c".
        if (htmlEncodingIsSpace(c)) {
            while (i < n && htmlEncodingIsSpace(bytes[i]))
                ++i;
            if (i < n && bytes[i] == '=') {
                ++i;
                break;
            }
            return true;
        }
        // The delimiter is not consumed; the next call skips the '/' or ends at the '>'.
        if (c == '/' || c == '>')
            return true;
        name.append(htmlEncodingLower(c));
        ++i;
    }
    while (i < n && htmlEncodingIsSpace(bytes[i]))
        ++i;
    // Input that stops after the '=' still reports the name, with an empty value.
    if (i >= n)
        return true;
    // Inside quotes only the same quote ends the value, so a '>' or a blank there does not close
    // the tag. Without a closing quote the value runs to the end of the input.
    if (bytes[i] == '"' || bytes[i] == '\'') {
        const char quote = bytes[i++];
        while (i < n && bytes[i] != quote)
            value.append(htmlEncodingLower(bytes[i++]));
        if (i < n)
            ++i;
        return true;
    }
    // An unquoted value ends at a blank or '>' but not at a slash, so "charset=utf-8/>" gives
    // "utf-8/". Values are lowered like names, which lets the prescan compare them with lower-case
    // literals.
    while (i < n && !htmlEncodingIsSpace(bytes[i]) && bytes[i] != '>')
        value.append(htmlEncodingLower(bytes[i++]));
    return true;
}

// "algorithm for extracting a character encoding from a meta element" over a content value.
std::optional<QByteArray> htmlEncodingFromContent(QByteArrayView content)
{
    // Start of the next search; it moves past each "charset" that turns out to have no '=' after
    // it. The search is case-sensitive and relies on the caller passing a value that is already
    // lower-case.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = QByteArrayView(content).sliced(from).indexOf("charset");
        if (at < 0)
            return std::nullopt;
        // 7 is the length of "charset". In "text/html; charset=gb2312" the word is found at 11,
        // the '=' is at 18 and the label runs from 19 to the end.
        qsizetype i = from + at + 7;
        while (i < content.size() && htmlEncodingIsSpace(content[i]))
            ++i;
        // The word occurred without an assignment, so look for a later one. At the end of the
        // content the next search runs over an empty slice and gives none.
        if (i >= content.size() || content[i] != '=') {
            from = i;
            continue;
        }
        ++i;
        while (i < content.size() && htmlEncodingIsSpace(content[i]))
            ++i;
        if (i >= content.size())
            return std::nullopt;
        // A quoted label needs its closing quote; with only the opening one the result is none
        // instead of a guess at where it ends.
        if (content[i] == '"' || content[i] == '\'') {
            const char quote = content[i];
            const qsizetype end = content.sliced(i + 1).indexOf(quote);
            if (end < 0)
                return std::nullopt;
            return content.sliced(i + 1, end).toByteArray();
        }
        // An unquoted label ends at a blank or a semicolon, so further parameters stay out of it.
        qsizetype end = i;
        while (end < content.size() && !htmlEncodingIsSpace(content[end]) && content[end] != ';')
            ++end;
        return content.sliced(i, end - i).toByteArray();
    }
}

// Index just past the next c at or after i, or the size of the bytes when there is none, which
// ends the caller's loop.
qsizetype htmlEncodingSkipTo(QByteArrayView bytes, qsizetype i, char c)
{
    const qsizetype at = bytes.sliced(i).indexOf(c);
    return at < 0 ? bytes.size() : i + at + 1;
}

} // namespace

// Trims and lowers the label, then scans the table from the top: " Latin1 " becomes "latin1" and
// gives "windows-1252". An empty label matches no row.
std::optional<QByteArray> htmlEncodingForLabel(QByteArrayView label)
{
    const QByteArray key = label.trimmed().toByteArray().toLower();
    for (const HtmlEncodingAlias& alias : htmlEncodingAliases) {
        if (key == alias.label)
            return QByteArray(alias.name);
    }
    return std::nullopt;
}

std::optional<QByteArray> htmlContentTypeCharset(QByteArrayView contentType)
{
    // The part before the first semicolon is the media type, so the search starts at 1. Parameter
    // names match in any letter case and the first charset wins.
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QByteArray part = parts[p].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        // Quotes are removed only as a pair; the size check keeps a lone quote character from
        // counting as both ends. "charset=" gives an empty value, not none.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// Steps through the markup far enough to tell real meta tags from text inside comments and other
// tags' attributes. The first meta tag whose label the table knows decides; one without a usable
// label does not stop the scan.
std::optional<QByteArray> htmlMetaPrescan(QByteArrayView input)
{
    const QByteArrayView bytes = input.first(qMin<qsizetype>(input.size(), 1024));
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // The search for the end starts at i + 2, on the opening dashes, so that "<!-->" counts as
        // a whole comment: the end is found at 0 and the index moves by 5. A comment left open
        // within the limit hides the rest, so the result is none.
        if (bytes.sliced(i).startsWith("<!--")) {
            const qsizetype end = bytes.sliced(i + 2).indexOf("-->");
            if (end < 0)
                return std::nullopt;
            i += 2 + end + 3;
            continue;
        }
        // The byte after "meta" must be a blank or a slash, so "<metadata>" is treated as another
        // tag. The bound i + 5 < n covers all the bytes read here.
        if (i + 5 < n && bytes[i] == '<' && htmlEncodingLower(bytes[i + 1]) == 'm' &&
            htmlEncodingLower(bytes[i + 2]) == 'e' && htmlEncodingLower(bytes[i + 3]) == 't' &&
            htmlEncodingLower(bytes[i + 4]) == 'a' &&
            (htmlEncodingIsSpace(bytes[i + 5]) || bytes[i + 5] == '/')) {
            i += 6;
            // The attributes may come in any order, so their findings are collected first and
            // judged after the loop. needPragma is empty until a charset turns up, true when it
            // came from content and false when it came from a charset attribute.
            bool gotPragma = false;
            std::optional<bool> needPragma;
            std::optional<QByteArray> charset;
            QList<QByteArray> seen;
            QByteArray name, value;
            while (htmlEncodingAttribute(bytes, i, name, value)) {
                // The first of two attributes with the same name counts; later ones are ignored.
                if (seen.contains(name))
                    continue;
                seen.append(name);
                if (name == "http-equiv" && value == "content-type") {
                    gotPragma = true;
                } else if (name == "content" && !charset) {
                    if (auto found = htmlEncodingFromContent(value)) {
                        charset = found;
                        needPragma = true;
                    }
                } else if (name == "charset") {
                    charset = value;
                    needPragma = false;
                }
            }
            // A label from content counts only beside http-equiv="content-type"; a description
            // that merely mentions "charset=gb2312" is passed over.
            if (charset && needPragma && (!*needPragma || gotPragma)) {
                if (std::optional<QByteArray> encoding = htmlEncodingForLabel(*charset)) {
                    // The tag was just read as single-byte ASCII, which UTF-16 text would not
                    // allow, so such a declaration cannot be true as written.
                    if (encoding->startsWith("UTF-16"))
                        return QByteArray("UTF-8");
                    return encoding;
                }
            }
            continue;
        }
        // A letter must follow "<" or "</", so a bare "<" in text, as in "a < b", does not open a
        // tag.
        if (bytes[i] == '<' && i + 1 < n &&
            ((bytes[i + 1] >= 'a' && bytes[i + 1] <= 'z') || (bytes[i + 1] >= 'A' && bytes[i + 1] <= 'Z') ||
             (bytes[i + 1] == '/' && i + 2 < n &&
              ((bytes[i + 2] >= 'a' && bytes[i + 2] <= 'z') ||
               (bytes[i + 2] >= 'A' && bytes[i + 2] <= 'Z'))))) {
            // Another tag: skip its name, then its attributes.
            i += bytes[i + 1] == '/' ? 2 : 1;
            while (i < n && !htmlEncodingIsSpace(bytes[i]) && bytes[i] != '>')
                ++i;
            QByteArray name, value;
            // Reads the attributes only to move the index, so that a '>' or a "<meta" inside a
            // quoted value is not taken for markup.
            while (htmlEncodingAttribute(bytes, i, name, value)) {
            }
            // Steps over the '>' on which the attribute reader stopped. At the end of the input
            // this gives n + 1, which the loop condition still handles.
            ++i;
            continue;
        }
        // Doctypes, processing instructions and odd end tags run to the next '>'. This has to come
        // after the comment test, as "<!--" also starts with "<!" and may contain a '>'.
        if (bytes.sliced(i).startsWith("<!") || bytes.sliced(i).startsWith("</") ||
            bytes.sliced(i).startsWith("<?")) {
            i = htmlEncodingSkipTo(bytes, i, '>');
            continue;
        }
        ++i;
    }
    return std::nullopt;
}

// Accepts the declaration only at the very start and walks its name="value" pairs until one is
// named "encoding". The label comes back in its own letter case and is not checked against the
// table.
std::optional<QByteArray> xmlDeclarationEncoding(QByteArrayView input)
{
    QByteArrayView bytes = input.first(qMin<qsizetype>(input.size(), 1024));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The size check comes before the read of byte 5. The blank it asks for keeps other targets
    // such as "<?xml-stylesheet" out.
    if (!bytes.startsWith("<?xml") || bytes.size() < 6 || !htmlEncodingIsSpace(bytes[5]))
        return std::nullopt;
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return std::nullopt;
    const QByteArrayView declaration = bytes.first(end);
    // The pseudo-attributes in order: version, then encoding, then standalone.
    qsizetype i = 5;
    while (i < declaration.size()) {
        while (i < declaration.size() && htmlEncodingIsSpace(declaration[i]))
            ++i;
        qsizetype nameEnd = i;
        while (nameEnd < declaration.size() && declaration[nameEnd] != '=' &&
               !htmlEncodingIsSpace(declaration[nameEnd]))
            ++nameEnd;
        const QByteArrayView name = declaration.sliced(i, nameEnd - i);
        i = nameEnd;
        while (i < declaration.size() && htmlEncodingIsSpace(declaration[i]))
            ++i;
        // A pair without a name or an '=' ends the search with none; trailing blanks before the
        // "?>" arrive here too, as an empty name.
        if (name.isEmpty() || i >= declaration.size() || declaration[i] != '=')
            return std::nullopt;
        ++i;
        while (i < declaration.size() && htmlEncodingIsSpace(declaration[i]))
            ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
            return std::nullopt;
        const char quote = declaration[i++];
        const qsizetype close = declaration.sliced(i).indexOf(quote);
        if (close < 0)
            return std::nullopt;
        if (name == "encoding")
            return declaration.sliced(i, close).toByteArray();
        // Moves past the closing quote of a pair that is not wanted, such as version="1.0", on to
        // the next one.
        i += close + 1;
    }
    return std::nullopt;
}

// A byte-order mark overrides every label. A transport label that the table does not know counts
// as absent, so the prescan still gets its turn, and an unknown fallback ends in windows-1252.
QString decodeHtmlPage(const QByteArray& bytes, QByteArrayView transportCharset, QByteArrayView fallback)
{
    QByteArray encoding;
    // Length of the byte-order mark, kept out of the bytes handed to the decoder.
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = "UTF-8";
        skip = 3;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = "UTF-16BE";
        skip = 2;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = "UTF-16LE";
        skip = 2;
    } else if (std::optional<QByteArray> transport =
                   transportCharset.isEmpty() ? std::nullopt : htmlEncodingForLabel(transportCharset)) {
        encoding = *transport;
    } else if (std::optional<QByteArray> meta = htmlMetaPrescan(bytes)) {
        encoding = *meta;
    } else {
        encoding = htmlEncodingForLabel(fallback).value_or(QByteArray("windows-1252"));
    }
    // The whole page is decoded in one call, so the decoder keeps no state: a sequence cut off at
    // the end is treated as malformed instead of being held back for more input.
    QStringDecoder decoder(encoding.constData(), QStringDecoder::Flag::Stateless);
    // The table may name an encoding that this build of Qt has no converter for; UTF-8 is built in
    // and so is there to fall back on.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder(QByteArrayView(bytes).sliced(skip));
}

} // namespace velk
