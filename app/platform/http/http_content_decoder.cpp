/*
 * Unpacks a gzip or deflate body through zlib in alternating calls of feed() and take(). feed()
 * puts the coded bytes into m_input, which zlib reads in place, and take() unpacks up to the size
 * asked for; wantsInput() tells when the next feed is due, and complete() judges the body after
 * its last byte. A failure sticks: from then on feed() ignores its input and take() returns
 * nothing.
 */
#include "platform/http/http_content_decoder.h"

#include <zlib.h>

namespace velk {

struct HttpContentDecoder::Stream {
    z_stream zlib{};
};

std::optional<HttpContentDecoder::Coding> HttpContentDecoder::codingOf(QByteArrayView contentEncoding)
{
    const QByteArray name = contentEncoding.trimmed().toByteArray().toLower();
    if (name.isEmpty() || name == "identity")
        return std::nullopt;
    if (name == "gzip" || name == "x-gzip")
        return Coding::gzip;
    if (name == "deflate")
        return Coding::deflate;
    return Coding::unknown;
}

HttpContentDecoder::HttpContentDecoder(Coding coding) : m_coding(coding), m_stream(std::make_unique<Stream>())
{
}

HttpContentDecoder::~HttpContentDecoder()
{
    if (m_started)
        inflateEnd(&m_stream->zlib);
}

bool HttpContentDecoder::start()
{
    // Adding 16 makes zlib expect a gzip header and trailer; 15 alone stands for the zlib wrapper,
    // and -15 for a bare stream.
    int windowBits = 15 + 16;
    if (m_coding == Coding::deflate) {
        // The zlib wrapper's two bytes: deflate with a window of at most 32 KiB, and a check that
        // makes them a multiple of 31. Anything else is the bare stream.
        if (m_input.size() < 2)
            return false;
        const auto method = quint8(m_input[0]);
        const auto flags = quint8(m_input[1]);
        // For example 0x78 0x9C: the low four bits are 8, the high four are 7, and 0x789C is 30876
        // = 31 * 996, so the stream counts as wrapped.
        const bool wrapped = (method & 0x0F) == 8 && (method >> 4) <= 7 && ((method << 8) | flags) % 31 == 0;
        windowBits = wrapped ? 15 : -15;
    }
    if (inflateInit2(&m_stream->zlib, windowBits) != Z_OK) {
        m_failed = true;
        return false;
    }
    m_started = true;
    return true;
}

bool HttpContentDecoder::wantsInput() const
{
    return !m_failed && !m_outputPending && (!m_started || m_stream->zlib.avail_in == 0);
}

void HttpContentDecoder::feed(QByteArrayView coded)
{
    if (coded.isEmpty() || m_failed)
        return;
    m_sawInput = true;
    if (m_coding == Coding::unknown) {
        m_failed = true;
        return;
    }
    z_stream& zlib = m_stream->zlib;
    // Once started, only the tail zlib has not read is kept ahead of the new bytes. Before that
    // everything fed is kept, since a single byte cannot tell the two deflate forms apart. The
    // buffer is a new one, so next_in must be set again below.
    m_input = (m_started ? m_input.right(zlib.avail_in) : m_input) + coded.toByteArray();
    if (!m_started && !start())
        return;
    zlib.next_in = reinterpret_cast<Bytef*>(m_input.data());
    zlib.avail_in = uInt(m_input.size());
}

QByteArray HttpContentDecoder::take(qint64 maxBytes)
{
    if (m_failed || !m_started || maxBytes <= 0)
        return {};
    z_stream& zlib = m_stream->zlib;
    QByteArray out(qsizetype(maxBytes), Qt::Uninitialized);
    zlib.next_out = reinterpret_cast<Bytef*>(out.data());
    zlib.avail_out = uInt(maxBytes);
    while (zlib.avail_out > 0) {
        if (m_ended) {
            if (zlib.avail_in == 0)
                break;
            // Several gzip members in a row are one body; after a deflate stream nothing may follow.
            if (m_coding != Coding::gzip || inflateReset(&zlib) != Z_OK) {
                m_failed = true;
                break;
            }
            m_ended = false;
        }
        // After a full output zlib may still hold unpacked bytes, so inflate is called once more
        // even without input.
        if (zlib.avail_in == 0 && !m_outputPending)
            break;
        const uInt inBefore = zlib.avail_in;
        const uInt outBefore = zlib.avail_out;
        const int result = inflate(&zlib, Z_NO_FLUSH);
        // A full output may hide more that zlib holds back for the next call.
        m_outputPending = zlib.avail_out == 0;
        if (result == Z_STREAM_END) {
            m_ended = true;
            m_outputPending = false;
            continue;
        }
        // No progress was possible, which is not damage: zlib needs more input first.
        if (result == Z_BUF_ERROR) {
            m_outputPending = false;
            break;
        }
        if (result != Z_OK) {
            m_failed = true;
            break;
        }
        if (zlib.avail_in == inBefore && zlib.avail_out == outBefore)
            break;
    }
    // What this call unpacked before the damage is dropped as well.
    if (m_failed)
        return {};
    out.truncate(qsizetype(maxBytes) - qsizetype(zlib.avail_out));
    return out;
}

bool HttpContentDecoder::complete() const
{
    if (m_failed)
        return false;
    if (!m_sawInput)
        return true;
    // A body cut off inside the coding leaves m_ended false, and a deflate body of one byte never
    // gets m_started set; both count as incomplete.
    return m_started && m_ended && m_stream->zlib.avail_in == 0 && !m_outputPending;
}

} // namespace velk
