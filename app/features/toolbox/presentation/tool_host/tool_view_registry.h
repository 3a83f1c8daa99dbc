#pragma once

#include "features/toolbox/presentation/tool_host/tool_content_args.h"

#include <QColor>
#include <QMap>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace velk {

class AppLocalizations;

// What a tool that draws its own motif instead of an icon-set glyph hands the host: its texts,
// its glyph, and the faint motif behind its card preview. Every member is set.
struct ToolMotif {
    // The tool's name and one-line guide in the catalog's language.
    std::function<QString(const AppLocalizations&)> label;
    std::function<QString(const AppLocalizations&)> guide;
    // The text of the card preview's button that opens the tool's page, in the current language.
    std::function<QString()> openPageText;
    // The glyph filling the rectangle in one colour (the card's drag image).
    std::function<void(QPainter&, const QRectF&, const QColor&)> paint;
    // The glyph as a view: without a colour it takes the palette's window text colour; `framed`
    // stands it on a tinted tile.
    std::function<QWidget*(std::optional<QColor> color, std::optional<int> size, bool framed,
                           QWidget* parent)>
        glyph;
    // `child` with the tool's motif behind it; the child alone decides the size. `text` is the part
    // of the child that holds words, which a motif that would cover them keeps clear of.
    std::function<QWidget*(QWidget* child, QWidget* text, QWidget* parent)> watermark;
};

// Makes the host's page frame around a tool page's content; `beforeFavorite` joins its actions.
using ToolPageFrameFactory = std::function<QWidget*(QWidget* beforeFavorite, QWidget* content)>;
// A full page that is more than the host's frame around the tool's view: it gets the frame to
// place itself. `args` are the expanded values.
using ToolPageFactory = std::function<QWidget*(const ToolContentArgs& args, ToolPageFrameFactory frame)>;

// Where each tool's view comes from. The host asks here instead of naming the views: the
// toolbox's own tools are in tool_view_table.cpp; the tools of later features (the wisdom tools)
// are set by their feature's install function, which the application calls at start.
class ToolViewRegistry {
public:
    static ToolViewRegistry& instance();

    // The tool's own view; none when nothing installed one.
    ToolViewFactory toolView(DashboardTool tool) const;
    ToolViewFactory programmingWorkbench() const { return m_programming; }
    // The tool's own full page; none when the page is the host's frame around toolView().
    ToolPageFactory toolPage(DashboardTool tool) const { return m_pages.value(tool); }
    // The tool's motif; null for tools drawn with an icon-set glyph.
    const ToolMotif* motif(DashboardTool tool) const;

    void set(DashboardTool tool, ToolViewFactory factory);
    void setProgrammingWorkbench(ToolViewFactory factory) { m_programming = std::move(factory); }
    void setPage(DashboardTool tool, ToolPageFactory factory);
    void setMotif(DashboardTool tool, std::optional<ToolMotif> motif);
    // Back to the toolbox's own table, without the later features' views (tests).
    void reset();

private:
    ToolViewRegistry();

    QMap<DashboardTool, ToolViewFactory> m_views;
    QMap<DashboardTool, ToolPageFactory> m_pages;
    QMap<DashboardTool, ToolMotif> m_motifs;
    ToolViewFactory m_programming;
};

// The toolbox's own table of tool views, filled by tool_view_table.cpp.
void installToolViews(ToolViewRegistry& registry);

} // namespace velk
