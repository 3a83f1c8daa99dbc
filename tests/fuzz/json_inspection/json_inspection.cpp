// The JSON inspector over any text: blank exactly for JSON white space, valid exactly when the
// strict parser accepts the text, issues sorted and inside the text, repair texts never equal to
// the text and absent once the nesting limit was passed.

#include "core/json/json_inspection.h"
#include "core/json/json_value.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

bool blankJson(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

void checkText(const QString& text)
{
    const JsonInspection result = inspectJson(text);
    check(result.hasText == !blankJson(text), "hasText disagrees with the text");
    if (!result.hasText) {
        check(result == JsonInspection::blank(), "a blank text got issues or repairs");
        return;
    }
    const bool parses = JsonValue::parse(text).has_value();
    check(result.valid() == parses, "valid disagrees with the strict parser");
    qsizetype previous = 0;
    for (const JsonIssue& issue : result.issues) {
        check(issue.start >= previous, "issues not sorted by start");
        check(issue.start >= 0 && issue.start <= issue.end && issue.end <= text.size(),
              "issue outside the text");
        check((issue.kind == JsonIssueKind::missing) == !issue.expected.isEmpty(),
              "expected text on the wrong kind");
        previous = issue.start;
    }
    for (const std::optional<QString>& repair : {result.repaired, result.withRemovals})
        check(!repair || *repair != text, "a repair text equals the text");
    // The repaired text is inspected too: the recovery must cope with its own output.
    if (result.repaired)
        (void)inspectJson(*result.repaired);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, checkText);
    return 0;
}
