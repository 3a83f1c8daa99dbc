// Development task and report files and stored inbox entries, over any bytes: only the documented
// format errors are thrown; a task that reads re-encodes to a file with the same identifier that
// reads back to the same bytes; a report and an inbox entry that read write back to a form that
// reads the same, and an entry's report names its task.

#include "core/json/json_error.h"
#include "core/text/text_measures.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/development/uuid_text.h"
#include "features/product_discovery/domain/nearby/nearby_inbox_entry.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void developmentFilesTask(const QByteArray& bytes)
{
    try {
        const DevelopmentTask task = DevelopmentTask::decode(bytes);
        check(task.id().size() == 36 && task.id() == task.id().toLower(), "an identifier not in lower case");
        check(task.source().scheme() == u"https" && !task.source().host().isEmpty(),
              "a source that is not https");
        check(codePointCount(task.title()) <= DevelopmentTask::maxTitleCodePoints, "a title too long");
        const QByteArray again = task.encode();
        const DevelopmentTask reread = DevelopmentTask::decode(again);
        check(reread.id() == task.id(), "a task that re-encodes to another identifier");
        check(reread.encode() == again, "a task whose file changes when read and written again");
    } catch (const DevelopmentFormatError&) {
    } catch (const JsonFormatError&) {
    }
}

void developmentFilesReport(const QByteArray& bytes)
{
    try {
        const DevelopmentReport report = DevelopmentReport::decode(bytes);
        check(isValidUuidText(report.taskId()), "a report for an invalid task identifier");
        check(codePointCount(report.step()) <= DevelopmentReport::maxStepCodePoints, "a step too long");
        check(DevelopmentReport::decode(report.encode()) == report, "a report that does not read back");
    } catch (const DevelopmentFormatError&) {
    } catch (const JsonFormatError&) {
    }
}

void developmentFilesInboxEntry(const QString& text)
{
    try {
        const NearbyInboxEntry entry = NearbyInboxEntry::fromStoredText(text);
        check(!entry.report || entry.report->taskId() == entry.task.id(), "a report kept for another task");
        check(NearbyInboxEntry::fromStoredText(entry.toStoredText()) == entry,
              "an entry that does not read back");
    } catch (const DevelopmentFormatError&) {
    } catch (const JsonFormatError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = velk::fuzz::bytesOf(data, size);
    developmentFilesTask(bytes);
    developmentFilesReport(bytes);
    velk::fuzz::forEachText(data, size, developmentFilesInboxEntry);
    return 0;
}
