#pragma once

#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/proposal/tool_proposal.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace velk {

// How the assistant hands work to the toolbox's local tools instead of answering in chat: a
// recommendation by keyword scores that needs no model, and the prompt, tag test and decoding
// for a proposal the model writes. Everything here is pure and may run on any thread.
class ToolPlanning {
public:
    static inline const QString openTag = QStringLiteral("<velk-tool>");
    static inline const QString closeTag = QStringLiteral("</velk-tool>");
    // Replies longer than this (UTF-16 code units) are never decoded.
    static constexpr qsizetype maxReplyLength = 65000;

    using LabelFunction = std::function<QString(DashboardTool)>;

    // {"<tool id>":{"required":[…],"optional":[…]},…} for the tools in the given order that have
    // required arguments, "optional" only where there are any; compact JSON.
    static QString toolMap(const QList<DashboardTool>& tools);
    // The system prompt. With `planTool` the model answers with a bare JSON object; otherwise it
    // may propose a tool between the tags or answer normally.
    static QString instructions(const QList<DashboardTool>& tools, bool planTool);

    // The tool a short request names, among `tools` in their order, or none. A tool's label or id
    // mentioned inside a longer request counts only after an opening phrase ("open", "打开"), as
    // its keywords do, so an ordinary question that happens to use a tool's word ("translate this
    // text") still goes to the model.
    static std::optional<DashboardTool> recommend(const QString& query, const QList<DashboardTool>& tools,
                                                  const LabelFunction& label);
    // The score recommend gives one tool (0 to 4); exposed for tests of the rules.
    static int score(const QString& query, DashboardTool tool, const LabelFunction& label);

    // Whether the term occurs in the text: as a whole word for a plain ASCII term (ASCII word
    // boundaries), else anywhere.
    static bool mentions(const QString& text, const QString& term);

    // The reply, without leading white space, starts with the open tag.
    static bool isRoutedProposal(QStringView reply);

    // The proposal of a reply: between the tags with nothing outside them but white space when
    // `tagged`, else the bare object; either may sit in a Markdown code fence (plain or marked
    // json). None for anything else, "{}" and every proposal the toolbox refuses.
    static std::optional<ToolProposal> decode(const QString& reply, bool tagged);
};

} // namespace velk
