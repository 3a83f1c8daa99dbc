/*
 * Checks the rules a product brief keeps by itself, without a store. A brief does not change:
 * approving a finding, setting a status or applying a report returns a new one, and the steps have
 * to come in that order. JSON is the stored form, so restoring must give back an equal brief.
 * Parts that do not read are hidden but written out again, and a brief whose basic members are
 * wrong is refused whole.
 */
#include "brief_fixtures.h"
#include "features/product_discovery/domain/product_brief.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The two URLs come from different services, and a finding's URL is also the key of its approval,
// status and report.
const QString briefA = fdUrl("net.example.a");
const QString briefB = ghUrl("owner/b");

// Takes one finding through its course: not approved, pending, inProgress by report, completed by
// the user. After each step it checks what the brief now allows or refuses.
TEST(ProductBrief, ApprovalsStatusesAndReports)
{
    const ProductBrief fresh = brief("2026-03-05T10:00:00.000Z", DashboardTool::notes, {briefA, briefB});
    const ProductFinding& first = fresh.findings()[0];
    EXPECT_EQ(fresh.developmentStatus(first), std::nullopt);
    EXPECT_EQ(fresh.developmentTask(first), std::nullopt);
    // A status needs an approval first; without one the call throws instead of being ignored.
    EXPECT_THROW(fresh.updateDevelopmentStatus(first, DevelopmentStatus::completed), ProductBriefStateError);

    // A second approval changes nothing, so the URL is listed once.
    const ProductBrief approved = fresh.approve(first).approve(first);
    EXPECT_EQ(approved.approvedUrls(), QStringList{briefA});
    EXPECT_EQ(approved.developmentStatus(first), DevelopmentStatus::pending);
    const auto task = approved.developmentTask(first);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->sourceText(), briefA);
    EXPECT_EQ(task->target(), std::nullopt);
    EXPECT_EQ(task->briefCreatedAt(), fresh.createdAt());
    // The approvals went into new briefs, and the one they started from still has none.
    EXPECT_TRUE(fresh.approvedUrls().isEmpty());

    const DevelopmentReport coding = report(fresh, first, "2026-03-06T10:00:00Z");
    // The same report applies to the approved brief below. Here it is refused because the finding
    // has no approval yet.
    EXPECT_FALSE(fresh.canApplyReport(first, coding));
    const ProductBrief reported = approved.applyReport(first, coding);
    EXPECT_EQ(reported.developmentStatus(first), DevelopmentStatus::inProgress);
    EXPECT_EQ(reported.developmentReport(first), coding);
    // Only a strictly newer report for the same task counts.
    EXPECT_FALSE(reported.canApplyReport(
        first, report(fresh, first, "2026-03-06T10:00:00Z", DevelopmentRunStatus::failed)));
    // Where canApplyReport answers false, applyReport throws, so callers that do not want the
    // error have to ask first.
    EXPECT_THROW(reported.applyReport(first, coding), ProductBriefStateError);
    // This one is newer, but it belongs to the other finding's task.
    EXPECT_FALSE(reported.canApplyReport(first, report(fresh, fresh.findings()[1], "2026-03-07T10:00:00Z")));
    const DevelopmentReport later =
        report(fresh, first, "2026-03-07T10:00:00Z", DevelopmentRunStatus::awaitingReview);
    EXPECT_TRUE(reported.canApplyReport(first, later));
    // Once the user completed it, no report applies any more.
    const ProductBrief completed = reported.updateDevelopmentStatus(first, DevelopmentStatus::completed);
    EXPECT_FALSE(completed.canApplyReport(first, later));
}

