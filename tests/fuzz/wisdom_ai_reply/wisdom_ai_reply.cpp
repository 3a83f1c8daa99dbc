// The reader of a model's interpretation reply. Any text gives a reply or one of the two
// expected errors (not JSON, or JSON of the wrong form), never anything else; a reply read holds
// trimmed texts within their limits and reads back from its own JSON text unchanged.

#include "features/wisdom/application/wisdom_interpretation_reply.h"

#include "core/json/json_error.h"
#include "core/text/text_measures.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace velk;

namespace {

void wisdomAiReplyCheck(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

bool wisdomAiReplyTrimmedWithin(const QString& text, qsizetype limit)
{
    return !text.isEmpty() && text.size() <= limit && trimWhiteSpace(text).size() == text.size();
}

void wisdomAiReplyRead(const QString& text)
{
    try {
        const WisdomInterpretationReply reply = WisdomInterpretationReply::parse(text);
        wisdomAiReplyCheck(text.size() <= WisdomInterpretationReply::maxReplyUnits, "a reply over the limit");
        wisdomAiReplyCheck(
            wisdomAiReplyTrimmedWithin(reply.summary(), WisdomInterpretationReply::maxSummaryUnits),
            "a summary out of bounds");
        wisdomAiReplyCheck(
            wisdomAiReplyTrimmedWithin(reply.reflection(), WisdomInterpretationReply::maxReflectionUnits),
            "a reflection out of bounds");
        wisdomAiReplyCheck(!reply.steps().isEmpty() &&
                               reply.steps().size() <= WisdomInterpretationReply::maxSteps,
                           "a wrong number of steps");
        for (const QString& step : reply.steps())
            wisdomAiReplyCheck(wisdomAiReplyTrimmedWithin(step, WisdomInterpretationReply::maxStepUnits),
                               "a step out of bounds");
        const QString again = reply.toJsonText();
        if (again.size() <= WisdomInterpretationReply::maxReplyUnits)
            wisdomAiReplyCheck(WisdomInterpretationReply::parse(again) == reply,
                               "a reply that does not read back");
    } catch (const JsonFormatError&) {
    } catch (const WisdomReplyError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As UTF-8, and as raw UTF-16 units so lone surrogates reach the reader too.
    wisdomAiReplyRead(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (size >= 2) {
        QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
        std::memcpy(units.data(), data, (size / 2) * 2);
        wisdomAiReplyRead(units);
    }
    return 0;
}
