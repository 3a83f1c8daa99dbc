/*
 * Holds the findings of a research run with the user's decisions on them, and carries the whole to
 * JSON and back. The changing operations copy the tables, alter one entry and go through
 * withTasks, which builds the new brief and hands on the parts that could not be read. restore
 * sorts the stored parts into read and unread; toJson joins the two again, and a value that was
 * read or set since goes before an unread one. The finding's url text is the key that ties
 * approvals, statuses and reports together.
 */
#include "features/product_discovery/domain/product_brief.h"

#include "features/ai/domain/model_record_error.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/discovery_topic.h"

#include <QRegularExpression>

namespace velk {

// Filled by restore and not edited afterwards. An entry that a later change has replaced stays in
// here, and toJson passes over it.
struct ProductBrief::UnreadParts {
    // The stored findings, when one of them did not read (or more were stored than a brief holds).
    std::optional<JsonValue> findings;
    // Approved url -> the stored status or report this version could not read.
    JsonValue statuses = JsonValue::object();
    JsonValue reports = JsonValue::object();
    // A stored usage value that was neither null nor a readable record.
    std::optional<JsonValue> usage;

    bool isEmpty() const { return !findings && statuses.isEmpty() && reports.isEmpty() && !usage; }
};

ProductBrief::ProductBrief(Instant createdAt, QString day, QList<ProductFinding> findings,
                           std::optional<DashboardTool> topic, std::optional<ModelUsageRecord> usage,
                           QStringList approvedUrls, std::map<QString, DevelopmentStatus> developmentStatuses,
                           std::map<QString, DevelopmentReport> developmentReports)
    : m_createdAt(createdAt.toUtc()), m_day(std::move(day)), m_topic(topic), m_findings(std::move(findings)),
      m_approvedUrls(std::move(approvedUrls)), m_developmentStatuses(std::move(developmentStatuses)),
      m_developmentReports(std::move(developmentReports)), m_usage(std::move(usage))
{
    // The first of equal urls stays, which keeps the approval order that toJson writes in.
    m_approvedUrls.removeDuplicates();
}

std::optional<DevelopmentStatus> ProductBrief::developmentStatus(const ProductFinding& finding) const
{
    if (!isApproved(finding))
        return std::nullopt;
    const auto stored = m_developmentStatuses.find(finding.urlText());
    // A stored status that could not be read also shows as pending here, while toJson still writes
    // the stored one.
    return stored == m_developmentStatuses.end() ? DevelopmentStatus::pending : stored->second;
}

std::optional<DevelopmentTask> ProductBrief::developmentTask(const ProductFinding& finding) const
{
    if (!isApproved(finding))
        return std::nullopt;
    // The task is not stored but built anew at each call from the run's moment and the finding's
    // own values. canApplyReport compares its id with the one a report names, so a change to what
    // is passed here can cut off reports on tasks already handed out.
    return DevelopmentTask(
        m_createdAt, finding.url(), finding.title(), finding.proposal(), finding.acceptance(),
        finding.target() ? std::optional<QString>(toolName(*finding.target())) : std::nullopt);
}

std::optional<DevelopmentReport> ProductBrief::developmentReport(const ProductFinding& finding) const
{
    const auto stored = m_developmentReports.find(finding.urlText());
    // A stored report that could not be read counts as none here, so canApplyReport has no earlier
    // time to compare a new one with.
    if (stored == m_developmentReports.end())
        return std::nullopt;
    return stored->second;
}

ProductBrief ProductBrief::withTasks(QStringList approvedUrls, std::map<QString, DevelopmentStatus> statuses,
                                     std::optional<std::map<QString, DevelopmentReport>> reports) const
{
    // No reports given means that the present ones stay; an empty map would clear them instead.
    ProductBrief changed(m_createdAt, m_day, m_findings, m_topic, m_usage, std::move(approvedUrls),
                         std::move(statuses), reports ? std::move(*reports) : m_developmentReports);
    // A status or report set now is written in place of the unread one it replaces (toJson).
    changed.m_unread = m_unread;
    return changed;
}

ProductBrief ProductBrief::approve(const ProductFinding& finding) const
{
    QStringList urls = m_approvedUrls;
    // A url approved before keeps its place, and its status and report stay as they are.
    if (!urls.contains(finding.urlText()))
        urls.append(finding.urlText());
    return withTasks(std::move(urls), m_developmentStatuses);
}

ProductBrief ProductBrief::updateDevelopmentStatus(const ProductFinding& finding,
                                                   DevelopmentStatus status) const
{
    if (!isApproved(finding))
        throw ProductBriefStateError(QStringLiteral("Finding is not approved"));
    std::map<QString, DevelopmentStatus> statuses = m_developmentStatuses;
    // A status may follow any earlier one here, completed included. Moving a finding out of
    // completed lets newer reports apply to it again.
    statuses.insert_or_assign(finding.urlText(), status);
    return withTasks(m_approvedUrls, std::move(statuses));
}

bool ProductBrief::canApplyReport(const ProductFinding& finding, const DevelopmentReport& report) const
{
    const std::optional<DevelopmentTask> task = developmentTask(finding);
    if (!task || task->id() != report.taskId())
        return false;
    // Completed closes the finding to reports, even newer ones.
    if (developmentStatus(finding) == DevelopmentStatus::completed)
        return false;
    const std::optional<DevelopmentReport> stored = developmentReport(finding);
    // Strictly newer, so a report that arrives twice is applied once: with 10:00 stored, another
    // of 10:00 is refused and one of 10:01 passes.
    return !stored || report.updatedAt() > stored->updatedAt();
}

ProductBrief ProductBrief::applyReport(const ProductFinding& finding, const DevelopmentReport& report) const
{
    if (!canApplyReport(finding, report))
        throw ProductBriefStateError(QStringLiteral("Development report is no longer applicable"));
    // Status and report change together in one new brief, so no brief holds the new report beside
    // the old status. A status the user set by hand is replaced as well.
    std::map<QString, DevelopmentStatus> statuses = m_developmentStatuses;
    statuses.insert_or_assign(finding.urlText(), report.developmentStatus());
    std::map<QString, DevelopmentReport> reports = m_developmentReports;
    reports.insert_or_assign(finding.urlText(), report);
    return withTasks(m_approvedUrls, std::move(statuses), std::move(reports));
}

JsonValue ProductBrief::toJson() const
{
    JsonValue findings = JsonValue::array();
    if (m_unread && m_unread->findings) {
        // Findings never change once researched, so the stored list is still the brief's.
        findings = *m_unread->findings;
    } else {
        for (const ProductFinding& finding : m_findings)
            findings.append(finding.toJson());
    }
    // A named empty object for the two references to bind to, so the loop below needs no null
    // checks and copies nothing.
    const JsonValue noneUnread = JsonValue::object();
    const JsonValue& unreadStatuses = m_unread ? m_unread->statuses : noneUnread;
    const JsonValue& unreadReports = m_unread ? m_unread->reports : noneUnread;
    JsonValue json = JsonValue::object({
        {QStringLiteral("createdAt"), m_createdAt.toUtc().toIsoString()},
        {QStringLiteral("day"), m_day},
        {QStringLiteral("topic"), discoveryTopicName(m_topic)},
        {QStringLiteral("findings"), findings},
        {QStringLiteral("approvedUrls"), JsonValue(m_approvedUrls)},
    });
    // Written in approval order, so the text of a brief does not depend on the map's order.
    JsonValue statuses = JsonValue::object();
    JsonValue reports = JsonValue::object();
    for (const QString& url : m_approvedUrls) {
        // A status or report that was read or set since wins over the unread one for the same url.
        // Entries under urls that are not approved are not written.
        if (const auto status = m_developmentStatuses.find(url); status != m_developmentStatuses.end())
            statuses.insert(url, developmentStatusName(status->second));
        else if (const JsonValue* unread = unreadStatuses.find(url))
            statuses.insert(url, *unread);
        if (const auto report = m_developmentReports.find(url); report != m_developmentReports.end())
            reports.insert(url, report->second.toJson());
        else if (const JsonValue* unread = unreadReports.find(url))
            reports.insert(url, *unread);
    }
    if (!statuses.isEmpty())
        json.insert(QStringLiteral("developmentStatuses"), statuses);
    if (!reports.isEmpty())
        json.insert(QStringLiteral("developmentReports"), reports);
    // Unlike the two tables above, usage is written even when there is none, as null.
    if (m_usage)
        json.insert(QStringLiteral("usage"), m_usage->toJson());
    else
        json.insert(QStringLiteral("usage"), m_unread && m_unread->usage ? *m_unread->usage : JsonValue());
    return json;
}

std::optional<ProductBrief> ProductBrief::restore(const JsonValue& value)
{
    // The types are settled first, because the lines below take the texts out of their optionals
    // without another test.
    if (!value.isObject() || !value["createdAt"].isString() || !value["day"].isString() ||
        !value["findings"].isArray() || !value["approvedUrls"].isArray())
        return std::nullopt;
    const std::optional<Instant> createdAt = Instant::parse(*value["createdAt"].asString());
    if (!createdAt)
        return std::nullopt;
    const QString day = *value["day"].asString();
    // sameSlot compares days as plain text, so only this one shape is let in.
    static const QRegularExpression dayPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    if (!dayPattern.match(day).hasMatch())
        return std::nullopt;
    // No tool can mean new apps or an id that is not known. Only the literal name makes it a valid
    // topic; anything else refuses the brief.
    const std::optional<DashboardTool> topic = toolFromId(value["topic"]);
    if (!topic && value["topic"].asString() != QStringLiteral("new_apps"))
        return std::nullopt;

    QList<ProductFinding> findings;
    const JsonValue& storedFindings = value["findings"];
    for (qsizetype i = 0;
         i < std::min<qsizetype>(storedFindings.size(), ProductFinding::researchFindingLimit); ++i)
        if (std::optional<ProductFinding> finding = ProductFinding::restore(storedFindings.at(i)))
            findings.append(*finding);
    if (findings.isEmpty())
        return std::nullopt;
    UnreadParts unread;
    // One comparison covers both findings that did not read and those past the limit. With 5
    // stored and 4 read, all 5 are kept as stored, since toJson writes that list whole and does
    // not merge it with the read ones.
    if (findings.size() < storedFindings.size())
        unread.findings = storedFindings;

    QStringList approved;
    for (const JsonValue& url : value["approvedUrls"].values()) {
        const std::optional<QString> text = url.asString();
        // Anything that is not a text is skipped, and so is a url already taken.
        if (!text || approved.contains(*text))
            continue;
        // With a finding left unread, an approval no finding here has may well be that one's.
        bool kept = bool(unread.findings);
        for (const ProductFinding& finding : findings)
            kept = kept || finding.urlText() == *text;
        if (kept)
            approved.append(*text);
    }

    std::map<QString, DevelopmentStatus> statuses;
    std::map<QString, DevelopmentReport> reports;
    const JsonValue& storedStatuses = value["developmentStatuses"];
    const JsonValue& storedReports = value["developmentReports"];
    // Runs over the kept approvals and not over the stored tables, so the entries of dropped urls
    // fall away without a test of their own.
    for (const QString& url : approved) {
        const JsonValue status = storedStatuses.isObject() ? storedStatuses[url] : JsonValue();
        if (const auto known = developmentStatusFromName(status.asString().value_or(QString())))
            statuses.insert_or_assign(url, *known);
        else if (!status.isNull())
            unread.statuses.insert(url, status);
        const JsonValue report = storedReports.isObject() ? storedReports[url] : JsonValue();
        if (!report.isNull()) {
            // A report with a format error costs only itself: it goes to the unread parts as
            // stored, and the loop carries on with the next url.
            try {
                reports.insert_or_assign(url, DevelopmentReport::fromJson(report));
            } catch (const DevelopmentFormatError&) {
                unread.reports.insert(url, report);
            }
        }
    }

    std::optional<ModelUsageRecord> usage;
    const JsonValue& storedUsage = value["usage"];
    if (storedUsage.isObject()) {
        try {
            usage = ModelUsageRecord::fromJson(storedUsage);
        } catch (const ModelRecordError&) {
        }
    }
    // The empty catch above leaves usage unset, so this test covers a record that failed to read
    // as well as a stored value of another type, such as a number.
    if (!usage && !storedUsage.isNull())
        unread.usage = storedUsage;
    ProductBrief brief(*createdAt, day, std::move(findings), topic, std::move(usage), std::move(approved),
                       std::move(statuses), std::move(reports));
    // Set only when something was left unread, because keepsUnreadParts goes by whether the
    // pointer is null.
    if (!unread.isEmpty())
        brief.m_unread = std::make_shared<const UnreadParts>(std::move(unread));
    return brief;
}

} // namespace velk