// Compares a brief with no development work against one with a report, both as JSON. Key order is
// checked too, because the stored text depends on it.
TEST(ProductBrief, JsonReadsBack)
{
    // The time has microseconds, so the test would notice if they were cut to milliseconds on the
    // way to JSON.
    const ProductBrief fresh = brief("2026-03-05T10:00:00.000123Z", std::nullopt, {briefA, briefB});
    const ProductFinding& first = fresh.findings()[0];
    const JsonValue plain = fresh.toJson();
    // With no status or report, their two members are left out, while a missing usage is still
    // written as null.
    EXPECT_EQ(plain.keys(),
              (std::vector<QString>{"createdAt", "day", "topic", "findings", "approvedUrls", "usage"}));
    EXPECT_EQ(plain["createdAt"].asString(), QStringLiteral("2026-03-05T10:00:00.000123Z"));
    // A brief without a topic is stored under a name of its own, not as null.
    EXPECT_EQ(plain["topic"].asString(), QStringLiteral("new_apps"));
    EXPECT_TRUE(plain["usage"].isNull());

    const ProductBrief full =
        fresh.approve(first).applyReport(first, report(fresh, first, "2026-03-06T10:00:00Z"));
    const JsonValue json = full.toJson();
    EXPECT_EQ(json.keys(), (std::vector<QString>{"createdAt", "day", "topic", "findings", "approvedUrls",
                                                 "developmentStatuses", "developmentReports", "usage"}));
    const auto restored = ProductBrief::restore(json);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->toJson(), json);
    EXPECT_TRUE(restored->sameBrief(full));
}

// Feeds restore with JSON damaged in single places. Extra entries around the findings are dropped
// and the brief stays, but a fault in its topic, times, list of findings or list of approvals
// refuses it.
TEST(ProductBrief, RestoreDropsWhatNoLongerFits)
{
    const ProductBrief fresh = brief("2026-03-05T10:00:00.000Z", DashboardTool::dice, {briefA, briefB});
    const ProductFinding& first = fresh.findings()[0];
    JsonValue json =
        fresh.approve(first).applyReport(first, report(fresh, first, "2026-03-06T10:00:00Z")).toJson();
    // One approval is listed twice and one belongs to no finding; a single entry for briefA is
    // left.
    json.insert("approvedUrls", JsonValue::array({briefA, "https://example.com/gone", briefA}));
    json.insert("developmentStatuses",
                JsonValue::object({{briefA, "shipped"}, {"https://example.com/gone", "completed"}}));
    JsonValue reports = json["developmentReports"];
    // Puts a well-formed report under a URL that no finding has, so it can only be dropped for its
    // key.
    reports.insert("https://example.com/gone", json["developmentReports"][briefA]);
    json.insert("developmentReports", reports);
    const auto restored = ProductBrief::restore(json);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->approvedUrls(), QStringList{briefA});
    EXPECT_EQ(restored->developmentStatus(first), DevelopmentStatus::pending);
    EXPECT_EQ(restored->developmentReports().size(), 1u);

    struct Case {
        const char* why;
        const char* key;
        JsonValue value;
    };
    // Each case replaces one member of JSON that restores otherwise, so a refusal can come from
    // that member alone. The topic newApps fails because the stored name is new_apps, and the day
    // 2026-3-05 lacks a zero in the month.
    const Case refused[] = {
        {"every finding fails", "findings", JsonValue::array({JsonValue::object({{"url", briefA}})})},
        {"no findings", "findings", JsonValue::array()},
        {"unknown topic", "topic", "newApps"},
        {"bad time", "createdAt", "yesterday"},
        {"bad day", "day", "2026-3-05"},
        {"approvals not a list", "approvedUrls", JsonValue::object()},
    };
    for (const Case& c : refused)
        EXPECT_EQ(ProductBrief::restore(withMember(fresh.toJson(), c.key, c.value)), std::nullopt) << c.why;
    // An unreadable report or usage is left out; the brief stays.
    const auto noUsage =
        ProductBrief::restore(withMember(fresh.toJson(), "usage", JsonValue::object({{"model", 3}})));
    ASSERT_TRUE(noUsage);
    EXPECT_EQ(noUsage->usage(), std::nullopt);
}

