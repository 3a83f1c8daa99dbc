/*
 * Lays out a fixed-height bar above an empty area, with the title at the reading start and the
 * language and theme buttons at the end. The buttons come from the application root, which is used
 * only during construction.
 */
#include "shell/placeholder_home_page.h"

#include "core/localization/localization.h"
#include "features/settings/presentation/language_button.h"
#include "features/settings/presentation/theme_button.h"
#include "shell/velk_app.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velk {

namespace placeholder_home_page_style {
constexpr int kBarHeight = 64;
constexpr int kBarPaddingStart = 16;
constexpr int kBarPaddingEnd = 16;
constexpr int kButtonSpacing = 4;
constexpr int kTitlePixels = 22;
} // namespace placeholder_home_page_style

PlaceholderHomePage::PlaceholderHomePage(VelkApp& root, QWidget* parent) : QWidget(parent), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("placeholderHomePage"));
    // A child widget otherwise lets its parent's background show through.
    setAutoFillBackground(true);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(placeholder_home_page_style::kBarHeight);
    auto* barLayout = new QHBoxLayout(bar);
    // No vertical margins, so the bar's whole height of 64 is available to its contents.
    barLayout->setContentsMargins(placeholder_home_page_style::kBarPaddingStart, 0, placeholder_home_page_style::kBarPaddingEnd, 0);
    barLayout->setSpacing(placeholder_home_page_style::kButtonSpacing);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("homeTitle"));
    // Works on a copy of the label's font, so only the size changes and the family stays.
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(placeholder_home_page_style::kTitlePixels);
    m_title->setFont(titleFont);
    barLayout->addWidget(m_title);
    // Takes up the spare width and so pushes both buttons to the far end.
    barLayout->addStretch(1);
    barLayout->addWidget(root.createLanguageButton(bar));
    barLayout->addWidget(root.createThemeButton(bar));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    // Absorbs the remaining height, which keeps the bar at the top.
    layout->addStretch(1);

    // The title text is set nowhere else, so this binding must stay for it to appear and to follow
    // the language.
    bindRetranslate(this, [this] { m_title->setText(l10n().appTitle()); });
}

} // namespace velk
