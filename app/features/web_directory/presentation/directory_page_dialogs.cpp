// The directory's pages and dialogs: site details, the editor, deleting, the import and the reader.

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

JsonValue directorySourceMap(const QString& address, const QString& name)
{
    return JsonValue::object({{QStringLiteral("url"), address}, {QStringLiteral("title"), name}});
}

} // namespace

Website DirectoryPage::siteShownFor(const Website& given) const
{
    if (given.category || isSourceId(given.id))
        return given;
    for (const Website& site : m_preferences.custom) {
        if (site.id == given.id)
            return site;
    }
    return given;
}

QCoro::Task<> DirectoryPage::open(Website site, bool isSource)
{
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        co_return;
    QPointer<DirectoryPage> self(this);
    WebsiteDetails::Inputs initial;
    initial.website = site;
    initial.isSource = isSource;
    initial.languageCode = languageCode();
    auto* details = new WebsiteDetails(initial);
    QPointer<WebsiteDetails> guard(details);
    details->setProperty("velkGivenSiteId", site.id);
    auto inputsFor = [self, site, isSource, guard]() {
        WebsiteDetails::Inputs inputs;
        DirectoryPage* page = self.data();
        inputs.website = page->siteShownFor(site);
        inputs.isSource = isSource;
        inputs.languageCode = page->languageCode();
        inputs.favorite = page->m_preferences.favorites.contains(site.id);
        const Website shown = inputs.website;
        if (!isSource && page->m_loaded && !page->m_saving)
            inputs.onFavorite = [self, shown, guard] {
                if (self)
                    self->favorite(shown, guard);
            };
        if (!isSource && !page->m_saving && !shown.category)
            inputs.onEdit = [self, shown, guard] {
                if (self)
                    self->edit(guard.data(), shown);
            };
        if (isSource)
            inputs.onDelete = [self, shown, guard] {
                if (self)
                    self->removeSource(shown, guard.data());
            };
        else if (!page->m_saving && !shown.category)
            inputs.onDelete = [self, shown, guard] {
                if (self)
                    self->deleteWebsite(shown, guard.data());
            };
        inputs.onOpen = [self, shown, guard] {
            if (self && guard)
                self->openInBrowser(guard, shown.uri());
        };
        inputs.onUseInAssistant = [self, shown] {
            if (self)
                self->useInAssistant(shown);
        };
        inputs.onCopy = [self, shown, guard] {
            if (self && self->m_services.links.clipboard)
                directoryCopyAddress(self->m_services.links.clipboard, shown.address,
                                     QPointer<QWidget>(guard.data()));
        };
        if (!isSource && shown.feedUrl && page->m_updates) {
            inputs.updates = page->m_updates;
            inputs.onRefresh = [self, shown] {
                if (self && self->m_updates)
                    self->m_updates->refresh({shown}, shown.id);
            };
            inputs.onCancelRefresh = [self] {
                if (self && self->m_updates)
                    self->m_updates->cancel();
            };
            inputs.onReadArticle = [self, shown, guard](const WebsiteUpdate& update) {
                if (self && guard)
                    self->readArticle(guard, shown, update);
            };
        }
        inputs.onOpenSource = [self, shown, guard] {
            if (!self || !guard)
                return;
            if (const auto url = websiteUri(shown.officialSourceAddress()))
                confirmOpenWebsite(guard, *url, self->m_services.links);
        };
        return inputs;
    };
    details->setInputs(inputsFor());
    details->onBack = [guard] {
        if (guard)
            if (PageNavigator* nav = PageNavigator::of(guard))
                if (nav->isOnTop(guard))
                    nav->pop();
    };
    connect(this, &DirectoryPage::stateChanged, details,
            [details, inputsFor] { details->setInputs(inputsFor()); });
    m_details.append(guard);
    navigator->push(QStringLiteral("websiteDetails"), details);
    if (!isSource && site.feedUrl && m_updates) {
        const QString id = site.id;
        // Closing the details stops a refresh started for this site, never one of the whole list.
        connect(details, &QObject::destroyed, this, [this, id] {
            // Not from inside the details' destructor: the cancel notifies every open details page.
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    if (m_updates)
                        m_updates->cancel(id);
                },
                Qt::QueuedConnection);
        });
        QCoro::Task<> refreshing = refreshWhenDue(site, QPointer<QWidget>(guard.data()));
        co_await std::move(refreshing);
    }
}

