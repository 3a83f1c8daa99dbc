#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <stdexcept>

namespace velk {

// A source of random numbers for draws that must not be predictable (dice, keys, nonces).
class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    // A uniformly distributed whole number from 0 up to but excluding `upper` (at least 1).
    virtual quint32 bounded(quint32 upper) = 0;
    // A uniformly distributed double from 0 up to but excluding 1.
    virtual double nextDouble() = 0;
    virtual QByteArray bytes(qsizetype count) = 0;
};

// The operating system's generator (QRandomGenerator::system()). Qt quietly falls back to a weaker
// generator when the system source fails: good enough for dice, not for keys and nonces.
class SystemSecureRandom : public SecureRandom {
public:
    quint32 bounded(quint32 upper) override;
    double nextDouble() override;
    QByteArray bytes(qsizetype count) override;
};

// The process-wide system source, created on first use.
SecureRandom& systemSecureRandom();

// A secure source that could not deliver; raised instead of handing out weak bytes.
class SecureRandomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// OpenSSL's generator (RAND_bytes), for keys and nonces. It fails closed: every call throws
// SecureRandomError when OpenSSL cannot deliver, never returning predictable bytes.
class OpenSslSecureRandom : public SecureRandom {
public:
    quint32 bounded(quint32 upper) override;
    double nextDouble() override;
    QByteArray bytes(qsizetype count) override;
};

// The process-wide OpenSSL source.
SecureRandom& openSslSecureRandom();

// Hands out scripted numbers, for tests: `bounded` returns the next queued whole number (reduced
// modulo `upper`), `nextDouble` the next queued double; `bytes` counts up from 0.
class ScriptedRandom : public SecureRandom {
public:
    explicit ScriptedRandom(QList<quint32> wholes = {}, QList<double> doubles = {})
        : m_wholes(std::move(wholes)), m_doubles(std::move(doubles))
    {
    }
    quint32 bounded(quint32 upper) override;
    double nextDouble() override;
    QByteArray bytes(qsizetype count) override;
    void pushWhole(quint32 value) { m_wholes.append(value); }
    void pushDouble(double value) { m_doubles.append(value); }

private:
    QList<quint32> m_wholes;
    QList<double> m_doubles;
    qsizetype m_nextWhole = 0;
    qsizetype m_nextDouble = 0;
};

} // namespace velk
