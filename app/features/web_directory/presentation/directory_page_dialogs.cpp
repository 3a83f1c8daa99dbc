/*
 * Runs the directory's dialogs and pushed pages as coroutines: site details, the editor, deletion,
 * feed articles, the import and the hand-over to the assistant. Changes to custom sites are made
 * on a copy of the page's preferences and go through its persist, while cited sources are changed
 * in the history. The details page gets its content and handlers from one function, run again at
 * each stateChanged of the directory page. Since page, dialog or context can vanish during a wait,
 * the coroutines hold guarded pointers and test them, often with the shared alive flag, before
 * going on.
 */
#include "features/web_directory/presentation/directory_page_dialogs.h"

#include "core/app_services/transient_message_bar.h"
#include "features/web_directory/presentation/directory_page.h"

#include "core/app_services/page_navigator.h"
#include "core/localization/localization.h"
#include "core/system/error_reporter.h"
#include "core/time/clock.h"
#include "core/widgets/tool_feedback.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/data/website_source_history.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_import_rule.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/domain/website_uri.h"
#include "features/web_directory/presentation/website_article_page.h"
#include "features/web_directory/presentation/website_details.h"
#include "features/web_directory/presentation/website_editor.h"
#include "features/web_directory/presentation/website_import_dialog.h"
#include "platform/clipboard.h"
#include "platform/http/http_client.h"

#include <QUuid>

