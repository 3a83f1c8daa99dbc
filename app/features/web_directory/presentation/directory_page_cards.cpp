// Which sites the directory page lists in its view, category and search, and the cards that show
// them: the first screenfuls are built at once, the rest in short slices as they come into view.
#include "features/web_directory/presentation/directory_page.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/directory_page_parts.h"
#include "features/web_directory/presentation/directory_page_search.h"

#include "core/localization/localization.h"
#include "core/widgets/keyed_widgets.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/data/website_source_history.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_import_rule.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/presentation/site_card.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace velk {

// Shortens the built run of cards to those within one screen below the part in view. With a step
// of 100, a viewport of 800 and no scrolling, 1600 / 100 + 1 keeps 17 cards, whereas cardsWanted
// would ask for 25.
void DirectoryPage::dropFarCards()
{
    if (!m_cards)
        return;
    const int step = directory_page_style::cardMinHeight + directory_page_style::gap;
    const int viewport = std::max(m_scroll->viewport()->height(), directory_page_style::cardMinHeight);
    const int keep = std::min(m_built, (m_scroll->verticalScrollBar()->value() + 2 * viewport) / step + 1);
    if (keep >= m_built)
        return;
    m_cards->sync(m_listedKeys.mid(0, keep), [this](const QString& id) { return makeCard(id); });
    // Has to match the run just synced, since buildCards and scheduleCards decide from it what is
    // still to be made.
    m_built = keep;
}

// Turns the history's sources into sites, with the source key as the id that removeSource later
// hands back to the history. The first source with a given key wins, and without a history the
// list is empty.
QList<Website> DirectoryPage::citedSites() const
{
    QList<Website> sites;
    if (!m_inputs.history)
        return sites;
    QSet<QString> keys;
    for (const WebsiteSource& source : m_inputs.history->sources()) {
        const QString key = source.key();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        Website site;
        site.id = key;
        site.name = source.label();
        site.address = source.address();
        site.notes = source.summary();
        sites.append(site);
    }
    return sites;
}

QList<Website> DirectoryPage::viewSites(View view) const
{
    QList<Website> sites;
    switch (view) {
    case View::all: {
        QSet<QString> known;
        for (const Website& site : websiteCatalog()) {
            sites.append(site);
            known.insert(WebsiteImportRule::linkKeyText(site.uri()));
        }
        for (const Website& site : m_preferences.custom) {
            sites.append(site);
            known.insert(WebsiteImportRule::linkKeyText(site.uri()));
        }
        // Only cited sites are checked against the links already listed, so a cited page that is
        // also in the catalogue shows once, as the catalogue entry. A custom site stays even when
        // its link matches a catalogue entry.
        for (const Website& site : citedSites()) {
            const QString key = WebsiteImportRule::linkKeyText(site.uri());
            if (known.contains(key))
                continue;
            known.insert(key);
            sites.append(site);
        }
        break;
    }
    // Favourites follow catalogue and then custom order, not the order of the stored ids; an id
    // that matches no site in either is passed over.
    case View::favorites:
        for (const Website& site : websiteCatalog()) {
            if (m_preferences.favorites.contains(site.id))
                sites.append(site);
        }
        for (const Website& site : m_preferences.custom) {
            if (m_preferences.favorites.contains(site.id))
                sites.append(site);
        }
        break;
    case View::custom:
        sites = m_preferences.custom;
        break;
    case View::sources:
        sites = citedSites();
        break;
    case View::updates:
        for (const Website& site : websiteCatalog()) {
            if (site.feedUrl)
                sites.append(site);
        }
        break;
    }
    return sites;
}

bool DirectoryPage::passesCategory(const Website& site) const
{
    if (!m_category)
        return true;
    const std::optional<WebsiteCategory> filed = site.filedFeedCategory();
    // The updates view goes by the filed feed category alone. Elsewhere either match will do, so a
    // site filed under one category with another as its own is listed under both.
    if (m_view == View::updates)
        return filed == m_category;
    return filed == m_category || site.category == m_category;
}

QList<Website> DirectoryPage::listedSites() const
{
    const AppLocalizations texts = l10n();
    const QString language = languageCode();
    const QString query = m_search->text();
    QList<Website> listed;
    for (const Website& site : viewSites(m_view)) {
        if (passesCategory(site) && DirectoryPageSearch::matches(site, query, texts, language))
            listed.append(site);
    }
    return listed;
}

QSet<QString> DirectoryPage::unreachableOrigins() const
{
    QSet<QString> origins;
    for (const auto& [origin, timer] : m_unreachable)
        origins.insert(origin);
    return origins;
}

