#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velk {

// Reads the one length-prefixed frame a local-network connection carries: a 4-byte big-endian
// length n (1 to 65536), then n bytes. Fed chunk by chunk as they arrive; never holds more than
// the largest frame, and decides once: after that, chunks are ignored.
class NearbyLanFrameReader {
public:
    static constexpr qsizetype prefixBytes = 4;
    static constexpr qsizetype maxPayloadBytes = 65536;
    static constexpr qsizetype maxFrameBytes = prefixBytes + maxPayloadBytes;

    enum class State { reading, complete, failed };

    // Adds a chunk and gives the state after it. Fails with "Nearby frame is too large" when the
    // bytes would pass 65540, "Invalid nearby frame length" for a prefix of 0 or over 65536 or
    // more bytes than the prefix announced (extra bytes in the chunk that completes the frame
    // included).
    State feed(QByteArrayView chunk);

    State state() const { return m_state; }
    // Whether the 4-byte length has arrived (and been found valid, or the frame already failed).
    bool hasLength() const { return m_state != State::reading || m_bytes.size() >= prefixBytes; }
    // Bytes taken so far, prefix included; 0 once failed.
    qsizetype received() const { return m_bytes.size(); }
    // The payload once complete; empty before.
    QByteArray payload() const;
    // The failure's fixed English text once failed; empty before.
    const QString& error() const { return m_error; }

private:
    State fail(const QString& error);

    QByteArray m_bytes;
    State m_state = State::reading;
    QString m_error;
};

// The frame of a payload of 1 to 65536 bytes (std::invalid_argument otherwise).
QByteArray encodeNearbyLanFrame(QByteArrayView payload);

} // namespace velk
