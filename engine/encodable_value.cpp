/*
 * Reads and prints the variant tree. Lookups scan a map's pairs in order and match text keys only,
 * since a map is a plain vector with no index, and printing recurses through lists and maps down
 * to the scalar values.
 */
#include "engine/encodable_value.h"

#include <QStringList>

namespace velk::engine {

namespace {
// Shared by failed lookups, which lets operator[] return a reference and lets a chain such as
// v["a"]["b"] end in null.
const EncodableValue kNull;
}

const EncodableValue& EncodableValue::operator[](const QString& key) const
{
    if (const auto* map = std::get_if<EncodableMap>(&m_value)) {
        // With duplicate keys the first pair wins. The returned reference points into this value's
        // own map, so it must not outlive it.
        for (const auto& [k, v] : *map) {
            if (const auto* text = std::get_if<QString>(&k.m_value); text && *text == key)
                return v;
        }
    }
    return kNull;
}

// Tells a key stored with null from an absent one, which operator[] cannot.
bool EncodableValue::contains(const QString& key) const
{
    if (const auto* map = std::get_if<EncodableMap>(&m_value)) {
        for (const auto& entry : *map) {
            if (const auto* text = std::get_if<QString>(&entry.first.m_value); text && *text == key)
                return true;
        }
    }
    return false;
}

QString EncodableValue::debugString() const
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // Seventeen significant digits keep different doubles apart, so 0.1 prints as
                // 0.10000000000000001, while 1.0 prints as 1, just like an integer.
                return QString::number(v, 'g', 17);
            } else if constexpr (std::is_same_v<T, QString>) {
                return QLatin1Char('"') + v + QLatin1Char('"');
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QStringLiteral("bytes(%1)").arg(QString::fromLatin1(v.toHex()));
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QStringList parts;
                for (const auto& item : v)
                    parts << item.debugString();
                return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
            } else {
                QStringList parts;
                // A map of "a" to 1 and 2 to null prints as {"a": 1, 2: null}.
                for (const auto& [key, value] : v)
                    parts << key.debugString() + QStringLiteral(": ") + value.debugString();
                return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
            }
        },
        m_value);
}

} // namespace velk::engine
