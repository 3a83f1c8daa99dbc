/*
 * Parses the bytes of an HTTP response piece by piece: heads line by line, then the choice of body
 * framing, then chunked bodies. Both readers keep an unfinished line in `m_line` between calls, so
 * input may be cut at any byte, and both return how many bytes they took so the caller can keep
 * the rest. The chunked reader passes its trailer section to a head reader that expects no status
 * line. Once a reader is done or malformed, its loop no longer runs.
 */
#include "platform/network_module/http_wire.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace velk {

namespace {

bool httpWireBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool httpWireDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool httpWireTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || httpWireDigit(c))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

QByteArrayView httpWireTrimmed(QByteArrayView text)
{
    while (!text.isEmpty() && httpWireBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && httpWireBlank(text.back()))
        text.chop(1);
    return text;
}

bool httpWireSameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value of every field of that name, joined with ", "; none when there is no such field.
std::optional<QByteArray> httpWireJoined(const HttpHeaderList& fields, QByteArrayView name)
{
    std::optional<QByteArray> joined;
    for (const auto& [key, value] : fields) {
        if (!httpWireSameName(key, name))
            continue;
        if (joined)
            *joined += ", " + value;
        else
            joined = value;
    }
    return joined;
}

// A whole line, without its LF, once it has arrived; none while it is still coming. A line past
// the bound (with room for its CR) is reported through `tooLong`.
struct HttpWireLine {
    qsizetype taken = 0;
    bool complete = false;
    bool tooLong = false;
};

HttpWireLine httpWireGatherLine(QByteArray& line, QByteArrayView bytes, qsizetype lineBytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    const qsizetype piece = newline < 0 ? bytes.size() : newline;
    HttpWireLine result;
    // The extra byte leaves room for a CR: with a bound of 10, 11 gathered bytes are kept and
    // httpWireCleanLine decides. Tested before appending, so `line` never grows past the bound
    // plus one.
    if (line.size() + piece > lineBytes + 1) {
        result.tooLong = true;
        return result;
    }
    line.append(bytes.first(piece));
    result.taken = newline < 0 ? piece : piece + 1;
    result.complete = newline >= 0;
    return result;
}

// A gathered line without its CR; none when it holds a bare CR or a NUL, or is past the bound.
std::optional<QByteArrayView> httpWireCleanLine(const QByteArray& line, qsizetype lineBytes)
{
    QByteArrayView text(line);
    if (text.endsWith('\r'))
        text.chop(1);
    // The length is tested again without the CR: at a bound of 10, 11 gathered bytes pass only if
    // the last one was a CR.
    if (text.size() > lineBytes || text.contains('\r') || text.contains('\0'))
        return std::nullopt;
    return text;
}

} // namespace

HttpHeadReader::HttpHeadReader(HttpHeadLimits limits, bool statusLine)
    : m_limits(limits), m_statusLineDue(statusLine)
{
}

qsizetype HttpHeadReader::feed(QByteArrayView bytes)
{
    qsizetype taken = 0;
    while (m_state == State::needMore && taken < bytes.size()) {
        const HttpWireLine line = httpWireGatherLine(m_line, bytes.sliced(taken), m_limits.lineBytes);
        // The total runs across calls, so many short pieces meet the same bound as one large one.
        // The piece that breaks a bound is left out of the returned count.
        m_total += line.taken;
        if (line.tooLong || m_total > m_limits.totalBytes) {
            m_state = State::malformed;
            break;
        }
        taken += line.taken;
        if (!line.complete)
            break;
        const std::optional<QByteArrayView> clean = httpWireCleanLine(m_line, m_limits.lineBytes);
        if (clean)
            takeLine(*clean);
        else
            m_state = State::malformed;
        // Cleared only after takeLine, because the cleaned view points into this buffer.
        m_line.clear();
    }
    return taken;
}

