/*
 * Turns a runner's progress report into JSON and back. Writing goes from the fields through toJson
 * to compact bytes; reading a file goes through the shared file checks and then fromJson, which
 * builds the object only when every member has passed. Nothing is defaulted or repaired on the way
 * in.
 */
#include "features/product_discovery/domain/development/development_report.h"

#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/development/development_file.h"
#include "features/product_discovery/domain/development/uuid_text.h"

namespace velk {

// The time is turned to UTC here, so a report read with 07:06:07+02:00 is written back as
// 05:06:07Z.
DevelopmentReport::DevelopmentReport(QString taskId, QString step, Instant updatedAt,
                                     DevelopmentRunStatus status, DevelopmentBuildTarget target)
    : m_taskId(std::move(taskId)), m_step(std::move(step)), m_updatedAt(updatedAt.toUtc()), m_status(status),
      m_target(target)
{
}

JsonValue DevelopmentReport::toJson() const
{
    return JsonValue::object({
        {QStringLiteral("kind"), fileKind},
        {QStringLiteral("version"), 1},
        {QStringLiteral("taskId"), m_taskId},
        {QStringLiteral("updatedAt"), developmentTimeText(m_updatedAt)},
        {QStringLiteral("status"), developmentRunStatusName(m_status)},
        {QStringLiteral("target"), developmentBuildTargetName(m_target)},
        {QStringLiteral("step"), m_step},
    });
}

QByteArray DevelopmentReport::encode() const
{
    return toJson().toCompactUtf8();
}

DevelopmentReport DevelopmentReport::fromJson(const JsonValue& value)
{
    // The file reader makes the same checks, but reports kept inside the inbox and the briefs
    // arrive here without passing through it.
    if (!value.isObject() || value["kind"].asString() != fileKind || value["version"].asInteger() != 1)
        throw DevelopmentFormatError(QStringLiteral("Unrecognized development report"));
    // 36 is the exact length of a UUID text, 32 digits and 4 hyphens. A longer one fails as
    // "Invalid taskId"; a shorter or misspelled one fails in the combined check below.
    QString taskId = readDevelopmentText(value, QStringLiteral("taskId"), 36);
    const QString timeText = readDevelopmentText(value, QStringLiteral("updatedAt"), 40);
    const std::optional<Instant> updatedAt = parseDevelopmentTime(timeText);
    const std::optional<QString> statusName = value["status"].asString();
    const std::optional<QString> targetName = value["target"].asString();
    const auto status = statusName ? developmentRunStatusFromName(*statusName) : std::nullopt;
    const auto target = targetName ? developmentBuildTargetFromName(*targetName) : std::nullopt;
    if (!updatedAt || !status || !target || !isValidUuidText(taskId))
        throw DevelopmentFormatError(QStringLiteral("Invalid development report"));
    // Read last, so a bad step is reported only when the other members are valid.
    QString step = readDevelopmentText(value, QStringLiteral("step"), maxStepCodePoints);
    return DevelopmentReport(std::move(taskId), std::move(step), *updatedAt, *status, *target);
}

DevelopmentReport DevelopmentReport::decode(const QByteArray& bytes)
{
    return fromJson(readDevelopmentFile(bytes, fileKind));
}

} // namespace velk
