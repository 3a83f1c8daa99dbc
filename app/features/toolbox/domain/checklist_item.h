#pragma once

#include "features/toolbox/domain/checklist/checklist_reminder.h"

#include <QString>

#include <memory>
#include <optional>

namespace velk {

class JsonValue;

// One checklist entry. The reminder is shared, not copied: the controller's save guard asks
// whether an item still holds the very reminder it was given.
struct ChecklistItem {
    QString id; // random UUID v4
    QString text;
    bool done = false;
    std::shared_ptr<const ChecklistReminder> reminder;

    // {"id", "text", "done"} and "reminder" only when there is one.
    JsonValue toJson() const;
    // None unless "id" and "text" are text; "done" only when exactly true; an unreadable
    // reminder leaves the item without one.
    static std::optional<ChecklistItem> restore(const JsonValue& value);

    // Same contents; reminders compare by value here.
    friend bool operator==(const ChecklistItem& a, const ChecklistItem& b);
};

} // namespace velk
