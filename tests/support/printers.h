#pragma once

// Readable values in GoogleTest's failure messages: Qt's strings and byte arrays as text instead of
// byte dumps, and every enum of the project by its enumerator's name ("HttpErrorKind::deadline (3)").
// GoogleTest finds these by argument-dependent lookup; the test programs' precompiled header
// includes this file, so every test sees the same printers.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velk::test_printers {

// The name of an enum's value as the compiler spells it in a function's signature:
// "velk::HttpErrorKind::deadline", or "(velk::HttpErrorKind)42" when no enumerator has that value.
template <auto value> constexpr std::string_view spelledEnumerator()
{
    const std::string_view signature = __PRETTY_FUNCTION__;
    const std::size_t start = signature.find("value = ") + 8;
    const std::size_t end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
}

// Values looked for among the enumerators: enough for every enum of the project, which are short
// lists counted from 0.
inline constexpr int firstEnumerator = -8;
inline constexpr int enumeratorsLookedAt = 264;

template <typename E, int... offsets>
std::string_view enumeratorName(E value, std::integer_sequence<int, offsets...>)
{
    std::string_view name;
    const auto number = static_cast<long long>(value);
    (void)((number == firstEnumerator + offsets &&
            (name = spelledEnumerator<static_cast<E>(firstEnumerator + offsets)>(), true)) ||
           ...);
    if (name.empty() || name.front() == '(')
        return {};
    if (name.starts_with("velk::"))
        name.remove_prefix(6);
    return name;
}

template <typename E> void printEnum(E value, std::ostream* out)
{
    const auto number = static_cast<long long>(value);
    // Only a scoped enum holds every value of its fixed type; an unscoped one is printed as a number.
    if constexpr (!std::is_convertible_v<E, std::underlying_type_t<E>>) {
        const std::string_view name =
            enumeratorName(value, std::make_integer_sequence<int, enumeratorsLookedAt>());
        if (!name.empty()) {
            *out << name << " (" << number << ')';
            return;
        }
    }
    *out << number;
}

} // namespace velk::test_printers

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << "QByteArray(\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\')
            *out << '\\' << c;
        else if (byte >= 0x20 && byte < 0x7f)
            *out << c;
        else
            *out << "\\x"
                 << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 0xf];
    }
    *out << "\")";
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i == 0 ? " " : ", ");
        PrintTo(texts.at(i), out);
    }
    *out << (texts.isEmpty() ? "}" : " }");
}

// The project's enums live in these namespaces; each needs the printer for lookup to find it there.
namespace velk {
template <typename E>
requires std::is_enum_v<E>
void PrintTo(const E& value, std::ostream* out)
{
    test_printers::printEnum(value, out);
}
namespace engine {
using velk::PrintTo;
}
namespace runner {
using velk::PrintTo;
}
namespace tarvel {
using velk::PrintTo;
}
} // namespace velk
