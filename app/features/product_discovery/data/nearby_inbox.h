#pragma once

#include "features/product_discovery/domain/development/development_errors.h"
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
// texts in the preferences store, every received task kept (no screen removes one, so a limit
// would stop receiving for good). Every write rewrites the whole list; the stored tasks are read
// on a worker thread and the file is written on the store's, so a large inbox costs the UI thread
// only the hand-overs.
//
// A stored text that does not read is never dropped: one whose task reads shows that task (an
// unreadable report left out), one whose task does not is not shown; both are written back
// unchanged, in their place, until a new report replaces the unread one.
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
    // PreferencesError; the stored list is then left as it was.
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
