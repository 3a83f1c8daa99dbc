#pragma once

#include "core/json/json_value.h"
#include "features/product_discovery/domain/product_source.h"
#include "features/toolbox/domain/dashboard_tool.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace velk {

class WebsiteSource;

// Why a product made it into a brief.
enum class ProductSignal { recent, useful };
QString productSignalName(ProductSignal signal);
std::optional<ProductSignal> productSignalFromName(const QString& name);

// The size class of a proposed change, with its estimated token and minute ranges.
enum class ChangeEffort { small, medium, large };
QString changeEffortName(ChangeEffort effort);
std::optional<ChangeEffort> changeEffortFromName(const QString& name);
// Low and high bound; one class's high bound is the next one's low bound.
std::pair<int, int> changeEffortTokens(ChangeEffort effort);
std::pair<int, int> changeEffortMinutes(ChangeEffort effort);

// A day as "YYYY-MM-DD": the brief's day, the research date and the form of a release date.
QString discoveryDay(QDate date);
// The date a day text names; none unless the text is exactly a valid "YYYY-MM-DD".
std::optional<QDate> parseDiscoveryDay(QStringView text);

// One researched product. Made only by restore, so every value keeps the rules: a product page
// that identify recognises, non-empty trimmed texts within their limits, free of the control
// characters a development task refuses, and a release date for a recent finding.
class ProductFinding {
public:
    static constexpr qsizetype maxUrlCodePoints = 2048;
    static constexpr qsizetype maxTitleCodePoints = 120;
    static constexpr qsizetype maxInteractionCodePoints = 500;
    static constexpr qsizetype maxTextCodePoints = 350;
    // How many of an answer's items the research looks at, and how many findings it keeps.
    static constexpr int researchItemLimit = 24;
    static constexpr int researchFindingLimit = 8;

    // From a model answer's item or a stored finding; none for anything that breaks a rule.
    // Never throws.
    static std::optional<ProductFinding> restore(const JsonValue& value);

    // The findings of a decoded answer: at most eight, from the first 24 items, each cited by the
    // search, one per product, at most two per source (every source's first before any second),
    // recent ones released within the 30 days up to `today`; with `newOnly` none with a target.
    static QList<ProductFinding> fromResearch(const JsonValue& decoded, const QList<WebsiteSource>& cited,
                                              QDate today, bool newOnly);

    // The address, fragment removed.
    const QUrl& url() const { return m_url; }
    // Its stored text (fully encoded): keys approvals, statuses and reports, and becomes a task's
    // source.
    const QString& urlText() const { return m_urlText; }
    const QString& title() const { return m_title; }
    const QString& evidence() const { return m_evidence; }
    const QString& problem() const { return m_problem; }
    const QString& interaction() const { return m_interaction; }
    const QString& highlight() const { return m_highlight; }
    const QString& proposal() const { return m_proposal; }
    const QString& acceptance() const { return m_acceptance; }
    ProductSignal signal() const { return m_signal; }
    ChangeEffort effort() const { return m_effort; }
    const std::optional<DashboardTool>& target() const { return m_target; }
    const std::optional<QDate>& published() const { return m_published; }
    const ProductIdentity& identity() const { return m_identity; }

    // {"url", "title", "signal", "evidence", "problem", "interaction", "highlight", "proposal",
    // "acceptance", "effort", "target", "published"} in this order.
    JsonValue toJson() const;

    friend bool operator==(const ProductFinding& a, const ProductFinding& b);

private:
    ProductFinding() = default;

    QUrl m_url;
    QString m_urlText;
    QString m_title;
    QString m_evidence;
    QString m_problem;
    QString m_interaction;
    QString m_highlight;
    QString m_proposal;
    QString m_acceptance;
    ProductSignal m_signal = ProductSignal::useful;
    ChangeEffort m_effort = ChangeEffort::small;
    std::optional<DashboardTool> m_target;
    std::optional<QDate> m_published;
    ProductIdentity m_identity{ProductSource::googlePlay, {}};
};

} // namespace velk
