#pragma once

#include "core/design/app_icons.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "l10n/app_localizations.h"

#include <QColor>
#include <QString>

#include <optional>

class QPainter;
class QRectF;
class QWidget;

namespace velk {

struct ToolMotif;

// Every tool's name, icon and one-line guide. The tools with a motif of their own (the wisdom
// tools) give theirs through the tool view registry; the others come from the catalog.
struct DashboardToolLabels {
    static QString label(DashboardTool tool, const AppLocalizations& l10n);
    static QString guide(DashboardTool tool, const AppLocalizations& l10n);
    // The icon-set glyph of a tool; none for the wisdom tools, which draw their motif instead.
    static std::optional<AppIcon> glyph(DashboardTool tool);
    // The installed motif of a tool; null for the others.
    static const ToolMotif* motif(DashboardTool tool);
    // The tool's icon as a view; no colour or size means the surrounding text colour and 24.
    // `framed` stands a motif on its tinted tile.
    static QWidget* buildIcon(DashboardTool tool, std::optional<QColor> color = std::nullopt,
                              std::optional<int> size = std::nullopt, QWidget* parent = nullptr,
                              bool framed = false);
    // The tool's glyph or motif filling the rectangle in one colour.
    static void paintIcon(QPainter& painter, const QRectF& rect, DashboardTool tool, const QColor& color);
};

} // namespace velk
