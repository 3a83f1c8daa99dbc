/*
 * Draws one tool's card on the dashboard, a header row above the tool's compact content, and lets
 * cards be reordered by dragging. The handle puts the tool's id into a drag, and the card under
 * the pointer decodes it, checks it with acceptsDrop() and asks the controller's record to move
 * the tool. Texts, colours and record-dependent state are kept apart in retranslate(), restyle()
 * and refresh(), so each can be redone alone. Opening, dragging and dropping all need a loaded
 * record.
 */
#include "features/toolbox/presentation/dashboard/tool_card.h"
#include "core/localization/display_numbers.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/date_range_state.h"
#include "features/toolbox/presentation/shared/tool_accent.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/calendar_days.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/shared/mode_glyph.h"
#include "features/toolbox/presentation/shared/overflow_icon.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tools/fuel_settings_sheet.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace tool_card_style {
constexpr int padding = 16;
constexpr int headerGap = 8;
constexpr int bodyGap = 8;
constexpr qreal radius = 14;
constexpr int glyphSize = 24;
constexpr int compactButton = 40;
constexpr int compactIcon = 20;
constexpr int handleWidth = 34;
constexpr int handleHeight = 48;
constexpr int handleIcon = 20;
constexpr int dragImagePadding = 12;
constexpr int dragImageIcon = 24;
constexpr int dragImageMaxWidth = 280;
} // namespace tool_card_style

namespace {

// The grip a reorderable card is dragged by. The drag starts as soon as the pointer moves.
class DragHandle : public QWidget {
public:
    DragHandle(ToolCard* card, DashboardController* controller, QWidget* parent)
        : QWidget(parent), m_card(card), m_controller(controller)
    {
        setObjectName(QStringLiteral("toolbox.card.dragHandle"));
        setFixedSize(tool_card_style::handleWidth, tool_card_style::handleHeight);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    // The icon colour is read from the theme at each paint, so the handle keeps no colour that
    // could go stale.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QRect icon(0, 0, tool_card_style::handleIcon, tool_card_style::handleIcon);
        icon.moveCenter(rect().center());
        dragGripIcon(ThemeContext::of(this).scheme.onSurfaceVariant).paint(&painter, icon);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressAt = event->position().toPoint();
        // Accepting keeps the press from travelling on to the card behind the handle.
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // m_pressAt is set only by a left press on this handle, so a move without one, or after
        // the button was let go, starts nothing.
        if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
            return;
        // Below the platform's drag distance the movement still counts as a click, so a slightly
        // unsteady press does not start a drag.
        if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // The press is copied and cleared before the drag starts: the drag runs its own event loop
        // and may swallow the release, and a leftover press would let a later move start another
        // drag.
        const QPoint grabbed = *m_pressAt;
        m_pressAt.reset();
        startDrag(grabbed);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressAt.reset(); }

private:
    void startDrag(const QPoint& grabbed)
    {
        // s_dragging is shared by all handles, so a second drag cannot begin while one is still
        // inside exec().
        if (!m_controller || !m_controller->record().loaded() || s_dragging)
            return;
        // The drag takes ownership of the mime data, and the handle is the drag's source, which
        // lets the receiver find the window it came from.
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(dashboardToolMimeType), toolName(m_card->tool()).toUtf8());
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const QPixmap image = m_card->dragPixmap();
        drag->setPixmap(image);
        // Anchored where the handle was grabbed, kept inside the image.
        const QPoint inCard = mapTo(m_card, grabbed);
        const qreal ratio = image.devicePixelRatio();
        // The image is treated as lying against the card's right edge, where the handle sits. With
        // a card 400 wide, an image 150 wide and a grab at x 370, the hot spot is 370 - (400 -
        // 150) = 120; a grab at x 200 would give -50 and is held at 0. The pixmap's size is in
        // device pixels, so it is divided by the ratio first.
        drag->setHotSpot(QPoint(qBound(0, inCard.x() - (m_card->width() - int(image.width() / ratio)),
                                       int(image.width() / ratio) - 1),
                                qBound(0, inCard.y(), int(image.height() / ratio) - 1)));
        // exec() blocks until the drag ends. The flag is static and no member is used afterwards,
        // so the reset still works if the handle is destroyed during the drag.
        s_dragging = true;
        drag->exec(Qt::MoveAction);
        s_dragging = false;
    }

    ToolCard* m_card;
    QPointer<DashboardController> m_controller;
    std::optional<QPoint> m_pressAt;
    static inline bool s_dragging = false;
};

} // namespace

