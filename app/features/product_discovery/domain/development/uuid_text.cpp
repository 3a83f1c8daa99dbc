#include "features/product_discovery/domain/development/uuid_text.h"

#include <QRegularExpression>

namespace velk {

bool isValidUuidText(QStringView text)
{
    // \A and \z: PCRE2's $ would let a final line feed through.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:00000000-0000-0000-0000-000000000000|[fF]{8}-[fF]{4}-[fF]{4}-[fF]{4}-[fF]{12}"
        "|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12})\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace velk
