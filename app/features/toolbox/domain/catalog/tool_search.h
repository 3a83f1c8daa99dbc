#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QString>
#include <QStringList>

namespace velk {

// The one search rule of every tool-finding screen. A query is compared with each candidate
// text of a tool: a short query finds tools whose texts contain it, a sentence describing a task
// finds tools whose texts it mentions. ASCII candidates must occur in the query as whole words,
// so "smiles" never finds the converter through "miles".

// What every screen does with the search field's text before matching: trimmed, then lower-cased.
QString normalizedToolQuery(const QString& text);

// Whether one candidate text matches the query (already normalized).
bool toolSearchCandidateMatches(const QString& candidate, const QString& query);

// The texts a tool is found by, in the order they are tried: its label, its id, its category's
// label, then its keywords.
QStringList toolSearchCandidates(DashboardTool tool, const QString& label, const QString& categoryLabel);

// True for an empty query, else as soon as one candidate matches.
bool matchesToolCandidates(const QStringList& candidates, const QString& query);

} // namespace velk