void HttpHeadReader::takeLine(QByteArrayView line)
{
    if (m_statusLineDue) {
        m_statusLineDue = false;
        takeStatusLine(line);
        return;
    }
    if (line.isEmpty()) {
        m_state = State::done;
        return;
    }
    if (++m_lines > m_limits.lines) {
        m_state = State::malformed;
        return;
    }
    if (httpWireBlank(line.front())) {
        // An obsolete folded line: the value goes on after one space.
        if (m_head.fields.isEmpty()) {
            m_state = State::malformed;
            return;
        }
        QByteArray& value = m_head.fields.last().second;
        const QByteArrayView more = httpWireTrimmed(line);
        // A continuation of blanks alone adds nothing, and a value that is still empty gets no
        // leading space. "a" continued by "  b" becomes "a b".
        if (!more.isEmpty())
            value += (value.isEmpty() ? QByteArray() : QByteArray(" ")) + more.toByteArray();
        return;
    }
    takeFieldLine(line);
}

void HttpHeadReader::takeStatusLine(QByteArrayView line)
{
    // "HTTP/1.1 200 OK", the reason possibly empty or absent.
    const bool shaped = line.size() >= 12 && line.startsWith("HTTP/") && httpWireDigit(line[5]) &&
                        line[6] == '.' && httpWireDigit(line[7]) && line[8] == ' ' &&
                        httpWireDigit(line[9]) && httpWireDigit(line[10]) && httpWireDigit(line[11]) &&
                        (line.size() == 12 || line[12] == ' ');
    // The digit is read only when the shape held, so a shorter line never reaches that index.
    // Refusing a leading zero keeps the status within 100 to 999.
    if (!shaped || line[9] == '0') {
        m_state = State::malformed;
        return;
    }
    m_head.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    m_head.reason = line.size() > 13 ? line.sliced(13).toByteArray() : QByteArray();
}

void HttpHeadReader::takeFieldLine(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        m_state = State::malformed;
        return;
    }
    // Blanks before the colon are dropped, as a recipient of a response may.
    QByteArrayView name = line.first(colon);
    while (!name.isEmpty() && httpWireBlank(name.back()))
        name.chop(1);
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), httpWireTokenChar)) {
        m_state = State::malformed;
        return;
    }
    m_head.fields.emplaceBack(name.toByteArray(), httpWireTrimmed(line.sliced(colon + 1)).toByteArray());
}

HttpBodyFraming httpBodyFraming(QByteArrayView method, const HttpWireHead& head)
{
    using Kind = HttpBodyFraming::Kind;
    // Decided before any field is read, so a 304 or an answer to HEAD that carries
    // "content-length: 500" still has no body to wait for. The method is matched exactly, in
    // capitals.
    if (method == "HEAD" || (head.status >= 100 && head.status <= 199) || head.status == 204 ||
        head.status == 304)
        return {Kind::none, 0};
    if (const std::optional<QByteArray> codings = httpWireJoined(head.fields, "transfer-encoding")) {
        // Without a comma this is -1, and the slice from 0 is the whole value. "gzip, chunked"
        // ends in "chunked"; "chunked, gzip" ends in "gzip" and runs until the connection closes.
        const qsizetype comma = codings->lastIndexOf(',');
        const QByteArrayView last = httpWireTrimmed(QByteArrayView(*codings).sliced(comma + 1));
        return {last.compare("chunked", Qt::CaseInsensitive) == 0 ? Kind::chunked : Kind::untilClose, 0};
    }
    const std::optional<QByteArray> lengths = httpWireJoined(head.fields, "content-length");
    if (!lengths)
        return {Kind::untilClose, 0};
    // "5, 5" is one length said twice; different lengths, or anything but digits, frame nothing.
    std::optional<qint64> length;
    for (const QByteArray& item : lengths->split(',')) {
        const QByteArrayView digits = httpWireTrimmed(item);
        // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the conversion cannot
        // overflow. Leading zeros count toward the eighteen.
        if (digits.isEmpty() || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), httpWireDigit))
            return {Kind::malformed, 0};
        const qint64 value = digits.toLongLong();
        if (length && *length != value)
            return {Kind::malformed, 0};
        length = value;
    }
    // split() gives at least one item, and each item either returned above or set the length, so
    // it holds a value here.
    return {Kind::length, *length};
}

HttpChunkedReader::HttpChunkedReader(HttpHeadLimits limits) : m_limits(limits), m_trailers(limits, false) {}

