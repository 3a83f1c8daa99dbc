#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

enum class JsonIssueKind {
    missing, // something must be added, or a wrong closing bracket replaced; see `expected`
    key,     // a property name is missing, unquoted or not a string
    value,   // a value is missing or is not a JSON value
    string,  // a quoted string is not a valid JSON string
    extra,   // a fragment that does not belong there
};

// One place where a text breaks the JSON grammar. Offsets count UTF-16 code units, end
// exclusive; an issue of zero width marks a position rather than a fragment.
struct JsonIssue {
    qsizetype start = 0;
    qsizetype end = 0;
    JsonIssueKind kind = JsonIssueKind::value;
    QString expected; // only for `missing`: ",", ":", "}" or "]"

    bool operator==(const JsonIssue&) const = default;
};

// Replaces the characters from `start` to `end` by `text`.
struct JsonEdit {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;

    bool operator==(const JsonEdit&) const = default;
};

// Whether a text is JSON and, when not, where it goes wrong and how it could be repaired.
struct JsonInspection {
    bool hasText = false;
    QList<JsonIssue> issues;             // sorted by start; empty when valid or blank
    std::optional<QString> repaired;     // every edit applied; none when it changes nothing
    std::optional<QString> withRemovals; // the removals only; none likewise

    bool valid() const { return hasText && issues.isEmpty(); }
    bool operator==(const JsonInspection&) const = default;

    static JsonInspection blank() { return {}; }
    static JsonInspection validText() { return {true, {}, std::nullopt, std::nullopt}; }
};

// Containers nested deeper than this are not descended into: the first bracket beyond it is a
// `value` issue and the text gets no repair texts.
inline constexpr int jsonInspectionDepthLimit = 128;

// Never fails: blank for white space only, valid when the strict parser accepts the text,
// otherwise the issues a tolerant walk over the scanner's tokens finds, with up to two repairs.
JsonInspection inspectJson(QStringView text);

} // namespace velk
