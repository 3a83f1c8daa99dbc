#pragma once

#include <QString>

#include <stdexcept>

namespace velk {

// A number outside the range an operation of the wisdom domain accepts (a line sum, a mask, a line
// position, a hexagram number). Screens never build such values from casts; seeing one is a bug.
class WisdomRangeError : public std::out_of_range {
public:
    WisdomRangeError(const QString& name, qint64 value, const QString& message)
        : std::out_of_range(QStringLiteral("%1 (%2: %3)").arg(message, name).arg(value).toStdString()),
          m_name(name), m_value(value), m_message(message)
    {
    }
    const QString& name() const { return m_name; }
    qint64 value() const { return m_value; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    qint64 m_value;
    QString m_message;
};

// An argument of the wrong shape, such as a reading built from a number of lines other than six.
class WisdomArgumentError : public std::invalid_argument {
public:
    WisdomArgumentError(const QString& name, qint64 value, const QString& message)
        : std::invalid_argument(message.toStdString()), m_name(name), m_value(value), m_message(message)
    {
    }
    const QString& name() const { return m_name; }
    qint64 value() const { return m_value; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    qint64 m_value;
    QString m_message;
};

} // namespace velk
