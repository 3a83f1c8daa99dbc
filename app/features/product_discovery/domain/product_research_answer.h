#pragma once

#include "features/product_discovery/domain/product_finding.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace velk {

class WebsiteSource;

// Answers longer than this (UTF-16 units, after trimming) are refused unread.
inline constexpr qsizetype productResearchAnswerLimit = 35000;

// The research prompt for the day and topic (none: new apps), asking for human-readable fields
// in `locale`. English, lines joined by line feeds, ending with the answer template's last line
// break.
QString productResearchQuery(QDate day, const std::optional<DashboardTool>& topic, const QString& locale);

// The findings of a model's answer: the text trimmed, one fenced block (``` or ```json) unwrapped,
// decoded as JSON, and the findings selected as ProductFinding::fromResearch does. Throws
// ModelFailureError(invalidResponse) for an answer over the limit, one that is not JSON, and one
// that yields no finding.
QList<ProductFinding> readProductResearchAnswer(const QString& answer, const QList<WebsiteSource>& cited,
                                                QDate today, bool newOnly);

} // namespace velk
