#pragma once

#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace velk {

// An IPv4 address written as a dotted quad of numbers up to 255 of one to three digits ("10.0.0.5"),
// a part with a leading zero in octal ("010" is 8); none for anything else, short forms such as
// "10.1" included.
std::optional<std::array<quint8, 4>> parseIpv4DottedQuad(QStringView text);

// An IPv6 address in text ("fd00::1", "::ffff:10.0.0.1"), without brackets, with an optional
// "%zone" after it, which is not kept; none for anything else.
std::optional<std::array<quint8, 16>> parseIpv6Literal(QStringView text);

} // namespace velk
