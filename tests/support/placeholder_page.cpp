/*
 * Shows a plain page with a heading for its destination and, below it, the last text handed over.
 * The constructor builds both labels and registers two callbacks: one restyles the handed text
 * when the theme changes, the other fills in the heading. showHanded then drives the second label,
 * and the two text getters read straight from the labels, so no separate copy of the text is kept.
 */
#include "support/placeholder_page.h"

#include "core/design/app_layout.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velk {

namespace placeholder_page_style {
constexpr int kSpacing = 12;
} // namespace placeholder_page_style

PlaceholderPage::PlaceholderPage(HomeDestination destination, QWidget* parent)
    : QWidget(parent), m_destination(destination), m_title(new AppHeading(QString(), 2, 1, this)),
      m_handed(new QLabel(this))
{
    setObjectName(QStringLiteral("placeholderPage"));
    m_handed->setObjectName(QStringLiteral("handedText"));
    // Handed texts come from tool results, the user and web pages.
    m_handed->setTextFormat(Qt::PlainText);
    m_handed->setWordWrap(true);
    m_handed->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_handed->hide();

    auto* layout = new QVBoxLayout(this);
    const double inset = AppLayout::pageInsets(0);
    layout->setContentsMargins(int(inset), int(inset), int(inset), int(inset));
    layout->setSpacing(placeholder_page_style::kSpacing);
    layout->addWidget(m_title);
    layout->addWidget(m_handed);
    layout->addStretch(1);

    // Palette and font both come from the theme context of this page, so they are looked up again
    // inside the callback rather than captured.
    onThemeChanged(this, [this] {
        QPalette palette = m_handed->palette();
        palette.setColor(QPalette::WindowText, AppTypography::supportingText(ThemeContext::of(this)).color);
        m_handed->setPalette(palette);
        m_handed->setFont(AppTypography::supportingText(ThemeContext::of(this)).font());
    });
    // The heading was built with an empty string; this callback is what gives it its text.
    bindRetranslate(this, [this] { m_title->setText(destinationLabel(m_destination)); });
}

QString PlaceholderPage::titleText() const
{
    return m_title->text();
}

QString PlaceholderPage::handedText() const
{
    // isHidden reflects the label's own hide state, so this also works while the page itself has
    // not been shown.
    return m_handed->isHidden() ? QString() : m_handed->text();
}

void PlaceholderPage::showHanded(const QString& text)
{
    m_handed->setText(text);
    m_handed->setVisible(!text.isEmpty());
}

} // namespace velk