namespace velk {

namespace {

// Takes its arguments by value because the caller drops the task and the coroutine may outlast the
// call. A failed write is reported without a message to the user; a successful one is announced
// only if the context still exists and is visible.
QCoro::Task<> directoryCopyAddress(std::shared_ptr<Clipboard> clipboard, QString address,
                                   QPointer<QWidget> context)
{
    try {
        QCoro::Task<> writing = clipboard->setText(address);
        co_await std::move(writing);
    } catch (...) {
        reportError(std::current_exception(), QStringLiteral("web directory: copying an address"));
        co_return;
    }
    if (context && context->isVisible())
        TransientMessageBar::show(context, l10n().toolCopied());
}

// Builds the record in the shape useInAssistant passes to WebsiteSource::restore.
JsonValue directorySourceMap(const QString& address, const QString& name)
{
    return JsonValue::object({{QStringLiteral("url"), address}, {QStringLiteral("title"), name}});
}

} // namespace

DirectoryPageDialogs::DirectoryPageDialogs(DirectoryPage* page, const DirectoryPageInputs& inputs,
                                           const DirectoryPageServices& services, std::shared_ptr<bool> alive)
    : m_page(page), m_inputs(inputs), m_services(services), m_alive(std::move(alive))
{
}

// Finds the present version of a custom site by its id, so a details page opened with an older
// copy follows later edits. Sites with a category and cited sources come back as given, and so
// does a custom site that is no longer stored.
Website DirectoryPageDialogs::siteShownFor(const Website& given) const
{
    if (given.category || m_page->isSourceId(given.id))
        return given;
    for (const Website& site : m_page->preferences().custom) {
        if (site.id == given.id)
            return site;
    }
    return given;
}

// Pushes the details page first and looks at the feed afterwards, so the page is up while the
// stored entries load. Without a navigator around the directory page nothing happens.
QCoro::Task<> DirectoryPageDialogs::open(Website site, bool isSource)
{
    PageNavigator* navigator = PageNavigator::of(m_page);
    if (!navigator)
        co_return;
    QPointer<DirectoryPage> self(m_page);
    WebsiteDetails::Inputs initial;
    initial.website = site;
    initial.isSource = isSource;
    initial.languageCode = m_page->languageCode();
    auto* details = new WebsiteDetails(initial);
    // The handlers need a pointer to the details page, so it is created with bare inputs and
    // receives the full set from inputsFor further down.
    QPointer<WebsiteDetails> guard(details);
    details->setProperty("velkGivenSiteId", site.id);
    // Called once below and then from the page's own signal. Handlers that do not apply at the
    // moment stay empty, and the next stateChanged fills them in, for example when a save has
    // ended.
    auto inputsFor = [self, site, isSource, guard, links = m_services.links]() {
        WebsiteDetails::Inputs inputs;
        DirectoryPage* page = self.data();
        inputs.website = page->dialogs().siteShownFor(site);
        inputs.isSource = isSource;
        inputs.languageCode = page->languageCode();
        inputs.favorite = page->preferences().favorites.contains(site.id);
        const Website shown = inputs.website;
        if (!isSource && page->isLoaded() && !page->isSaving())
            inputs.onFavorite = [self, shown, guard] {
                if (self)
                    self->favorite(shown, guard);
            };
        // A category marks a catalogue entry, which can be neither edited nor deleted. Both
        // actions also wait for a running save, because each would store a whole new set of
        // preferences.
        if (!isSource && !page->isSaving() && !shown.category)
            inputs.onEdit = [self, shown, guard] {
                if (self)
                    self->dialogs().edit(guard.data(), shown);
            };
        // Removing a cited source touches the history and not the preferences, so a running save
        // does not hold it back.
        if (isSource)
            inputs.onDelete = [self, shown, guard] {
                if (self)
                    self->dialogs().removeSource(shown, guard.data());
            };
        else if (!page->isSaving() && !shown.category)
            inputs.onDelete = [self, shown, guard] {
                if (self)
                    self->dialogs().deleteWebsite(shown, guard.data());
            };
        inputs.onOpen = [self, shown, guard] {
            if (self && guard)
                self->openInBrowser(guard, shown.uri());
        };
        inputs.onUseInAssistant = [self, shown] {
            if (self)
                self->dialogs().useInAssistant(shown);
        };
        inputs.onCopy = [self, shown, guard, links] {
            if (self && links.clipboard)
                directoryCopyAddress(links.clipboard, shown.address, QPointer<QWidget>(guard.data()));
        };
        if (!isSource && shown.feedUrl && page->updates()) {
            inputs.updates = page->updates();
            inputs.onRefresh = [self, shown] {
                if (self && self->updates())
                    self->updates()->refresh({shown}, shown.id);
            };
            // Passes no site id, unlike the cancel sent when the details page is closed.
            inputs.onCancelRefresh = [self] {
                if (self && self->updates())
                    self->updates()->cancel();
            };
            inputs.onReadArticle = [self, shown, guard](const WebsiteUpdate& update) {
                if (self && guard)
                    self->dialogs().readArticle(guard, shown, update);
            };
        }
        inputs.onOpenSource = [self, shown, guard, links] {
            if (!self || !guard)
                return;
            // An address that yields no URL leaves the action without effect.
            if (const auto url = websiteUri(shown.officialSourceAddress()))
                confirmOpenWebsite(guard, *url, links);
        };
        return inputs;
    };
    details->setInputs(inputsFor());
    // Pops only while this page is on top; otherwise a second back press could take away the page
    // beneath or one opened above it.
    details->onBack = [guard] {
        if (guard)
            if (PageNavigator* nav = PageNavigator::of(guard))
                if (nav->isOnTop(guard))
                    nav->pop();
    };
    // With the details page as the receiver the connection ends when that page is destroyed, so
    // the plain pointer in the lambda is not used after that.
    QObject::connect(m_page, &DirectoryPage::stateChanged, details,
                     [details, inputsFor] { details->setInputs(inputsFor()); });
    navigator->push(QStringLiteral("websiteDetails"), details);
    if (!isSource && site.feedUrl && m_page->updates()) {
        const QString id = site.id;
        // The directory page is the receiver of both the connection and the queued call, so
        // neither runs once it is gone.
        DirectoryPage* page = m_page;
        // Closing the details stops a refresh started for this site, never one of the whole list.
        QObject::connect(details, &QObject::destroyed, page, [page, id] {
            // Not from inside the details' destructor: the cancel notifies every open details page.
            QMetaObject::invokeMethod(
                page,
                [page, id] {
                    if (page->updates())
                        page->updates()->cancel(id);
                },
                Qt::QueuedConnection);
        });
        QCoro::Task<> refreshing = refreshWhenDue(site, QPointer<QWidget>(guard.data()));
        co_await std::move(refreshing);
    }
}

// Refreshes one site's feed if its last check is too old and the user is still looking at it. The
// page's update store must exist, which open checks before the call.
QCoro::Task<> DirectoryPageDialogs::refreshWhenDue(Website site, QPointer<QWidget> details)
{
    QPointer<DirectoryPage> self(m_page);
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<WebsiteUpdates> updates(m_page->updates());
    QCoro::Task<> loading = updates->load();
    co_await std::move(loading);
    // The members of this object belong to the page, so they may be read again only after these
    // tests.
    if (!self || !*alive || !updates || !details)
        co_return;
    // Without an active input the directory counts as active. Loading may have taken a while, so
    // the details page must still be on top and the app in the foreground, or no request is made.
    const bool active = !m_inputs.active || m_inputs.active->value();
    PageNavigator* navigator = PageNavigator::of(details);
    if (!active || !m_page->isForeground() || !navigator || !navigator->isOnTop(details))
        co_return;
    const std::optional<Instant> checked = updates->checkedAt(site.id);
    const Instant now = m_services.clock->now();
    // The limit of 300 seconds becomes 300,000,000 microseconds. A feed checked at 12:00:00 is not
    // yet due at 12:04:59 and is due at 12:05:00, as the comparison includes the limit itself.
    const qint64 dueAfter =
        std::chrono::duration_cast<std::chrono::microseconds>(DirectoryPage::kRefreshAfter).count();
    // A stored time ahead of now (the zone or daylight saving changed since) counts as due, or
    // the site would not refresh by itself for hours.
    const bool due = !checked || *checked > now || now.microsecondsSince(*checked) >= dueAfter;
    if (!due)
        co_return;
    // Refused by the store when a refresh already runs.
    QCoro::Task<> refreshing = updates->refresh({siteShownFor(site)}, site.id);
    // Not awaited: the task has started already and runs on after its handle is dropped.
    Q_UNUSED(refreshing);
}

QCoro::Task<> DirectoryPageDialogs::addWebsite()
{
    QCoro::Task<> editing = edit(QPointer<QWidget>(m_page), std::nullopt);
    co_await std::move(editing);
}

// Serves both adding and editing: without a website the editor starts a new one. Leaving the
// editor without a result changes nothing.
QCoro::Task<> DirectoryPageDialogs::edit(QPointer<QWidget> context, std::optional<Website> website)
{
    if (!context)
        co_return;
    QPointer<DirectoryPage> self(m_page);
    const std::shared_ptr<bool> alive = m_alive;
    // Read before the website is moved into the editor call.
    const bool adding = !website;
    QCoro::Task<std::optional<Website>> asking = WebsiteEditor::ask(context, std::move(website));
    const std::optional<Website> result = co_await std::move(asking);
    if (!result || !self || !*alive || !context)
        co_return;
    // Copied after the editor has closed, so changes stored while it was open are kept. A known id
    // is replaced in its place and an unknown one goes to the end, which also brings back a site
    // deleted in the meantime.
    QList<Website> custom = m_page->preferences().custom;
    auto it = std::find_if(custom.begin(), custom.end(),
                           [&](const Website& site) { return site.id == result->id; });
    if (it != custom.end())
        *it = *result;
    else
        custom.append(*result);
    QCoro::Task<bool> saving = self->persist(self->preferences().copyWith(std::nullopt, custom), context);
    const bool saved = co_await std::move(saving);
    // Only an added site switches to the custom view, where it can be seen; after an edit the view
    // stays as it was.
    if (saved && self && *alive && adding)
        self->showCustomWebsites();
}

// Asks first, then removes the site and its favourite mark in a single save, so no favourite id is
// left pointing to a site that is gone.
QCoro::Task<> DirectoryPageDialogs::deleteWebsite(Website website, QPointer<QWidget> context)
{
    if (!context)
        co_return;
    QPointer<DirectoryPage> self(m_page);
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asking =
        confirmToolChange(context, l10n().personalConfirmDelete(), l10n().personalDelete(), website.name);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !*alive || !context)
        co_return;
    QList<Website> custom = self->preferences().custom;
    custom.erase(std::remove_if(custom.begin(), custom.end(),
                                [&](const Website& site) { return site.id == website.id; }),
                 custom.end());
    QStringList favorites = self->preferences().favorites;
    favorites.removeAll(website.id);
    QCoro::Task<bool> saving = self->persist(WebsitePreferences{favorites, custom}, context);
    const bool saved = co_await std::move(saving);
    // After a failed save the details page stays open. After a successful one it closes, unless
    // another page has come to lie on top of it.
    if (saved && context) {
        if (PageNavigator* navigator = PageNavigator::of(context); navigator && navigator->isOnTop(context))
            navigator->pop();
    }
}

