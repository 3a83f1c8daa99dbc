/*
 * Keeps the briefs as a list of JSON texts in the preferences, and the discovery schedule beside
 * them. Every change to the briefs is a function from old list to new list: queueWrite puts it on
 * one process-wide queue, and write then reads, decodes, applies it, prunes, encodes and stores
 * before the next step starts. Loading briefs takes its turn in the same queue, so it sees the
 * writes queued before it. The schedule methods talk to the preferences directly, without the
 * queue.
 */
#include "features/product_discovery/data/product_brief_store.h"

#include "core/json/json_value.h"
#include "core/system/serial_queue.h"
#include "platform/preferences_store.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

namespace {

// The brief queue is the process's, not a store object's: the store is a constant value that
// any number of callers copy, and their writes must still not overlap.
SerialQueue& productBriefQueue()
{
    static SerialQueue queue;
    return queue;
}

} // namespace

// Owns its share of the preferences and its change, so a queued step does not depend on the store
// object that queued it.
struct ProductBriefStore::WriteStep {
    std::shared_ptr<PreferencesStore> preferences;
    Change change;
    QCoro::Task<QList<ProductBrief>> operator()() const { return write(preferences, change); }
};

struct ProductBriefStore::LoadStep {
    std::shared_ptr<PreferencesStore> preferences;
    QCoro::Task<QList<ProductBrief>> operator()() const { return load(preferences); }
    static QCoro::Task<QList<ProductBrief>> load(std::shared_ptr<PreferencesStore> preferences)
    {
        // Shares read with the write path but passes on only the briefs; texts that did not decode
        // are neither shown nor removed here.
        auto reading = read(std::move(preferences));
        Stored stored = co_await reading;
        co_return std::move(stored.briefs);
    }
};

ProductBriefStore::ProductBriefStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

ProductBriefStore::Stored ProductBriefStore::decode(const QStringList& texts)
{
    Stored stored;
    for (const QString& text : texts) {
        const std::optional<JsonValue> value = JsonValue::parse(text);
        // A text is unreadable in two ways, not being JSON or being JSON that restore declines;
        // both are kept word for word.
        std::optional<ProductBrief> brief = value ? ProductBrief::restore(*value) : std::nullopt;
        if (brief)
            stored.briefs.append(std::move(*brief));
        else
            stored.unreadable.append(text);
    }
    return stored;
}

QList<ProductBrief> ProductBriefStore::retained(QList<ProductBrief> briefs)
{
    // Newest first. The sort is stable, so briefs created at the same instant keep their order and
    // one just put in front stays ahead of its equals.
    std::stable_sort(briefs.begin(), briefs.end(), [](const ProductBrief& a, const ProductBrief& b) {
        return a.createdAt() > b.createdAt();
    });
    QList<ProductBrief> kept;
    int unapproved = 0;
    for (ProductBrief& brief : briefs) {
        // The counter moves only for briefs without approvals, so approved ones are always kept
        // and use up no place. With a limit of 2, the list unapproved, approved, unapproved,
        // unapproved loses only its last brief.
        if (brief.approvedUrls().isEmpty() && ++unapproved > unapprovedLimit)
            continue;
        kept.append(std::move(brief));
    }
    return kept;
}

QStringList ProductBriefStore::encode(const QList<ProductBrief>& briefs)
{
    QStringList texts;
    for (const ProductBrief& brief : briefs)
        texts.append(brief.toJson().toCompactString());
    return texts;
}

