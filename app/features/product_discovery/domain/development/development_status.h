#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

class AppLocalizations;

// What a development runner says it is doing, as written in its reports.
enum class DevelopmentRunStatus { coding, verifying, awaitingReview, failed };

// The platform a development runner builds for.
enum class DevelopmentBuildTarget { android, ios, macos, windows };

// The development state of one approved finding, kept with its brief.
enum class DevelopmentStatus { pending, inProgress, awaitingReview, completed, verifying, failed };

// Member names, as stored and exchanged; the readers take exactly these.
QString developmentRunStatusName(DevelopmentRunStatus status);
std::optional<DevelopmentRunStatus> developmentRunStatusFromName(QStringView name);
QString developmentBuildTargetName(DevelopmentBuildTarget target);
std::optional<DevelopmentBuildTarget> developmentBuildTargetFromName(QStringView name);
QString developmentStatusName(DevelopmentStatus status);
std::optional<DevelopmentStatus> developmentStatusFromName(QStringView name);

// The platform's own spelling ("Android", "iOS", "macOS", "Windows"); not translated.
QString developmentBuildTargetLabel(DevelopmentBuildTarget target);

// The state a report sets. A report never sets pending or completed: only the user does.
DevelopmentStatus developmentStatusFromRun(DevelopmentRunStatus status);

// The catalog text of a state, as lists and dialogs show it.
QString developmentStatusLabel(const AppLocalizations& localizations, DevelopmentStatus status);

} // namespace velk
