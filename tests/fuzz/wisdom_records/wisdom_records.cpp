// The readers of the wisdom store's records: the I Ching session, a fortune draw, a zodiac reading
// and the birth date. Any text gives a record or none, never an exception, and a record read back
// is one that its writer gives back unchanged.

#include "features/wisdom/domain/fortune_sign.h"
#include "features/wisdom/domain/iching_session.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/zodiac.h"

#include "core/text/text_measures.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace velk;

namespace {

void wisdomRecordsCheck(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

void wisdomRecordsRead(const QString& text)
{
    if (const auto session = IChingSession::restore(text)) {
        wisdomRecordsCheck(!session->question().isEmpty(), "an empty question");
        wisdomRecordsCheck(trimWhiteSpace(session->question()).size() == session->question().size(),
                           "an untrimmed question");
        wisdomRecordsCheck(graphemeCount(session->question()) <= IChingSession::maxQuestionGraphemes,
                           "a question too long");
        wisdomRecordsCheck(session->throws().size() <= IChingSession::maxThrows, "too many throws");
        wisdomRecordsCheck(IChingSession::restore(session->encode()) == session,
                           "a session that does not read back");
        session->reading();
    }

    const QDate day(2025, 7, 6);
    if (const auto draw = FortuneDeck::restore(text, day))
        wisdomRecordsCheck(FortuneDeck::encode(*draw) == text, "a draw read from a text it would not write");

    const ZodiacReading fresh = ZodiacReading::editorial(ZodiacSign::cancer, day, ZodiacPeriod::daily);
    if (const auto stored = fresh.cached(text)) {
        wisdomRecordsCheck(stored->covers(fresh), "a reading of another day");
        wisdomRecordsCheck(fresh.cached(stored->encode()) == stored, "a reading that does not read back");
    }

    if (const auto date = restoreCalendarDate(text))
        wisdomRecordsCheck(calendarKey(*date) == text, "a date read from a text it would not write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As UTF-8, and as raw UTF-16 units so lone surrogates reach the readers too.
    wisdomRecordsRead(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (size >= 2) {
        QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
        std::memcpy(units.data(), data, (size / 2) * 2);
        wisdomRecordsRead(units);
    }
    return 0;
}
