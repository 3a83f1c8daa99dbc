/*
 * Opens a WebsiteArticlePage on a client that uses no network, so a test decides when and how each
 * fetch ends. The rig, the client and every suspended fetch share one Shared object, which keeps
 * the counts readable after the page is gone. Call open() before answer(): the gate exists only
 * once a fetch has started.
 */
#pragma once

#include "core/design/theme_context.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/presentation/website_article_page.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimeZone>
#include <QUrl>

#include <memory>
#include <optional>

namespace velk::test {

// A loaded article page whose fetches wait until the test answers them.
// Answers every fetch when told to, with a text or with nothing; counts fetches and cancels.
class ArticlePageTestClient : public WebsiteArticleClient {
public:
    // Holds the gate of the latest fetch only; a retry replaces it.
    struct Shared {
        int fetches = 0;
        int cancels = 0;
        std::shared_ptr<velk::detail::WebsiteUpdatesLatch> gate;
        std::optional<QString> answer;
    };
    explicit ArticlePageTestClient(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    QCoro::Task<std::optional<QString>> fetch(QUrl) override
    {
        // Owned by the coroutine itself, since the page and this client may be destroyed while it
        // waits. Members must not be used after the wait.
        auto shared = m_shared;
        ++shared->fetches;
        shared->gate = std::make_shared<velk::detail::WebsiteUpdatesLatch>();
        shared->gate->pending = 1;
        // Keeps this fetch's latch alive if a later fetch replaces the shared one.
        auto gate = shared->gate;
        auto opening = qCoro(gate.get(), &velk::detail::WebsiteUpdatesLatch::opened);
        co_await std::move(opening);
        co_return shared->answer;
    }
    // Only counts: a waiting fetch stays suspended until its gate opens.
    void cancel() override { ++m_shared->cancels; }

private:
    std::shared_ptr<Shared> m_shared;
};

inline WebsiteUpdate articlePageTestEntry(const QString& address, bool withBody = false)
{
    WebsiteUpdate entry;
    entry.url = QUrl(address);
    entry.title = QStringLiteral("A new release with <b>markup</b> in its title");
    entry.summary = QStringLiteral("What changed, in short.\n\nAnd a second paragraph.");
    entry.published = *Instant::fromCivil(2024, 3, 5, 10, 30, 0, 0, Instant::Utc);
    // A page with a body starts no fetch, so answer() has no gate to open.
    if (withBody)
        entry.body = QStringLiteral("Body from the feed.");
    return entry;
}

struct ArticlePageTestRig {
    std::shared_ptr<ArticlePageTestClient::Shared> shared = std::make_shared<ArticlePageTestClient::Shared>();
    std::unique_ptr<WebsiteArticlePage> page;
    QTimeZone zone = QTimeZone::utc();

    void open(const WebsiteUpdate& entry)
    {
        page = std::make_unique<WebsiteArticlePage>(
            entry, QStringLiteral("The Site"),
            WebsiteLinkServices{std::make_shared<FakeUrlLauncher>(), std::make_shared<FakeClipboard>()}, zone,
            std::make_unique<ArticlePageTestClient>(shared));
        page->resize(720, 720);
        page->show();
    }
    void answer(std::optional<QString> text)
    {
        // Set before the gate opens, because the fetch reads it on resuming.
        shared->answer = std::move(text);
        shared->gate->arrive();
        QCoreApplication::processEvents();
    }
};

} // namespace velk::test
