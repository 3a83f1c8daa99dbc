/*
 * Puts one payload into a length-prefixed frame and gathers such a frame again from chunks of any
 * size. feed waits for the four prefix bytes, judges the length as soon as they are in, then waits
 * for the rest. The state leaves reading once, for complete or failed, and payload gives bytes in
 * complete only.
 */
#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"

#include <stdexcept>

namespace velk {

NearbyLanFrameReader::State NearbyLanFrameReader::feed(QByteArrayView chunk)
{
    if (m_state != State::reading)
        return m_state;
    // Checked before appending, so the buffer never grows past one whole frame.
    if (m_bytes.size() + chunk.size() > maxFrameBytes)
        return fail(QStringLiteral("Nearby frame is too large"));
    m_bytes.append(chunk);
    if (m_bytes.size() < prefixBytes)
        return m_state;
    const auto byteAt = [this](qsizetype i) { return quint32(quint8(m_bytes[i])); };
    // Each byte is widened as unsigned first, since a plain char may be negative and would spoil
    // the other bits. For example, 00 00 01 2C is 300, so the frame is complete at 304 bytes.
    const quint32 length = (byteAt(0) << 24) | (byteAt(1) << 16) | (byteAt(2) << 8) | byteAt(3);
    if (length < 1 || length > quint32(maxPayloadBytes) || m_bytes.size() - prefixBytes > qsizetype(length))
        return fail(QStringLiteral("Invalid nearby frame length"));
    if (m_bytes.size() - prefixBytes == qsizetype(length))
        m_state = State::complete;
    return m_state;
}

QByteArray NearbyLanFrameReader::payload() const
{
    return m_state == State::complete ? m_bytes.mid(prefixBytes) : QByteArray();
}

NearbyLanFrameReader::State NearbyLanFrameReader::fail(const QString& error)
{
    m_state = State::failed;
    m_error = error;
    m_bytes.clear();
    m_bytes.squeeze();
    return m_state;
}

QByteArray encodeNearbyLanFrame(QByteArrayView payload)
{
    // The same bounds that feed applies to the prefix, so a frame made here is one the reader
    // accepts.
    if (payload.isEmpty() || payload.size() > NearbyLanFrameReader::maxPayloadBytes)
        throw std::invalid_argument("nearby frame payload out of range");
    const quint32 length = quint32(payload.size());
    QByteArray frame;
    frame.reserve(NearbyLanFrameReader::prefixBytes + payload.size());
    frame.append(char(length >> 24))
        .append(char(length >> 16))
        .append(char(length >> 8))
        .append(char(length));
    frame.append(payload);
    return frame;
}

} // namespace velk