SiteCard* DirectoryPage::cardFor(const QString& id)
{
    if (!m_cards)
        return nullptr;
    // An unknown id gives -1, which is below m_built, so nothing is built for it. For index 30
    // with 12 cards built, buildCards(31) makes the cards from 12 to 30, because the built cards
    // are a run from the top without gaps.
    const qsizetype index = m_listedKeys.indexOf(id);
    if (index >= m_built) {
        buildCards(int(index) + 1);
        // Made on demand, the cards take their places now, as whoever asked for one expects
        // (the list's layout grows first, then the scroll area's content).
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return m_cards->widget(id);
}

SiteCard* DirectoryPage::makeCard(const QString& id)
{
    const Website site = m_listed.value(id);
    auto* card = new SiteCard(site, isSourceId(id), languageCode(), m_column);
    // A callback that runs after its card was destroyed finds the guard empty and does nothing.
    // The site is asked of the card at that moment, not copied here.
    QPointer<SiteCard> guard(card);
    card->onOpenDetails = [this, guard] {
        if (guard)
            m_dialogs->open(guard->website(), guard->isSource());
    };
    card->onOpenInBrowser = [this, guard] {
        if (guard)
            openInBrowser(guard, guard->website().uri());
    };
    card->onFavorite = [this, guard] {
        if (guard)
            favorite(guard->website(), guard);
    };
    setCardState(card);
    return card;
}

void DirectoryPage::setCardState(SiteCard* card)
{
    const Website& site = card->website();
    SiteCard::State state;
    state.favorite = m_preferences.favorites.contains(site.id);
    state.canFavorite = m_loaded && !m_saving;
    // Kept per origin, so one entry marks the cards of all sites that share it.
    state.unreachable = m_unreachable.count(directoryOriginKey(site.uri())) > 0;
    state.updatesView = m_view == View::updates;
    state.languageCode = languageCode();
    if (m_updates && site.feedUrl) {
        state.unread = m_updates->unreadCount(site.id);
        const QList<WebsiteUpdate> entries = m_updates->forSite(site.id);
        if (!entries.isEmpty()) {
            // The first unread entry in the store's order is shown, or the first entry when all
            // are read. For A (read), B and C (unread), the card names B under the unread label.
            const auto unread = std::find_if(entries.begin(), entries.end(),
                                             [](const WebsiteUpdate& entry) { return !entry.read; });
            const WebsiteUpdate& shown = unread != entries.end() ? *unread : entries.first();
            state.latest = (unread != entries.end() ? l10n().directoryUnread() : l10n().directoryLatest()) +
                           QStringLiteral(" · ") + shown.title;
        }
    }
    card->setState(state);
}

int DirectoryPage::cardsWanted() const
{
    // Underestimating a card's height builds a few more than needed, never too few.
    const int step = directory_page_style::cardMinHeight + directory_page_style::gap;
    // A viewport not laid out yet can report next to no height, so it counts as at least one card.
    // Scrolled to 1000 with a height of 600 and a step of 100, the result is 2800 / 100 + 1 = 29
    // cards.
    const int viewport = std::max(m_scroll->viewport()->height(), directory_page_style::cardMinHeight);
    const int below = m_scroll->verticalScrollBar()->value() + 3 * viewport;
    return below / step + 1;
}

// Extends the built run and never shortens it: a count at or below m_built changes nothing, and
// one past the end is cut to the list. m_cards must exist, which cardFor and growCards check
// beforehand.
void DirectoryPage::buildCards(int count)
{
    count = std::min(count, int(m_listedKeys.size()));
    if (count <= m_built)
        return;
    m_cards->sync(m_listedKeys.mid(0, count), [this](const QString& id) { return makeCard(id); });
    m_built = count;
}

void DirectoryPage::growCards()
{
    if (!m_cards)
        return;
    // Capped at the list's length, or the loop would wait for cards a short list cannot give.
    const int wanted = std::min(cardsWanted(), int(m_listedKeys.size()));
    QElapsedTimer spent;
    spent.start();
    // The time is looked at between batches, so a slice can overrun by one batch, and a batch can
    // go past the wanted count.
    while (m_built < wanted && spent.elapsed() < directory_page_style::cardSliceMs)
        buildCards(m_built + directory_page_style::cardBatch);
    if (m_built < wanted)
        scheduleCards();
}

void DirectoryPage::scheduleCards()
{
    if (m_growScheduled || !m_cards || m_built >= m_listedKeys.size())
        return;
    m_growScheduled = true;
    // A zero timer: input, layout and painting of the cards made so far come first.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, because growCards may have to schedule the next turn and would be turned
        // away while the flag is set.
        m_growScheduled = false;
        growCards();
    });
}

} // namespace velk
