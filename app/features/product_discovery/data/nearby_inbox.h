#pragma once

#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/nearby/nearby_inbox_entry.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace velk {

class PreferencesStore;

// The tasks received on this computer, newest first, each with its latest report: one list of
// texts in the preferences store, without a count limit.
//
// The one thing shared: every inbox object in the process writes through a single chain, so a
// task arriving from a phone and a report attached on the page at the same moment apply one after
// the other, each to the list the previous one wrote, in the order they were started.
class NearbyInbox {
public:
    static inline const QString key = QStringLiteral("velk.discovery.nearbyInbox.v1");

    explicit NearbyInbox(std::shared_ptr<PreferencesStore> preferences);

    // The entries, after the write pending now (not later ones) has ended. Stored texts that no
    // longer read are skipped (and dropped at the next write). Throws PreferencesError.
    QCoro::Task<QList<NearbyInboxEntry>> load() const;

    // Puts the task in front unless a task with its identifier is already there (then nothing
    // changes, the list is still written back). Gives the list after the change. Throws
    // PreferencesError, leaving the stored list as it was.
    QCoro::Task<QList<NearbyInboxEntry>> receive(DevelopmentTask task) const;

    // Replaces the report of the entry whose task the report names, in place. Throws
    // DevelopmentStateError "Report has no matching received task" or "Report is already up to
    // date" (the entry's report is not older), or PreferencesError; the stored list is then left
    // as it was.
    QCoro::Task<QList<NearbyInboxEntry>> saveReport(DevelopmentReport report) const;

    // Writes started and not yet ended, in the whole process.
    static int pendingWrites();

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace velk
