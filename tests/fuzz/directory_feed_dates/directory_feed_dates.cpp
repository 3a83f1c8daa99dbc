// The feed date reader over any text: it never throws, and a date it accepts (an HTTP date, or any
// feed form in years 1 to 9999) is written back in the preferred form and reads as the same moment.

#include "features/web_directory/domain/website_feed_date.h"

#include "fuzz/fuzz_support.h"

#include <QLocale>

using namespace velk;
using velk::fuzz::check;

namespace {

// The preferred HTTP form of a moment in years 1 to 9999, to the second.
std::optional<QString> directoryFeedDatePreferred(const Instant& moment)
{
    const QDateTime utc = moment.toUtc().toDateTime();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return QLocale::c().toString(utc, u"ddd, dd MMM yyyy HH:mm:ss 'GMT'");
}

void directoryFeedDateRead(const QString& text)
{
    if (const std::optional<Instant> feed = websiteFeedDate(text)) {
        // Whatever form was read, the moment written in the preferred form reads back to the second.
        if (const std::optional<QString> preferred = directoryFeedDatePreferred(*feed)) {
            const std::optional<Instant> again = websiteFeedDate(*preferred);
            const qint64 micros = feed->toMicrosecondsSinceEpoch();
            const qint64 seconds = micros - ((micros % 1000000) + 1000000) % 1000000;
            check(again.has_value() && again->toMicrosecondsSinceEpoch() == seconds,
                  "a feed date that does not read back");
        }
    }
    if (const std::optional<Instant> read = httpDate(text)) {
        const QString preferred =
            QLocale::c().toString(read->toUtc().toDateTime(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'");
        const std::optional<Instant> again = httpDate(preferred);
        check(again.has_value() && *again == *read, "an HTTP date that does not read back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, directoryFeedDateRead);
    return 0;
}
