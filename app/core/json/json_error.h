#pragma once

#include <QString>

#include <stdexcept>

namespace velk {

// Where and why a strict JSON parse stopped. The offset counts UTF-16 code units from the start
// of the text (for UTF-8 input that could not be decoded, bytes).
struct JsonParseError {
    QString message;
    qsizetype offset = 0;
};

// A text that is not valid JSON, raised where a caller asked for an exception rather than a value.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(JsonParseError error)
        : std::runtime_error(error.message.toStdString()), m_error(std::move(error))
    {
    }
    const QString& message() const { return m_error.message; }
    qsizetype offset() const { return m_error.offset; }
    const JsonParseError& error() const { return m_error; }

private:
    JsonParseError m_error;
};

// A value that cannot be written as JSON (a real that is not finite).
class JsonWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velk
