#include "features/toolbox/application/calculator_history_store.h"

#include "core/json/json_value.h"
#include "platform/preferences_store.h"

#include <cmath>
#include <stdexcept>

namespace velk {

namespace {

JsonValue entryJson(const CalculatorHistoryEntry& entry)
{
    return JsonValue::object({{QStringLiteral("expression"), entry.expression},
                              {QStringLiteral("value"), entry.value},
                              {QStringLiteral("angle"), calculatorAngleName(entry.angle)},
                              {QStringLiteral("at"), entry.at.toIsoString()}});
}

std::optional<CalculatorHistoryEntry> restoreEntry(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto expression = value[u"expression"].asString();
    const auto number = value[u"value"].asDouble();
    const auto angleText = value[u"angle"].asString();
    const auto angle = angleText ? calculatorAngleFromName(*angleText) : std::nullopt;
    const auto atText = value[u"at"].asString();
    if (!expression || expression->isEmpty() || expression->size() > 256 || !number || !std::isfinite(*number)
        || !angle || !atText)
        return std::nullopt;
    const auto at = Instant::parse(*atText);
    if (!at)
        return std::nullopt;
    return CalculatorHistoryEntry{*expression, *number, *angle, *at};
}

} // namespace

CalculatorHistoryStore::CalculatorHistoryStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

CalculatorHistoryStore::~CalculatorHistoryStore() = default;

QCoro::Task<> CalculatorHistoryStore::add(CalculatorHistoryEntry entry)
{
    return m_queue.run([preferences = m_preferences, entry = std::move(entry)] { return write(preferences, entry); });
}

QCoro::Task<std::vector<CalculatorHistoryEntry>> CalculatorHistoryStore::load()
{
    // A step that ends at once: its turn comes when everything queued before it has ended, and
    // what is queued after it is not held up by the read below.
    co_await m_queue.run([] { return turnTaken(); });
    co_return co_await read(m_preferences);
}

QCoro::Task<> CalculatorHistoryStore::clear()
{
    return m_queue.run([preferences = m_preferences] { return removeStored(preferences); });
}

QCoro::Task<> CalculatorHistoryStore::turnTaken() { co_return; }

QCoro::Task<> CalculatorHistoryStore::removeStored(std::shared_ptr<PreferencesStore> preferences)
{
    co_await preferences->remove(QString::fromLatin1(key));
}

QCoro::Task<std::vector<CalculatorHistoryEntry>> CalculatorHistoryStore::read(
    std::shared_ptr<PreferencesStore> preferences)
{
    const std::optional<QString> stored = co_await preferences->getString(QString::fromLatin1(key));
    std::vector<CalculatorHistoryEntry> entries;
    if (stored) {
        const JsonValue list = JsonValue::parseOrThrow(*stored);
        if (!list.isArray())
            throw JsonFormatError(JsonParseError{QStringLiteral("Invalid calculator history"), 0});
        for (const JsonValue& element : list.values()) {
            if (auto restored = restoreEntry(element))
                entries.push_back(*restored);
        }
    }
    co_return entries;
}

QCoro::Task<> CalculatorHistoryStore::write(std::shared_ptr<PreferencesStore> preferences,
                                            CalculatorHistoryEntry entry)
{
    // A stored text that cannot be read fails here, before anything is written over it.
    const std::vector<CalculatorHistoryEntry> entries = co_await read(preferences);
    if (!entries.empty() && entries.front().expression == entry.expression && entries.front().value == entry.value
        && entries.front().angle == entry.angle)
        co_return;
    std::vector<JsonValue> written{entryJson(entry)};
    for (std::size_t i = 0; i < entries.size() && written.size() < std::size_t(limit); ++i)
        written.push_back(entryJson(entries[i]));
    co_await preferences->setString(QString::fromLatin1(key), JsonValue::array(std::move(written)).toCompactString());
}

} // namespace velk
