/*
 * Lets the user choose which tools the dashboard shows in its current profile.
 * openDashboardToolPicker() pushes the page and, when it closes, selects a tool that was added
 * meanwhile. The page frames one ToolPickerList, which makes a row per tool once and afterwards
 * hides, shows and updates those rows in refresh(). Ticks and the layout switch are written to the
 * controller's record, and the widgets are then set from what the record holds, so the record
 * decides what is shown. Refreshes come from the controller's changed signal, the search text, the
 * layout switch and a new language.
 */
#include "features/toolbox/presentation/manage/tool_picker.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_ring.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/catalog/catalog_labels.h"
#include "features/toolbox/domain/catalog/tool_search.h"
#include "features/toolbox/presentation/manage/tool_catalog.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velk {

namespace tool_picker_style {
constexpr int kMaxWidth = 720;
constexpr int kGap = 8;
constexpr int kRowMinHeight = 48;
constexpr int kIcon = 24;
// Clicks count on a square of 40, but the box drawn in its middle is 18: (40 - 18) / 2 leaves 11
// on each side, enough for the focus ring, which reaches 5 beyond the box.
constexpr int kBoxTarget = 40;
constexpr int kBox = 18;
constexpr int kBoxBorder = 2;
constexpr qreal kBoxRadius = 2;
constexpr int kBoxFocusRing = 2;
} // namespace tool_picker_style

namespace {

// The picker's tick box, drawn from the theme: the platform's own box all but vanishes on the
// dark palette. Unticked it is outlined in on-surface-variant; ticked it is filled in primary
// with the tick in on-primary; the keyboard focus adds a ring.
class ToolPickerBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override { return {tool_picker_style::kBoxTarget, tool_picker_style::kBoxTarget}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // QCheckBox itself asks the style where its indicator is. This box is drawn by hand in another
    // place, so the whole square takes the click instead.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& scheme = ThemeContext::of(this).scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(
            QPointF((width() - tool_picker_style::kBox) / 2.0, (height() - tool_picker_style::kBox) / 2.0),
            QSizeF(tool_picker_style::kBox, tool_picker_style::kBox));
        // One colour serves both states, as the fill when ticked and as the outline when not, so
        // fading it here covers a disabled box in either state.
        QColor ink = isChecked() ? scheme.primary : scheme.onSurfaceVariant;
        if (!isEnabled())
            ink.setAlphaF(0.38);
        if (showsFocusRing(this)) {
            painter.setPen(QPen(scheme.onSurface, tool_picker_style::kBoxFocusRing));
            painter.setBrush(Qt::NoBrush);
            // The ring runs 4 outside the box, round a square of 26. Its corner radius grows by
            // the same 4, from 2 to 6, which keeps the gap even round the corners.
            const qreal out = tool_picker_style::kBoxFocusRing * 2.0;
            painter.drawRoundedRect(box.adjusted(-out, -out, out, out), tool_picker_style::kBoxRadius + out,
                                    tool_picker_style::kBoxRadius + out);
        }
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawRoundedRect(box, tool_picker_style::kBoxRadius, tool_picker_style::kBoxRadius);
            AppIcons::paint(painter, box.adjusted(1, 1, -1, -1), AppIcon::check, scheme.onPrimary);
        } else {
            // A pen paints half its width to each side of the path. Moving the path in by 1 keeps
            // the outline of 2 inside the 18 square, so the box has the same size ticked and
            // unticked.
            const qreal half = tool_picker_style::kBoxBorder / 2.0;
            painter.setPen(QPen(ink, tool_picker_style::kBoxBorder));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(half, half, -half, -half), tool_picker_style::kBoxRadius,
                                    tool_picker_style::kBoxRadius);
        }
    }
};

} // namespace