// After the question this works with the history and the context alone, so it guards those two and
// not the directory page.
QCoro::Task<> DirectoryPageDialogs::removeSource(Website website, QPointer<QWidget> context)
{
    if (!context || !m_inputs.history)
        co_return;
    QPointer<WebsiteSourceHistory> history(m_inputs.history);
    QCoro::Task<bool> asking =
        confirmToolChange(context, l10n().personalConfirmDelete(), l10n().personalDelete(), website.name);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context || !history)
        co_return;
    bool removed = false;
    try {
        // The id of a cited site is its source key, as set in citedSites.
        QCoro::Task<> removing = history->remove(website.id);
        co_await std::move(removing);
        removed = true;
    } catch (...) {
        reportError(std::current_exception(), QStringLiteral("web directory: removing a cited source"));
    }
    // The removal was another wait, so the context is tested again before it is used for a message
    // or to find the navigator.
    if (!context)
        co_return;
    if (!removed) {
        TransientMessageBar::show(context, l10n().personalSaveFailed());
        co_return;
    }
    if (PageNavigator* navigator = PageNavigator::of(context); navigator && navigator->isOnTop(context))
        navigator->pop();
}

// Records the site as a source and then hands its address to the assistant. A failed recording
// shows a message but does not stop the hand-over, and a site that gives no valid source is handed
// over unrecorded.
QCoro::Task<> DirectoryPageDialogs::useInAssistant(Website website)
{
    QPointer<DirectoryPage> self(m_page);
    const std::shared_ptr<bool> alive = m_alive;
    // Taken now: the hand-over runs after the record is stored.
    const auto onUseInAssistant = m_inputs.onUseInAssistant;
    QPointer<WebsiteSourceHistory> history(m_inputs.history);
    const QString address = website.address;
    const JsonValue map = directorySourceMap(address, website.name);
    if (const std::optional<WebsiteSource> source = WebsiteSource::restore(map); source && history) {
        bool recorded = false;
        try {
            QList<WebsiteSource> one;
            one.append(*source);
            QCoro::Task<> recording = history->record(std::move(one), true);
            co_await std::move(recording);
            recorded = true;
        } catch (...) {
            reportError(std::current_exception(),
                        QStringLiteral("web directory: recording a site for the assistant"));
        }
        if (!recorded && self)
            TransientMessageBar::show(self, l10n().personalSaveFailed());
    }
    if (self && *alive && onUseInAssistant)
        onUseInAssistant(address);
}

