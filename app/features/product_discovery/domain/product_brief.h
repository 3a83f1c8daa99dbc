#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_status.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/product_finding.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velk {

// A change to a brief or finding that its present state does not allow ("Finding is not
// approved", "Brief expired", ...). The message is one of those fixed English texts.
class ProductBriefStateError : public std::runtime_error {
public:
    explicit ProductBriefStateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The kept result of one research run, with what the user did with it: which findings were
// approved as development tasks, each one's development state and the latest report applied.
// Immutable: the changing operations give a new brief. Approvals, statuses and reports are keyed
// by a finding's url text, and only approved findings carry a status or report.
class ProductBrief {
public:
    ProductBrief(Instant createdAt, QString day, QList<ProductFinding> findings,
                 std::optional<DashboardTool> topic, std::optional<ModelUsageRecord> usage,
                 QStringList approvedUrls = {}, std::map<QString, DevelopmentStatus> developmentStatuses = {},
                 std::map<QString, DevelopmentReport> developmentReports = {});

    // The moment the run started, in UTC.
    const Instant& createdAt() const { return m_createdAt; }
    // "YYYY-MM-DD", the run's local day.
    const QString& day() const { return m_day; }
    // None for new apps.
    const std::optional<DashboardTool>& topic() const { return m_topic; }
    const QList<ProductFinding>& findings() const { return m_findings; }
    const QStringList& approvedUrls() const { return m_approvedUrls; }
    const std::map<QString, DevelopmentStatus>& developmentStatuses() const { return m_developmentStatuses; }
    const std::map<QString, DevelopmentReport>& developmentReports() const { return m_developmentReports; }
    const std::optional<ModelUsageRecord>& usage() const { return m_usage; }

    // The same day and topic (at most one such brief is stored).
    bool sameSlot(const ProductBrief& other) const
    {
        return m_day == other.m_day && m_topic == other.m_topic;
    }
    // The same slot and the same creation moment: the very brief, whatever happened to it since.
    bool sameBrief(const ProductBrief& other) const
    {
        return sameSlot(other) && m_createdAt == other.m_createdAt;
    }

    bool isApproved(const ProductFinding& finding) const
    {
        return m_approvedUrls.contains(finding.urlText());
    }
    // None unless approved; pending when no status is stored.
    std::optional<DevelopmentStatus> developmentStatus(const ProductFinding& finding) const;
    // The task an approved finding became; none otherwise.
    std::optional<DevelopmentTask> developmentTask(const ProductFinding& finding) const;
    std::optional<DevelopmentReport> developmentReport(const ProductFinding& finding) const;

    // Adds the finding's url to the approvals (once); its task then reads as pending.
    ProductBrief approve(const ProductFinding& finding) const;
    // Throws ProductBriefStateError "Finding is not approved".
    ProductBrief updateDevelopmentStatus(const ProductFinding& finding, DevelopmentStatus status) const;
    // True when the report is for the finding's task, the finding is not completed, and the
    // report is strictly newer than the one stored.
    bool canApplyReport(const ProductFinding& finding, const DevelopmentReport& report) const;
    // Stores the report and the status it sets. Throws ProductBriefStateError "Development
    // report is no longer applicable" when canApplyReport is false.
    ProductBrief applyReport(const ProductFinding& finding, const DevelopmentReport& report) const;

    // {"createdAt", "day", "topic", "findings", "approvedUrls", "developmentStatuses" and
    // "developmentReports" when not empty, "usage"}.
    JsonValue toJson() const;
    // A stored brief; none unless it has a time, a day, a known topic and at least one finding.
    // Approvals of urls no finding has are dropped with their statuses and reports; an unknown
    // status reads as pending; unreadable reports and usage records are left out. Never throws.
    //
    // What is left out because this version cannot read it (a finding, a status name, a report,
    // the usage record) is kept as stored and written back by toJson until a change replaces it,
    // so a brief never loses it at the next write. The approvals of findings that did not read
    // stay among approvedUrls with no finding to show.
    static std::optional<ProductBrief> restore(const JsonValue& value);

    // Whether restore kept stored parts it could not read.
    bool keepsUnreadParts() const { return m_unread != nullptr; }

private:
    struct UnreadParts;

    ProductBrief withTasks(QStringList approvedUrls, std::map<QString, DevelopmentStatus> statuses,
                           std::optional<std::map<QString, DevelopmentReport>> reports = std::nullopt) const;

    Instant m_createdAt;
    QString m_day;
    std::optional<DashboardTool> m_topic;
    QList<ProductFinding> m_findings;
    QStringList m_approvedUrls;
    std::map<QString, DevelopmentStatus> m_developmentStatuses;
    std::map<QString, DevelopmentReport> m_developmentReports;
    std::optional<ModelUsageRecord> m_usage;
    // Shared by the copies the changing operations make; none when everything read.
    std::shared_ptr<const UnreadParts> m_unread;
};

} // namespace velk
