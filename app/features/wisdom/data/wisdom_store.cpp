/*
 * Keeps the I Ching session, the fortune draws, the zodiac readings and the birth date as text
 * records in the preferences. The public methods hand the shared state to coroutines that do the
 * work, and reads go through wisdomStoredText before the text is restored and checked. I Ching
 * operations pass through one process-wide queue, while the others go straight to the preferences.
 */
#include "features/wisdom/data/wisdom_store.h"

#include "core/system/serial_queue.h"
#include "core/time/clock.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "platform/preferences_store.h"

#include <QTimeZone>

// Results of co_await are kept in named variables and arguments passed as lvalues: GCC 12 can
// destroy non-trivial temporaries of a co_await expression twice.

namespace velk {

namespace {

// The I Ching queue is the process's, not a store object's: the cast screen, the result view and
// a screen opened again each have their own store, and their operations must still not overlap.
SerialQueue& wisdomIChingQueue()
{
    static SerialQueue queue;
    return queue;
}

// Each key holds one record that a new one replaces whole, so a value of another kind under it
// reads as absent, like a text that does not restore.
QCoro::Task<std::optional<QString>> wisdomStoredText(std::shared_ptr<PreferencesStore> preferences,
                                                     QString key)
{
    // Stays empty when the key's value is unreadable. Only that error is absorbed; other
    // exceptions from the read pass on to the caller.
    std::optional<QString> text;
    try {
        auto reading = preferences->getString(key);
        text = co_await std::move(reading);
    } catch (const PreferencesUnreadableError&) {
    }
    co_return text;
}

} // namespace

// Held by shared_ptr and passed by value to the coroutines, which use it instead of the store
// object. An operation under way therefore keeps the preferences and the clock alive even if its
// WisdomStore is destroyed.
struct WisdomStore::State {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<const Clock> clock;
};

WisdomStore::WisdomStore(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<const Clock> clock)
    : m_state(std::make_shared<State>(State{std::move(preferences), std::move(clock)}))
{
}

WisdomStore::~WisdomStore() = default;

QString WisdomStore::fortuneKey(FortuneMode mode)
{
    // The mode's name is part of the key, so each mode has a record of its own and saving one
    // leaves the others alone. Changing the name or the suffix would make existing records
    // unreachable.
    return QStringLiteral("velk.wisdom.fortune.") + fortuneModeName(mode) + QStringLiteral(".v1");
}

QString WisdomStore::readingKey(ZodiacPeriod period)
{
    return QStringLiteral("velk.wisdom.zodiac.") + zodiacPeriodName(period) + QStringLiteral(".v1");
}

// I Ching session. A value of another kind under the key reads as none, like an absent value.

QCoro::Task<> WisdomStore::writeIChing(std::shared_ptr<State> state, IChingSession session)
{
    const QString text = session.encode();
    auto setStringTask = state->preferences->setString(ichingKey, text);
    co_await setStringTask;
}

QCoro::Task<std::optional<IChingSession>> WisdomStore::readIChing(std::shared_ptr<State> state)
{
    auto wisdomStoredTextTask = wisdomStoredText(state->preferences, ichingKey);
    const std::optional<QString> text = co_await wisdomStoredTextTask;
    co_return IChingSession::restore(text);
}

QCoro::Task<> WisdomStore::removeIChing(std::shared_ptr<State> state)
{
    auto removeTask = state->preferences->remove(ichingKey);
    co_await removeTask;
}

// An operation packed as a callable for the queue. It owns the state and the session, so it needs
// neither the store nor the caller's arguments while it waits, and the write starts only when it
// is called.
struct WisdomStore::SaveIChingStep {
    std::shared_ptr<State> state;
    IChingSession session;
    QCoro::Task<> operator()() const { return writeIChing(state, session); }
};

struct WisdomStore::LoadIChingStep {
    std::shared_ptr<State> state;
    QCoro::Task<std::optional<IChingSession>> operator()() const { return readIChing(state); }
};

struct WisdomStore::ClearIChingStep {
    std::shared_ptr<State> state;
    QCoro::Task<> operator()() const { return removeIChing(state); }
};

QCoro::Task<> WisdomStore::saveIChing(IChingSession session)
{
    return wisdomIChingQueue().run(SaveIChingStep{m_state, std::move(session)});
}

QCoro::Task<std::optional<IChingSession>> WisdomStore::loadIChing()
{
    // Loading is queued as well, so a load requested after a save reads what that save left and
    // not the record before it.
    return wisdomIChingQueue().run(LoadIChingStep{m_state});
}

QCoro::Task<> WisdomStore::clearIChing()
{
    return wisdomIChingQueue().run(ClearIChingStep{m_state});
}

// Fortune draws.

QCoro::Task<> WisdomStore::writeFortune(std::shared_ptr<State> state, FortuneDraw draw)
{
    // The key comes from the draw's own mode, which is the same mode readFortune compares after
    // restoring.
    const QString key = fortuneKey(draw.mode);
    const QString text = FortuneDeck::encode(draw);
    auto setStringTask = state->preferences->setString(key, text);
    co_await setStringTask;
}

QCoro::Task<> WisdomStore::saveFortune(FortuneDraw draw)
{
    return writeFortune(m_state, std::move(draw));
}

QCoro::Task<std::optional<FortuneDraw>> WisdomStore::readFortune(std::shared_ptr<State> state, QDate date,
                                                                 FortuneMode mode)
{
    const QString key = fortuneKey(mode);
    auto ownTask = wisdomStoredText(state->preferences, key);
    const std::optional<QString> own = co_await ownTask;
    // The mode inside the record must agree with the one asked for; the key alone is not trusted
    // to settle it.
    if (const auto draw = FortuneDeck::restore(own, date); draw && draw->mode == mode)
        co_return draw;
    // The older shared key is consulted only when the mode's own key gives no fitting draw. It is
    // one record for whichever mode wrote it, so the mode check matters here too. A draw found
    // there is returned without being copied to the new key.
    auto legacyTask = wisdomStoredText(state->preferences, legacyFortuneKey);
    const std::optional<QString> legacy = co_await legacyTask;
    if (const auto draw = FortuneDeck::restore(legacy, date); draw && draw->mode == mode)
        co_return draw;
    co_return std::nullopt;
}

QCoro::Task<std::optional<FortuneDraw>> WisdomStore::loadFortune(QDate date, FortuneMode mode)
{
    return readFortune(m_state, date, mode);
}

QCoro::Task<> WisdomStore::removeFortune(std::shared_ptr<State> state, FortuneMode mode)
{
    // The shared record has to be read before anything is removed, because its text decides
    // whether it belongs to this mode.
    auto wisdomStoredTextTask = wisdomStoredText(state->preferences, legacyFortuneKey);
    const std::optional<QString> legacy = co_await wisdomStoredTextTask;
    QStringList keys{fortuneKey(mode)};
    if (legacy) {
        const QStringList parts = legacy->split(QLatin1Char('/'));
        // The second part of the slash-separated text names the mode. If it names another mode, or
        // there is no slash and so just one part, the shared record stays, and clearing one mode
        // does not delete another's draw.
        if (parts.size() > 1 && parts[1] == fortuneModeName(mode))
            keys.append(legacyFortuneKey);
    }
    auto removeAllTask = state->preferences->removeAll(keys);
    co_await removeAllTask;
}

QCoro::Task<> WisdomStore::clearFortune(FortuneMode mode)
{
    return removeFortune(m_state, mode);
}

// Zodiac readings.

QCoro::Task<ZodiacReading> WisdomStore::compareOrStore(std::shared_ptr<State> state, ZodiacReading reading)
{
    // The try covers reading, comparing and writing, so a failure in any of them still ends in
    // returning the reading passed in.
    try {
        const QString key = readingKey(reading.period());
        auto wisdomStoredTextTask = wisdomStoredText(state->preferences, key);
        const std::optional<QString> text = co_await wisdomStoredTextTask;
        // A stored reading that cached accepts wins over the fresh one and nothing is written, so
        // repeated calls keep giving the same reading. Otherwise the fresh one replaces the record
        // for its period.
        if (const auto stored = reading.cached(text))
            co_return *stored;
        const QString encoded = reading.encode();
        auto setStringTask = state->preferences->setString(key, encoded);
        co_await setStringTask;
    } catch (const std::exception&) {
        // The fresh reading is still worth showing when the store cannot keep it.
    }
    co_return reading;
}

QCoro::Task<ZodiacReading> WisdomStore::zodiacReading(ZodiacReading reading)
{
    return compareOrStore(m_state, std::move(reading));
}

// Birthday.

QCoro::Task<> WisdomStore::writeBirthday(std::shared_ptr<State> state, QDate date)
{
    const QString text = calendarKey(date);
    auto setStringTask = state->preferences->setString(birthDateKey, text);
    co_await setStringTask;
}

QCoro::Task<> WisdomStore::saveBirthday(QDate date)
{
    return writeBirthday(m_state, date);
}

QCoro::Task<std::optional<QDate>> WisdomStore::readBirthday(std::shared_ptr<State> state)
{
    auto wisdomStoredTextTask = wisdomStoredText(state->preferences, birthDateKey);
    const std::optional<QString> text = co_await wisdomStoredTextTask;
    const std::optional<QDate> date = restoreCalendarDate(text);
    // Today is taken in the clock's local zone. At 23:30 UTC on 10 May it is already 11 May in a
    // zone eight hours ahead, and a birth date of 11 May has to be accepted there.
    const QDate today = state->clock->now().toDateTime().toTimeZone(state->clock->localZone()).date();
    // The limits are inclusive: 1 January 1900 and today both pass, while 31 December 1899 and
    // tomorrow read as no birthday. The record itself is left in place, and the missing date is
    // tested first because the other conditions dereference it.
    if (!date || date->year() < 1900 || *date > today)
        co_return std::nullopt;
    co_return date;
}

QCoro::Task<std::optional<QDate>> WisdomStore::loadBirthday()
{
    return readBirthday(m_state);
}

QCoro::Task<> WisdomStore::removeBirthday(std::shared_ptr<State> state)
{
    // The two zodiac records go together with the birth date, so clearing the birthday does not
    // leave readings behind under those keys.
    const QStringList keys{birthDateKey, dailyZodiacKey, weeklyZodiacKey};
    auto removeAllTask = state->preferences->removeAll(keys);
    co_await removeAllTask;
}

QCoro::Task<> WisdomStore::clearBirthday()
{
    return removeBirthday(m_state);
}

} // namespace velk