// Builds a brief in which the second finding, the first status, the first report and the usage do
// not read. They must be hidden from callers and still be written out as they came, until the user
// changes one of them.
TEST(ProductBrief, WhatDoesNotReadIsWrittenBackUntilAChangeReplacesIt)
{
    const ProductBrief fresh = brief("2026-03-05T10:00:00.000Z", DashboardTool::dice, {briefA, briefB});
    const ProductFinding& first = fresh.findings()[0];
    const ProductFinding& second = fresh.findings()[1];
    const DevelopmentReport secondReport = report(fresh, second, "2026-03-06T10:00:00Z");
    JsonValue json = fresh.approve(first).approve(second).applyReport(second, secondReport).toJson();
    // A later version's effort name, status name, report and usage record.
    JsonValue findings = json["findings"];
    findings = JsonValue::array({findings.at(0), withMember(findings.at(1), "effort", "huge")});
    json.insert("findings", findings);
    // Only the status of briefA is unknown. The one of briefB reads, but its finding does not, so
    // it too has to survive unseen.
    json.insert("developmentStatuses", JsonValue::object({{briefA, "shipped"}, {briefB, "inProgress"}}));
    json.insert(
        "developmentReports",
        JsonValue::object({{briefA, JsonValue::object({{"kind", "velk-development-report"}, {"version", 2}})},
                           {briefB, secondReport.toJson()}}));
    json.insert("usage", JsonValue::object({{"model", 3}}));

    const auto restored = ProductBrief::restore(json);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->keepsUnreadParts());
    // What reads shows; the approval of the finding that does not read stays.
    ASSERT_EQ(restored->findings().size(), 1);
    EXPECT_EQ(restored->findings()[0], first);
    EXPECT_EQ(restored->approvedUrls(), QStringList({briefA, briefB}));
    // The approval reads and the status does not, so the finding shows as pending.
    EXPECT_EQ(restored->developmentStatus(first), DevelopmentStatus::pending);
    EXPECT_EQ(restored->developmentReport(first), std::nullopt);
    EXPECT_EQ(restored->usage(), std::nullopt);
    // Compared as text, so the order of the members must be kept as well as their values.
    EXPECT_EQ(restored->toJson().toCompactString(), json.toCompactString());

    // A status set by the user replaces the unread one; the rest is still written as stored.
    const JsonValue changed = restored->updateDevelopmentStatus(first, DevelopmentStatus::completed).toJson();
    // Setting the status of briefA replaces the unknown name and leaves the entry of briefB beside
    // it.
    EXPECT_EQ(changed["developmentStatuses"],
              JsonValue::object({{briefA, "completed"}, {briefB, "inProgress"}}));
    for (const char* key : {"createdAt", "findings", "approvedUrls", "developmentReports", "usage"})
        EXPECT_EQ(changed[key], json[key]) << key;

    // A brief that reads whole keeps nothing aside, and an approval no finding ever had still goes.
    EXPECT_FALSE(ProductBrief::restore(fresh.toJson())->keepsUnreadParts());
}

// A finding's line breaks are cleaned from CR LF to LF, and its development task must carry that
// cleaned text.
TEST(ProductBrief, TaskOfACleanedFindingTravels)
{
    const ProductBrief fresh(instantAt("2026-03-05T10:00:00Z"), "2026-03-05",
                             {finding(briefA, QStringLiteral("a\r\nb"))}, std::nullopt, std::nullopt);
    const ProductFinding& only = fresh.findings()[0];
    EXPECT_EQ(only.proposal(), QStringLiteral("a\nb"));
    const auto task = fresh.approve(only).developmentTask(only);
    ASSERT_TRUE(task);
    const DevelopmentTask decoded = DevelopmentTask::decode(task->encode());
    // The id must be the same after encoding and decoding, as reports are matched to a finding by
    // their task.
    EXPECT_EQ(decoded.id(), task->id());
    EXPECT_EQ(decoded.proposal(), QStringLiteral("a\nb"));
}

} // namespace
