/*
 * Builds changed copies of the personal library, derives the list of recent tools, and converts
 * the library to and from JSON. The with functions copy the whole library and replace one list, so
 * the object they are called on stays as it was. Reading goes entry by entry: a record, checklist
 * item or tool name that cannot be restored is dropped, and the rest of the library still loads.
 */
#include "features/toolbox/domain/tool_library.h"

#include "core/json/json_value.h"
#include "features/toolbox/domain/same_elements.h"

namespace velk {

namespace {

template <typename T> JsonValue arrayOf(const QList<T>& entries)
{
    JsonValue array = JsonValue::array();
    for (const T& entry : entries)
        array.append(entry.toJson());
    return array;
}

// Anything but an array, including a missing key, gives an empty list. Bad records are skipped,
// and the good ones keep their order.
QList<ToolRecord> readRecords(const JsonValue& value)
{
    QList<ToolRecord> records;
    if (!value.isArray())
        return records;
    for (const JsonValue& element : value.values()) {
        if (auto record = ToolRecord::restore(element))
            records.append(std::move(*record));
    }
    return records;
}

} // namespace

// The list is stored as given, so the caller has to keep it free of duplicates.
ToolLibrary ToolLibrary::withFavorites(QList<DashboardTool> value) const
{
    ToolLibrary copy = *this;
    copy.favorites = std::move(value);
    return copy;
}

ToolLibrary ToolLibrary::withChecklist(QList<ChecklistItem> value) const
{
    ToolLibrary copy = *this;
    copy.checklist = std::move(value);
    return copy;
}

ToolLibrary ToolLibrary::withHistory(QList<ToolRecord> value) const
{
    ToolLibrary copy = *this;
    copy.history = std::move(value);
    return copy;
}

ToolLibrary ToolLibrary::withResults(QList<ToolRecord> value) const
{
    ToolLibrary copy = *this;
    copy.results = std::move(value);
    return copy;
}

// The first occurrence of a tool decides its place: a history of A, B, A, C gives A, B, C.
QList<DashboardTool> ToolLibrary::recent() const
{
    QList<DashboardTool> tools;
    for (const ToolRecord& entry : history) {
        if (tools.size() == 6)
            break;
        if (!tools.contains(entry.tool))
            tools.append(entry.tool);
    }
    return tools;
}

JsonValue ToolLibrary::toJson() const
{
    JsonValue favoriteNames = JsonValue::array();
    for (DashboardTool tool : favorites)
        favoriteNames.append(toolName(tool));
    return JsonValue::object({
        {u"favorites"_qs, favoriteNames},
        {u"checklist"_qs, arrayOf(checklist)},
        {u"history"_qs, arrayOf(history)},
        {u"results"_qs, arrayOf(results)},
    });
}

ToolLibrary ToolLibrary::fromJson(const JsonValue& value)
{
    ToolLibrary library;
    if (!value.isObject())
        return library;
    if (value[u"favorites"].isArray()) {
        for (const JsonValue& element : value[u"favorites"].values()) {
            const auto tool = toolFromJson(element);
            // Unknown names are skipped and a repeated name keeps its first position, which
            // upholds the rule that favorites holds no duplicates.
            if (tool && !library.favorites.contains(*tool))
                library.favorites.append(*tool);
        }
    }
    if (value[u"checklist"].isArray()) {
        for (const JsonValue& element : value[u"checklist"].values()) {
            if (auto item = ChecklistItem::restore(element))
                library.checklist.append(std::move(*item));
        }
    }
    library.history = readRecords(value[u"history"]);
    library.results = readRecords(value[u"results"]);
    return library;
}

bool operator==(const ToolLibrary& a, const ToolLibrary& b)
{
    // Favourites are compared through sameElements, the other three lists element by element in
    // order.
    return sameElements(a.favorites, b.favorites) && a.checklist == b.checklist && a.history == b.history &&
           a.results == b.results;
}

} // namespace velk
