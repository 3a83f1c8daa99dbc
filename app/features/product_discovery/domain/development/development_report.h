#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/product_discovery/domain/development/development_status.h"

#include <QByteArray>
#include <QString>

namespace velk {

// A development runner's progress on one task, in its file ("velk-development-report",
// version 1) and in the same JSON form inside the inbox and the briefs.
class DevelopmentReport {
public:
    static inline const QString fileKind = QStringLiteral("velk-development-report");
    static constexpr qsizetype maxStepCodePoints = 100;

    DevelopmentReport(QString taskId, QString step, Instant updatedAt, DevelopmentRunStatus status,
                      DevelopmentBuildTarget target);

    const QString& taskId() const { return m_taskId; }
    const QString& step() const { return m_step; }
    const Instant& updatedAt() const { return m_updatedAt; }
    DevelopmentRunStatus status() const { return m_status; }
    DevelopmentBuildTarget target() const { return m_target; }
    // The development state this report sets.
    DevelopmentStatus developmentStatus() const { return developmentStatusFromRun(m_status); }

    // "kind", "version", "taskId", "updatedAt" (UTC), "status", "target", "step", in this order.
    JsonValue toJson() const;
    // The file: the compact JSON of toJson() in UTF-8.
    QByteArray encode() const;

    // Reads the JSON form strictly. Throws DevelopmentFormatError: "Unrecognized development
    // report" (not an object, wrong kind or version), "Invalid development report" (bad time,
    // status, target or task identifier) or "Invalid <member>" (a text member breaking its rule).
    static DevelopmentReport fromJson(const JsonValue& value);
    // Reads a report file: the file rules first (size, UTF-8, JSON, kind and version), then
    // fromJson. Throws DevelopmentFormatError or the parser's JsonFormatError.
    static DevelopmentReport decode(const QByteArray& bytes);

    friend bool operator==(const DevelopmentReport& a, const DevelopmentReport& b) = default;

private:
    QString m_taskId;
    QString m_step;
    Instant m_updatedAt;
    DevelopmentRunStatus m_status;
    DevelopmentBuildTarget m_target;
};

} // namespace velk
