#include "core/text/ip_literal.h"

#include <QList>

namespace velk {

namespace {

int ipLiteralHexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Up to four hex digits; none for an empty or longer group or another character.
std::optional<quint16> ipLiteralGroup(QStringView group)
{
    if (group.isEmpty() || group.size() > 4)
        return std::nullopt;
    quint16 value = 0;
    for (const QChar c : group) {
        const int digit = ipLiteralHexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = quint16(value * 16 + digit);
    }
    return value;
}

// The groups of one side of "::" into `out`, from `at`; false when a group is malformed, a dotted
// quad is not last (or not allowed) or there are more than 16 bytes.
bool ipLiteralGroups(QStringView side, bool quadAllowed, std::array<quint8, 16>& out, int& at)
{
    if (side.isEmpty())
        return true;
    const QList<QStringView> groups = side.split(u':');
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView group = groups.at(i);
        if (quadAllowed && i == groups.size() - 1 && group.contains(u'.')) {
            const std::optional<std::array<quint8, 4>> quad = parseIpv4DottedQuad(group);
            if (!quad || at + 4 > 16)
                return false;
            for (const quint8 byte : *quad)
                out[std::size_t(at++)] = byte;
            return true;
        }
        const std::optional<quint16> value = ipLiteralGroup(group);
        if (!value || at + 2 > 16)
            return false;
        out[std::size_t(at++)] = quint8(*value >> 8);
        out[std::size_t(at++)] = quint8(*value & 0xFF);
    }
    return true;
}

} // namespace

std::optional<std::array<quint8, 4>> parseIpv4DottedQuad(QStringView text)
{
    std::array<quint8, 4> bytes{};
    qsizetype at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text.at(at) != u'.')
                return std::nullopt;
            ++at;
        }
        const qsizetype start = at;
        while (at < text.size() && at - start < 3 && text.at(at) >= u'0' && text.at(at) <= u'9')
            ++at;
        const QStringView digits = text.sliced(start, at - start);
        if (digits.isEmpty())
            return std::nullopt;
        // A leading zero makes a part octal, as the system's address readers take it.
        const int base = digits.size() > 1 && digits.front() == u'0' ? 8 : 10;
        int value = 0;
        for (const QChar digit : digits) {
            const int number = digit.unicode() - u'0';
            if (number >= base)
                return std::nullopt;
            value = value * base + number;
        }
        if (value > 255)
            return std::nullopt;
        bytes[std::size_t(part)] = quint8(value);
    }
    if (at != text.size())
        return std::nullopt;
    return bytes;
}

std::optional<std::array<quint8, 16>> parseIpv6Literal(QStringView text)
{
    if (const qsizetype zone = text.indexOf(u'%'); zone >= 0)
        text = text.first(zone);
    // The longest text is eight groups of four digits, or six and a dotted quad.
    if (text.size() < 2 || text.size() > 45)
        return std::nullopt;
    std::array<quint8, 16> bytes{};
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0) {
        int at = 0;
        if (!ipLiteralGroups(text, true, bytes, at) || at != 16)
            return std::nullopt;
        return bytes;
    }
    const QStringView head = text.first(gap);
    const QStringView tail = text.sliced(gap + 2);
    if (tail.contains(u"::") || head.startsWith(u':') || head.endsWith(u':') || tail.startsWith(u':') ||
        tail.endsWith(u':'))
        return std::nullopt;
    std::array<quint8, 16> tailBytes{};
    int headAt = 0;
    int tailAt = 0;
    if (!ipLiteralGroups(head, false, bytes, headAt) || !ipLiteralGroups(tail, true, tailBytes, tailAt))
        return std::nullopt;
    // "::" stands for at least one group of zeros.
    if (headAt + tailAt > 14)
        return std::nullopt;
    for (int i = 0; i < tailAt; ++i)
        bytes[std::size_t(16 - tailAt + i)] = tailBytes[std::size_t(i)];
    return bytes;
}

} // namespace velk