// Does nothing, and does not call onClosed, when the context has no navigator or there is no
// controller. Otherwise onClosed runs when the page closes, even if the caller or the controller
// is gone by then.
void openDashboardToolPicker(QWidget* context, DashboardController* controller,
                             std::function<void()> onClosed)
{
    PageNavigator* navigator = PageNavigator::of(context);
    if (!navigator || !controller)
        return;
    // The profile and its visible tools are noted before the page opens, as the closing callback
    // compares them with the state it finds.
    const DashboardProfile mode = controller->record().profile();
    const QList<DashboardTool> before = controller->record().visibleTools();
    controller->selectedTool()->setValue(std::nullopt);

    auto* page = new ToolPicker(controller);
    DashboardPalette::scope(page);
    // Both may be destroyed while the picker is open, so the callback holds guarded pointers and
    // skips the selection if either has gone.
    QPointer<QWidget> caller(context);
    QPointer<DashboardController> owner(controller);
    navigator->push(QStringLiteral("/tools/picker"), page,
                    [caller, owner, mode, before, onClosed = std::move(onClosed)](const QVariant&) {
                        // Under another profile the earlier list says nothing about what was
                        // added, so the selection is then left alone.
                        if (caller && owner && owner->record().profile() == mode) {
                            std::optional<DashboardTool> reveal;
                            // The last new tool in the visible order wins: with A and B before and
                            // A, C, B and D now, D is selected. When nothing was added the value
                            // stays empty and the selection is cleared.
                            for (DashboardTool tool : owner->record().visibleTools()) {
                                if (!before.contains(tool))
                                    reveal = tool;
                            }
                            owner->selectedTool()->setValue(reveal);
                        }
                        if (onClosed)
                            onClosed();
                    });
}

// Builds the row without its icon and texts: restyle() puts the icon in front, and the list fills
// in the texts through refresh(). Clicks anywhere on the row end in the box's clicked signal, the
// one place where the row writes to the record.
ToolPickerRow::ToolPickerRow(DashboardTool tool, DashboardController* controller, QWidget* parent)
    : QFrame(parent), m_tool(tool), m_controller(controller)
{
    setObjectName(QStringLiteral("picker-") + toolName(tool));
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new ElidedLabel(this);
    m_title->setMaxLines(1);
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setMaxLines(1);
    // Beside the icon at the window's start edge, an English name in an Arabic window too.
    m_title->setPlacedByWindow(true);
    m_subtitle->setPlacedByWindow(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_box = new ToolPickerBox(this);
    m_box->setObjectName(QStringLiteral("box"));
    // A click on the texts is the row's and ticks the box; they keep their own tool tips.
    m_title->installEventFilter(this);
    m_subtitle->installEventFilter(this);
    row->addLayout(texts, 1);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    connect(m_box, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!m_controller)
            return;
        m_controller->record().setVisible(m_tool, ticked);
        // Before loading nothing changes: the box shows what the mode really holds.
        const QSignalBlocker block(m_box);
        m_box->setChecked(m_controller->record().visibleTools().contains(m_tool));
    });
    onThemeChanged(this, [this] { restyle(); });
}

void ToolPickerRow::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // The icon is made in a fixed colour, so a new theme needs a new one. Deleting the old widget
    // also takes it out of the layout, and the new one goes in at the same first position.
    delete m_icon;
    m_icon =
        DashboardToolLabels::buildIcon(m_tool, theme.scheme.onSurfaceVariant, tool_picker_style::kIcon, this);
    // Presses on the icon fall through to the row, which then handles them as its own.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_icon, 0, Qt::AlignVCenter);
    m_title->setTextStyle(theme.text.bodyLarge);
    m_subtitle->setTextStyle(theme.text.bodyMedium.withColor(theme.scheme.onSurfaceVariant));
}

// Shows the state the list has read from the record. It must not count as a user's tick, so it
// sets the box with setChecked(), which does not emit clicked().
void ToolPickerRow::refresh(bool ticked, qint64 uses)
{
    const AppLocalizations texts = l10n();
    m_title->setText(DashboardToolLabels::label(m_tool, texts));
    m_subtitle->setText(texts.toolUsageLabel() + QStringLiteral(" · ") + QString::number(uses));
    const QSignalBlocker block(m_box);
    m_box->setChecked(ticked);
    m_box->setAccessibleName(m_title->text());
}

