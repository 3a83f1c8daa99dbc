#include "features/toolbox/data/dashboard_store.h"

#include "core/json/json_value.h"
#include "core/json/record_format_error.h"
#include "platform/preferences_store.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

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

QCoro::Task<DashboardSettings> DashboardStore::load()
{
    const std::shared_ptr<State> state = m_state;
    PreferencesStore& preferences = state->preferences;
    state->keepUnreadable = false;

    std::optional<QString> main;
    try {
        main = co_await storedText(preferences, mainKey);
    } catch (...) {
        state->loadFailed({}, {}, false);
        throw;
    }

    std::optional<QString> backup;
    if (main) {
        Decoded decoded = co_await decodeInBackground(*main);
        if (auto* settings = std::get_if<DashboardSettings>(&decoded))
            co_return std::move(*settings);
        const QString firstFailure = std::get<QString>(decoded);
        try {
            backup = co_await storedText(preferences, backupKey);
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
            backup = co_await storedText(preferences, backupKey);
        } catch (...) {
            state->loadFailed({}, {}, false);
            throw;
        }
        if (!backup)
            co_return DashboardSettings{};
    }

    Decoded decoded = co_await decodeInBackground(*backup);
    if (auto* settings = std::get_if<DashboardSettings>(&decoded))
        co_return std::move(*settings);
    state->loadFailed(main, backup, true);
    throw DashboardRecordError(std::get<QString>(decoded).toStdString());
}

QCoro::Task<> DashboardStore::save(DashboardSettings settings)
{
    const std::shared_ptr<State> state = m_state;
    if (state->keepUnreadable)
        co_await putUnreadableAside(state);
    const QString text = co_await encodeInBackground(std::move(settings));
    co_await state->preferences.setString(mainKey, text);
    try {
        co_await state->preferences.setString(backupKey, text);
    } catch (const PreferencesError&) {
        // The main copy is written; the backup catches up with the next save.
    }
}

QCoro::Task<> DashboardStore::putUnreadableAside(std::shared_ptr<State> state)
{
    PreferencesStore& preferences = state->preferences;
    if (!state->textsKnown) {
        // The failed load could not read the store at all: look again at what the save would replace.
        state->unreadableMain = co_await storedText(preferences, DashboardStore::mainKey);
        state->unreadableBackup = co_await storedText(preferences, DashboardStore::backupKey);
        state->textsKnown = true;
    }
    if (state->unreadableMain || state->unreadableBackup) {
        // An earlier copy is never replaced: it may be the only one of an older record.
        if (!co_await storedText(preferences, DashboardStore::unreadableKey)) {
            const auto textOrNull = [](const std::optional<QString>& text) {
                return text ? JsonValue(*text) : JsonValue();
            };
            const JsonValue copy = JsonValue::object({
                {u"main"_qs, textOrNull(state->unreadableMain)},
                {u"backup"_qs, textOrNull(state->unreadableBackup)},
            });
            co_await preferences.setString(DashboardStore::unreadableKey, copy.toCompactString());
        }
    }
    state->keepUnreadable = false;
    state->unreadableMain.reset();
    state->unreadableBackup.reset();
}

QCoro::Task<Instant> DashboardStore::startActivity(Instant now)
{
    const std::shared_ptr<State> state = m_state;
    try {
        if (const auto text = co_await state->preferences.getString(activityStartKey)) {
            if (const auto stored = Instant::parse(*text))
                co_return *stored;
        }
        co_await state->preferences.setString(activityStartKey, now.toUtc().toIsoString());
    } catch (const std::exception&) {
        // The first start is a convenience; a store that fails leaves the count to this run.
    }
    co_return now;
}

} // namespace velk
