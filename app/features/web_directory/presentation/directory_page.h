#pragma once

#include "core/system/observable_value.h"
#include "core/widgets/keyed_widgets.h"
#include "features/web_directory/domain/website.h"
#include "features/web_directory/domain/website_preferences.h"
#include "features/web_directory/presentation/open_website.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class AppLifecycle;
class AppSwitch;
class Clock;
class DirectoryPageDialogs;
class DirectoryPageSearch;
class HttpClient;
class PreferencesStore;
class SiteCard;
class TimerHandle;
class TimerSource;
class WebsiteReachability;
class WebsiteSourceHistory;
class WebsiteFeedClient;
class WebsiteUpdates;
class UpdateStatus;

// The five values the home page hands the directory.
struct DirectoryPageInputs {
    // A search handed over by the assistant; every later value that is not none is shown.
    ObservableValue<std::optional<QString>>* searchQuery = nullptr;
    // Where the page puts its add-site action while adding is possible.
    ObservableValue<std::optional<std::function<void()>>>* addAction = nullptr;
    WebsiteSourceHistory* history = nullptr;
    std::function<void(const QString& address)> onUseInAssistant;
    ObservableValue<bool>* active = nullptr;
};

// What the page runs on. Everything left empty falls back to the real thing where there is one.
struct DirectoryPageServices {
    std::shared_ptr<PreferencesStore> preferences;
    QPointer<AppLifecycle> lifecycle;
    WebsiteLinkServices links;
    std::shared_ptr<const HttpClient> httpClient;
    std::shared_ptr<TimerSource> timers;
    // Favourites and custom sites; WebsiteStore over `preferences` unless set (tests).
    std::function<QCoro::Task<WebsitePreferences>()> loadPreferences;
    std::function<QCoro::Task<>(WebsitePreferences)> savePreferences;
    // Whether an origin answers; WebsiteReachability unless set (tests).
    std::function<QCoro::Task<bool>(QUrl)> probe;
    // The language whose descriptions and labels the page matches; the UI language when empty.
    QString languageCode;
    // Where "now" comes from for the feed checks; the system clock unless set (tests).
    std::shared_ptr<const Clock> clock;
    // The feed client of the page's update store; one over `httpClient` unless set (tests).
    std::function<std::unique_ptr<WebsiteFeedClient>()> feeds;
};

// The web directory: catalogue, custom and cited sites in five views, with a category filter, a
// search, site cards, a details page and the editor for one's own sites.
class DirectoryPage : public QWidget {
    Q_OBJECT
public:
    enum class View { all, favorites, custom, sources, updates };
    enum class SearchEngine { baidu, bing, google };

    static constexpr int kMaxWidth = 1024;
    static constexpr std::chrono::seconds kUnreachableFor{300};
    // A site's feed counts as due when its last check is this old (or lies ahead of now).
    static constexpr std::chrono::seconds kRefreshAfter{300};
    // From this width on the import button shares the search row's line.
    static constexpr int kImportInlineWidth = 600;

    DirectoryPage(DirectoryPageInputs inputs, DirectoryPageServices services, QWidget* parent = nullptr);
    ~DirectoryPage() override;

