/*
 * Builds product briefs, findings and development reports from short texts, on top of the more
 * general discovery fixtures. The texts must be valid, since parsed results are unwrapped without
 * a check.
 */
#pragma once

#include "discovery_fixtures.h"

#include "features/product_discovery/domain/product_brief.h"

namespace velk::test {

inline Instant instantAt(const char* text)
{
    return Instant::parse(QString::fromLatin1(text)).value();
}

inline ProductFinding finding(const QString& url,
                              const QString& proposal = QStringLiteral("Add a tally mode"))
{
    return ProductFinding::restore(withMember(findingJson(url), QStringLiteral("proposal"), proposal))
        .value();
}

// A brief of the day of `createdAt` (UTC) with the findings' urls.
inline ProductBrief brief(const char* createdAt, std::optional<DashboardTool> topic, const QStringList& urls)
{
    QList<ProductFinding> findings;
    for (const QString& url : urls)
        findings.append(finding(url));
    const Instant created = instantAt(createdAt);
    // The first ten characters are the day: "2026-03-05T07:00:00Z" gives "2026-03-05". Near
    // midnight this can differ from the local day, as 23:30 UTC is already the next day in Berlin.
    return ProductBrief(created, QString::fromLatin1(createdAt).left(10), findings, topic, std::nullopt);
}

inline DevelopmentReport report(const ProductBrief& brief, const ProductFinding& finding,
                                const char* updatedAt,
                                DevelopmentRunStatus status = DevelopmentRunStatus::coding)
{
    // The task id is taken from an approved copy of the brief, so the finding has to be one of
    // that brief's own.
    return DevelopmentReport(brief.approve(finding).developmentTask(finding)->id(),
                             QStringLiteral("Writing tests"), instantAt(updatedAt), status,
                             DevelopmentBuildTarget::windows);
}

} // namespace velk::test
