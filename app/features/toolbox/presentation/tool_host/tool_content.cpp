/*
 * Chooses one of four kinds of content for a tool and keeps it as the single child of a
 * margin-free layout. kindFor() decides from the arguments and the registry, and its answer must
 * be in m_kind before rebuild() runs, because rebuild() builds whatever m_kind says. The
 * constructor and setProfile() are the two ways into that path. The two card entries built here,
 * the motif preview and the finder button, lead to the full page through openOwnPage(), which
 * relies on the callback in the shared inputs.
 */
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "core/design/directional_icon.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/log_categories.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace tool_content_style {
constexpr int previewGap = 8;
constexpr int panelPadding = 12;
constexpr qreal panelRadius = 12;
constexpr int buttonIcon = 18;
} // namespace tool_content_style

namespace {

// The guide panel of a wisdom preview: fades out towards the end so the motif shows through.
class GuidePanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The fill is painted first so that the label's text lands on top of it.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor base = ThemeContext::of(this).scheme.surfaceContainerLow;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The gradient starts at the reading edge, the right one in a right-to-left layout, so the
        // dense part lies under the beginning of the text.
        QLinearGradient fill(rtl ? QPointF(width(), 0) : QPointF(0, 0),
                             rtl ? QPointF(0, 0) : QPointF(width(), 0));
        // Each stop takes a fresh copy of the base colour and changes only its alpha. Between 0.32
        // and 0.7 the opacity falls evenly: halfway, at 0.51, it is 0.39.
        const auto at = [&](qreal stop, qreal opacity) {
            QColor c = base;
            c.setAlphaF(opacity);
            fill.setColorAt(stop, c);
        };
        at(0, 0.72);
        at(0.32, 0.72);
        at(0.7, 0.06);
        at(1, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), tool_content_style::panelRadius,
                                tool_content_style::panelRadius);
        // QLabel::paintEvent() opens its own painter on this widget, and a widget takes only one
        // active painter at a time, so this one must end first.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ToolContent::ToolContent(ToolContentArgs args, QWidget* parent) : QWidget(parent), m_args(args)
{
    setObjectName(QStringLiteral("toolbox.content.") + toolName(args.tool));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_kind = kindFor(m_args);
    rebuild();
}

ToolContent::Kind ToolContent::kindFor(const ToolContentArgs& args)
{
    const DashboardTool tool = args.tool;
    const ToolViewRegistry& registry = ToolViewRegistry::instance();
    // Without an installed workbench the json card falls through to the later checks instead of
    // failing, so build() may call that factory without testing it.
    if (tool == DashboardTool::json && args.profile == DashboardProfile::softwareDevelopment &&
        !args.expanded && registry.programmingWorkbench())
        return Kind::programmingWorkbench;
    // A tool with a motif shows its short entry on a card, and wherever it has no view of its own
    // (the I Ching's page is its own).
    if (registry.motif(tool) && (!args.expanded || !registry.toolView(tool)))
        return Kind::wisdomPreview;
    // The expanded finder is left to the registry, which holds its real view.
    if (tool == DashboardTool::bluetoothFinder && !args.expanded)
        return Kind::bluetoothButton;
    return Kind::registered;
}

bool ToolContent::compactAlikeIn(DashboardTool tool, DashboardProfile a, DashboardProfile b)
{
    if (a == b)
        return true;
    // True when both modes are the given one or neither is. For json, general against
    // officeAdministration gives false == false, so the card can stay; softwareDevelopment against
    // general gives true == false, so it must be made again.
    const auto both = [a, b](DashboardProfile mode) { return (a == mode) == (b == mode); };
    switch (tool) {
    case DashboardTool::json:
        // The coding mode's json card is its paste workbench.
        return both(DashboardProfile::softwareDevelopment);
    case DashboardTool::countdown:
    case DashboardTool::notes:
        // The business mode's countdown and note cards have their own look and actions.
        return both(DashboardProfile::officeAdministration);
    case DashboardTool::compass:
    case DashboardTool::level:
        // On the everyday mode's automatic suggestion the instruments wait to be asked.
        return both(DashboardProfile::general);
    default:
        return true;
    }
}

void ToolContent::setProfile(DashboardProfile profile)
{
    if (profile == m_args.profile)
        return;
    m_args.profile = profile;
    // The new profile is stored first because kindFor() reads it from m_args. When the kind comes
    // out the same, the present widget stays, along with whatever the user has entered in it.
    const Kind kind = kindFor(m_args);
    if (kind != m_kind) {
        m_kind = kind;
        rebuild();
    }
}

void ToolContent::rebuild()
{
    // Deleting the widget also takes it out of the layout, so old and new content never stand side
    // by side. m_content is a QPointer and reads null if the content has already gone.
    if (m_content)
        delete m_content;
    m_content = build(m_kind);
    m_layout->addWidget(m_content);
}

