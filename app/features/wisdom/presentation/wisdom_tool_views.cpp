/*
 * Registers three tools with a registry by handing it factories and callbacks, so nothing is built
 * until the host calls them. A motif bundles a tool's texts, its painter and the makers of its
 * icon and watermark; two tools also register a content view and the third a page of its own.
 * Texts sit in static tables and the callbacks pick the language when called, so a language change
 * needs no new registration. The optional hand-over to the assistant comes from the arguments
 * given to each view factory.
 */
#include "features/wisdom/presentation/wisdom_tool_views.h"

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/fortune_content.h"
#include "features/wisdom/presentation/iching_content.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "features/wisdom/presentation/zodiac_content.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace velk {

namespace {

// The fields are filled by position in the tables below, so their order matters.
struct WisdomToolTexts {
    BilingualText label;
    BilingualText guide;
    // The card preview's button to the tool's page.
    BilingualText openPage;
};

// The wisdom tools are named in English or Chinese only, following the catalog's locale.
const WisdomToolTexts& wisdomToolTexts(WisdomWatermarkKind kind)
{
    // Static storage is required, not just a saving: wisdomMotif's callbacks keep references to
    // these tables long after it has returned.
    static const WisdomToolTexts zodiac{
        {QStringLiteral("Zodiac Daily Analysis"), QStringLiteral("星座每日分析")},
        {QStringLiteral("Use your birth date to find daily and weekly zodiac reflections."),
         QStringLiteral("按阳历生日查看每日与每周的生活建议。")},
        {QStringLiteral("View zodiac advice"), QStringLiteral("看星座")}};
    static const WisdomToolTexts fortune{
        {QStringLiteral("Daily Fortune Sign"), QStringLiteral("每日一签")},
        {QStringLiteral("Draw today\u2019s original sign or pick one at random."),
         QStringLiteral("每天一支原创智慧签，也可自由抽签。")},
        {QStringLiteral("Open fortune signs"), QStringLiteral("去抽签")}};
    static const WisdomToolTexts iching{
        {QStringLiteral("I Ching Divination"), QStringLiteral("易经问卦")},
        {QStringLiteral("Cast three coins six times to build a hexagram and read the Zhouyi."),
         QStringLiteral("三枚铜钱投六次，成卦后查阅《周易》。")},
        {QStringLiteral("Open coin casting"), QStringLiteral("去问卦")}};
    switch (kind) {
    case WisdomWatermarkKind::zodiac:
        return zodiac;
    case WisdomWatermarkKind::fortune:
        return fortune;
    case WisdomWatermarkKind::iching:
        return iching;
    }
    // Reached by a value outside the enumeration's names. The switch has no default label, which
    // lets the compiler warn when a new kind is added without texts.
    return iching;
}

// Bundles one tool's callbacks. The kind is captured by value and the texts by reference to their
// static table, so the motif can be copied and kept freely.
ToolMotif wisdomMotif(WisdomWatermarkKind kind)
{
    const WisdomToolTexts& texts = wisdomToolTexts(kind);
    ToolMotif motif;
    motif.label = [&texts](const AppLocalizations& l) {
        return wisdomLocaleText(l.localeTag(), texts.label);
    };
    motif.guide = [&texts](const AppLocalizations& l) {
        return wisdomLocaleText(l.localeTag(), texts.guide);
    };
    // This callback gets no localizations object, so the language is chosen by wisdomText itself.
    motif.openPageText = [&texts] { return wisdomText(texts.openPage); };
    motif.paint = [kind](QPainter& painter, const QRectF& rect, const QColor& color) {
        WisdomToolGlyph::paintMotif(painter, rect, kind, color);
    };
    motif.glyph = [kind](std::optional<QColor> color, std::optional<int> size, bool framed,
                         QWidget* parent) -> QWidget* {
        // Ownership goes to the parent; with a null parent it stays with whoever called.
        return new WisdomToolGlyph(kind, color, size, framed, parent);
    };
    motif.watermark = [kind](QWidget* child, QWidget* text, QWidget* parent) -> QWidget* {
        // No colour is passed, so the motif takes the theme's primary colour.
        auto* watermark = new WisdomWatermark(kind, child, parent);
        // The zodiac's star field spans most of the width and would lie behind the words; the coins
        // and the trigrams keep to the panel's faded end.
        if (kind == WisdomWatermarkKind::zodiac && text)
            watermark->keepClearOf(text);
        return watermark;
    };
    return motif;
}

// The toolbox's hand-over to the assistant, for as long as its inputs live.
std::function<void(const QString&)> handOverOf(ToolInputs* inputs)
{
    // An empty function tells the receiver that there is no assistant to hand over to; a lambda
    // that does nothing would look like a working one.
    if (!inputs)
        return {};
    // The returned function may outlive the inputs, so they are held weakly and checked at each
    // call. The callback inside them is also read at each call, so one that is set or replaced
    // later takes effect.
    QPointer<ToolInputs> guard(inputs);
    return [guard](const QString& text) {
        if (guard && guard->useInAssistant)
            guard->useInAssistant(text);
    };
}

} // namespace

void installWisdomToolViews(ToolViewRegistry& registry)
{
    // Motifs are set for all three tools, whether the tool then registers a view or a page.
    registry.setMotif(DashboardTool::zodiacDaily, wisdomMotif(WisdomWatermarkKind::zodiac));
    registry.setMotif(DashboardTool::dailyFortune, wisdomMotif(WisdomWatermarkKind::fortune));
    registry.setMotif(DashboardTool::ichingDivination, wisdomMotif(WisdomWatermarkKind::iching));
    // On a dashboard card the host shows its own preview instead of these.
    registry.set(DashboardTool::zodiacDaily, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        // The callback is copied as the view is built, so unlike handOverOf a later change to the
        // inputs does not reach this view. Without inputs it gets an empty function.
        return new ZodiacContent(args.controller,
                                 args.inputs ? args.inputs->useInAssistant : ZodiacContent::UseInAssistant(),
                                 parent);
    });
    registry.set(DashboardTool::dailyFortune, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new FortuneContent(
            args.controller, args.inputs ? args.inputs->useInAssistant : FortuneContent::UseInAssistant(),
            parent);
    });
    // The I Ching's page holds the host's frame inside its own.
    registry.setPage(DashboardTool::ichingDivination,
                     [](const ToolContentArgs& args, ToolPageFrameFactory frame) -> QWidget* {
                         // The frame factory is moved in because the content calls for the host's
                         // frame itself, while building its page.
                         return new IChingContent(args.controller, std::move(frame), handOverOf(args.inputs));
                     });
}

} // namespace velk