QCoro::Task<> DirectoryPage::refreshWhenDue(Website site, QPointer<QWidget> details)
{
    QPointer<DirectoryPage> self(this);
    QPointer<WebsiteUpdates> updates(m_updates);
    QCoro::Task<> loading = updates->load();
    co_await std::move(loading);
    if (!self || !*m_alive || !updates || !details)
        co_return;
    const bool active = !m_inputs.active || m_inputs.active->value();
    PageNavigator* navigator = PageNavigator::of(details);
    if (!active || !m_foreground || !navigator || !navigator->isOnTop(details))
        co_return;
    const std::optional<Instant> checked = updates->checkedAt(site.id);
    const Instant now = m_services.clock->now();
    const qint64 dueAfter = std::chrono::duration_cast<std::chrono::microseconds>(kRefreshAfter).count();
    // A stored time ahead of now (the zone or daylight saving changed since) counts as due, or
    // the site would not refresh by itself for hours.
    const bool due = !checked || *checked > now || now.microsecondsSince(*checked) >= dueAfter;
    if (!due)
        co_return;
    // Refused by the store when a refresh already runs.
    QCoro::Task<> refreshing = updates->refresh({siteShownFor(site)}, site.id);
    Q_UNUSED(refreshing);
}

QCoro::Task<> DirectoryPage::addWebsite()
{
    QCoro::Task<> editing = edit(QPointer<QWidget>(this), std::nullopt);
    co_await std::move(editing);
}

QCoro::Task<> DirectoryPage::edit(QPointer<QWidget> context, std::optional<Website> website)
{
    if (!context)
        co_return;
    QPointer<DirectoryPage> self(this);
    const bool adding = !website;
    QCoro::Task<std::optional<Website>> asking = WebsiteEditor::ask(context, std::move(website));
    const std::optional<Website> result = co_await std::move(asking);
    if (!result || !self || !context)
        co_return;
    QList<Website> custom = m_preferences.custom;
    auto it = std::find_if(custom.begin(), custom.end(),
                           [&](const Website& site) { return site.id == result->id; });
    if (it != custom.end())
        *it = *result;
    else
        custom.append(*result);
    QCoro::Task<bool> saving = persist(m_preferences.copyWith(std::nullopt, custom), context);
    const bool saved = co_await std::move(saving);
    if (saved && self && adding)
        showCustomWebsites();
}

QCoro::Task<> DirectoryPage::deleteWebsite(Website website, QPointer<QWidget> context)
{
    if (!context)
        co_return;
    QPointer<DirectoryPage> self(this);
    QCoro::Task<bool> asking =
        confirmToolChange(context, l10n().personalConfirmDelete(), l10n().personalDelete());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !context)
        co_return;
    QList<Website> custom = m_preferences.custom;
    custom.erase(std::remove_if(custom.begin(), custom.end(),
                                [&](const Website& site) { return site.id == website.id; }),
                 custom.end());
    QStringList favorites = m_preferences.favorites;
    favorites.removeAll(website.id);
    QCoro::Task<bool> saving = persist(WebsitePreferences{favorites, custom}, context);
    const bool saved = co_await std::move(saving);
    if (saved && context) {
        if (PageNavigator* navigator = PageNavigator::of(context); navigator && navigator->isOnTop(context))
            navigator->pop();
    }
}