// Handles left clicks on the two labels, which get the mouse events before the row does. Other
// events and other buttons take their normal way, so the labels' tool tips keep working.
bool ToolPickerRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_title && watched != m_subtitle)
        return QFrame::eventFilter(watched, event);
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release)
        return QFrame::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return QFrame::eventFilter(watched, event);
    // A release away from the label where the press began ticks nothing, so a click can be called
    // off by dragging away.
    if (release && static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
        m_box->click();
    // The press and the release both stop here; passed on, the release could reach the row as well
    // and tick the box a second time.
    return true;
}

void ToolPickerRow::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so the release that ticks the box comes here too, wherever the press was.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ToolPickerRow::mouseReleaseEvent(QMouseEvent* event)
{
    // click() is used rather than setChecked() because it emits clicked(), and so takes the same
    // path to the record as a click on the box itself. A release outside the row is ignored.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_box->click();
}

// Stacks the heading, help, search field, failure line, layout row, no-match line and tool rows in
// one column. The rows are made here once for the whole set of tools; searching and changing
// profile only hide or show them, so a row keeps its widgets and its place.
ToolPickerList::ToolPickerList(DashboardController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("toolPickerList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_heading = new AppHeading(QString(), 2, 0, this);
    column->addWidget(m_heading);
    column->addSpacing(tool_picker_style::kGap);
    m_help = new QLabel(this);
    m_help->setWordWrap(true);
    m_help->setTextFormat(Qt::PlainText);
    column->addWidget(m_help);
    column->addSpacing(tool_picker_style::kGap);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("toolSearch"));
    column->addWidget(m_search);
    column->addSpacing(tool_picker_style::kGap);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The query is kept in the normalized form that matchesTool() expects, so refresh() can
        // use it as it is.
        m_query = normalizedToolQuery(text);
        refresh();
    });

    m_saveFailed = new QLabel(this);
    m_saveFailed->setObjectName(QStringLiteral("saveFailed"));
    m_saveFailed->setWordWrap(true);
    column->addWidget(m_saveFailed);

    m_layoutRow = new QWidget(this);
    m_layoutRow->setObjectName(QStringLiteral("layoutMode"));
    m_layoutRow->setMinimumHeight(tool_picker_style::kRowMinHeight);
    m_layoutRow->setCursor(Qt::PointingHandCursor);
    // The row is a plain widget, so its clicks are caught in eventFilter(), which makes the label
    // and the space around it work like the switch.
    m_layoutRow->installEventFilter(this);
    auto* layoutRow = new QHBoxLayout(m_layoutRow);
    layoutRow->setContentsMargins(16, 0, 8, 0);
    m_layoutLabel = new QLabel(m_layoutRow);
    m_switch = new AppSwitch(m_layoutRow);
    m_switch->setFocusPolicy(Qt::NoFocus);
    layoutRow->addWidget(m_layoutLabel, 1);
    layoutRow->addWidget(m_switch);
    connect(m_switch, &AppSwitch::clicked, this, [this](bool on) {
        if (!m_controller)
            return;
        // On means automatic order. refresh() then sets the switch from the record again, which
        // undoes the click if the record did not take the change.
        on ? m_controller->record().setAutomatic() : m_controller->record().setManual();
        refresh();
    });
    column->addWidget(m_layoutRow);

    m_noMatches = new QLabel(this);
    m_noMatches->setObjectName(QStringLiteral("noMatches"));
    m_noMatches->setWordWrap(true);
    column->addWidget(m_noMatches);

    for (DashboardTool tool : allDashboardTools()) {
        auto* row = new ToolPickerRow(tool, controller, this);
        m_rows.insert(tool, row);
        column->addWidget(row);
    }
    column->addStretch(1);

    if (controller)
        connect(controller, &DashboardController::changed, this, &ToolPickerList::refresh);
    onThemeChanged(this, [this] { restyle(); });
    // Bound last, since retranslate() ends in refresh(), which uses the heading, the switch and a
    // row for each tool.
    bindRetranslate(this, [this] { retranslate(); });
}

