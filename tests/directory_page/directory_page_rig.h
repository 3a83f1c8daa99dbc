#pragma once

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/data/website_feed_client.h"
#include "features/web_directory/data/website_source_history.h"
#include "features/web_directory/data/website_store.h"
#include "features/web_directory/presentation/directory_page.h"
#include "features/web_directory/presentation/site_card.h"
#include "features/web_directory/presentation/website_details.h"
#include "platform/in_memory_preferences_store.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// Probes that answer when the test says so.
struct FakeProbes {
    struct Pending {
        QUrl uri;
        std::shared_ptr<QPromise<bool>> promise;
    };
    // Answered entries stay in the list, so an index is the order of starting over the whole test:
    // the third probe is 2, whatever was answered before.
    QList<Pending> pending;
    int started = 0;

    std::function<QCoro::Task<bool>(QUrl)> function()
    {
        // The capture lives in the lambda object and not in the coroutine's frame, so `this` is
        // used before the wait and not after it. From there on the coroutine needs just its own
        // future.
        return [this](QUrl uri) -> QCoro::Task<bool> {
            auto promise = std::make_shared<QPromise<bool>>();
            promise->start();
            pending.append({uri, promise});
            ++started;
            QFuture<bool> future = promise->future();
            co_await future;
            co_return future.result();
        };
    }
    // Answers one started probe; the index must exist, and each probe can be answered once,
    // because finish() closes its promise.
    void answer(int index, bool reachable)
    {
        auto promise = pending.at(index).promise;
        promise->addResult(reachable);
        promise->finish();
    }
};

// Feeds answered from a table by address (an address not listed fails); never the network. While
// gated, every fetch waits for release().
class DirectoryTestFeeds : public WebsiteFeedClient {
public:
    QHash<QString, QList<WebsiteUpdate>> answers;
    QStringList requested;
    bool gated = false;

    // The answer is looked up when the fetch starts, so changing the table during a gated wait has
    // no effect on it. A cancelled fetch reports that first, even if its address is not listed.
    QCoro::Task<QList<WebsiteUpdate>> fetch(QUrl url) override
    {
        // Nothing of the client is touched after the wait: the page may be gone by then.
        const QString address = url.toString();
        requested.append(address);
        // Sharing the counter lets the coroutine compare epochs after the client has been
        // destroyed.
        const std::shared_ptr<quint64> epochs = m_epoch;
        const quint64 epoch = *epochs;
        const std::optional<QList<WebsiteUpdate>> answer =
            answers.contains(address) ? std::optional(answers.value(address)) : std::nullopt;
        if (gated) {
            // This copy keeps the latch alive while waiting, because release() puts a new one in
            // the member.
            auto gate = m_gate;
            auto opening = qCoro(gate.get(), &velk::detail::WebsiteUpdatesLatch::opened);
            co_await std::move(opening);
        }
        if (epoch != *epochs)
            throw std::runtime_error("cancelled");
        if (!answer)
            throw std::runtime_error("unavailable");
        co_return *answer;
    }

    void cancel() override
    {
        // The epoch must change before the gate opens. A fetch that started at 0 then wakes to
        // find 1 and throws; the other way round it could still return its answer.
        ++*m_epoch;
        release();
    }

    void release()
    {
        // The new gate is in place before the old one opens, so a fetch started by a woken one
        // waits for the next release. `gated` itself stays as it was.
        auto gate = std::move(m_gate);
        m_gate = makeGate();
        gate->arrive();
    }

private:
    static std::shared_ptr<velk::detail::WebsiteUpdatesLatch> makeGate()
    {
        auto gate = std::make_shared<velk::detail::WebsiteUpdatesLatch>();
        // One arrival is expected, the single arrive() in release().
        gate->pending = 1;
        return gate;
    }
    std::shared_ptr<velk::detail::WebsiteUpdatesLatch> m_gate = makeGate();
    std::shared_ptr<quint64> m_epoch = std::make_shared<quint64>(0);
};

