/*
 * Runs timers from two sources behind one handle interface: Qt's event loop, or a time line moved
 * by hand. A Qt handle owns its QTimer and restarts it in single-shot steps until a deadline has
 * passed, then runs the callback. A fake handle holds only an id and a weak pointer to the
 * source's list of entries: cancelling marks the entry, and advance() fires the due ones and
 * finally erases the inactive ones. In both, the timer's own state is settled before its callback
 * runs, since the callback may cancel or start timers.
 */
#include "core/system/timer_source.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace velk {

namespace {

using std::chrono::milliseconds;

// The longest single QTimer interval we use; longer waits are re-armed.
constexpr milliseconds longestStep{std::chrono::hours(24 * 24)};

class QtTimerHandle : public TimerHandle {
public:
    QtTimerHandle(milliseconds delay, bool periodic, std::function<void()> callback)
        : m_delay(std::max(delay, milliseconds(0))), m_periodic(periodic), m_callback(std::move(callback))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // Periodic timers are single shots too: onTimeout() arms each period anew, so an interval
        // longer than one step is split in the same way as a long delay.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { onTimeout(); });
        arm();
    }
    void cancel() override
    {
        m_active = false;
        m_timer.stop();
    }
    bool isActive() const override { return m_active; }

private:
    void arm()
    {
        // The period is counted from now, so a periodic timer handled late moves its later calls
        // on by the same amount.
        m_deadline = QDeadlineTimer(m_delay, Qt::PreciseTimer);
        armStep();
    }
    void armStep()
    {
        // A wait of 30 days starts with 24 days, and the timeout after that finds about 6 days
        // left and starts those.
        const milliseconds left(std::max<qint64>(m_deadline.remainingTime(), 0));
        m_timer.start(std::min(left, longestStep));
    }
    void onTimeout()
    {
        if (!m_active)
            return;
        // Either a step has ended or the timer woke a little early: wait for the rest and leave
        // the callback alone.
        if (!m_deadline.hasExpired() && m_deadline.remainingTime() > 0) {
            armStep();
            return;
        }
        // Settled before the callback, so that a cancel() inside it stops the period just armed,
        // and a finished single shot already reads as inactive there.
        if (m_periodic)
            arm();
        else
            m_active = false;
        // The callback may destroy this handle: touch nothing after it.
        auto callback = m_callback;
        // The local copy keeps the function alive while it runs, even if the handle and its
        // m_callback are destroyed meanwhile.
        callback();
    }

    QTimer m_timer;
    QDeadlineTimer m_deadline;
    milliseconds m_delay;
    bool m_periodic;
    bool m_active = true;
    std::function<void()> m_callback;
};

} // namespace

std::unique_ptr<TimerHandle> QtTimerSource::startSingleShot(milliseconds delay,
                                                            std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(delay, false, std::move(callback));
}

std::unique_ptr<TimerHandle> QtTimerSource::startPeriodic(milliseconds interval,
                                                          std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(std::max(interval, milliseconds(1)), true, std::move(callback));
}

struct FakeTimerSource::State {
    struct Entry {
        quint64 id;
        // A point on the time line, not a delay.
        milliseconds due;
        milliseconds interval; // zero for single shots
        std::function<void()> callback;
        bool active = true;
    };
    milliseconds now{0};
    // Ids are not reused, so a handle whose entry was erased finds nothing instead of another
    // timer.
    quint64 nextId = 0;
    std::vector<Entry> entries;

    // The pointer holds only until the entries change; look it up again after a callback.
    Entry* find(quint64 id)
    {
        for (Entry& e : entries) {
            if (e.id == id)
                return &e;
        }
        return nullptr;
    }
};

namespace {

// Refers to its entry by id because entries move within the vector. The weak pointer lets a handle
// outlive the source: cancel() then does nothing and isActive() is false.
class FakeTimerHandle : public TimerHandle {
public:
    FakeTimerHandle(std::weak_ptr<FakeTimerSource::State> state, quint64 id)
        : m_state(std::move(state)), m_id(id)
    {
    }
    ~FakeTimerHandle() override { cancel(); }
    void cancel() override
    {
        if (auto state = m_state.lock()) {
            if (auto* entry = state->find(m_id))
                entry->active = false;
        }
    }
    bool isActive() const override
    {
        auto state = m_state.lock();
        auto* entry = state ? state->find(m_id) : nullptr;
        return entry && entry->active;
    }

private:
    std::weak_ptr<FakeTimerSource::State> m_state;
    quint64 m_id;
};

std::unique_ptr<TimerHandle> startFake(const std::shared_ptr<FakeTimerSource::State>& state,
                                       milliseconds delay, milliseconds interval,
                                       std::function<void()> callback)
{
    // Entries are appended in the order started, which advance() relies on for timers due at the
    // same time.
    const quint64 id = state->nextId++;
    state->entries.push_back(
        {id, state->now + std::max(delay, milliseconds(0)), interval, std::move(callback)});
    return std::make_unique<FakeTimerHandle>(state, id);
}

} // namespace

FakeTimerSource::FakeTimerSource() : m_state(std::make_shared<State>()) {}
FakeTimerSource::~FakeTimerSource() = default;

std::unique_ptr<TimerHandle> FakeTimerSource::startSingleShot(milliseconds delay,
                                                              std::function<void()> callback)
{
    return startFake(m_state, delay, milliseconds(0), std::move(callback));
}

std::unique_ptr<TimerHandle> FakeTimerSource::startPeriodic(milliseconds interval,
                                                            std::function<void()> callback)
{
    // The step must be above zero, as an interval of zero marks a single shot.
    return startFake(m_state, interval, std::max(interval, milliseconds(1)), std::move(callback));
}

void FakeTimerSource::advance(milliseconds by)
{
    // Keeps the state alive if a callback destroys the source.
    auto state = m_state;
    const milliseconds target = state->now + by;
    // Each round searches afresh, since the last callback may have started or cancelled timers.
    // With a period of 10 ms, advancing from 0 by 25 fires at 10 and 20, then leaves the time at
    // 25 and the next call due at 30.
    while (true) {
        State::Entry* next = nullptr;
        for (State::Entry& e : state->entries) {
            if (e.active && e.due <= target && (!next || e.due < next->due))
                next = &e;
        }
        if (!next)
            break;
        // Timers started in the callback count from this moment, not from the target.
        state->now = next->due;
        if (next->interval > milliseconds(0))
            next->due += next->interval;
        else
            next->active = false;
        auto callback = next->callback; // entries may move while it runs
        callback();
    }
    state->now = target;
    std::erase_if(state->entries, [](const State::Entry& e) { return !e.active; });
}

milliseconds FakeTimerSource::elapsed() const
{
    return m_state->now;
}

int FakeTimerSource::activeCount() const
{
    return int(std::count_if(m_state->entries.begin(), m_state->entries.end(),
                             [](const State::Entry& e) { return e.active; }));
}

// Gives the wait from the present time: an entry due at 30 ms when the time is 25 gives 5.
std::optional<milliseconds> FakeTimerSource::nextDue() const
{
    std::optional<milliseconds> best;
    for (const State::Entry& e : m_state->entries) {
        if (e.active && (!best || e.due - m_state->now < *best))
            best = e.due - m_state->now;
    }
    return best;
}

} // namespace velk
