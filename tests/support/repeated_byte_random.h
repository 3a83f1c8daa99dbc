#pragma once

#include "core/system/secure_random.h"

#include <QByteArray>

namespace velk::test {

// Hands out one byte value over and over, so nonces are known in advance.
class RepeatedByteRandom : public SecureRandom {
public:
    explicit RepeatedByteRandom(char byte) : m_byte(byte) {}
    quint32 bounded(quint32) override { return 0; }
    double nextDouble() override { return 0; }
    QByteArray bytes(qsizetype count) override { return QByteArray(count, m_byte); }
    void setByte(char byte) { m_byte = byte; }

private:
    char m_byte;
};

} // namespace velk::test
