/*
 * Writes a checklist item as JSON, reads it back and compares two items. The nested reminder is
 * left to ChecklistReminder, and failing to read it does not cost the item.
 */
#include "features/toolbox/domain/checklist_item.h"

#include "core/json/json_value.h"

namespace velk {

JsonValue ChecklistItem::toJson() const
{
    JsonValue json = JsonValue::object({{u"id"_qs, id}, {u"text"_qs, text}, {u"done"_qs, done}});
    if (reminder)
        json.insert(u"reminder"_qs, reminder->toJson());
    return json;
}

std::optional<ChecklistItem> ChecklistItem::restore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto id = value[u"id"].asString();
    const auto text = value[u"text"].asString();
    if (!id || !text)
        return std::nullopt;
    ChecklistItem item{*id, *text, value[u"done"].asBool() == true, nullptr};
    if (const JsonValue* stored = value.find(u"reminder")) {
        // Each restore makes a new reminder object, so two restored copies of one item are equal
        // but hold different pointers.
        if (auto reminder = ChecklistReminder::restore(*stored))
            item.reminder = std::make_shared<const ChecklistReminder>(std::move(*reminder));
    }
    return item;
}

bool operator==(const ChecklistItem& a, const ChecklistItem& b)
{
    if (a.id != b.id || a.text != b.text || a.done != b.done)
        return false;
    // Keeps the dereference below from meeting a null pointer; an item with a reminder never
    // equals one without.
    if (!a.reminder || !b.reminder)
        return !a.reminder && !b.reminder;
    return *a.reminder == *b.reminder;
}

} // namespace velk