QWidget* ToolContent::build(Kind kind)
{
    switch (kind) {
    case Kind::registered:
        break;
    case Kind::programmingWorkbench:
        return ToolViewRegistry::instance().programmingWorkbench()(m_args, this);
    case Kind::wisdomPreview:
        return buildWisdomPreview();
    case Kind::bluetoothButton:
        return buildBluetoothButton();
    }
    // An unknown tool yields an empty std::function, which tests false here; calling it would
    // throw.
    if (const ToolViewFactory view = ToolViewRegistry::instance().toolView(m_args.tool))
        return view(m_args, this);
    // Only when the application forgot to install a feature's views: an empty body, said aloud.
    qCWarning(logToolbox, "No view installed for the tool %s", qPrintable(toolName(m_args.tool)));
    // rebuild() adds the result to the layout unconditionally, so even this case has to return a
    // widget.
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("toolbox.content.missing"));
    return empty;
}

void ToolContent::openOwnPage()
{
    // Checked again at the click, since the button's enabled state was settled once, when it was
    // built.
    if (m_args.inputs && m_args.inputs->openTool)
        m_args.inputs->openTool(this, m_args.tool);
}

QWidget* ToolContent::buildWisdomPreview()
{
    // Dereferenced without a test because kindFor() picks this kind only when the tool has a
    // motif. The reference points into the registry's map, so it must not be kept beyond this
    // function.
    const ToolMotif& motif = *ToolViewRegistry::instance().motif(m_args.tool);
    // Made without a parent, as it is handed to the motif's watermark() below as the child to
    // wrap.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(tool_content_style::previewGap);
    auto* guide = new GuidePanel(inner);
    guide->setObjectName(QStringLiteral("toolbox.wisdom.guide"));
    // Keeps QLabel from interpreting markup-like characters in the guide as rich text.
    guide->setTextFormat(Qt::PlainText);
    guide->setWordWrap(true);
    guide->setContentsMargins(tool_content_style::panelPadding, tool_content_style::panelPadding,
                              tool_content_style::panelPadding, tool_content_style::panelPadding);
    column->addWidget(guide);
    auto* button = new QPushButton(inner);
    button->setObjectName(QStringLiteral("toolbox.wisdom.open"));
    AppButtonStyles::setKind(button, ButtonKind::tonal);
    button->setEnabled(m_args.inputs && m_args.inputs->openTool);
    connect(button, &QPushButton::clicked, this, &ToolContent::openOwnPage);
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);

    const DashboardTool tool = m_args.tool;
    // openPageText is copied into the closure, so a later language switch doesn't depend on the
    // registry entry still being there. A push button reads an ampersand as a shortcut marker,
    // hence the escaping of its text.
    bindRetranslate(guide, [guide, button, tool, openPageText = motif.openPageText] {
        guide->setText(DashboardToolLabels::guide(tool, l10n()));
        button->setText(escapeMnemonic(openPageText()));
    });
    // The arrow sits after the text: the button lays out against the page's direction, so the
    // icon lands at its end, and it points on in the page's direction. Both follow a language
    // switch, not only the direction the card was made in.
    const auto styleButton = [button, guide] {
        // The direction is read from the guide, which inherits it from the page. The button's own
        // direction is set explicitly to the opposite on the next line, so reading it back from
        // the button would flip the arrow at every call.
        const bool rtl = guide->layoutDirection() == Qt::RightToLeft;
        button->setLayoutDirection(rtl ? Qt::LeftToRight : Qt::RightToLeft);
        const AppTheme& theme = ThemeContext::of(button);
        button->setIcon(AppIcons::icon(rtl ? AppIcon::back : AppIcon::forward,
                                       theme.scheme.onSecondaryContainer, QColor(),
                                       tool_content_style::buttonIcon));
        guide->setFont(theme.text.bodyMedium.font());
        // Starts from the guide's present palette so that only the text colour changes.
        QPalette palette = guide->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
        guide->setPalette(palette);
    };
    // Theme and direction changes run the same closure, because the icon depends on both the
    // colour scheme and the direction.
    onThemeChanged(button, styleButton);
    onLayoutDirectionChanged(guide, styleButton);
    // The guide is passed as the part holding words, and the wrapping widget, not inner, becomes
    // the host's content.
    QWidget* watermark = motif.watermark(inner, guide, this);
    watermark->setObjectName(QStringLiteral("toolbox.wisdom.preview"));
    return watermark;
}

QWidget* ToolContent::buildBluetoothButton()
{
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(holder);
    button->setObjectName(QStringLiteral("toolbox.bluetooth.find"));
    AppButtonStyles::setKind(button, ButtonKind::tonal);
    button->setEnabled(m_args.inputs && m_args.inputs->openTool);
    connect(button, &QPushButton::clicked, this, &ToolContent::openOwnPage);
    row->addWidget(button);
    // The stretch takes the spare width, so the button keeps its natural size at the leading edge.
    row->addStretch(1);
    bindRetranslate(button,
                    [button] { button->setText(escapeMnemonic(l10n().bluetoothFinderFindDevices())); });
    return holder;
}

} // namespace velk
