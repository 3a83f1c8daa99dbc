/*
 * Lays out a tappable outlined box with an icon, two texts and a close button, and puts a usage
 * button under it when there is a usage record. The callbacks arrive together in the constructor
 * and are handed to the parts that run them: a tap on the box runs review, a click on the close
 * button runs close. Fonts and icon colours are read from the theme at construction, whereas the
 * outline looks it up at each paint.
 */
#include "features/assistant/presentation/proposal_card.h"

#include "core/design/app_icons.h"
#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/safe_text.h"
#include "features/assistant/presentation/conversation_entries.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velk {

namespace proposal_card_style {
constexpr int kPadding = 12;
constexpr int kRadius = 12;
constexpr int kIcon = 24;
constexpr int kTopGap = 12;
} // namespace proposal_card_style

namespace {

// The outlined part: a tap on it reviews the proposal.
class OutlinedCard : public QWidget {
public:
    explicit OutlinedCard(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the card, so dragging off before letting go calls the
        // tap off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void paintEvent(QPaintEvent*) override
    {
        using namespace proposal_card_style;
        QPainter painter(this);
        // The outline starts 12 pixels below the widget's top; that strip is left unpainted but
        // still takes taps, which are tested against the whole rect().
        paintOutlinedBox(painter, ThemeContext::of(this).scheme, QRectF(rect()).adjusted(0, kTopGap, 0, 0),
                         kRadius);
    }
};

} // namespace

ProposalCard::ProposalCard(const ToolProposal& proposal, const std::optional<ModelUsageRecord>& usage,
                           Actions actions, QWidget* parent)
    : QWidget(parent)
{
    using namespace proposal_card_style;
    const AppTheme& theme = ThemeContext::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new OutlinedCard(this);
    m_card = card;
    card->setObjectName(QStringLiteral("proposalCard"));
    auto* row = new QHBoxLayout(card);
    // The top margin of 12 + 12 = 24 counts the strip above the outline, so the contents sit 12
    // pixels inside it.
    row->setContentsMargins(kPadding, kPadding + kTopGap, kPadding / 2, kPadding);
    row->setSpacing(kPadding);
    auto* icon =
        new IconView(DashboardToolLabels::glyph(proposal.tool()).value_or(AppIcon::moreTools), kIcon, card);
    icon->setColor(theme.scheme.primary);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    m_title = new QLabel(card);
    m_title->setTextFormat(Qt::PlainText);
    // A checklist delay decides the title before the tool does; without a toolLabel callback the
    // title stays empty.
    m_title->setText(proposal.checklistDelay() ? l10n().checklistReminder()
                     : actions.toolLabel       ? actions.toolLabel(proposal.tool())
                                               : QString());
    m_title->setFont(theme.text.titleSmall.font());
    texts->addWidget(m_title);
    auto* subtitle = new QLabel(l10n().aiToolPreview(), card);
    subtitle->setFont(theme.text.bodySmall.font());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    m_close = new QToolButton(card);
    m_close->setAutoRaise(true);
    m_close->setToolTip(plainToolTip(toolkitTexts::cancel()));
    m_close->setAccessibleName(toolkitTexts::cancel());
    m_close->setIcon(AppIcons::icon(AppIcon::close, theme.scheme.onSurfaceVariant));
    row->addWidget(m_close);
    // The callback is moved into the connection, so actions.close must not be used after this.
    connect(m_close, &QToolButton::clicked, this, [close = std::move(actions.close)] {
        if (close)
            close();
    });
    card->onTap = std::move(actions.review);
    column->addWidget(card);
    // Without a record m_usage stays null, and callers of usageButton() have to expect that.
    if (usage) {
        m_usage = replyUsageButton(*usage, std::move(actions.showUsage), this);
        column->addWidget(m_usage, 0, Qt::AlignLeading);
    }
}

} // namespace velk
