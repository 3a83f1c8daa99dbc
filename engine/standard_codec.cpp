/*
 * Turns values, method calls and reply envelopes into tagged bytes and back. Writer appends to one
 * growing array and Reader moves a position over another, so the two must agree on the size
 * prefix, padding and order for each tag. Lists and maps recurse through value(), while the public
 * functions add only the framing: two values in a row for a call, a leading kind byte for an
 * envelope. Reader keeps the first failure, which the public decoders hand out as text.
 */
#include "engine/standard_codec.h"

#include <QStringDecoder>

#include <cstring>

namespace velk::engine {

namespace {

// These numbers are the wire format, so renumbering one breaks peers built with the old value. The
// gaps matter on reading: a tag of 5 or 9 has no case in Reader and is refused.
enum Tag : quint8 {
    TagNull = 0,
    TagTrue = 1,
    TagFalse = 2,
    TagInt32 = 3,
    TagInt64 = 4,
    TagFloat64 = 6,
    TagString = 7,
    TagBytes = 8,
    TagList = 12,
    TagMap = 13,
};

class Writer {
public:
    QByteArray out;

    void byte(quint8 b) { out.append(char(b)); }
    template <typename T> void raw(T v)
    {
        // The wire format is little-endian; so is every platform we build for.
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        out.append(buf, sizeof(T));
    }
    // Up to 253 the byte is the size itself; 254 and 255 announce a wider number. So 253 takes one
    // byte, 254 becomes 254, 254, 0 and 65536 becomes 255, 0, 0, 1, 0.
    void size(qsizetype n)
    {
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xffff) {
            byte(254);
            raw<quint16>(quint16(n));
        } else {
            byte(255);
            raw<quint32>(quint32(n));
        }
    }
    // Padding is measured from the start of the message: a lone real has its tag at byte 0, zeros
    // at 1 to 7 and its eight bytes from 8.
    void align(int to)
    {
        while (out.size() % to != 0)
            byte(0);
    }

    void value(const EncodableValue& v)
    {
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    byte(TagNull);
                } else if constexpr (std::is_same_v<T, bool>) {
                    byte(x ? TagTrue : TagFalse);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    byte(TagInt32);
                    raw<std::int32_t>(x);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    byte(TagInt64);
                    raw<std::int64_t>(x);
                } else if constexpr (std::is_same_v<T, double>) {
                    byte(TagFloat64);
                    align(8);
                    raw<double>(x);
                } else if constexpr (std::is_same_v<T, QString>) {
                    byte(TagString);
                    // The size counts UTF-8 bytes, not QString units, so the conversion has to
                    // come first: "é" has length 1 but is written with size 2.
                    const QByteArray utf8 = x.toUtf8();
                    size(utf8.size());
                    out.append(utf8);
                } else if constexpr (std::is_same_v<T, QByteArray>) {
                    byte(TagBytes);
                    size(x.size());
                    out.append(x);
                } else if constexpr (std::is_same_v<T, EncodableList>) {
                    byte(TagList);
                    size(qsizetype(x.size()));
                    for (const auto& item : x)
                        value(item);
                } else {
                    byte(TagMap);
                    size(qsizetype(x.size()));
                    for (const auto& [k, val] : x) {
                        value(k);
                        value(val);
                    }
                }
            },
            v.variant());
    }
};