void ToolPickerList::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_help->setFont(theme.text.bodyMedium.font());
    m_saveFailed->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    m_noMatches->setFont(theme.text.bodyMedium.font());
    m_layoutLabel->setFont(theme.text.bodyLarge.font());
    // Takes out the search icon in the old colour before adding the new one, otherwise the icons
    // would pile up. With no action yet, value(0) gives null, which removeAction() ignores.
    m_search->removeAction(m_search->actions().value(0));
    m_search->addAction(AppIcons::icon(AppIcon::toolSearch, theme.scheme.onSurfaceVariant),
                        QLineEdit::LeadingPosition);
}

void ToolPickerList::retranslate()
{
    const AppLocalizations texts = l10n();
    m_search->setPlaceholderText(texts.toolSearch());
    m_search->setAccessibleName(texts.toolSearch());
    m_saveFailed->setText(texts.dashboardSaveFailed());
    m_layoutLabel->setText(texts.configureLayoutMode());
    m_layoutRow->setAccessibleName(texts.configureLayoutMode());
    m_noMatches->setText(texts.toolsNoMatches());
    // The heading, the help and the row texts depend on the profile or the usage as well as the
    // language, so they are set in refresh().
    refresh();
}

// Brings the list in line with the record and the query. It writes nothing to the record, so it
// can run after any change; without a controller it leaves the widgets as they are.
void ToolPickerList::refresh()
{
    if (!m_controller)
        return;
    const AppLocalizations texts = l10n();
    const DashboardProfile mode = m_controller->record().profile();
    const bool everyday = mode == DashboardProfile::general;
    m_heading->setText(DashboardProfileLabels::label(mode, texts));
    m_help->setText(everyday ? texts.configureCardsHelp() : texts.dashboardEmptyCards());
    m_saveFailed->setVisible(m_controller->record().saveFailed());
    // The choice between automatic and manual order is offered in the general profile only, and
    // makes way for the results during a search.
    m_layoutRow->setVisible(everyday && m_query.isEmpty());
    // Not blocked: the switch slides its thumb on toggled(); only clicks reach the controller.
    m_switch->setChecked(!m_controller->record().order().has_value());

    const QList<DashboardTool> visible = m_controller->record().visibleTools();
    int shown = 0;
    for (DashboardTool tool : allDashboardTools()) {
        ToolPickerRow* row = m_rows.value(tool);
        // A row needs both: the tool is enabled in the record and the query finds it. A ticked
        // tool that the query misses is hidden but stays ticked.
        const bool listed = m_controller->record().isToolEnabled(tool) && matchesTool(tool, texts, m_query);
        row->setVisible(listed);
        // Hidden rows are not updated. They may hold old texts or counts, but get fresh ones here
        // in the same pass that shows them again.
        if (listed) {
            ++shown;
            row->refresh(visible.contains(tool), m_controller->record().usage().value(tool, 0));
        }
    }
    // Speaks up only for a search without results; when no tool is listed without a query, the
    // line stays hidden.
    m_noMatches->setVisible(!m_query.isEmpty() && shown == 0);
}

// The counterpart of a click on the switch for the rest of the row. The new state is worked out
// from the record, where an order without a value means automatic, and not from the switch, which
// follows in refresh().
void ToolPickerList::toggleLayoutRow()
{
    if (!m_controller)
        return;
    if (!m_controller->record().order().has_value())
        m_controller->record().setManual();
    else
        m_controller->record().setAutomatic();
    refresh();
}

bool ToolPickerList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_layoutRow && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release dragged outside the row changes nothing, though it is still used up here.
        if (mouse->button() == Qt::LeftButton && m_layoutRow->rect().contains(mouse->position().toPoint()))
            toggleLayoutRow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ToolPicker::ToolPicker(DashboardController* controller, QWidget* parent)
    : ManagePageFrame(tool_picker_style::kMaxWidth, parent)
{
    setObjectName(QStringLiteral("toolPicker"));
    m_list = new ToolPickerList(controller, bodyWidget());
    body()->addWidget(m_list);
    // The title is set from this callback, so it follows a language change while the page is open.
    bindRetranslate(this, [this] { setTitle(l10n().moreTools()); });
}

} // namespace velk
