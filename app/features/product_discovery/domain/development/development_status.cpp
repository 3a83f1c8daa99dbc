/*
 * Maps the three development enums to the names used in files and storage, to labels for display,
 * and from a runner's state to a finding's state. Names go through one table per enum, searched in
 * both directions by the same two templates, so writing and reading cannot drift apart. Labels are
 * separate switches and are not read back.
 */
#include "features/product_discovery/domain/development/development_status.h"

#include "l10n/app_localizations.h"

#include <array>
#include <utility>

namespace velk {

namespace {

// The match is exact and case-sensitive: "ios" is found, "iOS" is not. An unknown name gives no
// value, and the caller decides whether that is an error.
template <typename Enum, std::size_t N>
std::optional<Enum> developmentEnumFromName(const std::array<std::pair<Enum, const char*>, N>& table,
                                            QStringView name)
{
    for (const auto& [value, text] : table) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

// A member without a row gives an empty text that does not read back as that member, so a new
// enumerator needs its row before it is stored.
template <typename Enum, std::size_t N>
QString developmentEnumName(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
{
    for (const auto& [member, text] : table) {
        if (member == value)
            return QLatin1String(text);
    }
    return {};
}

// These texts are the file format: changing one makes reports already written with it unreadable.
// The size is spelled out, so adding a row means raising the 4 as well.
constexpr std::array<std::pair<DevelopmentRunStatus, const char*>, 4> developmentRunStatusNames{{
    {DevelopmentRunStatus::coding, "coding"},
    {DevelopmentRunStatus::verifying, "verifying"},
    {DevelopmentRunStatus::awaitingReview, "awaitingReview"},
    {DevelopmentRunStatus::failed, "failed"},
}};

constexpr std::array<std::pair<DevelopmentBuildTarget, const char*>, 4> developmentBuildTargetNames{{
    {DevelopmentBuildTarget::android, "android"},
    {DevelopmentBuildTarget::ios, "ios"},
    {DevelopmentBuildTarget::macos, "macos"},
    {DevelopmentBuildTarget::windows, "windows"},
}};

// Rows are found by value and the name is what gets stored, so their order is free and the enum's
// numbers never reach storage.
constexpr std::array<std::pair<DevelopmentStatus, const char*>, 6> developmentStatusNames{{
    {DevelopmentStatus::pending, "pending"},
    {DevelopmentStatus::inProgress, "inProgress"},
    {DevelopmentStatus::awaitingReview, "awaitingReview"},
    {DevelopmentStatus::completed, "completed"},
    {DevelopmentStatus::verifying, "verifying"},
    {DevelopmentStatus::failed, "failed"},
}};

} // namespace

QString developmentRunStatusName(DevelopmentRunStatus status)
{
    return developmentEnumName(developmentRunStatusNames, status);
}

std::optional<DevelopmentRunStatus> developmentRunStatusFromName(QStringView name)
{
    return developmentEnumFromName(developmentRunStatusNames, name);
}

QString developmentBuildTargetName(DevelopmentBuildTarget target)
{
    return developmentEnumName(developmentBuildTargetNames, target);
}

std::optional<DevelopmentBuildTarget> developmentBuildTargetFromName(QStringView name)
{
    return developmentEnumFromName(developmentBuildTargetNames, name);
}

QString developmentStatusName(DevelopmentStatus status)
{
    return developmentEnumName(developmentStatusNames, status);
}

std::optional<DevelopmentStatus> developmentStatusFromName(QStringView name)
{
    return developmentEnumFromName(developmentStatusNames, name);
}

// For display only. The lower-case name from the table is what files hold, and this spelling would
// not read back.
QString developmentBuildTargetLabel(DevelopmentBuildTarget target)
{
    switch (target) {
    case DevelopmentBuildTarget::android:
        return QStringLiteral("Android");
    case DevelopmentBuildTarget::ios:
        return QStringLiteral("iOS");
    case DevelopmentBuildTarget::macos:
        return QStringLiteral("macOS");
    case DevelopmentBuildTarget::windows:
        return QStringLiteral("Windows");
    }
    return {};
}

// Only coding changes its name on the way, to inProgress; the other three map to their namesakes.
// The switch has no default, so a compiler that checks enum switches can point out a new run state
// that is not mapped.
DevelopmentStatus developmentStatusFromRun(DevelopmentRunStatus status)
{
    switch (status) {
    case DevelopmentRunStatus::coding:
        return DevelopmentStatus::inProgress;
    case DevelopmentRunStatus::verifying:
        return DevelopmentStatus::verifying;
    case DevelopmentRunStatus::awaitingReview:
        return DevelopmentStatus::awaitingReview;
    case DevelopmentRunStatus::failed:
        return DevelopmentStatus::failed;
    }
    // Reached only by a value outside the enumerators.
    return DevelopmentStatus::inProgress;
}

// The text depends on the user's language, so it must not be stored or compared;
// developmentStatusName gives the stable form.
QString developmentStatusLabel(const AppLocalizations& localizations, DevelopmentStatus status)
{
    switch (status) {
    case DevelopmentStatus::pending:
        return localizations.discoveryPending();
    case DevelopmentStatus::inProgress:
        return localizations.discoveryInProgress();
    case DevelopmentStatus::awaitingReview:
        return localizations.discoveryAwaitingReview();
    case DevelopmentStatus::completed:
        return localizations.discoveryCompleted();
    case DevelopmentStatus::verifying:
        return localizations.discoveryVerifying();
    case DevelopmentStatus::failed:
        return localizations.discoveryDevelopmentFailed();
    }
    return {};
}

} // namespace velk