// Holds only a reference to the message, so the array must outlive the Reader. The reading methods
// return false once something is wrong, and callers pass that straight up without reading on.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_data(bytes) {}

    bool atEnd() const { return m_pos == m_data.size(); }
    const QString& error() const { return m_error; }

    // Returns false so that a check can fail and leave in one statement. The first reason is kept,
    // with the position where it arose.
    bool fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at byte %2").arg(why).arg(m_pos);
        return false;
    }

    bool byte(quint8& b)
    {
        if (m_pos >= m_data.size())
            return fail(QStringLiteral("unexpected end of message"));
        b = quint8(m_data.at(m_pos++));
        return true;
    }

    template <typename T> bool raw(T& v)
    {
        // Comparing with what is left, rather than adding to the position, cannot overflow. The
        // memcpy is needed because integers carry no padding and may start at an odd byte.
        if (m_data.size() - m_pos < qsizetype(sizeof(T)))
            return fail(QStringLiteral("unexpected end of message"));
        std::memcpy(&v, m_data.constData() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }

    bool size(qsizetype& n)
    {
        quint8 b = 0;
        if (!byte(b))
            return false;
        if (b < 254) {
            n = b;
        } else if (b == 254) {
            quint16 v = 0;
            if (!raw(v))
                return false;
            n = v;
        } else {
            quint32 v = 0;
            if (!raw(v))
                return false;
            n = qsizetype(v);
        }
        return true;
    }

    bool bytes(qsizetype n, QByteArray& out)
    {
        if (n < 0 || m_data.size() - m_pos < n)
            return fail(QStringLiteral("length %1 runs past the end").arg(n));
        out = m_data.mid(m_pos, n);
        m_pos += n;
        return true;
    }

    bool align(int to)
    {
        // Mirrors the writer's padding: at position 2 it skips 6 bytes, at 8 none. The skipped
        // bytes are not inspected.
        const qsizetype mod = m_pos % to;
        if (mod != 0) {
            const qsizetype skip = to - mod;
            if (m_data.size() - m_pos < skip)
                return fail(QStringLiteral("unexpected end of message"));
            m_pos += skip;
        }
        return true;
    }

    bool value(EncodableValue& out, int depth = 0)
    {
        // The outermost value has depth 0 and each list or map adds one, for keys as well as
        // values. A plain value inside 256 nested lists is at depth 256 and still read; one more
        // level is refused.
        if (depth > StandardCodec::kMaxDepth)
            return fail(QStringLiteral("nesting deeper than %1").arg(StandardCodec::kMaxDepth));
        quint8 tag = 0;
        if (!byte(tag))
            return false;
        switch (tag) {
        case TagNull:
            out = EncodableValue();
            return true;
        case TagTrue:
            out = EncodableValue(true);
            return true;
        case TagFalse:
            out = EncodableValue(false);
            return true;
        case TagInt32: {
            std::int32_t v = 0;
            if (!raw(v))
                return false;
            out = EncodableValue(v);
            return true;
        }
        case TagInt64: {
            std::int64_t v = 0;
            if (!raw(v))
                return false;
            out = EncodableValue(v);
            return true;
        }
        case TagFloat64: {
            double v = 0;
            if (!align(8) || !raw(v))
                return false;
            out = EncodableValue(v);
            return true;
        }
        case TagString: {
            qsizetype n = 0;
            QByteArray utf8;
            if (!size(n) || !bytes(n, utf8))
                return false;
            // Stateless makes a sequence cut off at the end count as an error instead of being
            // kept for a next chunk. The conversion happens when the result becomes a QString, so
            // hasError() has to be asked after that.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder(utf8);
            if (decoder.hasError())
                return fail(QStringLiteral("text is not valid UTF-8"));
            out = EncodableValue(text);
            return true;
        }
        case TagBytes: {
            qsizetype n = 0;
            QByteArray data;
            if (!size(n) || !bytes(n, data))
                return false;
            out = EncodableValue(data);
            return true;
        }
        case TagList: {
            qsizetype n = 0;
            if (!size(n))
                return false;
            // Every element takes at least one byte: a larger count cannot be honest.
            if (n > m_data.size() - m_pos)
                return fail(QStringLiteral("list of %1 elements runs past the end").arg(n));
            EncodableList list;
            list.reserve(std::size_t(n));
            for (qsizetype i = 0; i < n; ++i) {
                EncodableValue item;
                if (!value(item, depth + 1))
                    return false;
                list.push_back(std::move(item));
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case TagMap: {
            qsizetype n = 0;
            if (!size(n))
                return false;
            // An entry needs at least two bytes, one for the key's tag and one for the value's:
            // with 5 bytes left, 2 entries may fit and 3 are refused before memory is reserved.
            if (n > (m_data.size() - m_pos) / 2)
                return fail(QStringLiteral("map of %1 entries runs past the end").arg(n));
            EncodableMap map;
            map.reserve(std::size_t(n));
            for (qsizetype i = 0; i < n; ++i) {
                EncodableValue key;
                EncodableValue val;
                if (!value(key, depth + 1) || !value(val, depth + 1))
                    return false;
                map.emplace_back(std::move(key), std::move(val));
            }
            out = EncodableValue(std::move(map));
            return true;
        }
        default:
            // byte() has already moved past the tag; stepping back makes the error name the tag's
            // own position.
            --m_pos;
            return fail(QStringLiteral("unknown type tag %1").arg(tag));
        }
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QString m_error;
};

template <typename T> std::optional<T> failed(const Reader& reader, QString* error)
{
    if (error)
        *error = reader.error();
    return std::nullopt;
}

} // namespace

QByteArray StandardCodec::encode(const EncodableValue& value)
{
    Writer w;
    w.value(value);
    return w.out;
}

std::optional<EncodableValue> StandardCodec::decode(const QByteArray& bytes, QString* error)
{
    Reader r(bytes);
    EncodableValue v;
    if (!r.value(v))
        return failed<EncodableValue>(r, error);
    // One value must use up the whole array; otherwise a valid value followed by junk would decode
    // as if nothing were wrong.
    if (!r.atEnd()) {
        r.fail(QStringLiteral("trailing bytes after the value"));
        return failed<EncodableValue>(r, error);
    }
    return v;
}

QByteArray StandardCodec::encodeMethodCall(const MethodCall& call)
{
    Writer w;
    // Name and argument follow each other with no count or separator, since each value carries its
    // own extent. A null argument still writes its tag, and decoding relies on finding it.
    w.value(EncodableValue(call.method));
    w.value(call.arguments);
    return w.out;
}

std::optional<MethodCall> StandardCodec::decodeMethodCall(const QByteArray& bytes, QString* error)
{
    Reader r(bytes);
    EncodableValue name;
    EncodableValue args;
    if (!r.value(name))
        return failed<MethodCall>(r, error);
    if (!name.is<QString>()) {
        r.fail(QStringLiteral("method name is not a text"));
        return failed<MethodCall>(r, error);
    }
    if (!r.value(args))
        return failed<MethodCall>(r, error);
    if (!r.atEnd()) {
        r.fail(QStringLiteral("trailing bytes after the method call"));
        return failed<MethodCall>(r, error);
    }
    return MethodCall{name.as<QString>(), std::move(args)};
}

QByteArray StandardCodec::encodeSuccessEnvelope(const EncodableValue& value)
{
    Writer w;
    // The kind byte counts for padding: a real here has its tag at byte 1, then 6 bytes of
    // padding. Cutting the kind byte off before decoding would misplace the real.
    w.byte(0);
    w.value(value);
    return w.out;
}

QByteArray StandardCodec::encodeErrorEnvelope(const QString& code, const QString& message,
                                              const EncodableValue& details)
{
    Writer w;
    w.byte(1);
    w.value(EncodableValue(code));
    // A null QString is written as the null value, an empty but non-null one as a text of size 0;
    // decodeEnvelope turns both into an empty message.
    w.value(message.isNull() ? EncodableValue() : EncodableValue(message));
    w.value(details);
    return w.out;
}

std::optional<MethodReply> StandardCodec::decodeEnvelope(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty())
        return MethodReply::notImplemented();
    Reader r(bytes);
    quint8 kind = 0;
    // Cannot fail, as the empty reply was dealt with above.
    r.byte(kind);
    MethodReply reply;
    if (kind == 0) {
        EncodableValue v;
        if (!r.value(v))
            return failed<MethodReply>(r, error);
        reply = MethodReply::success(std::move(v));
    } else if (kind == 1) {
        EncodableValue code;
        EncodableValue message;
        EncodableValue details;
        if (!r.value(code) || !r.value(message) || !r.value(details))
            return failed<MethodReply>(r, error);
        // The code must be a text, while the message may also be null; the details are taken as
        // they come.
        if (!code.is<QString>() || !(message.isNull() || message.is<QString>())) {
            r.fail(QStringLiteral("malformed error envelope"));
            return failed<MethodReply>(r, error);
        }
        reply = MethodReply::error(code.as<QString>(), message.isNull() ? QString() : message.as<QString>(),
                                   std::move(details));
    } else {
        r.fail(QStringLiteral("unknown envelope kind %1").arg(kind));
        return failed<MethodReply>(r, error);
    }
    if (!r.atEnd()) {
        r.fail(QStringLiteral("trailing bytes after the envelope"));
        return failed<MethodReply>(r, error);
    }
    return reply;
}

} // namespace velk::engine
