#pragma once

// What the directory page's files share: its metrics, the view labels and the filter button.

#include "features/web_directory/domain/website_uri.h"
#include "features/web_directory/presentation/directory_page.h"

#include <QToolButton>

namespace velk {

namespace directory_page_style {
constexpr int gap = 8;
constexpr int buttonSize = 48;
constexpr int iconSize = 24;
// An icon beside a button's text.
constexpr int buttonIconSize = 18;
constexpr int menuEntryHeight = 48;
constexpr int badgeSize = 8;
// No site card is lower than this; it sets how many cards fill a screen.
constexpr int cardMinHeight = 64;
// Cards are made this many at a time, for at most this long per turn of the event loop.
constexpr int cardBatch = 2;
constexpr int cardSliceMs = 8;
// Room under the last card.
constexpr int listEnd = 24;
} // namespace directory_page_style

// The five views in menu order.
inline constexpr DirectoryPage::View directoryViews[] = {
    DirectoryPage::View::all, DirectoryPage::View::favorites, DirectoryPage::View::custom,
    DirectoryPage::View::sources, DirectoryPage::View::updates};

QString directoryViewLabel(DirectoryPage::View view);

// Unreachable marks are kept per origin.
inline QString directoryOriginKey(const QUrl& url)
{
    return websiteAddressText(websiteOrigin(url));
}

// Paints the filter glyph with a small drop-down arrow and, while feeds have unread entries, a dot.
class DirectoryFilterButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    bool highlighted = false;
    bool dot = false;
    QSize sizeHint() const override
    {
        return {directory_page_style::buttonSize + 16, directory_page_style::buttonSize};
    }

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace velk
