/*
 * Holds the toolbox's saved state in memory and writes it back as a whole through DashboardStore.
 * load() reads the record once while a hold keeps the save queue waiting, so saves asked for
 * earlier run after the stored values are taken over. Simple fields change in memory first and are
 * then saved, whereas library edits, note texts and review decisions travel as PersistOptions and
 * are applied by runSaveStep, which takes them over once the write has succeeded. Library and
 * activity are immutable snapshots, replaced rather than edited. Coroutines keep a QPointer to the
 * record and check it after waiting.
 */
#include "features/toolbox/application/dashboard_record.h"

#include "features/toolbox/data/dashboard_store.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace velk {

namespace {

// The limit for the suggested order, with the place reserved for the fuel tool included.
constexpr int automaticOrderSize = 7;
constexpr int historyLimit = 200;
constexpr auto historyRepeatWindow = std::chrono::seconds(30);

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Library and activity start as empty objects, not null, so they can be read before the load. The
// hold on the save queue is taken here, which makes saves asked for before load() wait for it.
DashboardRecord::DashboardRecord(std::shared_ptr<DashboardStore> store, std::shared_ptr<const Clock> clock,
                                 std::function<void()> notify)
    : m_store(std::move(store)), m_clock(std::move(clock)), m_notify(std::move(notify)),
      m_activity(std::make_shared<const ToolActivity>()), m_library(std::make_shared<const ToolLibrary>()),
      m_clockZones(defaultClockCities()), m_loadHold(m_saveQueue.hold())
{
}

DashboardRecord::~DashboardRecord()
{
    if (!m_disposed)
        dispose();
}

Instant DashboardRecord::now() const
{
    return m_clock->now();
}

Instant DashboardRecord::localNow() const
{
    return m_clock->nowLocal();
}

void DashboardRecord::notify()
{
    // After dispose() the callback is not called again, so coroutines that finish late may still
    // call this.
    if (!m_disposed && m_notify)
        m_notify();
}

// ---------------------------------------------------------------- loading

QCoro::Task<> DashboardRecord::load(std::function<void()> afterLoad)
{
    // A second call returns at once, even while the first is still reading, and its afterLoad is
    // not run.
    if (m_loadStarted)
        co_return;
    m_loadStarted = true;
    QPointer<DashboardRecord> self(this);
    // The local pointer keeps the store alive through the awaits, whatever happens to the record.
    const auto store = m_store;

    std::optional<DashboardSettings> settings;
    std::optional<Instant> startedAt;
    StorageProblem problem = StorageProblem::none;
    PreferencesError::Cause cause = PreferencesError::Cause::unknown;
    QString causePath;
    try {
        auto loadTask = store->load();
        settings = co_await loadTask;
        // A record without a start of its activity gets one stored now. When self is gone this
        // step is skipped and startedAt stays empty; the check after the try block returns before
        // it is read.
        if (self && !settings->activity.startedAt) {
            auto startActivityTask = store->startActivity(self->now());
            startedAt = co_await startActivityTask;
        }
    } catch (const DashboardRecordError&) {
        settings.reset();
        problem = StorageProblem::recordUnreadable;
    } catch (const PreferencesError& error) {
        settings.reset();
        problem = StorageProblem::storeUnusable;
        cause = error.cause();
        causePath = error.path();
    } catch (...) {
        settings.reset();
        problem = StorageProblem::storeUnusable;
    }

    if (!self || self->m_disposed) {
        // Nothing was taken over, so the saves waiting behind the load must not write. A
        // controller that is gone released its hold with it.
        if (self)
            self->m_loadHold.release();
        co_return;
    }

    if (settings) {
        m_profile = settings->profile;
        m_order = settings->order;
        for (auto it = settings->modeToolOrders.cbegin(); it != settings->modeToolOrders.cend(); ++it)
            m_modeToolOrders.insert(it.key(), it.value());
        // Uses counted before the load are added to the stored ones: 5 stored and 2 made meanwhile
        // give 7.
        for (auto it = settings->usage.cbegin(); it != settings->usage.cend(); ++it)
            m_usage.insert(it.key(), m_usage.value(it.key(), 0) + it.value());
        const ToolActivity& stored = settings->activity;
        ToolActivity loadedActivity =
            stored.startedAt ? stored : stored.start(*startedAt, settings->library.history, now());
        // Uses made before the record was read were never saved; keep them on top of it.
        for (const auto& [tool, at] : m_activity->lastUsed) {
            // The later time wins, so a use made during the load isn't set back by an older stored
            // one.
            const auto known = loadedActivity.lastUse(tool);
            if (!known || *known < at)
                loadedActivity = loadedActivity.record(tool, at);
        }
        m_activity = std::make_shared<const ToolActivity>(std::move(loadedActivity));
        // Needs the usage counts and the removed tools from above, since suggestedTools reads
        // both.
        refreshAutomaticOrder();
        m_note = settings->note;
        m_library = std::make_shared<const ToolLibrary>(settings->library);
        m_clockZones = settings->clockZones;
        // An environment whose location isn't valid is dropped, so the rest of the code can use a
        // present one without checking again.
        m_location.environment.reset();
        if (settings->environment && settings->environment->location.valid())
            m_location.environment = settings->environment;
        m_location.followDeviceLocation = settings->followDeviceLocation;
        m_location.networkLocationApproved = settings->networkLocationApproved;
        m_location.deviceLocationAllowed = settings->deviceLocationAllowed;
        m_location.locationPermissionRequested = settings->locationPermissionRequested;
    } else {
        m_saveFailed = true;
        m_storageProblem = problem;
        m_storageCause = cause;
        m_storagePath = causePath;
    }

    m_loaded = true;
    notify();
    // Runs before the hold is released, so what it changes in memory is already there when the
    // waiting saves build their settings. m_loaded is set earlier still, because runSaveStep
    // refuses to write without it.
    if (afterLoad)
        afterLoad();
    m_loadHold.release();
}

void DashboardRecord::dispose()
{
    if (m_disposed)
        return;
    // Set first, as notify() and the steps still running look at it. A load under way releases the
    // hold itself when it finds the flag.
    m_disposed = true;
    // Saves queued without a load ever started would wait for ever; they end without writing.
    if (!m_loadStarted)
        m_loadHold.release();
}

// ---------------------------------------------------------------- the save queue

QCoro::Task<bool> DashboardRecord::commit()
{
    // The change is announced before the write finishes, so the screen doesn't wait for the disk.
    // Callers such as selectProfile drop the returned task: a QCoro task starts when called and
    // runs on without being awaited.
    auto save = persist();
    notify();
    co_return co_await std::move(save);
}

QCoro::Task<bool> DashboardRecord::persist(PersistOptions options)
{
    // Counted when the save is asked for, not when it runs, and lowered on both the normal and the
    // throwing way out. The captures live in the closure, not in the coroutine's frame, so the
    // queue has to keep the closure until the task ends.
    ++m_pendingSaves;
    return m_saveQueue.run([self = QPointer<DashboardRecord>(this),
                            options = std::move(options)]() mutable -> QCoro::Task<bool> {
        bool written = false;
        try {
            if (self) {
                auto saveStep = self->runSaveStep(std::move(options));
                written = co_await saveStep;
            }

        } catch (...) {
            if (self)
                --self->m_pendingSaves;
            throw;
        }
        if (self)
            --self->m_pendingSaves;
        co_return written;
    });
}

// Checks the expectations, applies the transforms to the state as it is when the step runs, writes
// everything and then takes the results over. False means that nothing was taken over, because an
// expectation failed or the write did; true means that the settings were written.
QCoro::Task<bool> DashboardRecord::runSaveStep(PersistOptions options)
{
    // Without a record taken over there is nothing of the user's to write, and writing the
    // defaults would cover what is stored.
    if (!m_loaded)
        co_return false;

    // Keeps a stale editor from covering a newer text: if it started from "a" and the note has
    // become "ab" meanwhile, a save expecting "a" gives up.
    if (options.expectedNote && *options.expectedNote != m_note)
        co_return false;
    if (options.expectedReminderItem) {
        const ChecklistItem& expected = *options.expectedReminderItem;
        // The very reminder object, not an equal one: an equal reminder set again meanwhile is
        // still another decision of the user's.
        const bool holds =
            std::any_of(m_library->checklist.cbegin(), m_library->checklist.cend(),
                        [&expected](const ChecklistItem& item) {
                            // Both without a reminder counts as the same: that is
                            // how a first reminder is set.
                            return item.id == expected.id && !item.done && item.reminder == expected.reminder;
                        });
        if (!holds)
            co_return false;
    }

    QPointer<DashboardRecord> self(this);
    const auto store = m_store;
    // Results are kept in locals until the write succeeds, so after a failure m_library, m_note
    // and m_activity don't hold an edit that wasn't stored. The transforms run inside the try
    // block, and one that throws counts as a failed save.
    std::shared_ptr<const ToolLibrary> newLibrary = m_library;
    std::shared_ptr<const ToolActivity> givenActivity = m_activity;
    std::shared_ptr<const ToolActivity> newActivity = m_activity;
    QString newNote = m_note;
    try {
        if (options.updateLibrary)
            newLibrary = std::make_shared<const ToolLibrary>(options.updateLibrary(*m_library));
        if (options.noteUpdate)
            newNote = *options.noteUpdate;
        if (options.updateActivity)
            newActivity = std::make_shared<const ToolActivity>(options.updateActivity(*givenActivity));

        // A copy of the whole record, made before the await. A field changed while the write runs
        // isn't part of it and needs a save of its own.
        DashboardSettings settings;
        settings.profile = m_profile;
        settings.order = m_order;
        settings.modeToolOrders = m_modeToolOrders;
        settings.usage = m_usage;
        settings.activity = *newActivity;
        settings.note = newNote;
        settings.library = *newLibrary;
        settings.environment = m_location.environment;
        settings.clockZones = m_clockZones;
        settings.followDeviceLocation = m_location.followDeviceLocation;
        settings.networkLocationApproved = m_location.networkLocationApproved;
        settings.deviceLocationAllowed = m_location.deviceLocationAllowed;
        settings.locationPermissionRequested = m_location.locationPermissionRequested;
        auto saveTask = store->save(settings);
        co_await saveTask;
    } catch (...) {
        // Rethrowing inside the handler picks out the cause and path that a PreferencesError
        // carries; for other exceptions the cause stays unknown.
        if (self && !self->m_disposed) {
            PreferencesError::Cause cause = PreferencesError::Cause::unknown;
            QString causePath;
            try {
                throw;
            } catch (const PreferencesError& error) {
                cause = error.cause();
                causePath = error.path();
            } catch (...) {
            }
            // A write that fails is the file's, whatever the load found before.
            const bool told = self->m_saveFailed && self->m_storageProblem == StorageProblem::storeUnusable &&
                              self->m_storageCause == cause && self->m_storagePath == causePath;
            // These come after told is computed, which compares with the previous failure. A
            // second save failing with the same cause and path therefore doesn't notify again.
            self->m_saveFailed = true;
            self->m_storageProblem = StorageProblem::storeUnusable;
            self->m_storageCause = cause;
            self->m_storagePath = causePath;
            if (!told)
                self->notify();
        }
        co_return false;
    }
    // The settings did reach the store, so the answer is true, but a disposed record isn't changed
    // any more.
    if (!self || self->m_disposed)
        co_return true;

    // Transforms give values, so an unchanged result is told by comparing; the library is taken
    // over in any case, because a reminder set again is a new object even when it is equal.
    const bool libraryChanged = options.updateLibrary && *newLibrary != *m_library;
    // Compared with the activity the step started from, not with m_activity, which trackUse may
    // have replaced during the write.
    const bool activityChanged = options.updateActivity && *newActivity != *givenActivity;
    const bool changed = libraryChanged || newNote != m_note || activityChanged;
    m_library = newLibrary;
    m_note = newNote;
    if (activityChanged) {
        // Use times may have moved on while the save ran; only the review sets come from the step.
        m_activity = std::make_shared<const ToolActivity>(m_activity->mergeReview(*newActivity));
        // A removed or restored tool changes what can be suggested. With an order set by hand the
        // suggestion isn't shown, and setAutomatic computes it anew.
        if (!m_order)
            refreshAutomaticOrder();
    }
    // Remembered before it is cleared, so that a save which changes nothing still announces that
    // an earlier failure is over.
    const bool hadFailed = m_saveFailed;
    m_saveFailed = false;
    m_storageProblem = StorageProblem::none;
    m_storageCause = PreferencesError::Cause::unknown;
    m_storagePath.clear();
    if (changed || hadFailed)
        notify();
    co_return true;
}

// ---------------------------------------------------------------- tools and modes

bool DashboardRecord::isToolEnabled(DashboardTool tool) const
{
    // A tool counts as enabled unless it was removed, so one the stored record doesn't mention is
    // enabled.
    return !m_activity->removed.contains(tool);
}

QList<DashboardTool> DashboardRecord::enabledTools() const
{
    QList<DashboardTool> tools;
    for (DashboardTool tool : allDashboardTools()) {
        if (isToolEnabled(tool))
            tools.append(tool);
    }
    return tools;
}

QList<DashboardTool> DashboardRecord::removedTools() const
{
    return m_activity->removed;
}

void DashboardRecord::selectProfile(DashboardProfile mode)
{
    if (!m_loaded || mode == m_profile)
        return;
    m_profile = mode;
    commit();
}

// Computed once and then kept. trackUse raises the counts without refreshing it, so tools don't
// change places while the user works; loading, a review and setAutomatic bring it up to date.
const QList<DashboardTool>& DashboardRecord::automaticOrder() const
{
    if (!m_automaticOrder)
        m_automaticOrder = suggestedTools();
    return *m_automaticOrder;
}

void DashboardRecord::refreshAutomaticOrder()
{
    m_automaticOrder = suggestedTools();
}

// Five fixed tools come first, then the rest by use, and an enabled fuel tool takes the last
// place. With all tools enabled that gives 5 fixed, 1 ranked and fuel, 7 in all. Without fuel two
// ranked tools follow the fixed ones, and a removed fixed tool leaves its place to another ranked
// one.
QList<DashboardTool> DashboardRecord::suggestedTools() const
{
    QList<DashboardTool> ordered{DashboardTool::dailyFortune, DashboardTool::ichingDivination,
                                 DashboardTool::zodiacDaily, DashboardTool::compass, DashboardTool::level};
    for (DashboardTool tool : rankedTools(m_usage)) {
        if (!ordered.contains(tool))
            ordered.append(tool);
    }
    QList<DashboardTool> kept;
    for (DashboardTool tool : ordered) {
        if (isToolEnabled(tool) && tool != DashboardTool::fuel)
            kept.append(tool);
    }
    if (isToolEnabled(DashboardTool::fuel)) {
        // Cut to 6 before appending, so fuel fits within the limit however many tools rank ahead
        // of it.
        kept = kept.mid(0, automaticOrderSize - 1);
        kept.append(DashboardTool::fuel);
        return kept;
    }
    return kept.mid(0, automaticOrderSize);
}

// Removed tools are filtered out on reading and stay in m_order, so a tool restored later returns
// to its old place.
QList<DashboardTool> DashboardRecord::generalTools() const
{
    const QList<DashboardTool>& source = m_order ? *m_order : automaticOrder();
    QList<DashboardTool> tools;
    for (DashboardTool tool : source) {
        if (isToolEnabled(tool))
            tools.append(tool);
    }
    return tools;
}

QList<DashboardTool> DashboardRecord::visibleTools() const
{
    if (m_profile == DashboardProfile::general)
        return generalTools();
    // A mode without an order of its own falls back to its default list; setVisible stores an
    // entry just for modes that differ from it.
    const QList<DashboardTool> source = m_modeToolOrders.value(m_profile, profileTools(m_profile));
    QList<DashboardTool> tools;
    for (DashboardTool tool : source) {
        if (isToolEnabled(tool))
            tools.append(tool);
    }
    return tools;
}

void DashboardRecord::move(DashboardTool tool, DashboardTool target)
{
    if (m_profile != DashboardProfile::general)
        return;
    QList<DashboardTool> tools = m_order ? *m_order : automaticOrder();
    // Found before the tool is taken out, which puts it where the target stood. In A, B, C, moving
    // A onto C gives B, C, A, and moving C onto A gives C, A, B. The list is one shorter by then,
    // so the index is at most its size and the insert stays in range.
    const qsizetype targetIndex = tools.indexOf(target);
    if (tool == target || targetIndex < 0)
        return;
    if (!tools.removeOne(tool))
        return;
    tools.insert(targetIndex, tool);
    // The first move turns the automatic order into one set by hand, and later use no longer
    // rearranges it.
    m_order = tools;
    commit();
}

void DashboardRecord::setVisible(DashboardTool tool, bool visible)
{
    if (!m_loaded || !isToolEnabled(tool))
        return;
    const bool general = m_profile == DashboardProfile::general;
    QList<DashboardTool> tools = general ? (m_order ? *m_order : automaticOrder())
                                         : m_modeToolOrders.value(m_profile, profileTools(m_profile));
    if (visible) {
        if (tools.contains(tool))
            return;
        tools.append(tool);
    } else {
        if (!tools.removeOne(tool))
            return;
    }
    if (general) {
        // In general mode hiding or showing a tool fixes the order by hand, as move() does.
        m_order = tools;
    } else if (tools == profileTools(m_profile)) {
        // Back at the default, the mode's own entry is dropped so that it follows the default list
        // again. The comparison includes the order: hiding and showing the last tool restores the
        // default, while a tool from the middle comes back at the end and keeps the entry.
        m_modeToolOrders.remove(m_profile);
    } else {
        m_modeToolOrders.insert(m_profile, tools);
    }
    commit();
}

void DashboardRecord::setManual()
{
    if (m_order)
        return;
    // Starts from the order on show, so nothing moves at the switch.
    m_order = automaticOrder();
    commit();
}

void DashboardRecord::setAutomatic()
{
    m_order.reset();
    refreshAutomaticOrder();
    commit();
}

// ---------------------------------------------------------------- use and review

void DashboardRecord::trackUse(DashboardTool tool)
{
    // Changes memory without notifying or saving; the caller has to queue a save, which then
    // writes the counts with everything else.
    m_usage.insert(tool, increasedUseCount(m_usage.value(tool, 0)));
    m_activity = std::make_shared<const ToolActivity>(m_activity->record(tool, now()));
}

// Gives a transform for the save step. The time is taken now, when the tool is used, because the
// step may wait behind a load or other saves.
std::function<ToolLibrary(const ToolLibrary&)> DashboardRecord::historyUpdate(DashboardTool tool)
{
    const Instant at = localNow();
    return [tool, at](const ToolLibrary& library) {
        const QList<ToolRecord>& history = library.history;
        // Just the newest entry is looked at: using A, B and A again within the window gives three
        // records, while A twice in a row gives one.
        if (!history.isEmpty() && history.first().tool == tool) {
            // Only a difference close to zero counts: a record stamped hours ahead (the zone
            // changed, or the clock was set back) must not stop history for that long.
            const auto difference = at.microsecondsSince(history.first().at);
            const auto window =
                std::chrono::duration_cast<std::chrono::microseconds>(historyRepeatWindow).count();
            // Both ends are exclusive. The same tool after 12 seconds adds nothing, after exactly
            // 30 it adds a record, and with the last record stamped an hour ahead the difference
            // is -3600 seconds, which also adds one.
            if (difference < window && difference > -window)
                return library;
        }
        QList<ToolRecord> next;
        next.reserve(historyLimit);
        next.append(ToolRecord{newRecordId(), tool, at, std::nullopt});
        // The new entry and at most 199 earlier ones make 200; the oldest fall off the end.
        next.append(history.mid(0, historyLimit - 1));
        return library.withHistory(next);
    };
}

QCoro::Task<bool> DashboardRecord::recordUse(DashboardTool tool)
{
    // A removed tool leaves neither a count nor a history entry.
    if (!isToolEnabled(tool))
        co_return false;
    trackUse(tool);
    // Announces the new count straight away. The save still runs when the history stays unchanged
    // within the repeat window, because it also writes usage and the time of use.
    notify();
    PersistOptions options;
    options.updateLibrary = historyUpdate(tool);
    auto persistTask = persist(std::move(options));
    co_return co_await persistTask;
}

bool DashboardRecord::inactive(const ToolActivity& activity, DashboardTool tool, const Instant& at) const
{
    // A tool the callback reports as in use is kept out of the review, whatever its last recorded
    // use says.
    if (m_inUse && m_inUse(tool, at))
        return false;
    return activity.inactive(tool, at);
}

QList<DashboardTool> DashboardRecord::inactiveTools(const Instant& at) const
{
    QList<DashboardTool> tools;
    for (DashboardTool tool : allDashboardTools()) {
        if (inactive(*m_activity, tool, at))
            tools.append(tool);
    }
    return tools;
}

// Removes a tool after review or keeps it. The decision is made inside the save step, on the
// activity of that moment. It is refused while the last load or save has failed.
QCoro::Task<bool> DashboardRecord::reviewTool(DashboardTool tool, bool remove)
{
    if (!m_loaded || m_saveFailed)
        co_return false;
    QPointer<DashboardRecord> self(this);
    PersistOptions options;
    options.updateActivity = [self, tool, remove](const ToolActivity& activity) {
        if (!self)
            return activity;
        // Checked again here because the tool may have been used since the question was shown; a
        // removal is then dropped. Keeping a tool goes through even when it isn't inactive,
        // provided it is currently removed, and that restores it.
        if (self->inactive(activity, tool, self->now()))
            return activity.decide(tool, remove);
        if (remove)
            return activity;
        if (activity.removed.contains(tool))
            return activity.decide(tool, false);
        return activity;
    };
    auto persistTask = persist(std::move(options));
    co_return co_await persistTask;
}

// ---------------------------------------------------------------- personal library

QCoro::Task<bool> DashboardRecord::updateLibrary(std::function<ToolLibrary(const ToolLibrary&)> transform)
{
    // The transform runs later, inside the save step, so it must work from the library it is given
    // and not from one read beforehand.
    PersistOptions options;
    options.updateLibrary = std::move(transform);
    auto persistTask = persist(std::move(options));
    co_return co_await persistTask;
}

QCoro::Task<bool> DashboardRecord::toggleFavorite(DashboardTool tool)
{
    return updateLibrary([tool](const ToolLibrary& library) {
        QList<DashboardTool> favorites = library.favorites;
        // removeAll gives the number removed; zero means the tool wasn't a favourite, so it
        // becomes one at the end of the list.
        if (!favorites.removeAll(tool))
            favorites.append(tool);
        return library.withFavorites(favorites);
    });
}

QCoro::Task<bool> DashboardRecord::saveNote(QString text, std::optional<QString> expectedNote)
{
    // The use is counted in memory even if the expected note no longer matches and the save gives
    // up.
    trackUse(DashboardTool::notes);
    PersistOptions options;
    options.expectedNote = std::move(expectedNote);
    options.noteUpdate = std::move(text);
    // Travels in the same step as the text, so the note and its history entry are stored together
    // or not at all.
    options.updateLibrary = historyUpdate(DashboardTool::notes);
    return persist(std::move(options));
}

QCoro::Task<bool> DashboardRecord::saveResult(DashboardTool tool, QString text)
{
    QPointer<DashboardRecord> self(this);
    return updateLibrary([self, tool, text](const ToolLibrary& library) {
        QList<ToolRecord> results = library.results;
        // Newest first, stamped when the save step runs. The guard on self covers a record
        // destroyed while the step waited.
        results.prepend(ToolRecord{newRecordId(), tool, self ? self->localNow() : Instant(), text});
        return library.withResults(results);
    });
}

QCoro::Task<bool> DashboardRecord::deleteRecord(ToolRecord record)
{
    return updateLibrary([record](const ToolLibrary& library) {
        const auto sameId = [&record](const ToolRecord& entry) { return entry.id == record.id; };
        // A record with a result text belongs to the results, one without to the history; that
        // decides which list is searched for the id.
        if (!record.result) {
            QList<ToolRecord> history = library.history;
            history.removeIf(sameId);
            return library.withHistory(history);
        }
        QList<ToolRecord> results = library.results;
        results.removeIf(sameId);
        return library.withResults(results);
    });
}

QCoro::Task<bool> DashboardRecord::clearHistory()
{
    return updateLibrary([](const ToolLibrary& library) { return library.withHistory({}); });
}

QCoro::Task<bool> DashboardRecord::addChecklistItems(QStringList texts)
{
    // The whole batch is one transform, so it is written once and a failure adds none of the
    // texts.
    return updateLibrary([texts](const ToolLibrary& library) {
        QList<ChecklistItem> checklist = library.checklist;
        for (const QString& text : texts)
            checklist.append(ChecklistItem{newRecordId(), text, false, nullptr});
        return library.withChecklist(checklist);
    });
}

QCoro::Task<bool> DashboardRecord::addChecklistReminder(QString text, ChecklistReminder reminder)
{
    // Made once outside the transform, because updateChecklistReminder later recognises a reminder
    // by its object and not by its value.
    auto shared = std::make_shared<const ChecklistReminder>(std::move(reminder));
    return updateLibrary([text, shared](const ToolLibrary& library) {
        QList<ChecklistItem> checklist = library.checklist;
        checklist.append(ChecklistItem{newRecordId(), text, false, shared});
        return library.withChecklist(checklist);
    });
}

QCoro::Task<bool> DashboardRecord::updateChecklistItem(QString id, std::optional<bool> done,
                                                       std::optional<QString> text)
{
    return updateLibrary([id, done, text](const ToolLibrary& library) {
        QList<ChecklistItem> checklist = library.checklist;
        for (ChecklistItem& item : checklist) {
            if (item.id != id)
                continue;
            // Ticking an item off switches its reminder off but keeps the due time, and unticking
            // doesn't switch it on again. The reminder becomes a new object, so a reminder change
            // that expects the old one gives up.
            if (done && *done && item.reminder)
                item.reminder = std::make_shared<const ChecklistReminder>(
                    item.reminder->withDueDate(item.reminder->dueAt, false));
            if (text)
                item.text = *text;
            if (done)
                item.done = *done;
        }
        return library.withChecklist(checklist);
    });
}

// Sets, replaces or, with no reminder given, clears an item's reminder. The item passed in is what
// the user saw: the step gives up if it is gone, done, or holds another reminder object by then.
QCoro::Task<bool> DashboardRecord::updateChecklistReminder(ChecklistItem item,
                                                           std::optional<ChecklistReminder> reminder)
{
    PersistOptions options;
    options.expectedReminderItem = item;
    std::shared_ptr<const ChecklistReminder> shared;
    if (reminder)
        shared = std::make_shared<const ChecklistReminder>(std::move(*reminder));
    options.updateLibrary = [id = item.id, shared](const ToolLibrary& library) {
        QList<ChecklistItem> checklist = library.checklist;
        for (ChecklistItem& entry : checklist) {
            if (entry.id == id) {
                entry.reminder = shared;
                entry.done = false;
            }
        }
        return library.withChecklist(checklist);
    };
    return persist(std::move(options));
}

QCoro::Task<bool> DashboardRecord::deleteChecklistItem(ChecklistItem item)
{
    return updateLibrary([id = item.id](const ToolLibrary& library) {
        QList<ChecklistItem> checklist = library.checklist;
        // Matched by id alone, so the item goes even if its text or reminder changed since it was
        // shown. An id no longer in the list changes nothing.
        checklist.removeIf([&id](const ChecklistItem& entry) { return entry.id == id; });
        return library.withChecklist(checklist);
    });
}

std::optional<ChecklistItem> DashboardRecord::nextChecklistReminder() const
{
    if (!isToolEnabled(DashboardTool::checklist))
        return std::nullopt;
    std::optional<ChecklistItem> next;
    for (const ChecklistItem& item : m_library->checklist) {
        if (item.done || !item.reminder || !item.reminder->enabled)
            continue;
        // The strict comparison keeps the earlier entry of the list when two are due at the same
        // time. Overdue reminders aren't skipped, so one that is past due and still enabled comes
        // first.
        if (!next || item.reminder->dueAt < next->reminder->dueAt)
            next = item;
    }
    return next;
}

// ---------------------------------------------------------------- world clock

void DashboardRecord::setClockCity(int index, WorldClockCity city)
{
    // The index must name an existing place: with 3 cities, 0 to 2 are accepted and the list
    // doesn't grow.
    if (!m_loaded || index < 0 || index >= m_clockZones.size())
        return;
    if (m_clockZones.at(index) == city)
        return;
    QList<WorldClockCity> zones = m_clockZones;
    zones[index] = city;
    m_clockZones = zones;
    // No commit() here: for an enabled tool, recordUse notifies and queues a save, and that writes
    // the zones with the rest of the record.
    recordUse(DashboardTool::worldClock);
}

} // namespace velk