// A shown window with the navigator, the message bar and the page as its root.
struct DirectoryRig {
    std::shared_ptr<InMemoryPreferencesStore> store = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<WebsiteSourceHistory> history = std::make_unique<WebsiteSourceHistory>(store);
    std::unique_ptr<ObservableValue<std::optional<QString>>> query =
        std::make_unique<ObservableValue<std::optional<QString>>>(std::nullopt);
    std::unique_ptr<ObservableValue<std::optional<std::function<void()>>>> addAction =
        std::make_unique<ObservableValue<std::optional<std::function<void()>>>>(std::nullopt);
    std::unique_ptr<ObservableValue<bool>> active = std::make_unique<ObservableValue<bool>>(true);
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::unique_ptr<AppLifecycle> lifecycle = std::make_unique<AppLifecycle>();
    FakeProbes probes;
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(*Instant::fromCivil(2026, 3, 5, 10, 0, 0, 0, Instant::Utc));
    // The page's feed client; it stays owned by the page.
    DirectoryTestFeeds* feeds = nullptr;
    // Copied into the client when the page asks for one, as is the flag below. Later changes have
    // to go through `feeds`.
    QHash<QString, QList<WebsiteUpdate>> feedAnswers;
    bool feedsGated = false;
    QStringList handed;
    QString language = QStringLiteral("en");

    // Owns the navigator and the message bar as child widgets; the raw pointers below are of no
    // use once it is reset.
    std::unique_ptr<QWidget> window;
    PageNavigator* navigator = nullptr;
    DirectoryPage* page = nullptr;

    // Theme and language are shared by the process, so they are put back here in case an earlier
    // test changed them. A test that wants others sets them after making the rig.
    DirectoryRig()
    {
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLanguage(AppLanguage::english);
        AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));
    }
    ~DirectoryRig()
    {
        // The page holds raw pointers to the history, the observable values and the lifecycle, so
        // it goes while they still exist. Draining at the end lets queued work run before the
        // members are destroyed.
        window.reset();
        history->dispose();
        drainEvents();
    }

    // Without `show` the window (and the page) stays hidden, as the page is at start when
    // another destination is selected.
    DirectoryPage& start(bool waitForLoad = true, bool show = true)
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 700);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        new TransientMessageBar(window.get());
        DirectoryPageInputs inputs;
        inputs.searchQuery = query.get();
        inputs.addAction = addAction.get();
        inputs.history = history.get();
        inputs.onUseInAssistant = [this](const QString& address) { handed.append(address); };
        inputs.active = active.get();
        DirectoryPageServices services;
        services.preferences = store;
        services.lifecycle = lifecycle.get();
        services.links = {launcher, clipboard};
        services.timers = timers;
        services.probe = probes.function();
        services.languageCode = language;
        services.clock = clock;
        services.feeds = [this] {
            auto client = std::make_unique<DirectoryTestFeeds>();
            client->answers = feedAnswers;
            client->gated = feedsGated;
            feeds = client.get();
            return client;
        };
        page = new DirectoryPage(std::move(inputs), std::move(services));
        navigator->setRootPage(page);
        if (!show)
            return *page;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (waitForLoad) {
            // A failed load ends the wait too, so tests with failing reads do not run into the
            // timeout.
            EXPECT_TRUE(waitUntil([&] { return page->isLoaded() || page->loadFailed(); }));
        }
        return *page;
    }

    // Goes through the page's own encoding and key; call it before start() for the first load to
    // find it.
    void storePreferences(const WebsitePreferences& value)
    {
        store->putString(WebsiteStore::key, value.encode());
    }

    QStringList listedIds() const
    {
        QStringList ids;
        for (const Website& site : page->listedSites())
            ids.append(site.id);
        return ids;
    }
    bool canAdd() const { return addAction->value().has_value(); }
    // Empty both without a bar and while the bar is hidden, so a non-empty text means a message is
    // showing.
    QString message() const
    {
        auto* bar = TransientMessageBar::of(page);
        return bar && bar->isShowing() ? bar->text() : QString();
    }
};

inline Website customSite(const QString& id, const QString& name, const QString& address)
{
    Website site;
    site.id = id;
    site.name = name;
    site.address = address;
    return site;
}

// Opens a site's details with a click on its card, as a user does.
inline WebsiteDetails* openDetailsByClick(DirectoryRig& rig, const QString& id)
{
    SiteCard* card = rig.page->cardFor(id);
    EXPECT_NE(card, nullptr) << id.toStdString();
    if (!card)
        return nullptr;
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(waitUntil([&] { return rig.navigator->depth() == 1; }));
    return qobject_cast<WebsiteDetails*>(rig.navigator->topPage());
}

} // namespace velk::test
