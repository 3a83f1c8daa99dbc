#include "features/toolbox/domain/catalog/tool_search.h"

#include <QRegularExpression>

namespace velk {

namespace {

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

} // namespace

QString normalizedToolQuery(const QString& text)
{
    return text.trimmed().toLower();
}

bool toolSearchCandidateMatches(const QString& candidate, const QString& query)
{
    const QString text = candidate.toLower();
    if (text.contains(query))
        return true;
    // A single character would be found inside almost any sentence.
    if (text.size() < 2)
        return false;
    if (!isAscii(text))
        return query.contains(text);
    // Without the Unicode option \b only knows ASCII word characters, which is what we want here.
    const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(text) +
                                  QStringLiteral("\\b"));
    return word.match(query).hasMatch();
}

QStringList toolSearchCandidates(DashboardTool tool, const QString& label, const QString& categoryLabel)
{
    QStringList candidates{label, toolName(tool), categoryLabel};
    candidates += toolKeywords(tool);
    return candidates;
}

bool matchesToolCandidates(const QStringList& candidates, const QString& query)
{
    if (query.isEmpty())
        return true;
    for (const QString& candidate : candidates) {
        if (toolSearchCandidateMatches(candidate, query))
            return true;
    }
    return false;
}

} // namespace velk