QCoro::Task<ProductBriefStore::Stored> ProductBriefStore::read(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = preferences->getStringList(briefsKey);
    const std::optional<QStringList> texts = co_await reading;
    if (!texts)
        co_return Stored();
    // Dozens of briefs of eight findings each: decoded off the UI thread.
    QFuture<Stored> decoding = QtConcurrent::run(&ProductBriefStore::decode, *texts);
    Stored stored = co_await decoding;
    co_return stored;
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::write(std::shared_ptr<PreferencesStore> preferences,
                                                          Change change)
{
    auto reading = read(preferences);
    Stored current = co_await reading;
    // A change that throws ends the step here, before anything is stored. It gets the readable
    // briefs only, so it cannot alter or drop the others.
    QList<ProductBrief> changed = retained(change(std::move(current.briefs)));
    QFuture<QStringList> encoding = QtConcurrent::run(&ProductBriefStore::encode, changed);
    QStringList texts = co_await encoding;
    // What did not read goes back as it was; retention never counts it, so nothing is pruned
    // to make room for it either.
    texts.append(current.unreadable);
    // The whole list is replaced in one call; unreadable texts now stand behind the briefs,
    // wherever they were before.
    auto writing = preferences->setStringList(briefsKey, texts);
    co_await writing;
    // The list after pruning, so a brief that was just added can be absent when enough newer
    // unapproved ones exist.
    co_return changed;
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::queueWrite(Change change) const
{
    // Queued at the call rather than when the result is awaited, so changes apply in the order
    // they were requested.
    return productBriefQueue().run(WriteStep{m_preferences, std::move(change)});
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::load() const
{
    return productBriefQueue().run(LoadStep{m_preferences});
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::add(ProductBrief brief) const
{
    return queueWrite([brief = std::move(brief)](QList<ProductBrief> briefs) {
        // The first brief of a slot wins: a second one is discarded, and the caller sees the
        // stored one in the returned list.
        for (const ProductBrief& stored : briefs)
            if (stored.sameSlot(brief))
                return briefs;
        briefs.prepend(brief);
        return briefs;
    });
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::updateFinding(
    ProductBrief brief, ProductFinding finding,
    std::function<ProductBrief(const ProductBrief&, const ProductFinding&)> update) const
{
    // The brief and finding passed in only locate the stored ones. The update works on what the
    // queue's previous step left, so an approval made meanwhile is not overwritten by the caller's
    // older copy.
    return queueWrite([brief = std::move(brief), finding = std::move(finding),
                       update = std::move(update)](QList<ProductBrief> briefs) {
        for (ProductBrief& stored : briefs) {
            if (!stored.sameBrief(brief))
                continue;
            for (const ProductFinding& storedFinding : stored.findings()) {
                if (storedFinding.urlText() == finding.urlText()) {
                    // Returns straight after the assignment, because storedFinding may refer into
                    // the brief just replaced.
                    stored = update(stored, storedFinding);
                    return briefs;
                }
            }
            // The matching brief was found but has no finding with this URL; later briefs are not
            // searched.
            throw ProductBriefStateError(QStringLiteral("Finding unavailable"));
        }
        // Reached when no stored brief matches, for example after pruning removed it.
        throw ProductBriefStateError(QStringLiteral("Brief expired"));
    });
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::approve(ProductBrief brief, ProductFinding finding) const
{
    // Approval counts in retained as well: once a URL is approved, the brief no longer falls under
    // the limit.
    return updateFinding(
        std::move(brief), std::move(finding),
        [](const ProductBrief& stored, const ProductFinding& f) { return stored.approve(f); });
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::updateDevelopmentStatus(ProductBrief brief,
                                                                            ProductFinding finding,
                                                                            DevelopmentStatus status) const
{
    return updateFinding(std::move(brief), std::move(finding),
                         [status](const ProductBrief& stored, const ProductFinding& f) {
                             return stored.updateDevelopmentStatus(f, status);
                         });
}

QCoro::Task<QList<ProductBrief>> ProductBriefStore::applyDevelopmentReport(ProductBrief brief,
                                                                           ProductFinding finding,
                                                                           DevelopmentReport report) const
{
    return updateFinding(std::move(brief), std::move(finding),
                         [report = std::move(report)](const ProductBrief& stored, const ProductFinding& f) {
                             return stored.applyReport(f, report);
                         });
}

QCoro::Task<> ProductBriefStore::saveSchedule(DiscoverySchedule schedule) const
{
    const QString text = schedule.toStoredText();
    auto preferences = m_preferences;
    std::optional<QString> stored;
    // A value that is no text (an object, a number, a list, whatever its JSON type) never reads as
    // a schedule, even when its JSON text would.
    bool storedAsText = true;
    try {
        auto reading = preferences->getString(scheduleKey);
        stored = co_await reading;
    } catch (const PreferencesUnreadableError& error) {
        // Only noted here, since a coroutine may not await inside a catch handler; the copy is
        // made further down.
        stored = error.storedJson();
        storedAsText = false;
    }
    // A copy is kept only of what would be lost: text equal to the new one or a schedule that
    // reads in full is simply overwritten.
    if (stored && (!storedAsText || (*stored != text && !DiscoverySchedule::readsInFull(*stored)))) {
        // A list of another kind under the copies' key fails the read, and so the save.
        auto readingCopies = preferences->getStringList(unreadableSchedulesKey);
        const std::optional<QStringList> earlier = co_await readingCopies;
        QStringList copies = earlier.value_or(QStringList());
        // Saving again over the same unreadable value adds no second copy.
        if (!copies.contains(*stored)) {
            copies.append(*stored);
            auto keeping = preferences->setStringList(unreadableSchedulesKey, copies);
            // Must finish before the schedule is written: if keeping the copy fails, the exception
            // leaves the old value in place.
            co_await keeping;
        }
    }
    auto writing = preferences->setString(scheduleKey, text);
    co_await writing;
}

QCoro::Task<DiscoverySchedule> ProductBriefStore::loadSchedule() const
{
    auto preferences = m_preferences;
    auto reading = preferences->getString(scheduleKey);
    const std::optional<QString> text = co_await reading;
    // With nothing stored, the empty optional is passed on and fromStoredText decides the result.
    // A stored value that is no text makes the read above throw, as nothing catches it here.
    co_return DiscoverySchedule::fromStoredText(text);
}

} // namespace velk
