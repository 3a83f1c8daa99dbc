#pragma once

#include "core/design/app_icons.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "l10n/app_localizations.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace velk {

// Every tool's name, icon and one-line guide. The wisdom tools are named in English or Chinese
// only, following the catalog's locale; the others come from the catalog.
struct DashboardToolLabels {
    static QString label(DashboardTool tool, const AppLocalizations& l10n);
    static QString guide(DashboardTool tool, const AppLocalizations& l10n);
    // The icon-set glyph of a tool; none for the wisdom tools, which draw their motif instead.
    static std::optional<AppIcon> glyph(DashboardTool tool);
    // The wisdom motif of a tool; none for the others.
    static std::optional<WisdomWatermarkKind> wisdomKind(DashboardTool tool);
    // The tool's icon as a view; no colour or size means the surrounding text colour and 24.
    static QWidget* buildIcon(DashboardTool tool, std::optional<QColor> color = std::nullopt,
                              std::optional<int> size = std::nullopt, QWidget* parent = nullptr);
};

} // namespace velk
