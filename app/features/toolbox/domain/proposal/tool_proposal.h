#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <utility>

namespace velk {

class JsonValue;
class SecureRandom;

// A tool call that the assistant's model proposed, accepted only after its arguments have been
// checked against the tool's declared names and a dry run with the real computations gave a
// result. Everything in it comes from a model, so every check is strict and bounded, and a bad
// call is simply none: nothing here throws at the caller.
//
// Immutable and free of state, so it can be built off the UI thread and shared.
class ToolProposal {
public:
    // One argument: its name and the text of its JSON value, untrimmed.
    using Argument = std::pair<QString, QString>;
    // In the order the model gave them.
    using Arguments = QList<Argument>;

    // Longest text of one argument, in UTF-16 code units, measured before trimming.
    static constexpr qsizetype maxArgumentLength = 16000;
    // Checklist items: how many lines, and how long each may be in UTF-16 code units.
    static constexpr qsizetype maxChecklistLines = 50;
    static constexpr qsizetype maxChecklistLineLength = 300;
    // A reminder waits at most a year.
    static constexpr qint64 maxChecklistDelaySeconds = 31536000;
    // Indenting deeply nested JSON grows with depth times length; past this depth a "format"
    // request is refused rather than building a result of hundreds of megabytes.
    static constexpr int maxFormattedJsonDepth = 64;

    // The proposal that a decoded model reply stands for, or none when it is not a call that the
    // toolbox can run locally (unknown tool, missing or undeclared argument, a value that is not a
    // short non-blank string or number, or a dry run without a result). Dice are only validated,
    // never rolled.
    static std::optional<ToolProposal> parse(const JsonValue& value);

    DashboardTool tool() const { return m_tool; }
    const Arguments& arguments() const { return m_arguments; }
    // The text of the named argument, or none when the proposal does not carry it.
    std::optional<QString> argument(QStringView name) const;

    // The wait before a checklist reminder, from "delaySeconds"; none when absent or unreadable.
    std::optional<std::chrono::seconds> checklistDelay() const;

    // Runs the tool on the arguments again and gives its result text, or none when the run gives
    // no result. Dice are rolled anew on every call; every other tool repeats the dry run.
    std::optional<QString> execute() const;
    // The same, drawing dice from `random` (tests script it).
    std::optional<QString> execute(SecureRandom& random) const;

private:
    ToolProposal(DashboardTool tool, Arguments arguments) : m_tool(tool), m_arguments(std::move(arguments)) {}

    DashboardTool m_tool;
    Arguments m_arguments;
};

} // namespace velk
