#pragma once

#include "features/wisdom/domain/fortune_sign.h"
#include "features/wisdom/domain/iching_session.h"
#include "features/wisdom/domain/zodiac.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace velk {

class Clock;
class PreferencesStore;

// Everything the wisdom tools remember on this device, one preferences key per value. It keeps no
// cache: every operation reads or writes the preferences store when it runs. A stored value that
// is not a string, does not parse or fails its checks counts as absent; it is never repaired or
// deleted for that, only cleared on request or written over.
//
// The one thing shared between store objects: I Ching operations run one after another across
// the whole process, in the order they were asked for, whichever screen asked. Each screen makes
// its own store; fortune, zodiac and birthday operations are not queued here.
//
// Failures of the preferences store (PreferencesError) reach the caller of every operation except
// zodiacReading.
class WisdomStore {
public:
    static inline const QString ichingKey = QStringLiteral("velk.wisdom.ichingSession.v1");
    static inline const QString dailyFortuneKey = QStringLiteral("velk.wisdom.fortune.daily.v1");
    static inline const QString freeFortuneKey = QStringLiteral("velk.wisdom.fortune.free.v1");
    // Left by an earlier version: still read and cleared, never written.
    static inline const QString legacyFortuneKey = QStringLiteral("velk.wisdom.lastFortune.v1");
    static inline const QString dailyZodiacKey = QStringLiteral("velk.wisdom.zodiac.daily.v1");
    static inline const QString weeklyZodiacKey = QStringLiteral("velk.wisdom.zodiac.weekly.v1");
    static inline const QString birthDateKey = QStringLiteral("velk.wisdom.birthDate.v1");

    WisdomStore(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<const Clock> clock);
    ~WisdomStore();

    static QString fortuneKey(FortuneMode mode);
    static QString readingKey(ZodiacPeriod period);

    QCoro::Task<> saveIChing(IChingSession session);
    // The stored session; none when absent or invalid.
    QCoro::Task<std::optional<IChingSession>> loadIChing();
    QCoro::Task<> clearIChing();

    QCoro::Task<> saveFortune(FortuneDraw draw);
    // The draw of the mode as it counts on the local day `date`: the mode's own key first, then the
    // earlier version's key. A daily draw counts only on its own day while it is that day's sign.
    QCoro::Task<std::optional<FortuneDraw>> loadFortune(QDate date, FortuneMode mode);
    // Removes the mode's key, and the earlier version's key when it holds a draw of this mode, in
    // one call.
    QCoro::Task<> clearFortune(FortuneMode mode);

    // The reading stored earlier for the same sign, period and anchor (kept as it is, with its own
    // edition and texts, nothing written); otherwise stores `reading` over the period's previous
    // one and gives it back. Never fails: any failure gives back `reading`.
    QCoro::Task<ZodiacReading> zodiacReading(ZodiacReading reading);

    QCoro::Task<> saveBirthday(QDate date);
    // The stored birth date when it is an exact key from 1900-01-01 up to today; none otherwise.
    QCoro::Task<std::optional<QDate>> loadBirthday();
    // Removes the birth date and both stored zodiac readings in one call.
    QCoro::Task<> clearBirthday();

private:
    struct State;
    // The queued I Ching steps, as named types rather than lambdas so their coroutine frames have
    // linkage in a unity build too.
    struct SaveIChingStep;
    struct LoadIChingStep;
    struct ClearIChingStep;
    // Every operation runs in a static coroutine that holds the state, so a store dropped by its
    // screen mid-operation is no problem.
    static QCoro::Task<> writeIChing(std::shared_ptr<State> state, IChingSession session);
    static QCoro::Task<std::optional<IChingSession>> readIChing(std::shared_ptr<State> state);
    static QCoro::Task<> removeIChing(std::shared_ptr<State> state);
    static QCoro::Task<> writeFortune(std::shared_ptr<State> state, FortuneDraw draw);
    static QCoro::Task<std::optional<FortuneDraw>> readFortune(std::shared_ptr<State> state, QDate date,
                                                               FortuneMode mode);
    static QCoro::Task<> removeFortune(std::shared_ptr<State> state, FortuneMode mode);
    static QCoro::Task<ZodiacReading> compareOrStore(std::shared_ptr<State> state, ZodiacReading reading);
    static QCoro::Task<> writeBirthday(std::shared_ptr<State> state, QDate date);
    static QCoro::Task<std::optional<QDate>> readBirthday(std::shared_ptr<State> state);
    static QCoro::Task<> removeBirthday(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace velk
