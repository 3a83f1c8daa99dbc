#pragma once

#include "features/product_discovery/domain/discovery_schedule.h"
#include "features/product_discovery/domain/product_brief.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class PreferencesStore;

// Keeps the research briefs (newest first, one JSON text each) and the discovery schedule in the
// preferences store. Stateless: the stored list is the only copy.
//
// A stored text that does not read as a brief (a field this version cannot read, a damaged text)
// is never shown and never dropped: every write puts it back unchanged after the briefs.
//
// The one thing shared between store objects: every brief operation (loads included) runs on one
// queue for the whole process, in call order, so each change reads the list the change before
// it wrote, and a load waits for the writes asked for before it. A failed change writes nothing
// and does not hold up the ones after it.
//
// Failures of the preferences store (PreferencesError) reach the caller of every operation; the
// changing ones also throw ProductBriefStateError (below).
class ProductBriefStore {
public:
    static inline const QString briefsKey = QStringLiteral("velk.discovery.briefs.v1");
    static inline const QString scheduleKey = QStringLiteral("velk.discovery.schedule.v1");
    // Stored schedules that did not read in full, each kept as it was before a save replaced it.
    static inline const QString unreadableSchedulesKey =
        QStringLiteral("velk.discovery.schedule.v1.unreadable");
    // Unapproved briefs kept; approved ones are kept for good.
    static constexpr int unapprovedLimit = 30;

    explicit ProductBriefStore(std::shared_ptr<PreferencesStore> preferences);

    // The stored briefs, newest first; entries that no longer read are skipped.
    QCoro::Task<QList<ProductBrief>> load() const;
    // Puts the brief first, unless one of the same day and topic is stored: that one stays and
    // nothing changes. Gives the list after the change.
    QCoro::Task<QList<ProductBrief>> add(ProductBrief brief) const;
    // Change one finding of the stored copy of `brief` (same day, topic and creation moment).
    // Throw ProductBriefStateError "Brief expired" when it is no longer stored, "Finding
    // unavailable" when it has no finding with that url, and what the brief's own operation throws.
    QCoro::Task<QList<ProductBrief>> approve(ProductBrief brief, ProductFinding finding) const;
    QCoro::Task<QList<ProductBrief>> updateDevelopmentStatus(ProductBrief brief, ProductFinding finding,
                                                             DevelopmentStatus status) const;
    QCoro::Task<QList<ProductBrief>> applyDevelopmentReport(ProductBrief brief, ProductFinding finding,
                                                            DevelopmentReport report) const;

    // Written directly (not queued), as one JSON text. A stored value that does not read in full
    // (a cadence this version does not know, a value of another kind) is first added, verbatim,
    // to the list under unreadableSchedulesKey; when that fails, nothing is written.
    QCoro::Task<> saveSchedule(DiscoverySchedule schedule) const;
    // Nothing stored, or a value that does not read, gives the defaults.
    QCoro::Task<DiscoverySchedule> loadSchedule() const;

    // The stored list as read: the texts that restore as briefs, in order, and the others as
    // they were stored.
    struct Stored {
        QList<ProductBrief> briefs;
        QStringList unreadable;
    };
    static Stored decode(const QStringList& texts);
    // Newest first by creation time, then pruned: past the 30th unapproved brief, unapproved
    // ones go.
    static QList<ProductBrief> retained(QList<ProductBrief> briefs);
    static QStringList encode(const QList<ProductBrief>& briefs);

private:
    using Change = std::function<QList<ProductBrief>(QList<ProductBrief>)>;
    struct WriteStep;
    struct LoadStep;
    static QCoro::Task<Stored> read(std::shared_ptr<PreferencesStore> preferences);
    static QCoro::Task<QList<ProductBrief>> write(std::shared_ptr<PreferencesStore> preferences,
                                                  Change change);
    QCoro::Task<QList<ProductBrief>> queueWrite(Change change) const;
    QCoro::Task<QList<ProductBrief>>
    updateFinding(ProductBrief brief, ProductFinding finding,
                  std::function<ProductBrief(const ProductBrief&, const ProductFinding&)> update) const;

    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace velk
