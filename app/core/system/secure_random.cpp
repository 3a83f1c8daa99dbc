/*
 * Implements three sources of random numbers behind one interface: the system generator through
 * Qt, OpenSSL's generator, and a predictable one that replays given numbers. In the OpenSSL source
 * both number draws are built from bytes(), so an exception thrown there passes through them too.
 */
#include "core/system/secure_random.h"

#include "core/system/lib_crypto.h"

#include <QRandomGenerator>

#include <limits>

namespace velk {

quint32 SystemSecureRandom::bounded(quint32 upper)
{
    return upper <= 1 ? 0 : QRandomGenerator::system()->bounded(upper);
}

double SystemSecureRandom::nextDouble()
{
    return QRandomGenerator::system()->generateDouble();
}

QByteArray SystemSecureRandom::bytes(qsizetype count)
{
    QByteArray result(count, Qt::Uninitialized);
    QRandomGenerator* generator = QRandomGenerator::system();
    for (qsizetype i = 0; i < count; ++i)
        result[i] = char(generator->generate() & 0xFF);
    return result;
}

SecureRandom& systemSecureRandom()
{
    static SystemSecureRandom source;
    return source;
}

QByteArray OpenSslSecureRandom::bytes(qsizetype count)
{
    QByteArray result(qMax<qsizetype>(count, 0), Qt::Uninitialized);
    // An empty request returns before the library is loaded, so a count of zero or less never
    // throws.
    if (result.isEmpty())
        return result;
    const LibCrypto* crypto = libCrypto();
    if (!crypto)
        throw SecureRandomError("The secure random source is not available");
    // RAND_bytes takes an int; larger requests go in pieces.
    qsizetype done = 0;
    while (done < result.size()) {
        const int piece = int(qMin<qsizetype>(result.size() - done, std::numeric_limits<int>::max()));
        if (crypto->RAND_bytes(reinterpret_cast<unsigned char*>(result.data() + done), piece) != 1)
            throw SecureRandomError("The secure random source failed");
        done += piece;
    }
    return result;
}

quint32 OpenSslSecureRandom::bounded(quint32 upper)
{
    if (upper <= 1)
        return 0;
    // Rejection sampling: draws from the top partial range would favour small values.
    const quint32 limit = std::numeric_limits<quint32>::max() - std::numeric_limits<quint32>::max() % upper;
    // With upper = 10 the limit is 4294967290, and the six values from there up are drawn again,
    // leaving each remainder equally many values. At least half of all draws pass for any upper,
    // so the loop rarely repeats often.
    while (true) {
        const QByteArray raw = bytes(4);
        quint32 value = 0;
        for (const char byte : raw)
            value = (value << 8) | quint8(byte);
        if (value < limit)
            return value % upper;
    }
}

double OpenSslSecureRandom::nextDouble()
{
    // Shifting out the low 11 of 64 bits leaves at most 2^53 - 1, so the largest result is 1 -
    // 2^-53 and never 1.
    const QByteArray raw = bytes(8);
    quint64 value = 0;
    for (const char byte : raw)
        value = (value << 8) | quint8(byte);
    // 53 random bits: every double the result can be is equally likely.
    return double(value >> 11) * 0x1.0p-53;
}

SecureRandom& openSslSecureRandom()
{
    static OpenSslSecureRandom source;
    return source;
}

quint32 ScriptedRandom::bounded(quint32 upper)
{
    if (m_wholes.isEmpty())
        return 0;
    // The index only grows and the modulo wraps it: with 3 and 7 queued, the third call gives 3
    // again. A call with upper 5 turns the 7 into 2.
    const quint32 value = m_wholes[m_nextWhole % m_wholes.size()];
    ++m_nextWhole;
    return upper == 0 ? 0 : value % upper;
}

double ScriptedRandom::nextDouble()
{
    if (m_doubles.isEmpty())
        return 0.0;
    const double value = m_doubles[m_nextDouble % m_doubles.size()];
    ++m_nextDouble;
    return value;
}

QByteArray ScriptedRandom::bytes(qsizetype count)
{
    QByteArray result(count, Qt::Uninitialized);
    // The count wraps after 255, so byte 256 is 0 again.
    for (qsizetype i = 0; i < count; ++i)
        result[i] = char(i & 0xFF);
    return result;
}

} // namespace velk
