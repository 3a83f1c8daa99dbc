/*
 * Writes lists of name and value pairs as form-coded query text and reads them back. Both
 * directions work on UTF-8 bytes, not on characters: encoding turns text into bytes and escapes
 * them one at a time, while decoding collects the bytes of a whole piece before turning them into
 * text. Pairs keep their order and repeated names are kept. Decoding is all or nothing, so one
 * malformed piece gives no result for the whole query.
 */
#include "features/product_discovery/domain/nearby/form_query.h"

#include <QStringDecoder>

namespace velk {

namespace {

// A character outside ASCII becomes one escape per UTF-8 byte: "é" is C3 A9 and is written
// "%C3%A9". A literal "+" becomes "%2B", which keeps it apart from a space.
void formQueryAppendEncoded(QString& out, const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        // char may be signed; without the cast a byte above 0x7F could give a negative index into
        // hex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out.append(QLatin1Char(char(byte)));
        } else if (byte == ' ') {
            out.append(QLatin1Char('+'));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0xF]));
        }
    }
}

int formQueryHexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

std::optional<QString> formQueryDecodePiece(QStringView piece)
{
    QByteArray bytes;
    bytes.reserve(piece.size());
    qsizetype runStart = 0;
    // Characters other than "+" and escapes stand for themselves, in UTF-8; taken in runs so a
    // surrogate pair stays whole.
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes.append(piece.mid(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c != u'+' && c != u'%')
            continue;
        flush(i);
        if (c == u'+') {
            bytes.append(' ');
        } else {
            // Both digits must lie inside the piece: "%4" has size 2, so at i = 0 the test 2 >= 2
            // refuses it.
            if (i + 2 >= piece.size())
                return std::nullopt;
            const int high = formQueryHexValue(piece[i + 1].unicode());
            const int low = formQueryHexValue(piece[i + 2].unicode());
            if (high < 0 || low < 0)
                return std::nullopt;
            // For "%2B" this is 2 * 16 + 11 = 43, the byte of "+". It is appended as data and not
            // looked at again, so it does not turn into a space.
            bytes.append(char(high * 16 + low));
            i += 2;
        }
        runStart = i + 1;
    }
    flush(piece.size());
    // A leading byte-order mark is part of the text here, not a marker to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Decoded only once all bytes are together, since one character may be spread over several
    // escapes.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString encodeFormQuery(const FormQuery& pairs)
{
    QString out;
    for (const auto& [name, value] : pairs) {
        // Each pair writes at least "=", so out is empty only before the first pair, even when
        // names and values are empty.
        if (!out.isEmpty())
            out.append(QLatin1Char('&'));
        formQueryAppendEncoded(out, name);
        out.append(QLatin1Char('='));
        formQueryAppendEncoded(out, value);
    }
    return out;
}

std::optional<FormQuery> decodeFormQuery(QStringView query)
{
    FormQuery pairs;
    for (const QStringView piece : query.split(u'&')) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype equals = piece.indexOf(u'=');
        const std::optional<QString> name = formQueryDecodePiece(equals < 0 ? piece : piece.left(equals));
        const std::optional<QString> value =
            formQueryDecodePiece(equals < 0 ? QStringView() : piece.mid(equals + 1));
        if (!name || !value)
            return std::nullopt;
        pairs.append({*name, *value});
    }
    return pairs;
}

} // namespace velk
