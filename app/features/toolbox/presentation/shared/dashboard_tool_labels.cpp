#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include "features/wisdom/domain/wisdom_text.h"

#include <QWidget>

namespace velk {

namespace {

using Pair = BilingualText;

const Pair& wisdomLabel(DashboardTool tool)
{
    static const Pair zodiac{QStringLiteral("Zodiac Daily Analysis"), QStringLiteral("星座每日分析")};
    static const Pair fortune{QStringLiteral("Daily Fortune Sign"), QStringLiteral("每日一签")};
    static const Pair iching{QStringLiteral("I Ching Divination"), QStringLiteral("易经问卦")};
    return tool == DashboardTool::zodiacDaily ? zodiac : tool == DashboardTool::dailyFortune ? fortune : iching;
}

const Pair& wisdomGuide(DashboardTool tool)
{
    static const Pair zodiac{QStringLiteral("Use your birth date to find daily and weekly zodiac reflections."),
                             QStringLiteral("按阳历生日查看每日与每周的生活建议。")};
    static const Pair fortune{QStringLiteral("Draw today\u2019s original sign or pick one at random."),
                              QStringLiteral("每天一支原创智慧签，也可自由抽签。")};
    static const Pair iching{QStringLiteral("Cast three coins six times to build a hexagram and read the Zhouyi."),
                             QStringLiteral("三枚铜钱投六次，成卦后查阅《周易》。")};
    return tool == DashboardTool::zodiacDaily ? zodiac : tool == DashboardTool::dailyFortune ? fortune : iching;
}

} // namespace

QString DashboardToolLabels::label(DashboardTool tool, const AppLocalizations& l)
{
    switch (tool) {
    case DashboardTool::calculator: return l.calculatorTool();
    case DashboardTool::converter: return l.converterTool();
    case DashboardTool::countdown: return l.countdownTool();
    case DashboardTool::notes: return l.notesTool();
    case DashboardTool::dice: return l.diceTool();
    case DashboardTool::dateDifference: return l.dateDifferenceTool();
    case DashboardTool::stopwatch: return l.stopwatchTool();
    case DashboardTool::text: return l.textTool();
    case DashboardTool::json: return l.jsonTool();
    case DashboardTool::qr: return l.qrTool();
    case DashboardTool::checklist: return l.checklistTool();
    case DashboardTool::randomDraw: return l.randomDrawTool();
    case DashboardTool::compass: return l.compassTool();
    case DashboardTool::level: return l.levelTool();
    case DashboardTool::fuel: return l.fuelTool();
    case DashboardTool::worldClock: return l.worldClockTool();
    case DashboardTool::bluetoothFinder: return l.bluetoothFinderTool();
    case DashboardTool::zodiacDaily:
    case DashboardTool::dailyFortune:
    case DashboardTool::ichingDivination: return wisdomLocaleText(l.localeTag(), wisdomLabel(tool));
    }
    return QString();
}

QString DashboardToolLabels::guide(DashboardTool tool, const AppLocalizations& l)
{
    switch (tool) {
    case DashboardTool::calculator: return l.toolGuideCalculator();
    case DashboardTool::converter: return l.toolGuideConverter();
    case DashboardTool::countdown: return l.toolGuideCountdown();
    case DashboardTool::notes: return l.toolGuideNotes();
    case DashboardTool::dice: return l.toolGuideDice();
    case DashboardTool::dateDifference: return l.toolGuideDates();
    case DashboardTool::stopwatch: return l.toolGuideStopwatch();
    case DashboardTool::text: return l.toolGuideText();
    case DashboardTool::json: return l.toolGuideJson();
    case DashboardTool::qr: return l.toolGuideQr();
    case DashboardTool::checklist: return l.toolGuideChecklist();
    case DashboardTool::randomDraw: return l.toolGuideDraw();
    case DashboardTool::compass: return l.toolCompassCoordinatesGuide();
    case DashboardTool::level: return l.toolGuideLevel();
    case DashboardTool::fuel: return l.toolGuideFuel();
    case DashboardTool::worldClock: return l.toolGuideClock();
    case DashboardTool::bluetoothFinder: return l.toolGuideBluetoothFinder();
    case DashboardTool::zodiacDaily:
    case DashboardTool::dailyFortune:
    case DashboardTool::ichingDivination: return wisdomLocaleText(l.localeTag(), wisdomGuide(tool));
    }
    return QString();
}

std::optional<AppIcon> DashboardToolLabels::glyph(DashboardTool tool)
{
    switch (tool) {
    case DashboardTool::calculator: return AppIcon::toolCalculator;
    case DashboardTool::converter: return AppIcon::toolConverter;
    case DashboardTool::countdown: return AppIcon::toolCountdown;
    case DashboardTool::notes: return AppIcon::toolNotes;
    case DashboardTool::dice: return AppIcon::toolDice;
    case DashboardTool::dateDifference: return AppIcon::toolDateDifference;
    case DashboardTool::stopwatch: return AppIcon::toolStopwatch;
    case DashboardTool::text: return AppIcon::toolText;
    case DashboardTool::json: return AppIcon::toolJson;
    case DashboardTool::qr: return AppIcon::toolQr;
    case DashboardTool::checklist: return AppIcon::toolChecklist;
    case DashboardTool::randomDraw: return AppIcon::toolRandomDraw;
    case DashboardTool::compass: return AppIcon::toolCompass;
    case DashboardTool::level: return AppIcon::toolLevel;
    case DashboardTool::fuel: return AppIcon::toolFuel;
    case DashboardTool::worldClock: return AppIcon::toolWorldClock;
    case DashboardTool::bluetoothFinder: return AppIcon::toolBluetoothFinder;
    case DashboardTool::zodiacDaily:
    case DashboardTool::dailyFortune:
    case DashboardTool::ichingDivination: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<WisdomWatermarkKind> DashboardToolLabels::wisdomKind(DashboardTool tool)
{
    switch (tool) {
    case DashboardTool::dailyFortune: return WisdomWatermarkKind::fortune;
    case DashboardTool::ichingDivination: return WisdomWatermarkKind::iching;
    case DashboardTool::zodiacDaily: return WisdomWatermarkKind::zodiac;
    default: return std::nullopt;
    }
}

QWidget* DashboardToolLabels::buildIcon(DashboardTool tool, std::optional<QColor> color, std::optional<int> size,
                                        QWidget* parent)
{
    if (const auto kind = wisdomKind(tool))
        return new WisdomToolGlyph(*kind, color, size, false, parent);
    auto* view = new IconView(*glyph(tool), size.value_or(24), parent);
    if (color)
        view->setColor(*color);
    return view;
}

} // namespace velk
