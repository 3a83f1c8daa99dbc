/*
 * Answers what a tool is called, what its guide line says and how its icon looks. Names and guides
 * come from the translation catalog for most tools, while the three wisdom tools take them from an
 * installed motif. For icons a motif wins over the icon set for any tool that has one, and a fixed
 * glyph fills in when neither exists. Nothing is cached here: each call asks the catalog or the
 * registry afresh.
 */
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include "features/toolbox/presentation/tool_host/tool_view_registry.h"

#include <QWidget>

namespace velk {

namespace {

// A hosted tool's text when its feature installed none: its member name, never an empty title.
QString motifText(DashboardTool tool, const AppLocalizations& l, bool guide)
{
    // The motif builds its text from the catalog passed in, so the result follows the language of
    // l.
    if (const ToolMotif* motif = DashboardToolLabels::motif(tool))
        return guide ? motif->guide(l) : motif->label(l);
    // The two fallbacks differ: a missing name becomes the tool's member name so that a title is
    // never blank, while a missing guide is simply empty.
    return guide ? QString() : toolName(tool);
}

// What stands for a glyph that is missing because a feature did not install its motif.
constexpr AppIcon missingGlyph = AppIcon::moreTools;

} // namespace

// The text belongs to the language of the catalog passed in, so callers ask again after a language
// change.
QString DashboardToolLabels::label(DashboardTool tool, const AppLocalizations& l)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added tool that has no name here.
    switch (tool) {
    case DashboardTool::calculator:
        return l.calculatorTool();
    case DashboardTool::converter:
        return l.converterTool();
    case DashboardTool::countdown:
        return l.countdownTool();
    case DashboardTool::notes:
        return l.notesTool();
    case DashboardTool::dice:
        return l.diceTool();
    case DashboardTool::dateDifference:
        return l.dateDifferenceTool();
    case DashboardTool::stopwatch:
        return l.stopwatchTool();
    case DashboardTool::text:
        return l.textTool();
    case DashboardTool::json:
        return l.jsonTool();
    case DashboardTool::qr:
        return l.qrTool();
    case DashboardTool::checklist:
        return l.checklistTool();
    case DashboardTool::randomDraw:
        return l.randomDrawTool();
    case DashboardTool::compass:
        return l.compassTool();
    case DashboardTool::level:
        return l.levelTool();
    case DashboardTool::fuel:
        return l.fuelTool();
    case DashboardTool::worldClock:
        return l.worldClockTool();
    case DashboardTool::bluetoothFinder:
        return l.bluetoothFinderTool();
    // These tools have no catalog entry of their own here; false asks motifText() for the name,
    // where guide() passes true.
    case DashboardTool::zodiacDaily:
    case DashboardTool::dailyFortune:
    case DashboardTool::ichingDivination:
        return motifText(tool, l, false);
    }
    // Reached only by a value outside the listed tools, which gets an empty name.
    return QString();
}

// Follows the same pattern as label(), so a new tool needs a case in both, and in glyph() too. An
// empty result means there is no guide to show.
QString DashboardToolLabels::guide(DashboardTool tool, const AppLocalizations& l)
{
    switch (tool) {
    case DashboardTool::calculator:
        return l.toolGuideCalculator();
    case DashboardTool::converter:
        return l.toolGuideConverter();
    case DashboardTool::countdown:
        return l.toolGuideCountdown();
    case DashboardTool::notes:
        return l.toolGuideNotes();
    case DashboardTool::dice:
        return l.toolGuideDice();
    case DashboardTool::dateDifference:
        return l.toolGuideDates();
    case DashboardTool::stopwatch:
        return l.toolGuideStopwatch();
    case DashboardTool::text:
        return l.toolGuideText();
    case DashboardTool::json:
        return l.toolGuideJson();
    case DashboardTool::qr:
        return l.toolGuideQr();
    case DashboardTool::checklist:
        return l.toolGuideChecklist();
    case DashboardTool::randomDraw:
        return l.toolGuideDraw();
    case DashboardTool::compass:
        return l.toolCompassCoordinatesGuide();
    case DashboardTool::level:
        return l.toolGuideLevel();
    case DashboardTool::fuel:
        return l.toolGuideFuel();
    case DashboardTool::worldClock:
        return l.toolGuideClock();
    case DashboardTool::bluetoothFinder:
        return l.toolGuideBluetoothFinder();
    case DashboardTool::zodiacDaily:
    case DashboardTool::dailyFortune:
    case DashboardTool::ichingDivination:
        return motifText(tool, l, true);
    }
    return QString();
}