// Marks an unread entry as read before looking for the navigator, so it counts as read even if no
// article page can be opened. Without a context the directory page's navigator is used.
void DirectoryPageDialogs::readArticle(QWidget* context, Website site, WebsiteUpdate update)
{
    if (!update.read && m_page->updates())
        m_page->updates()->markRead(site.id, update.url);
    PageNavigator* navigator = PageNavigator::of(context ? context : m_page);
    if (!navigator)
        return;
    navigator->push(
        QStringLiteral("websiteArticle"),
        new WebsiteArticlePage(update, site.name, m_services.links, m_services.clock->localZone()));
}

// Starts only when the stored lists are loaded and no save is running, because both the known
// links and the later save build on those lists.
QCoro::Task<> DirectoryPageDialogs::importWebsites(QPointer<QWidget> context)
{
    if (!context || !m_page->isLoaded() || m_page->isSaving())
        co_return;
    QPointer<DirectoryPage> self(m_page);
    const std::shared_ptr<bool> alive = m_alive;
    QList<Website> known = websiteCatalog();
    known.append(m_page->preferences().custom);
    // A lambda's captures live in the function object and not in the coroutine's frame, so they
    // are read before the wait and not after it.
    WebsiteImportDialog::Save save =
        [self, alive, context](QList<WebsiteCollectedLink> links) -> QCoro::Task<std::optional<int>> {
        if (!self || !*alive)
            co_return std::nullopt;
        QCoro::Task<std::optional<int>> saving = self->dialogs().saveImportedLinks(std::move(links), context);
        co_return co_await std::move(saving);
    };
    QCoro::Task<std::optional<int>> asking =
        WebsiteImportDialog::ask(context, WebsiteImportRule::knownLinks(known), std::move(save),
                                 m_services.httpClient ? HttpClient(*m_services.httpClient) : HttpClient());
    const std::optional<int> count = co_await std::move(asking);
    // Tests whether there is a count, not its value: a result of 0 still leads to the custom view
    // and the message, while no result ends here.
    if (!count || !self || !*alive || !context || !context->isVisible())
        co_return;
    self->showCustomWebsites();
    TransientMessageBar::show(context, l10n().directoryImportSaved(*count));
}

// Adds the links that are neither in the catalogue nor among the custom sites and returns how
// many. 0 means there was nothing new and nothing was saved; no value means the context was gone
// or the save failed.
QCoro::Task<std::optional<int>> DirectoryPageDialogs::saveImportedLinks(QList<WebsiteCollectedLink> links,
                                                                        QPointer<QWidget> context)
{
    if (!context)
        co_return std::nullopt;
    QList<Website> current = websiteCatalog();
    current.append(m_page->preferences().custom);
    QSet<QString> known = WebsiteImportRule::knownLinks(current);
    QList<Website> fresh;
    for (const WebsiteCollectedLink& link : links) {
        const QString key = WebsiteImportRule::linkKeyText(link.url);
        if (known.contains(key))
            continue;
        // Also catches repeats within the batch: with A known and the links A, B and B, a single
        // site is added and the result is 1.
        known.insert(key);
        Website site;
        site.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        site.name = link.name;
        site.address = websiteAddressText(link.url);
        fresh.append(site);
    }
    if (fresh.isEmpty())
        co_return 0;
    QList<Website> custom = m_page->preferences().custom;
    custom.append(fresh);
    const int count = int(fresh.size());
    // The last argument keeps persist from showing an error itself; a failure goes back to the
    // import dialog as a missing count.
    QCoro::Task<bool> saving =
        m_page->persist(m_page->preferences().copyWith(std::nullopt, custom), context, false);
    const bool saved = co_await std::move(saving);
    co_return saved ? std::optional<int>(count) : std::nullopt;
}

} // namespace velk
