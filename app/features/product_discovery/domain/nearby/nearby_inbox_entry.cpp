/*
 * Turns a received task and its latest report into one compact JSON text and back. Writing makes
 * no checks of its own. Reading goes in steps, the task text first and the report last, because
 * the report is compared with the id of the decoded task; a task that fails therefore ends the
 * read before its report is looked at.
 */
#include "features/product_discovery/domain/nearby/nearby_inbox_entry.h"

#include "core/json/json_value.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/development/development_file.h"

namespace velk {

namespace {

[[noreturn]] void nearbyInboxEntryFails()
{
    throw DevelopmentFormatError(QStringLiteral("Invalid inbox entry"));
}

} // namespace

QString NearbyInboxEntry::toStoredText() const
{
    return JsonValue::object({
                                 {QStringLiteral("task"), QString::fromLatin1(task.encode().toBase64())},
                                 {QStringLiteral("report"), report ? report->toJson() : JsonValue()},
                             })
        .toCompactString();
}

NearbyInboxEntry NearbyInboxEntry::fromStoredText(QStringView text)
{
    const JsonValue value = JsonValue::parseOrThrow(text);
    const std::optional<QString> taskText = value["task"].asString();
    if (!value.isObject() || !taskText)
        nearbyInboxEntryFails();
    // A task file is at most developmentFileMaxBytes; a longer text is refused before decoding.
    if (taskText->size() > (developmentFileMaxBytes / 3 + 1) * 4)
        throw DevelopmentFormatError(QStringLiteral("Development file is too large"));
    // The decoder stops at foreign characters, encoding again catches padding or spare bits that
    // differ, and the way back from Latin-1 catches characters that toLatin1 had to replace.
    const QByteArray ascii = taskText->toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64() != ascii || QString::fromLatin1(ascii) != *taskText)
        nearbyInboxEntryFails();
    NearbyInboxEntry entry{DevelopmentTask::decode(decoded.decoded), std::nullopt};
    const JsonValue& report = value["report"];
    if (!report.isNull()) {
        // A report that cannot be read throws from here and takes the entry with it; only a
        // readable one gets as far as the id comparison.
        DevelopmentReport read = DevelopmentReport::fromJson(report);
        if (read.taskId() == entry.task.id())
            entry.report = std::move(read);
    }
    return entry;
}

} // namespace velk
