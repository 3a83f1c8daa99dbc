// The IPv4 and IPv6 literal readers over any text: an accepted address written back in a plain
// form reads as the same bytes, and a dotted quad reads the same on its own and inside an IPv6 text.
// The local-host test agrees with itself: an IPv4 address is as local inside every IPv6 form that
// carries it (mapped, compatible, NAT64, 6to4) as on its own, and any text is tested without harm.

#include "core/text/ip_literal.h"
#include "features/ai/domain/model_endpoint_resolver.h"

#include "fuzz/fuzz_support.h"

#include <QString>
#include <QStringList>

using namespace velk;
using velk::fuzz::check;

namespace {

void ipLiteralsRead(const QString& text)
{
    if (const auto quad = parseIpv4DottedQuad(text)) {
        const QString written =
            QStringLiteral("%1.%2.%3.%4").arg((*quad)[0]).arg((*quad)[1]).arg((*quad)[2]).arg((*quad)[3]);
        check(parseIpv4DottedQuad(written) == quad,
              "a dotted quad that does not read back from its plain form");
        const auto mapped = parseIpv6Literal(QStringLiteral("::ffff:") + text);
        check(mapped && (*mapped)[10] == 0xFF && (*mapped)[12] == (*quad)[0] && (*mapped)[15] == (*quad)[3],
              "a dotted quad that reads otherwise inside an IPv6 text");
        const bool local = ModelEndpointResolver::isLocalHost(written);
        const QString high = QString::number((*quad)[0] << 8 | (*quad)[1], 16);
        const QString low = QString::number((*quad)[2] << 8 | (*quad)[3], 16);
        for (const QString& carried : {QStringLiteral("::ffff:") + written, QStringLiteral("::") + written,
                                       QStringLiteral("64:ff9b::") + written,
                                       QStringLiteral("2002:") + high + u':' + low + QStringLiteral("::1")})
            check(ModelEndpointResolver::isLocalHost(carried) == local,
                  "an IPv4 address that is local otherwise inside an IPv6 form");
    }
    ModelEndpointResolver::isLocalHost(text);
    if (const auto address = parseIpv6Literal(text)) {
        QStringList groups;
        for (int i = 0; i < 16; i += 2)
            groups.append(
                QString::number((*address)[std::size_t(i)] << 8 | (*address)[std::size_t(i + 1)], 16));
        const auto again = parseIpv6Literal(groups.join(u':'));
        check(again && *again == *address, "an IPv6 address that does not read back from its full form");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, ipLiteralsRead);
    return 0;
}
