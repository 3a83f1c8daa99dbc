/*
 * Provides the card frame, the labels and the collapsible basis section that wisdom screens are
 * put together from. Both WisdomCard constructors go through build, which creates the column that
 * addChild appends to, so build has to run before any child is added. The card paints its own
 * outline and background, while restyle hands the theme's body font to the content widget.
 * WisdomBasis puts a single section into that column and sends its children to the section's body
 * instead.
 */
#include "features/wisdom/presentation/wisdom_card.h"

#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/collapsible_section.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velk {

namespace wisdom_card_style {
constexpr int basisTitleGap = 8;
const BilingualText basisTitle{QStringLiteral("How this result was produced"), QStringLiteral("结果依据")};
} // namespace wisdom_card_style

QLabel* wisdomLabel(QWidget* parent, const QString& name, bool selectable)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

void wisdomStyleLabel(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

WisdomCard::WisdomCard(QWidget* parent) : QFrame(parent)
{
    build({}, std::nullopt);
}

WisdomCard::WisdomCard(const QString& title, std::optional<WisdomWatermarkKind> watermark,
                       const QList<QWidget*>& children, QWidget* parent)
    : QFrame(parent)
{
    build(title, watermark);
    for (QWidget* child : children)
        addChild(child);
}

void WisdomCard::build(const QString& title, std::optional<WisdomWatermarkKind> watermark)
{
    // A derived class may set another name in its own constructor, which runs after this one, as
    // WisdomBasis does.
    setObjectName(QString::fromLatin1(wisdomKitNames::card));
    // paintEvent draws the outline, so QFrame must not add a border of its own.
    setFrameShape(QFrame::NoFrame);
    // Free to grow: a height capped at the size hint counts wrapped text and links as one short
    // row, which cut the card at narrow widths. Columns with room to spare end in a stretch.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_kind = watermark;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Created without a parent, since its place depends on the watermark: it is either handed to
    // the watermark widget, which then stands in the card's layout, or put under the card
    // directly.
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);
    if (!title.isEmpty()) {
        m_heading = new AppHeading(title, 2, 0, content);
        m_column->addWidget(m_heading);
    }
    if (watermark) {
        m_watermark = new WisdomWatermark(*watermark, content, this);
        outer->addWidget(m_watermark);
    } else {
        content->setParent(this);
        outer->addWidget(content);
    }
    onThemeChanged(this, [this] { restyle(); });
}

void WisdomCard::restyle()
{
    // Body text in the children reads in the large body style unless they choose their own.
    const AppTheme& theme = ThemeContext::of(this);
    // The font is set on the content widget, not on the card, and children that set no font of
    // their own inherit it from there.
    QWidget* content = m_column->parentWidget();
    content->setFont(theme.text.bodyLarge.font(font()));
    update();
}

void WisdomCard::addChild(QWidget* child)
{
    m_column->addWidget(child);
}

void WisdomCard::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    // A theme without a card colour of its own leaves that colour invalid; the scheme's surface
    // colour is used then.
    paintOutlinedBox(painter, theme.scheme, rect(), theme.card.radius,
                     theme.card.color.isValid() ? theme.card.color : theme.scheme.surface);
}

WisdomBasis::WisdomBasis(const QList<QWidget*>& children, QWidget* parent) : WisdomCard(parent)
{
    setObjectName(QString::fromLatin1(wisdomKitNames::basis));
    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, wisdom_card_style::basisTitleGap, 0, 0);
    m_body->setSpacing(spacing);
    m_section = new CollapsibleSection(wisdomText(wisdom_card_style::basisTitle), body, false);
    m_section->setHeadingLevel(2);
    m_section->setFlush(true);
    addChild(m_section);
    for (QWidget* child : children)
        addBasisChild(child);
}

// Adds to the section's body, so the child folds away with it. Calling addChild on a basis card
// would place a widget below the section, visible even when that is closed.
void WisdomBasis::addBasisChild(QWidget* child)
{
    m_body->addWidget(child);
}

bool WisdomBasis::isOpen() const
{
    return m_section->isExpanded();
}

} // namespace velk