QCoro::Task<> DirectoryPage::removeSource(Website website, QPointer<QWidget> context)
{
    if (!context || !m_inputs.history)
        co_return;
    QPointer<DirectoryPage> self(this);
    QPointer<WebsiteSourceHistory> history(m_inputs.history);
    QCoro::Task<bool> asking =
        confirmToolChange(context, l10n().personalConfirmDelete(), l10n().personalDelete());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context || !history)
        co_return;
    bool removed = false;
    try {
        QCoro::Task<> removing = history->remove(website.id);
        co_await std::move(removing);
        removed = true;
    } catch (...) {
        reportError(std::current_exception(), QStringLiteral("web directory: removing a cited source"));
    }
    if (!context)
        co_return;
    if (!removed) {
        TransientMessageBar::show(context, l10n().personalSaveFailed());
        co_return;
    }
    if (PageNavigator* navigator = PageNavigator::of(context); navigator && navigator->isOnTop(context))
        navigator->pop();
}

QCoro::Task<> DirectoryPage::useInAssistant(Website website)
{
    QPointer<DirectoryPage> self(this);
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
    if (self && self->m_inputs.onUseInAssistant)
        self->m_inputs.onUseInAssistant(address);
}

void DirectoryPage::readArticle(QWidget* context, Website site, WebsiteUpdate update)
{
    if (!update.read && m_updates)
        m_updates->markRead(site.id, update.url);
    PageNavigator* navigator = PageNavigator::of(context ? context : this);
    if (!navigator)
        return;
    navigator->push(QStringLiteral("websiteArticle"),
                    new WebsiteArticlePage(update, site.name, m_services.links));
}

QCoro::Task<> DirectoryPage::importWebsites(QPointer<QWidget> context)
{
    if (!context || !m_loaded || m_saving)
        co_return;
    QPointer<DirectoryPage> self(this);
    QList<Website> known = websiteCatalog();
    known.append(m_preferences.custom);
    WebsiteImportDialog::Save save =
        [self, context](QList<WebsiteCollectedLink> links) -> QCoro::Task<std::optional<int>> {
        if (!self)
            co_return std::nullopt;
        QCoro::Task<std::optional<int>> saving = self->saveImportedLinks(std::move(links), context);
        co_return co_await std::move(saving);
    };
    QCoro::Task<std::optional<int>> asking =
        WebsiteImportDialog::ask(context, WebsiteImportRule::knownLinks(known), std::move(save),
                                 m_services.httpClient ? HttpClient(*m_services.httpClient) : HttpClient());
    const std::optional<int> count = co_await std::move(asking);
    if (!count || !self || !context || !context->isVisible())
        co_return;
    showCustomWebsites();
    TransientMessageBar::show(context, l10n().directoryImportSaved(*count));
}

QCoro::Task<std::optional<int>> DirectoryPage::saveImportedLinks(QList<WebsiteCollectedLink> links,
                                                                 QPointer<QWidget> context)
{
    if (!context)
        co_return std::nullopt;
    QList<Website> current = websiteCatalog();
    current.append(m_preferences.custom);
    QSet<QString> known = WebsiteImportRule::knownLinks(current);
    QList<Website> fresh;
    for (const WebsiteCollectedLink& link : links) {
        const QString key = WebsiteImportRule::linkKeyText(link.url);
        if (known.contains(key))
            continue;
        known.insert(key);
        Website site;
        site.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        site.name = link.name;
        site.address = websiteAddressText(link.url);
        fresh.append(site);
    }
    if (fresh.isEmpty())
        co_return 0;
    QList<Website> custom = m_preferences.custom;
    custom.append(fresh);
    const int count = int(fresh.size());
    QCoro::Task<bool> saving = persist(m_preferences.copyWith(std::nullopt, custom), context, false);
    const bool saved = co_await std::move(saving);
    co_return saved ? std::optional<int>(count) : std::nullopt;
}

} // namespace velk
