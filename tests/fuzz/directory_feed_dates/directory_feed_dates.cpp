// The feed date reader over any text: it never throws, and an HTTP date it accepts is written back
// in the preferred form and reads as the same moment.

#include "features/web_directory/domain/website_feed_date.h"

#include "fuzz/fuzz_support.h"

#include <QLocale>

using namespace velk;
using velk::fuzz::check;

namespace {

void directoryFeedDateRead(const QString& text)
{
    (void)websiteFeedDate(text);
    if (const std::optional<Instant> read = httpDate(text)) {
        const QString preferred = QLocale::c().toString(read->toUtc().toDateTime(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'");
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