std::optional<DashboardTool> draggedDashboardTool(const QMimeData* mime, const QObject* source,
                                                  const QWidget* window)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(dashboardToolMimeType)))
        return std::nullopt;
    // Only drags that started in this window: another program can offer the same type.
    const auto* sourceWidget = qobject_cast<const QWidget*>(source);
    // The source is null for a drag from another program, so the cast fails and the drag is
    // refused.
    if (!sourceWidget || !window || sourceWidget->window() != window)
        return std::nullopt;
    // The bytes must be turned into the QString before hasError() is asked, because the decoder
    // converts only at that point. Malformed UTF-8 is refused rather than matched with replacement
    // characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString id = decoder.decode(mime->data(QString::fromLatin1(dashboardToolMimeType)));
    if (decoder.hasError())
        return std::nullopt;
    return toolFromId(id);
}

ToolCard::ToolCard(Config config, QWidget* parent) : QFrame(parent), m_config(std::move(config))
{
    // Read from m_config, as the config argument has already been moved from.
    const DashboardTool tool = m_config.tool;
    setObjectName(QStringLiteral("toolbox.card.") + toolName(tool));
    // A card that cannot be reordered gets no drag events at all.
    setAcceptDrops(m_config.reorderable);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(tool_card_style::padding, tool_card_style::padding, tool_card_style::padding,
                               tool_card_style::padding);
    column->setSpacing(tool_card_style::bodyGap);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("toolbox.card.header"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The glyph starts without a colour of its own; restyle() tells the two kinds of icon apart
    // and colours each in its way.
    if (const auto glyph = DashboardToolLabels::glyph(tool))
        m_glyph = new ModeGlyph(*glyph, QColor(), m_header);
    else
        m_glyph =
            DashboardToolLabels::buildIcon(tool, std::nullopt, tool_card_style::glyphSize, m_header, true);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);
    row->addSpacing(tool_card_style::headerGap);

    m_title = new AppHeading(QString(), 3, 2, m_header);
    m_title->setObjectName(QStringLiteral("toolbox.card.title"));
    // The filter catches double clicks on the title, which open the tool's page.
    m_title->installEventFilter(this);
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    if (tool == DashboardTool::checklist) {
        auto* area = new QHBoxLayout;
        area->setSpacing(tool_card_style::headerGap);
        area->addWidget(m_title, 1, Qt::AlignVCenter);
        // Half of the row beside the title; the width follows the header (see eventFilter).
        m_checklistAdd = new ChecklistAddButton(m_config.controller, 0, m_header);
        area->addWidget(m_checklistAdd, 1);
        // The add button starts with an available width of 0 and gets its real one from the
        // header's resize events.
        m_header->installEventFilter(this);
        row->addLayout(area, 1);
    } else {
        row->addWidget(m_title, 1, Qt::AlignVCenter);
    }
    if (tool == DashboardTool::dateDifference) {
        row->addSpacing(tool_card_style::headerGap);
        m_badge = new QLabel(m_header);
        m_badge->setObjectName(QStringLiteral("toolbox.card.days"));
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        m_badge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_badge->setMinimumWidth(0);
        row->addWidget(m_badge, 0);
    }
    if (tool == DashboardTool::fuel)
        row->addWidget(new FuelSettingsButton(m_config.inputs ? m_config.inputs->fuel() : nullptr,
                                              m_config.controller, m_header));
    m_openButton = new QToolButton(m_header);
    m_openButton->setObjectName(QStringLiteral("toolbox.card.open"));
    m_openButton->setAutoRaise(true);
    m_openButton->setFixedSize(tool_card_style::compactButton, tool_card_style::compactButton);
    m_openButton->setIconSize(QSize(tool_card_style::compactIcon, tool_card_style::compactIcon));
    connect(m_openButton, &QToolButton::clicked, this, &ToolCard::openPage);
    row->addWidget(m_openButton);
    if (m_config.reorderable) {
        // Added last, so the handle ends the row; the hot spot of the drag image counts on that.
        m_dragHandle = new DragHandle(this, m_config.controller, m_header);
        row->addWidget(m_dragHandle);
    }
    column->addWidget(m_header);

    ToolContentArgs args;
    args.tool = tool;
    args.controller = m_config.controller;
    args.inputs = m_config.inputs;
    args.expanded = false;
    args.profile = m_config.mode;
    args.noteFocus = m_config.noteFocus;
    args.autofocusNote = false;
    args.countdownSideBySide = m_config.countdownSideBySide;
    m_content = new ToolContent(args, this);
    column->addWidget(m_content);

    // Without a controller there is nothing to follow: refresh() then leaves the open button
    // disabled and the badge without text.
    if (m_config.controller)
        connect(m_config.controller, &DashboardController::changed, this, &ToolCard::refresh);
    // The title was created empty and the icons uncoloured; both are filled in by these two
    // callbacks, not by the code above.
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

// Asks whether the compact content is alike in the current mode and the given one, in which case
// the card can be kept and switched with setMode().
bool ToolCard::fitsMode(DashboardProfile mode) const
{
    return ToolContent::compactAlikeIn(m_config.tool, m_config.mode, mode);
}

void ToolCard::setMode(DashboardProfile mode)
{
    // Callers have to check fitsMode() first; a release build drops this assertion and would
    // switch the content regardless.
    Q_ASSERT(fitsMode(mode));
    m_config.mode = mode;
    m_content->setProfile(mode);
}

QString ToolCard::title() const
{
    // The one title that depends on the mode. Both the header and the drag image take their text
    // from here.
    if (m_config.tool == DashboardTool::json && m_config.mode == DashboardProfile::softwareDevelopment)
        return l10n().modePaste();
    return DashboardToolLabels::label(m_config.tool, l10n());
}

void ToolCard::retranslate()
{
    m_title->setText(title());
    m_openButton->setToolTip(plainToolTip(l10n().openFullscreen()));
    m_openButton->setAccessibleName(l10n().openFullscreen());
    if (m_dragHandle) {
        m_dragHandle->setToolTip(plainToolTip(l10n().moveTool()));
        m_dragHandle->setAccessibleName(l10n().moveTool());
    }
    // The badge contains a translated unit, so it has to be rebuilt along with the other texts.
    refresh();
}

void ToolCard::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor accent = toolAccent(theme.scheme, toolCategory(m_config.tool));
    m_accent = accent;
    if (auto* tile = qobject_cast<ModeGlyph*>(m_glyph))
        tile->setColor(accent);
    else {
        // A motif takes the window text colour.
        QPalette palette = m_glyph->palette();
        palette.setColor(QPalette::WindowText, accent);
        m_glyph->setPalette(palette);
    }
    m_openButton->setIcon(AppIcons::icon(AppIcon::openInNew, theme.scheme.onSurfaceVariant,
                                         theme.scheme.onSurface.lighter(170), tool_card_style::compactIcon));
    if (m_badge) {
        m_badge->setFont(theme.text.titleSmall.font());
        QPalette palette = m_badge->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.primary);
        m_badge->setPalette(palette);
    }
    // The frame's colours are read in paintEvent(), so a repaint is enough to bring them up to
    // date.
    update();
}

