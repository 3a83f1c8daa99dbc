#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace velk {

using FormQuery = QList<std::pair<QString, QString>>;

// The form-query coding of the pairing code: names and values in UTF-8, every byte other than the
// letters, digits, "-", ".", "_" and "~" percent-encoded with upper-case hexadecimal digits, a
// space written as "+", pairs joined by "&". (QUrlQuery leaves "+" and "," alone and reads "+"
// as itself, so it can neither write nor read this form.)
QString encodeFormQuery(const FormQuery& pairs);

// The pairs of a query in order; a pair without "=" has an empty value, empty pieces between
// "&" are skipped. None for a "%" that starts no two-digit escape or bytes that are not UTF-8.
std::optional<FormQuery> decodeFormQuery(QStringView query);

} // namespace velk
