#include "features/product_discovery/domain/product_brief.h"

#include "features/ai/domain/model_record_error.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/discovery_topic.h"

#include <QRegularExpression>

namespace velk {

ProductBrief::ProductBrief(Instant createdAt, QString day, QList<ProductFinding> findings,
                           std::optional<DashboardTool> topic, std::optional<ModelUsageRecord> usage,
                           QStringList approvedUrls, std::map<QString, DevelopmentStatus> developmentStatuses,
                           std::map<QString, DevelopmentReport> developmentReports)
    : m_createdAt(createdAt.toUtc()),
      m_day(std::move(day)),
      m_topic(topic),
      m_findings(std::move(findings)),
      m_approvedUrls(std::move(approvedUrls)),
      m_developmentStatuses(std::move(developmentStatuses)),
      m_developmentReports(std::move(developmentReports)),
      m_usage(std::move(usage))
{
    m_approvedUrls.removeDuplicates();
}

std::optional<DevelopmentStatus> ProductBrief::developmentStatus(const ProductFinding& finding) const
{
    if (!isApproved(finding))
        return std::nullopt;
    const auto stored = m_developmentStatuses.find(finding.urlText());
    return stored == m_developmentStatuses.end() ? DevelopmentStatus::pending : stored->second;
}

std::optional<DevelopmentTask> ProductBrief::developmentTask(const ProductFinding& finding) const
{
    if (!isApproved(finding))
        return std::nullopt;
    return DevelopmentTask(m_createdAt, finding.url(), finding.title(), finding.proposal(), finding.acceptance(),
                           finding.target() ? std::optional<QString>(toolName(*finding.target())) : std::nullopt);
}

std::optional<DevelopmentReport> ProductBrief::developmentReport(const ProductFinding& finding) const
{
    const auto stored = m_developmentReports.find(finding.urlText());
    if (stored == m_developmentReports.end())
        return std::nullopt;
    return stored->second;
}

ProductBrief ProductBrief::withTasks(QStringList approvedUrls, std::map<QString, DevelopmentStatus> statuses,
                                     std::optional<std::map<QString, DevelopmentReport>> reports) const
{
    return ProductBrief(m_createdAt, m_day, m_findings, m_topic, m_usage, std::move(approvedUrls), std::move(statuses),
                        reports ? std::move(*reports) : m_developmentReports);
}

ProductBrief ProductBrief::approve(const ProductFinding& finding) const
{
    QStringList urls = m_approvedUrls;
    if (!urls.contains(finding.urlText()))
        urls.append(finding.urlText());
    return withTasks(std::move(urls), m_developmentStatuses);
}

ProductBrief ProductBrief::updateDevelopmentStatus(const ProductFinding& finding, DevelopmentStatus status) const
{
    if (!isApproved(finding))
        throw ProductBriefStateError(QStringLiteral("Finding is not approved"));
    std::map<QString, DevelopmentStatus> statuses = m_developmentStatuses;
    statuses.insert_or_assign(finding.urlText(), status);
    return withTasks(m_approvedUrls, std::move(statuses));
}

bool ProductBrief::canApplyReport(const ProductFinding& finding, const DevelopmentReport& report) const
{
    const std::optional<DevelopmentTask> task = developmentTask(finding);
    if (!task || task->id() != report.taskId())
        return false;
    if (developmentStatus(finding) == DevelopmentStatus::completed)
        return false;
    const std::optional<DevelopmentReport> stored = developmentReport(finding);
    return !stored || report.updatedAt() > stored->updatedAt();
}

ProductBrief ProductBrief::applyReport(const ProductFinding& finding, const DevelopmentReport& report) const
{
    if (!canApplyReport(finding, report))
        throw ProductBriefStateError(QStringLiteral("Development report is no longer applicable"));
    std::map<QString, DevelopmentStatus> statuses = m_developmentStatuses;
    statuses.insert_or_assign(finding.urlText(), report.developmentStatus());
    std::map<QString, DevelopmentReport> reports = m_developmentReports;
    reports.insert_or_assign(finding.urlText(), report);
    return withTasks(m_approvedUrls, std::move(statuses), std::move(reports));
}

JsonValue ProductBrief::toJson() const
{
    JsonValue findings = JsonValue::array();
    for (const ProductFinding& finding : m_findings)
        findings.append(finding.toJson());
    JsonValue json = JsonValue::object({
        {QStringLiteral("createdAt"), m_createdAt.toUtc().toIsoString()},
        {QStringLiteral("day"), m_day},
        {QStringLiteral("topic"), discoveryTopicName(m_topic)},
        {QStringLiteral("findings"), findings},
        {QStringLiteral("approvedUrls"), JsonValue(m_approvedUrls)},
    });
    // Written in approval order, so the text of a brief does not depend on the map's order.
    if (!m_developmentStatuses.empty()) {
        JsonValue statuses = JsonValue::object();
        for (const QString& url : m_approvedUrls)
            if (const auto status = m_developmentStatuses.find(url); status != m_developmentStatuses.end())
                statuses.insert(url, developmentStatusName(status->second));
        json.insert(QStringLiteral("developmentStatuses"), statuses);
    }
    if (!m_developmentReports.empty()) {
        JsonValue reports = JsonValue::object();
        for (const QString& url : m_approvedUrls)
            if (const auto report = m_developmentReports.find(url); report != m_developmentReports.end())
                reports.insert(url, report->second.toJson());
        json.insert(QStringLiteral("developmentReports"), reports);
    }
    json.insert(QStringLiteral("usage"), m_usage ? m_usage->toJson() : JsonValue());
    return json;
}

std::optional<ProductBrief> ProductBrief::restore(const JsonValue& value)
{
    if (!value.isObject() || !value["createdAt"].isString() || !value["day"].isString()
        || !value["findings"].isArray() || !value["approvedUrls"].isArray())
        return std::nullopt;
    const std::optional<Instant> createdAt = Instant::parse(*value["createdAt"].asString());
    if (!createdAt)
        return std::nullopt;
    const QString day = *value["day"].asString();
    static const QRegularExpression dayPattern(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    if (!dayPattern.match(day).hasMatch())
        return std::nullopt;
    const std::optional<DashboardTool> topic = toolFromId(value["topic"]);
    if (!topic && value["topic"].asString() != QStringLiteral("new_apps"))
        return std::nullopt;

    QList<ProductFinding> findings;
    const JsonValue& storedFindings = value["findings"];
    for (qsizetype i = 0; i < std::min<qsizetype>(storedFindings.size(), ProductFinding::researchFindingLimit); ++i)
        if (std::optional<ProductFinding> finding = ProductFinding::restore(storedFindings.at(i)))
            findings.append(*finding);
    if (findings.isEmpty())
        return std::nullopt;

    QStringList approved;
    for (const JsonValue& url : value["approvedUrls"].values()) {
        const std::optional<QString> text = url.asString();
        if (!text || approved.contains(*text))
            continue;
        for (const ProductFinding& finding : findings) {
            if (finding.urlText() == *text) {
                approved.append(*text);
                break;
            }
        }
    }

    std::map<QString, DevelopmentStatus> statuses;
    std::map<QString, DevelopmentReport> reports;
    const JsonValue& storedStatuses = value["developmentStatuses"];
    const JsonValue& storedReports = value["developmentReports"];
    for (const QString& url : approved) {
        if (storedStatuses.isObject())
            if (const auto name = storedStatuses[url].asString())
                if (const auto status = developmentStatusFromName(*name))
                    statuses.insert_or_assign(url, *status);
        if (storedReports.isObject()) {
            const JsonValue& report = storedReports[url];
            if (!report.isNull()) {
                try {
                    reports.insert_or_assign(url, DevelopmentReport::fromJson(report));
                } catch (const DevelopmentFormatError&) {
                }
            }
        }
    }

    std::optional<ModelUsageRecord> usage;
    if (value["usage"].isObject()) {
        try {
            usage = ModelUsageRecord::fromJson(value["usage"]);
        } catch (const ModelRecordError&) {
        }
    }
    return ProductBrief(*createdAt, day, std::move(findings), topic, std::move(usage), std::move(approved),
                        std::move(statuses), std::move(reports));
}

} // namespace velk