// Runs on every change the controller reports, and after a language change.
void ToolCard::refresh()
{
    const bool loaded = m_config.controller && m_config.controller->record().loaded();
    m_openButton->setEnabled(loaded);
    if (m_badge && m_config.controller) {
        const qint64 days = calendarDaysBetween(m_config.controller->dates().startDate(),
                                                m_config.controller->dates().endDate());
        m_badge->setText(displayInteger(days) + QLatin1Char(' ') + l10n().toolDays());
    }
}

void ToolCard::openPage()
{
    // The same conditions as the button's enabled state, tested again because a double click on
    // the title comes here without passing the button.
    if (!m_config.controller || !m_config.controller->record().loaded() || !m_config.open)
        return;
    m_config.open();
}

// The one rule for enter, move and drop alike. A card refuses its own tool, since moving it onto
// itself changes nothing.
bool ToolCard::acceptsDrop(DashboardTool dragged) const
{
    return m_config.reorderable && m_config.controller && m_config.controller->record().loaded() &&
           dragged != m_config.tool;
}

QPixmap ToolCard::dragPixmap() const
{
    const AppTheme& theme = ThemeContext::of(this);
    QFont font = theme.text.titleSmall.font();
    const QFontMetrics metrics(font);
    // Three paddings of 12 and the icon's 24 leave 280 - 60 = 220 pixels for the title, and a
    // longer one is elided.
    const QString text =
        metrics.elidedText(title(), Qt::ElideRight,
                           tool_card_style::dragImageMaxWidth - 3 * tool_card_style::dragImagePadding -
                               tool_card_style::dragImageIcon);
    const int width = 3 * tool_card_style::dragImagePadding + tool_card_style::dragImageIcon +
                      metrics.horizontalAdvance(text);
    const int height =
        2 * tool_card_style::dragImagePadding + qMax(tool_card_style::dragImageIcon, metrics.height());
    const qreal ratio = devicePixelRatioF();
    // The extra 8 leaves 4 pixels around the card for the shadow. With text 100 wide, the card is
    // 160 and the pixmap 168 logical pixels, or 336 device pixels at ratio 2. Once the ratio is
    // set, painting goes on in logical units.
    QPixmap pixmap(QSize(width + 8, height + 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A raised card: a soft shadow under the high container colour.
    QColor shadow = theme.scheme.shadow;
    // Four faint layers, from largest to smallest, overlap so that the shadow darkens inwards. The
    // outermost (i = 4) starts at x 1 and is 6 wider than the card, the innermost (i = 1) starts
    // at x 4 with the card's own width. Each is centred 2 pixels below the card, as if lit from
    // above.
    for (int i = 4; i >= 1; --i) {
        shadow.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(QRectF(4 - i + 1, 4 - i + 3, width + 2 * i - 2, height + 2 * i - 2),
                                tool_card_style::radius + i, tool_card_style::radius + i);
    }
    // The loop left the pen off, so the card is filled without an outline.
    painter.setBrush(theme.scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(4, 4, width, height), tool_card_style::radius, tool_card_style::radius);
    const QRectF icon(4 + tool_card_style::dragImagePadding,
                      4 + (height - tool_card_style::dragImageIcon) / 2.0, tool_card_style::dragImageIcon,
                      tool_card_style::dragImageIcon);
    DashboardToolLabels::paintIcon(painter, icon, m_config.tool, theme.scheme.primary);
    painter.setFont(font);
    painter.setPen(theme.scheme.onSurface);
    // The rectangle reaches beyond the card, but the text is already elided and aligned left: it
    // starts at 52 and ends 12 pixels before the card's right edge.
    painter.drawText(QRectF(icon.right() + tool_card_style::dragImagePadding, 4, width, height),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
    return pixmap;
}

void ToolCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    painter.setPen(QPen(m_dropHover ? theme.scheme.primary : theme.scheme.outlineVariant, 1));
    painter.setBrush(m_dropHover ? theme.scheme.surfaceContainerHigh : theme.scheme.surface);
    // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps its outer half from
    // being cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tool_card_style::radius,
                            tool_card_style::radius);
}

void ToolCard::setDropHover(bool on)
{
    // Unchanged state returns early, which saves a repaint.
    if (m_dropHover == on)
        return;
    m_dropHover = on;
    update();
}

void ToolCard::dragEnterEvent(QDragEnterEvent* event)
{
    const auto dragged = draggedDashboardTool(event->mimeData(), event->source(), window());
    if (dragged && acceptsDrop(*dragged)) {
        event->acceptProposedAction();
        // The highlight goes on only for a drag this card would take, and goes off again on leave
        // or drop.
        setDropHover(true);
    } else {
        event->ignore();
    }
}

void ToolCard::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked again on each move, so the answer follows the record if it changes while the drag
    // hovers.
    const auto dragged = draggedDashboardTool(event->mimeData(), event->source(), window());
    if (dragged && acceptsDrop(*dragged))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ToolCard::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropHover(false);
}

