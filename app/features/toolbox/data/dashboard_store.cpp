#include "features/toolbox/data/dashboard_store.h"

#include "core/json/json_value.h"
#include "core/json/record_format_error.h"
#include "platform/preferences_store.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>
#include <variant>

namespace velk {

struct DashboardStore::State {
    explicit State(PreferencesStore& store) : preferences(store) {}

    PreferencesStore& preferences;
    // Set by a failed load, cleared once the stored texts have been put aside.
    bool keepUnreadable = false;
    // Whether the texts below are what the failed load saw; false when the store could not
    // even be read, and they are read again before the save.
    bool textsKnown = false;
    std::optional<QString> unreadableMain;
    std::optional<QString> unreadableBackup;

    void loadFailed(std::optional<QString> main, std::optional<QString> backup, bool known)
    {
        keepUnreadable = true;
        textsKnown = known;
        unreadableMain = std::move(main);
        unreadableBackup = std::move(backup);
    }
};

namespace {

using Decoded = std::variant<DashboardSettings, QString>;

// Records can be large (saved results have no limit), so they are decoded and encoded off the
// UI thread.
QFuture<Decoded> decodeInBackground(const QString& text)
{
    return QtConcurrent::run([text]() -> Decoded {
        try {
            return DashboardStore::decode(text);
        } catch (const DashboardRecordError& error) {
            return QString::fromStdString(error.what());
        }
    });
}

QFuture<QString> encodeInBackground(DashboardSettings settings)
{
    return QtConcurrent::run([settings = std::move(settings)] { return DashboardStore::encode(settings); });
}

// The text under the key, or the JSON text of a value of another kind: that fails to decode like
// any unreadable record and is kept aside before a save replaces it.
QCoro::Task<std::optional<QString>> storedText(PreferencesStore& preferences, QString key)
{
    std::optional<QString> text;
    try {
        auto reading = preferences.getString(key);
        text = co_await std::move(reading);
    } catch (const PreferencesUnreadableError& error) {
        text = error.storedJson();
    }
    co_return text;
}

} // namespace

DashboardStore::DashboardStore(PreferencesStore& preferences) : m_state(std::make_shared<State>(preferences))
{
}

DashboardStore::~DashboardStore() = default;

QString DashboardStore::encode(const DashboardSettings& settings)
{
    return settings.toJson().toCompactString();
}

DashboardSettings DashboardStore::decode(QStringView text)
{
    JsonParseError parseError;
    const auto json = JsonValue::parse(text, &parseError);
    if (!json) {
        throw DashboardRecordError("not JSON at " + std::to_string(parseError.offset) + ": " +
                                   parseError.message.toStdString());
    }
    if (!json->isObject())
        throw DashboardRecordError("the record is not a JSON object");
    try {
        return DashboardSettings::fromJson(*json);
    } catch (const RecordFormatError& error) {
        throw DashboardRecordError(error.what());
    }
}

void DashboardStore::readAhead()
{
    if (!m_ahead)
        m_ahead.emplace(read(m_state));
    if (!m_startAhead)
        m_startAhead.emplace(readStart(m_state));
}

QCoro::Task<DashboardSettings> DashboardStore::load()
{
    if (m_ahead) {
        QCoro::Task<DashboardSettings> ahead = std::move(*m_ahead);
        m_ahead.reset();
        return ahead;
    }
    return read(m_state);
}

QCoro::Task<DashboardSettings> DashboardStore::read(std::shared_ptr<State> state)
{
    PreferencesStore& preferences = state->preferences;
    state->keepUnreadable = false;

    std::optional<QString> main;
    try {
        auto storedTextTask = storedText(preferences, mainKey);
        main = co_await storedTextTask;
    } catch (...) {
        state->loadFailed({}, {}, false);
        throw;
    }

    std::optional<QString> backup;
    if (main) {
        auto decodeInBackgroundTask = decodeInBackground(*main);
        Decoded decoded = co_await decodeInBackgroundTask;
        if (auto* settings = std::get_if<DashboardSettings>(&decoded))
            co_return std::move(*settings);
        const QString firstFailure = std::get<QString>(decoded);
        try {
            auto storedTextTask = storedText(preferences, backupKey);
            backup = co_await storedTextTask;
        } catch (...) {
            state->loadFailed({}, {}, false);
            throw;
        }
        if (!backup) {
            state->loadFailed(main, {}, true);
            throw DashboardRecordError(firstFailure.toStdString());
        }
    } else {
        try {
            auto storedTextTask = storedText(preferences, backupKey);
            backup = co_await storedTextTask;
        } catch (...) {
            state->loadFailed({}, {}, false);
            throw;
        }
        if (!backup)
            co_return DashboardSettings{};
    }

    auto decodeInBackgroundTask = decodeInBackground(*backup);
    Decoded decoded = co_await decodeInBackgroundTask;
    if (auto* settings = std::get_if<DashboardSettings>(&decoded))
        co_return std::move(*settings);
    state->loadFailed(main, backup, true);
    throw DashboardRecordError(std::get<QString>(decoded).toStdString());
}

QCoro::Task<> DashboardStore::save(DashboardSettings settings)
{
    const std::shared_ptr<State> state = m_state;
    if (state->keepUnreadable) {
        auto putAsideTask = putUnreadableAside(state);
        co_await putAsideTask;
    }
    auto encodeInBackgroundTask = encodeInBackground(std::move(settings));
    const QString text = co_await encodeInBackgroundTask;
    auto setStringTask = state->preferences.setString(mainKey, text);
    co_await setStringTask;
    try {
        auto setStringTask = state->preferences.setString(backupKey, text);
        co_await setStringTask;
    } catch (const PreferencesError&) {
        // The main copy is written; the backup catches up with the next save.
    }
}

QCoro::Task<> DashboardStore::putUnreadableAside(std::shared_ptr<State> state)
{
    PreferencesStore& preferences = state->preferences;
    if (!state->textsKnown) {
        // The failed load could not read the store at all: look again at what the save would replace.
        auto mainTask = storedText(preferences, DashboardStore::mainKey);
        state->unreadableMain = co_await mainTask;
        auto backupTask = storedText(preferences, DashboardStore::backupKey);
        state->unreadableBackup = co_await backupTask;
        state->textsKnown = true;
    }
    if (state->unreadableMain || state->unreadableBackup) {
        // An earlier copy is never replaced: it may be the only one of an older record.
        auto earlierCopyTask = storedText(preferences, DashboardStore::unreadableKey);
        const std::optional<QString> earlierCopy = co_await earlierCopyTask;
        if (!earlierCopy) {
            const auto textOrNull = [](const std::optional<QString>& text) {
                return text ? JsonValue(*text) : JsonValue();
            };
            const JsonValue copy = JsonValue::object({
                {u"main"_qs, textOrNull(state->unreadableMain)},
                {u"backup"_qs, textOrNull(state->unreadableBackup)},
            });
            auto setStringTask = preferences.setString(DashboardStore::unreadableKey, copy.toCompactString());
            co_await setStringTask;
        }
    }
    state->keepUnreadable = false;
    state->unreadableMain.reset();
    state->unreadableBackup.reset();
}

QCoro::Task<std::optional<Instant>> DashboardStore::readStart(std::shared_ptr<State> state)
{
    try {
        auto getStringTask = state->preferences.getString(activityStartKey);
        if (const auto text = co_await getStringTask)
            co_return Instant::parse(*text);
    } catch (const std::exception&) {
        // Read again, and written if need be, by startActivity.
    }
    co_return std::nullopt;
}

QCoro::Task<Instant> DashboardStore::startActivity(Instant now)
{
    std::optional<QCoro::Task<std::optional<Instant>>> ahead = std::exchange(m_startAhead, std::nullopt);
    return startActivity(m_state, std::move(ahead), now);
}

QCoro::Task<Instant> DashboardStore::startActivity(std::shared_ptr<State> state,
                                                   std::optional<QCoro::Task<std::optional<Instant>>> ahead,
                                                   Instant now)
{
    if (ahead) {
        const std::optional<Instant> stored = co_await *ahead;
        if (stored)
            co_return *stored;
    }
    try {
        auto getStringTask = state->preferences.getString(activityStartKey);
        if (const auto text = co_await getStringTask) {
            if (const auto stored = Instant::parse(*text))
                co_return *stored;
        }
        auto setStringTask = state->preferences.setString(activityStartKey, now.toUtc().toIsoString());
        co_await setStringTask;
    } catch (const std::exception&) {
        // The first start is a convenience; a store that fails leaves the count to this run.
    }
    co_return now;
}

} // namespace velk