qsizetype HttpChunkedReader::feed(QByteArrayView bytes, QByteArray& out, qsizetype room)
{
    qsizetype taken = 0;
    while (m_state == State::body && taken < bytes.size()) {
        const QByteArrayView rest = bytes.sliced(taken);
        switch (m_step) {
        case Step::size:
            taken += takeSizeLine(rest);
            break;
        case Step::data: {
            const qsizetype given = std::min({qsizetype(m_left), rest.size(), room});
            // With no room left the step and `m_left` stay as they are, and the next call goes on
            // from the same byte of the chunk.
            if (given <= 0)
                return taken;
            out.append(rest.first(given));
            room -= given;
            m_left -= given;
            taken += given;
            if (m_left == 0)
                m_step = Step::dataEnd;
            break;
        }
        case Step::dataEnd:
            taken += takeDataEnd(rest);
            break;
        case Step::trailers:
            // The last chunk's size line is already taken, so in "0\r\n\r\n" the blank line is the
            // first one this reader sees, and it ends the body at once.
            taken += m_trailers.feed(rest);
            if (m_trailers.state() == HttpHeadReader::State::done)
                m_state = State::done;
            else if (m_trailers.state() == HttpHeadReader::State::malformed)
                m_state = State::malformed;
            break;
        }
    }
    return taken;
}

qsizetype HttpChunkedReader::takeSizeLine(QByteArrayView bytes)
{
    const HttpWireLine line = httpWireGatherLine(m_line, bytes, m_limits.lineBytes);
    if (line.tooLong) {
        m_state = State::malformed;
        return 0;
    }
    if (!line.complete)
        return line.taken;
    // Moved out for two reasons: `whole` keeps the bytes alive under the views below, and `m_line`
    // must be empty again because takeDataEnd uses it to remember a CR.
    const QByteArray whole = std::exchange(m_line, QByteArray());
    const std::optional<QByteArrayView> clean = httpWireCleanLine(whole, m_limits.lineBytes);
    if (!clean) {
        m_state = State::malformed;
        return line.taken;
    }
    QByteArrayView text = *clean;
    qint64 size = 0;
    qsizetype digits = 0;
    qsizetype significant = 0;
    for (; digits < text.size(); ++digits) {
        const char c = text[digits];
        int value = 0;
        if (httpWireDigit(c))
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            break;
        // Leading zeros are not counted, so "0000001A" has two significant digits and gives 1 * 16
        // + 10 = 26.
        if (size > 0 || value > 0)
            ++significant;
        // Fifteen hexadecimal digits are far past any body's cap and still fit.
        if (significant > 15) {
            m_state = State::malformed;
            return line.taken;
        }
        size = size * 16 + value;
    }
    const QByteArrayView after = httpWireTrimmed(text.sliced(digits));
    // At least one digit must come first, and only blanks or an extension may follow: "5;x=1" is a
    // chunk of 5 bytes, while "5x" and an empty line are malformed.
    if (digits == 0 || (!after.isEmpty() && after.front() != ';')) {
        m_state = State::malformed;
        return line.taken;
    }
    m_left = size;
    m_step = size == 0 ? Step::trailers : Step::data;
    return line.taken;
}

qsizetype HttpChunkedReader::takeDataEnd(QByteArrayView bytes)
{
    qsizetype taken = 0;
    while (taken < bytes.size()) {
        const char c = bytes[taken++];
        // `m_line` marks that a CR was seen, which carries over when the input ends between CR and
        // LF. A second CR finds the mark set and is malformed, as is any other byte but LF.
        if (c == '\r' && m_line.isEmpty()) {
            m_line = "\r";
            continue;
        }
        if (c == '\n') {
            m_line.clear();
            m_step = Step::size;
        } else {
            m_state = State::malformed;
        }
        break;
    }
    return taken;
}

HttpHeaderList httpMergedFields(const HttpHeaderList& fields)
{
    HttpHeaderList merged;
    for (const auto& field : fields) {
        const QByteArray& name = field.first;
        const QByteArray& value = field.second;
        const auto same = std::find_if(merged.begin(), merged.end(), [&name](const auto& kept) {
            return httpWireSameName(kept.first, name);
        });
        if (same == merged.end()) {
            // An empty value kept so far is replaced rather than joined, so "" followed by "b"
            // gives "b" and not ", b".
            merged.emplaceBack(name, value);
        } else if (httpWireSameName(name, "location") || same->second.isEmpty()) {
            same->second = value;
        } else {
            same->second +=
                (httpWireSameName(name, "set-cookie") ? QByteArray("\n") : QByteArray(", ")) + value;
        }
    }
    return merged;
}

} // namespace velk