// Looks only at the icon set and does not check for a motif. Callers that draw must try motif()
// first and supply their own fallback for none, as buildIcon() and paintIcon() do.
std::optional<AppIcon> DashboardToolLabels::glyph(DashboardTool tool)
{
    switch (tool) {
    case DashboardTool::calculator:
        return AppIcon::toolCalculator;
    case DashboardTool::converter:
        return AppIcon::toolConverter;
    case DashboardTool::countdown:
        return AppIcon::toolCountdown;
    case DashboardTool::notes:
        return AppIcon::toolNotes;
    case DashboardTool::dice:
        return AppIcon::toolDice;
    case DashboardTool::dateDifference:
        return AppIcon::toolDateDifference;
    case DashboardTool::stopwatch:
        return AppIcon::toolStopwatch;
    case DashboardTool::text:
        return AppIcon::toolText;
    case DashboardTool::json:
        return AppIcon::toolJson;
    case DashboardTool::qr:
        return AppIcon::toolQr;
    case DashboardTool::checklist:
        return AppIcon::toolChecklist;
    case DashboardTool::randomDraw:
        return AppIcon::toolRandomDraw;
    case DashboardTool::compass:
        return AppIcon::toolCompass;
    case DashboardTool::level:
        return AppIcon::toolLevel;
    case DashboardTool::fuel:
        return AppIcon::toolFuel;
    case DashboardTool::worldClock:
        return AppIcon::toolWorldClock;
    case DashboardTool::bluetoothFinder:
        return AppIcon::toolBluetoothFinder;
    case DashboardTool::zodiacDaily:
    case DashboardTool::dailyFortune:
    case DashboardTool::ichingDivination:
        return std::nullopt;
    }
    return std::nullopt;
}

// The pointer belongs to the registry, so callers must not delete it.
const ToolMotif* DashboardToolLabels::motif(DashboardTool tool)
{
    return ToolViewRegistry::instance().motif(tool);
}

// Colour and size stay optional until the end, so a motif can apply its own defaults. The framed
// flag reaches motifs only; a glyph from the icon set ignores it.
QWidget* DashboardToolLabels::buildIcon(DashboardTool tool, std::optional<QColor> color,
                                        std::optional<int> size, QWidget* parent, bool framed)
{
    // The motif takes framed before the parent, the reverse of this method's order.
    if (const ToolMotif* own = motif(tool))
        return own->glyph(color, size, framed, parent);
    // With no motif and no size, dice gives its own glyph at 24, while dailyFortune has no glyph
    // and gives missingGlyph at 24.
    auto* view = new IconView(glyph(tool).value_or(missingGlyph), size.value_or(24), parent);
    // Without a colour the view keeps its default instead of being given one here.
    if (color)
        view->setColor(*color);
    return view;
}

// Makes the same choice as buildIcon(), motif first and then glyph or fallback, so a painted icon
// and a built one agree. Here the colour is required and the size comes from the rectangle.
void DashboardToolLabels::paintIcon(QPainter& painter, const QRectF& rect, DashboardTool tool,
                                    const QColor& color)
{
    if (const ToolMotif* own = motif(tool))
        own->paint(painter, rect, color);
    else
        AppIcons::paint(painter, rect, glyph(tool).value_or(missingGlyph), color);
}

} // namespace velk
