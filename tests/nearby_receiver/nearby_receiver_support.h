/*
 * Gives tests repeatable input in place of real randomness: a source whose bytes count upward, and
 * a fixed key.
 */
#pragma once

#include "core/system/secure_random.h"
#include "support/repeated_byte_random.h"

#include <QByteArray>

namespace velk::test {

// A different nonce on every call: a counter in the last bytes.
class CountingRandom : public SecureRandom {
public:
    quint32 bounded(quint32) override { return 0; }
    double nextDouble() override { return 0; }
    QByteArray bytes(qsizetype count) override
    {
        QByteArray out(count, '\0');
        quint64 value = ++m_counter;
        // Fills from the last byte backwards and stops once value runs out: with count 4, call 256
        // gives 00 00 01 00.
        for (qsizetype i = count - 1; i >= 0 && value; --i, value >>= 8)
            out[i] = char(value & 0xff);
        return out;
    }

private:
    quint64 m_counter = 0;
};

inline QByteArray pairingTestKey()
{
    QByteArray key;
    // Both ends are included, so the key is 32 bytes long and no two of them are equal.
    for (int b = 0x20; b <= 0x3f; ++b)
        key.append(char(b));
    return key;
}

} // namespace velk::test
