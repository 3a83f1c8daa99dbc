#pragma once

#include "engine/velk_engine_export.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace velk::engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
// Maps keep their insertion order and may have keys of any type, as the wire format allows.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;

// One value of the standard codec: null, bool, 32/64-bit integer, real, text, bytes, list or map.
class VELK_ENGINE_EXPORT EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString,
                                 QByteArray, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool v) : m_value(v) {}
    EncodableValue(std::int32_t v) : m_value(v) {}
    EncodableValue(std::int64_t v) : m_value(v) {}
    EncodableValue(double v) : m_value(v) {}
    EncodableValue(const QString& v) : m_value(v) {}
    EncodableValue(const char* v) : m_value(QString::fromUtf8(v)) {}
    EncodableValue(const QByteArray& v) : m_value(v) {}
    EncodableValue(EncodableList v) : m_value(std::move(v)) {}
    EncodableValue(EncodableMap v) : m_value(std::move(v)) {}

    const Variant& variant() const { return m_value; }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    template <typename T> bool is() const { return std::holds_alternative<T>(m_value); }
    template <typename T> const T& as() const { return std::get<T>(m_value); }

    // The value under a text key of a map; null when this is not a map or the key is absent.
    const EncodableValue& operator[](const QString& key) const;
    bool contains(const QString& key) const;

    friend bool operator==(const EncodableValue& a, const EncodableValue& b)
    {
        return a.m_value == b.m_value;
    }

    // A readable form for test failures and logs.
    QString debugString() const;

private:
    Variant m_value;
};

} // namespace velk::engine