    // State, for the page's own parts and for tests.
    // Whether the page was ever shown; until then it holds no cards and reads nothing.
    bool wasShown() const { return m_everShown; }
    View view() const { return m_view; }
    std::optional<WebsiteCategory> category() const { return m_category; }
    void chooseView(View view);
    void chooseCategory(std::optional<WebsiteCategory> category);
    QString searchText() const;
    void setSearchText(const QString& text);
    const WebsitePreferences& preferences() const { return m_preferences; }
    bool isLoaded() const { return m_loaded; }
    bool loadFailed() const { return m_loadFailed; }
    bool isSaving() const { return m_saving; }
    bool isForeground() const { return m_foreground; }
    // The sites listed now, in order, and whether each is a cited source.
    QList<Website> listedSites() const;
    bool isSourceId(const QString& id) const { return id.startsWith(QStringLiteral("ai:")); }
    QSet<QString> unreachableOrigins() const;
    int runningProbes() const { return int(m_checking.size()); }
    // The card of a listed site. Cards are built as the list scrolls towards them; asking for one
    // further down builds it (and those before it) now.
    SiteCard* cardFor(const QString& id);
    // How many of the listed sites have a card yet, from the top of the list.
    int builtCards() const { return m_built; }
    // Whether more cards are due on the next turn of the event loop.
    bool isBuildingCards() const { return m_growScheduled; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* filterButton() const { return m_filter; }
    QWidget* emptyBlock() const { return m_empty; }
    QWidget* retryButton() const { return m_retry; }
    // Why the stored sites did not load, beside the retry button; empty while they did.
    QString loadFailureText() const;
    // The page's feed entries; none until the page was first shown.
    WebsiteUpdates* updates() const { return m_updates; }
    QToolButton* refreshButton() const { return m_refresh; }
    UpdateStatus* updateStatus() const { return m_status; }
    AppSwitch* automaticSwitch() const { return m_switch; }
    QWidget* sourcesRetryButton() const { return m_sourcesRetry; }
    QPushButton* toolbarImportButton() const { return m_import; }
    // Whether the filter button carries the dot: some catalogue entry has unread entries.
    bool showsUnreadDot() const;
    bool sourcesFailed() const { return m_sourcesFailed; }
    bool isSwitching() const { return m_switching; }
    // The language whose descriptions and labels the page matches.
    QString languageCode() const;

    // The page's parts: its pages and dialogs, and its search with the filter and engine menus.
    DirectoryPageDialogs& dialogs() const { return *m_dialogs; }
    DirectoryPageSearch& search() const { return *m_searchPart; }

    // Operations of the cards, the details page and the editor.
    QCoro::Task<bool> persist(WebsitePreferences preferences, QPointer<QWidget> context,
                              bool showError = true);
    QCoro::Task<> load();
    QCoro::Task<> openInBrowser(QWidget* context, QUrl uri);
    QCoro::Task<> checkReachability(QUrl uri);
    void favorite(const Website& website, QWidget* context);
    QCoro::Task<> loadSources();
    QCoro::Task<> setAutomatic(bool value);
    // Refreshes the feeds of the sites the updates view lists.
    void refreshListed();
    void showCustomWebsites();

    // The add button of the app bar runs this.
    void runAddAction();

signals:
    // Preferences, saving or history changed: open details pages follow.
    void stateChanged();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Filtered;
    void refresh();
    // One refresh on a later event-loop turn for any number of asks before it: the updates and the
    // cited sources finish loading with the stored lists at the first show, and each would
    // otherwise rebuild the listing in the same pause.
    void requestRefresh();
    void syncAddAction();
    void applySearch();
    void suspendUpdates();
    void activeChanged();
    QList<Website> viewSites(View view) const;
    QList<Website> citedSites() const;
    bool passesCategory(const Website& site) const;
    void rebuildToolbar();
    void rebuildEmpty(bool show);
    SiteCard* makeCard(const QString& id);
    void setCardState(SiteCard* card);
    // Cards enough to fill the list to two screens below the part in view.
    int cardsWanted() const;
    // Builds the cards of the first `count` listed sites.
    void buildCards(int count);
    // Builds further cards until the wanted ones exist or the slice's time is spent, then
    // leaves the rest to the next turn of the event loop.
    void growCards();
    void scheduleCards();
    // Once the page is left: drops the cards beyond the part in view and a screen below it
    // (they are built again as the list comes towards them).
    void dropFarCards();
    void placeImport();
    void applyInsets();

    DirectoryPageInputs m_inputs;
    DirectoryPageServices m_services;
    std::function<void()> m_cancelProbes;

    WebsitePreferences m_preferences;
    bool m_saving = false;
    bool m_loaded = false;
    bool m_loadFailed = false;
    // The failed load found the record itself unreadable, rather than the file.
    bool m_recordUnreadable = false;
    bool m_foreground = true;
    bool m_active = false;
    bool m_everShown = false;
    bool m_refreshRequested = false;
    bool m_switching = false;
    bool m_sourcesFailed = false;
    WebsiteUpdates* m_updates = nullptr;
    View m_view = View::all;
    std::optional<WebsiteCategory> m_category;
    QSet<QString> m_checking;
    std::map<QString, std::unique_ptr<TimerHandle>> m_unreachable;
    QHash<QString, Website> m_listed;
    QList<QString> m_listedKeys;
    int m_built = 0;
    bool m_growScheduled = false;
    // Bumped at destruction so that late results of awaited steps are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QToolButton* m_filter = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchIcon = nullptr;
    QToolButton* m_webSearch = nullptr;
    QToolButton* m_refresh = nullptr;
    QHBoxLayout* m_searchLine = nullptr;
    QHBoxLayout* m_importBelow = nullptr;
    QPushButton* m_import = nullptr;
    QWidget* m_sourcesBlock = nullptr;
    AppSwitch* m_switch = nullptr;
    QWidget* m_sourcesRetry = nullptr;
    UpdateStatus* m_status = nullptr;
    QWidget* m_retry = nullptr;
    QLabel* m_loadFailure = nullptr;
    QVBoxLayout* m_emptyHolder = nullptr;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    std::unique_ptr<KeyedWidgets<QString, SiteCard>> m_cards;
    std::unique_ptr<DirectoryPageDialogs> m_dialogs;
    std::unique_ptr<DirectoryPageSearch> m_searchPart;
};

} // namespace velk
