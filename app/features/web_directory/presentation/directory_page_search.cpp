/*
 * Matches sites against typed text, builds the filter menu of views and categories, and turns the
 * text into a web search address. The menu and filterEntries() share filterItems(), which reads
 * the page's view, category and search text at each call, so both follow the same state. A choice
 * in the menu calls back into the page. Engine searches go from one table through searchAddress()
 * to openWebsite(). The view labels and the filter button's painting are here too.
 */
#include "features/web_directory/presentation/directory_page_search.h"
#include "features/web_directory/presentation/directory_page_parts.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/domain/website_catalog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

namespace velk {

namespace {

// The label is read as UTF-8, the other three as Latin-1, so those should stay plain ASCII. The
// path needs its leading slash, or QUrl finds the address invalid.
struct DirectoryEngine {
    DirectoryPage::SearchEngine engine;
    const char* label;
    const char* host;
    const char* path;
    const char* queryKey;
};

// The three engines in menu order.
constexpr DirectoryEngine directoryEngines[] = {
    {DirectoryPage::SearchEngine::baidu, "百度 · Baidu", "www.baidu.com", "/s", "wd"},
    {DirectoryPage::SearchEngine::bing, "Bing", "www.bing.com", "/search", "q"},
    {DirectoryPage::SearchEngine::google, "Google", "www.google.com", "/search", "q"},
};

// A value that is not in the table gets the first entry, Baidu, so the table must not be empty.
// The reference points into static data.
const DirectoryEngine& directoryEngine(DirectoryPage::SearchEngine engine)
{
    for (const DirectoryEngine& entry : directoryEngines) {
        if (entry.engine == engine)
            return entry;
    }
    return directoryEngines[0];
}

} // namespace

QString directoryViewLabel(DirectoryPage::View view)
{
    const AppLocalizations texts = l10n();
    switch (view) {
    case DirectoryPage::View::all:
        return texts.directoryAll();
    case DirectoryPage::View::favorites:
        return texts.directoryFavorites();
    case DirectoryPage::View::custom:
        return texts.directoryCustom();
    case DirectoryPage::View::sources:
        return texts.directoryAiSources();
    case DirectoryPage::View::updates:
        return texts.directoryUpdates();
    }
    return {};
}

// Draws everything itself without the base class, so the style adds no hover or pressed look. The
// dot comes last because it has to cover the glyph.
void DirectoryFilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = ThemeContext::of(this).scheme;
    QColor fore = highlighted ? scheme.onSecondaryContainer : scheme.onSurfaceVariant;
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.secondaryContainer);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 4, -2, -4), 12, 12);
    }
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 12, 12);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int s = directory_page_style::iconSize;
    // At the hinted width of 64 the glyph covers x 10 to 34 and the arrow 36 to 52. Right to left
    // mirrors this: the glyph covers 30 to 54 and the arrow 12 to 28.
    const QRectF glyph(rtl ? width() - 10 - s : 10, (height() - s) / 2.0, s, s);
    AppIcons::paint(painter, glyph, AppIcon::directoryFilter, fore);
    const QRectF arrow(rtl ? glyph.left() - 18 : glyph.right() + 2, (height() - 16) / 2.0, 16, 16);
    AppIcons::paint(painter, arrow, AppIcon::dropDown, fore);
    if (dot) {
        const int d = directory_page_style::badgeSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.error);
        painter.drawEllipse(QRectF(rtl ? glyph.left() : glyph.right() - d, glyph.top(), d, d));
    }
}

DirectoryPageSearch::DirectoryPageSearch(DirectoryPage* page, Controls controls,
                                         const DirectoryPageServices& services)
    : m_page(page), m_controls(controls), m_services(services)
{
}

QUrl DirectoryPageSearch::searchAddress(SearchEngine engine, const QString& text)
{
    const DirectoryEngine& entry = directoryEngine(engine);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(entry.host));
    url.setPath(QString::fromLatin1(entry.path));
    // Every reserved character of the value is encoded, "+" and "&" too; QUrlQuery would leave "+".
    const QByteArray value = QUrl::toPercentEncoding(text);
    // StrictMode takes the query as already encoded. For Bing, "C++ & Qt" becomes
    // q=C%2B%2B%20%26%20Qt, so the "&" cannot start a second parameter.
    url.setQuery(QString::fromLatin1(entry.queryKey) + QLatin1Char('=') + QString::fromLatin1(value),
                 QUrl::StrictMode);
    return url;
}

QString DirectoryPageSearch::engineLabel(SearchEngine engine)
{
    return QString::fromUtf8(directoryEngine(engine).label);
}

QUrl DirectoryPageSearch::rankingAddress()
{
    return QUrl(QStringLiteral("https://www.similarweb.com/top-websites/"));
}