void ToolCard::dropEvent(QDropEvent* event)
{
    // Cleared first because a drop is not followed by a leave event; otherwise a refused drop
    // would leave the card highlighted.
    setDropHover(false);
    const auto dragged = draggedDashboardTool(event->mimeData(), event->source(), window());
    if (!dragged || !acceptsDrop(*dragged)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropTool(*dragged);
}

bool ToolCard::dropTool(DashboardTool dragged)
{
    // Repeats the check so that the move holds to the same rule when called without dropEvent().
    // The result tells whether a move was requested.
    if (!acceptsDrop(dragged))
        return false;
    m_config.controller->record().move(dragged, m_config.tool);
    return true;
}

bool ToolCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && m_checklistAdd && event->type() == QEvent::Resize) {
        // The row gives the title and the button half each of what they share: the header less
        // the glyph, the buttons at its end and the gaps. Half the whole header let the label be cut.
        int shared = m_header->width() - m_glyph->width() - tool_card_style::headerGap -
                     m_openButton->width() - tool_card_style::headerGap;
        // With a header 400 wide, a glyph of 24, the 40-wide open button and two gaps of 8, 320
        // pixels are shared; a handle takes 34 more, leaving 286 and so 143 for the add button. A
        // very narrow header would go negative and is held at 0.
        if (m_dragHandle)
            shared -= m_dragHandle->width();
        m_checklistAdd->setAvailableWidth(qMax(0, shared / 2));
    }
    if (watched == m_title && event->type() == QEvent::MouseButtonDblClick) {
        openPage();
        // The double click ends here and does not reach the heading; the resize above is only
        // observed and still goes on to the header.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace velk
