#pragma once

#include <QStringView>

namespace velk {

// The UUID rule of the nearby exchange, for task identifiers in reports and Bluetooth service
// ids in invitations: the nil or the max UUID, or 8-4-4-4-12 hexadecimal digits in either case
// whose version digit is 0 to 8 and whose variant digit is 8, 9, a or b.
bool isValidUuidText(QStringView text);

} // namespace velk