// Runs three tests and stops at the first that holds: the whole query inside the site's joined
// text, every word of the query somewhere in that text, or an alias inside the query. Both sides
// are lower-cased, and a blank query matches every site.
bool DirectoryPageSearch::matches(const Website& site, const QString& rawQuery, const AppLocalizations& texts,
                                  const QString& languageCode)
{
    const QString query = rawQuery.trimmed().toLower();
    if (query.isEmpty())
        return true;
    QStringList parts{site.name, site.address, site.notes};
    if (site.notesZh)
        parts.append(*site.notesZh);
    if (site.category)
        parts.append(websiteCategoryLabel(*site.category, texts));
    if (site.feedCategory)
        parts.append(websiteCategoryLabel(*site.feedCategory, texts));
    parts.append(site.summary(languageCode));
    parts.append(site.aliases);
    const QString haystack = parts.join(QLatin1Char(' ')).toLower();
    if (haystack.contains(query))
        return true;
    // Static, so the pattern is built once. With the Unicode option \s also splits at the
    // ideographic space U+3000, common in Chinese typing.
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = query.split(blanks, Qt::SkipEmptyParts);
    // On the text "docs for qt" the query "qt docs" fails the test above but passes here, since
    // both words occur. all_of is true for an empty list, hence the isEmpty check.
    if (!pieces.isEmpty() && std::all_of(pieces.begin(), pieces.end(),
                                         [&](const QString& piece) { return haystack.contains(piece); }))
        return true;
    // The reverse direction: an alias "gh" finds its site for the query "gh issues" even if
    // "issues" occurs nowhere in its text. An empty alias is skipped because every string contains
    // it.
    return std::any_of(site.aliases.begin(), site.aliases.end(), [&](const QString& alias) {
        return !alias.isEmpty() && query.contains(alias.toLower());
    });
}

// The order matters beyond looks: openFilterMenu() treats a choice as an index into this list, so
// a divider takes a place in it too, with an empty action.
QList<DirectoryPageSearch::FilterItem> DirectoryPageSearch::filterItems() const
{
    using View = DirectoryPage::View;
    // Listing changes nothing; the actions change the page when an entry is chosen.
    DirectoryPage* page = m_page;
    const View shown = page->view();
    const std::optional<WebsiteCategory> chosen = page->category();
    QList<FilterItem> items;
    for (View view : directoryViews)
        items.append({{directoryViewLabel(view), view == shown}, [page, view] { page->chooseView(view); }});
    // Offered only on the unfiltered page: all sites, no category, blank search. It is never
    // checked, since it opens a web page and is no state of this one.
    if (shown == View::all && !chosen && m_controls.search->text().trimmed().isEmpty())
        items.append({{l10n().directoryPopularity(), false, AppIcon::openInNew},
                      [page] { page->search().openRanking(); }});
    if (shown == View::all || shown == View::favorites || shown == View::updates) {
        items.append({AppMenuEntry::line(), {}});
        items.append(
            {{l10n().directoryAllCategories(), !chosen}, [page] { page->chooseCategory(std::nullopt); }});
        for (WebsiteCategory category : websiteCategories) {
            if (shown == View::updates) {
                // In the updates view a category is listed only if some catalog site has a feed
                // filed under it; the other two views list every category.
                const auto& catalog = websiteCatalog();
                const bool filed = std::any_of(catalog.begin(), catalog.end(), [&](const Website& site) {
                    return site.feedUrl && site.filedFeedCategory() == category;
                });
                if (!filed)
                    continue;
            }
            items.append({{websiteCategoryLabel(category, l10n()), chosen == category},
                          [page, category] { page->chooseCategory(category); }});
        }
    }
    return items;
}

QList<QPair<QString, bool>> DirectoryPageSearch::filterEntries() const
{
    QList<QPair<QString, bool>> entries;
    for (const FilterItem& item : filterItems())
        entries.append({item.entry.label, item.entry.checked});
    return entries;
}

void DirectoryPageSearch::openFilterMenu()
{
    // The callback holds its own copy of this list, so an index still names the entry the user saw
    // even if the page's state changes while the menu is open.
    QList<FilterItem> items = filterItems();
    QList<AppMenuEntry> entries;
    for (const FilterItem& item : std::as_const(items))
        entries.append(item.entry);
    QPointer<DirectoryPage> self(m_page);
    QWidget* menu = openAppMenu(m_controls.filter, entries, [self, items](int chosen) {
        if (chosen < 0 || chosen >= items.size() || !items.at(chosen).choose)
            return;
        // Run from the event loop, once the menu has gone.
        QMetaObject::invokeMethod(
            self,
            [self, choose = items.at(chosen).choose] {
                if (self)
                    choose();
            },
            Qt::QueuedConnection);
    });
    menu->setObjectName(QStringLiteral("directoryFilterMenu"));
    // Held in a QPointer, so filterMenu() gives none by itself once the menu is deleted.
    m_filterMenu = menu;
}

void DirectoryPageSearch::openEngineMenu()
{
    // The text is taken when the menu opens and captured by each action, so later changes to the
    // field do not alter what is searched.
    const QString text = m_controls.search->text().trimmed();
    if (text.isEmpty())
        return;
    auto* menu = new QMenu(m_page);
    menu->setObjectName(QStringLiteral("directoryEngineMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 16px; }")
                            .arg(directory_page_style::menuEntryHeight - 16));
    for (const DirectoryEngine& entry : directoryEngines) {
        const SearchEngine engine = entry.engine;
        QAction* action = menu->addAction(escapeMnemonic(QString::fromUtf8(entry.label)));
        QObject::connect(action, &QAction::triggered, m_page, [this, engine, text] {
            m_controls.search->clearFocus();
            openWebsite(m_page, searchAddress(engine, text), m_services.links);
        });
    }
    // Inside the window, above the button when there is no room under it.
    menu->popup(appMenuGeometry(m_controls.webSearch, menu->sizeHint()).topLeft());
}

void DirectoryPageSearch::openWebSearch(SearchEngine engine)
{
    const QString text = m_controls.search->text().trimmed();
    if (text.isEmpty())
        return;
    m_controls.search->clearFocus();
    // The returned task is not awaited: a QCoro task starts at once and runs on after its handle
    // is gone.
    openWebsite(m_page, searchAddress(engine, text), m_services.links);
}

void DirectoryPageSearch::openRanking()
{
    openWebsite(m_page, rankingAddress(), m_services.links);
}

} // namespace velk
