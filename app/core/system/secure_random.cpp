#include "core/system/secure_random.h"

#include <QRandomGenerator>

namespace velk {

quint32 SystemSecureRandom::bounded(quint32 upper)
{
    return upper <= 1 ? 0 : QRandomGenerator::system()->bounded(upper);
}

double SystemSecureRandom::nextDouble() { return QRandomGenerator::system()->generateDouble(); }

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

quint32 ScriptedRandom::bounded(quint32 upper)
{
    if (m_wholes.isEmpty())
        return 0;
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
    for (qsizetype i = 0; i < count; ++i)
        result[i] = char(i & 0xFF);
    return result;
}

} // namespace velk
