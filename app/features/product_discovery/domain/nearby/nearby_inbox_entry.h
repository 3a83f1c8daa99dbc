#pragma once

#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_task.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// One task received on this computer with the latest report on it, as the inbox keeps it: the
// compact JSON text of {"task": the task file in standard Base64, "report": the report's JSON
// object or null}.
struct NearbyInboxEntry {
    DevelopmentTask task;
    std::optional<DevelopmentReport> report;

    QString toStoredText() const;

    // Reads one stored text. Throws the format error of the step that fails: the JSON parser's
    // JsonFormatError, DevelopmentFormatError "Invalid inbox entry" (not an object with a "task"
    // text, or that text not strict Base64), or the task's and report's own format errors. A
    // report that names another task is dropped and the entry kept.
    static NearbyInboxEntry fromStoredText(QStringView text);

    friend bool operator==(const NearbyInboxEntry&, const NearbyInboxEntry&) = default;
};

} // namespace velk
