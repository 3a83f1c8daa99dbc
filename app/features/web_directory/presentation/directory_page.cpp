/*
 * Shows a searchable list of websites as cards, with views, categories, favourites, feed updates
 * and cited sources. The constructor fills in services left empty and lays out the controls; the
 * cards, the feed checks and the loading of stored lists start at the first show. Handlers change
 * a few members, such as the view, category, loaded record and busy flags, and then call
 * refresh(), which derives the cards and controls from them. Loads, saves and probes are
 * coroutines that may resume after the page is gone, so they test a QPointer before touching
 * members again. Changes to the stored record go through persist(), which lets one save run at a
 * time.
 */
#include "features/web_directory/presentation/directory_page.h"
#include "core/app_services/transient_message_bar.h"
#include "features/web_directory/presentation/directory_page_dialogs.h"
#include "features/web_directory/presentation/directory_page_parts.h"
#include "features/web_directory/presentation/directory_page_search.h"

#include "core/app_services/app_lifecycle.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_layout.h"
#include "core/design/app_style.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/system/error_reporter.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/centred_column_layout.h"
#include "core/widgets/clear_field_action.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/data/website_feed_client.h"
#include "features/web_directory/data/website_reachability.h"
#include "features/web_directory/data/website_source_history.h"
#include "features/web_directory/data/website_store.h"
#include "features/web_directory/domain/website_catalog.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/domain/website_uri.h"
#include "features/web_directory/presentation/site_card.h"
#include "features/web_directory/presentation/website_update_views.h"
#include "platform/http/http_client.h"
#include "platform/preferences_store.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace velk {

namespace {

// Keeps the reachability checker alive for as long as a probe of it runs.
QCoro::Task<bool> directoryProbe(std::shared_ptr<WebsiteReachability> reachability, QUrl uri)
{
    QCoro::Task<bool> checking = reachability->check(uri);
    co_return co_await std::move(checking);
}

QCoro::Task<WebsitePreferences> directoryStoreLoad(std::shared_ptr<PreferencesStore> preferences)
{
    // The store is a local of this coroutine, so it lives in the coroutine's frame until the load
    // has finished. Returning store.load() directly from a plain function would destroy the store
    // while its task could still be waiting.
    const WebsiteStore store(preferences);
    QCoro::Task<WebsitePreferences> loading = store.load();
    co_return co_await std::move(loading);
}

QCoro::Task<> directoryStoreSave(std::shared_ptr<PreferencesStore> preferences, WebsitePreferences value)
{
    // As in the load above, the frame keeps both the store and the shared preferences alive until
    // the write ends, even if the page that asked for it has been destroyed.
    const WebsiteStore store(preferences);
    QCoro::Task<> saving = store.save(std::move(value));
    co_await std::move(saving);
}

} // namespace

DirectoryPage::DirectoryPage(DirectoryPageInputs inputs, DirectoryPageServices services, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("directoryPage"));
    // The gaps in the services are filled before the dialogs and the search part are made further
    // down, because both are handed m_services. A default added later must also come before them.
    if (!m_services.timers)
        m_services.timers = std::make_shared<QtTimerSource>();
    if (!m_services.clock)
        m_services.clock = std::make_shared<SystemClock>();
    if (!m_services.feeds) {
        auto client = m_services.httpClient;
        // Captures the client by value and not the page, so the factory does not depend on the
        // page's lifetime. Without a client it falls back to a default HttpClient.
        m_services.feeds = [client] {
            return std::make_unique<WebsiteFeedClient>(client ? HttpClient(*client) : HttpClient());
        };
    }
    // Load and save are set as a pair, decided by the load alone. A caller that brings its own
    // must therefore supply both, or its save is replaced here.
    if (!m_services.loadPreferences) {
        auto preferences = m_services.preferences;
        m_services.loadPreferences = [preferences] { return directoryStoreLoad(preferences); };
        m_services.savePreferences = [preferences](WebsitePreferences value) {
            return directoryStoreSave(preferences, std::move(value));
        };
    }
    if (!m_services.probe) {
        // Made on the first probe: a page never opened holds no checker.
        auto reachability = std::make_shared<std::shared_ptr<WebsiteReachability>>();
        auto client = m_services.httpClient;
        // The outer shared pointer is a slot common to this lambda and the cancel lambda below.
        // The probe fills it on its first call, and the cancel then sees the same checker; with a
        // plain shared pointer each lambda would hold its own, still empty copy.
        m_services.probe = [reachability, client](QUrl uri) {
            if (!*reachability)
                *reachability =
                    std::make_shared<WebsiteReachability>(client ? HttpClient(*client) : HttpClient());
            return directoryProbe(*reachability, std::move(uri));
        };
        // Set only along with the default probe. A probe passed in by the caller leaves this
        // empty, which is why the destructor tests it before calling.
        m_cancelProbes = [reachability] {
            if (*reachability)
                (*reachability)->cancel();
        };
    }
    m_dialogs = std::make_unique<DirectoryPageDialogs>(this, m_inputs, m_services, m_alive);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("directoryList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // A bar that came and went would change the viewport's width, from which applyInsets() takes
    // the side insets, so the column would shift whenever the list grew past the view or shrank
    // back.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    auto* content = new QWidget(m_scroll);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(kMaxWidth);
    // The whole width up to the maximum, laid out for the width it is shown at (also after the
    // window changed size while another destination was on screen).
    new CentredColumnLayout(m_column, kMaxWidth, content);
    // The import button moves beside or under the search row by the column's own width.
    m_column->installEventFilter(this);
    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(0);
    m_columnLayout = column;
    applyInsets();

    // The search row.
    auto* row = new QHBoxLayout;
    row->setSpacing(directory_page_style::gap);
    auto* filter = new DirectoryFilterButton(m_column);
    filter->setObjectName(QStringLiteral("directoryFilter"));
    filter->setFixedSize(filter->sizeHint());
    m_filter = filter;
    // m_searchPart is still null here. It is made below, once the three controls it works on
    // exist, and is looked up only when the button is clicked.
    connect(m_filter, &QToolButton::clicked, this, [this] { m_searchPart->openFilterMenu(); });
    row->addWidget(m_filter);
    m_search = new QLineEdit(m_column);
    m_search->setObjectName(QStringLiteral("directorySearch"));
    addClearAction(m_search);
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(40);
    // Typing filters the list directly, with no submit step. Code that changes the text also lands
    // here, but only if the text really differs, so callers that need a refresh in either case
    // call refresh() themselves.
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_search->clearFocus(); });
    row->addWidget(m_search, 1);
    m_webSearch = new QToolButton(m_column);
    m_webSearch->setObjectName(QStringLiteral("directoryWebSearch"));
    m_webSearch->setAutoRaise(true);
    m_webSearch->setFixedSize(directory_page_style::buttonSize, directory_page_style::buttonSize);
    m_webSearch->setIconSize(QSize(directory_page_style::iconSize, directory_page_style::iconSize));
    connect(m_webSearch, &QToolButton::clicked, this, [this] { m_searchPart->openEngineMenu(); });
    row->addWidget(m_webSearch);
    m_searchPart = std::make_unique<DirectoryPageSearch>(
        this, DirectoryPageSearch::Controls{m_filter, m_search, m_webSearch}, m_services);
    m_refresh = new QToolButton(m_column);
    m_refresh->setObjectName(QStringLiteral("directoryRefresh"));
    m_refresh->setFixedSize(directory_page_style::buttonSize, directory_page_style::buttonSize);
    m_refresh->setIconSize(QSize(directory_page_style::iconSize, directory_page_style::iconSize));
    // One button with two roles. The test is the same one refresh() uses to choose between the
    // cancel and the refresh icon, so the two must change together.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_updates && m_updates->refreshing())
            m_updates->cancel();
        else
            refreshListed();
    });
    m_refresh->hide();
    row->addWidget(m_refresh);
    m_searchLine = new QHBoxLayout;
    m_searchLine->setSpacing(directory_page_style::gap);
    m_searchLine->addLayout(row, 1);
    m_import = new QPushButton(m_column);
    m_import->setObjectName(QStringLiteral("directoryImport"));
    AppButtonStyles::setKind(m_import, ButtonKind::tonal);
    m_import->setAutoDefault(false);
    connect(m_import, &QPushButton::clicked, this,
            [this] { m_dialogs->importWebsites(QPointer<QWidget>(this)); });
    m_import->hide();
    m_searchLine->addWidget(m_import);
    column->addLayout(m_searchLine);
    // The second home of the import button, for narrow columns. The leading stretch pushes the
    // button to the end of the line; placeImport() moves it between this layout and m_searchLine.
    m_importBelow = new QHBoxLayout;
    m_importBelow->setContentsMargins(0, 0, 0, 0);
    m_importBelow->addStretch(1);
    column->addLayout(m_importBelow);
    column->addSpacing(directory_page_style::gap);

    // The sources view: the switch for saving cited sites, and a retry after a failed load.
    m_sourcesBlock = new QWidget(m_column);
    m_sourcesBlock->setObjectName(QStringLiteral("directorySourcesBlock"));
    auto* sources = new QVBoxLayout(m_sourcesBlock);
    sources->setContentsMargins(0, 0, 0, directory_page_style::gap);
    sources->setSpacing(0);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(directory_page_style::gap * 2);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    auto* switchTitle = new QLabel(m_sourcesBlock);
    switchTitle->setObjectName(QStringLiteral("directoryAutoSourcesTitle"));
    switchTitle->setTextFormat(Qt::PlainText);
    switchTitle->setWordWrap(true);
    auto* switchHelp = new QLabel(m_sourcesBlock);
    switchHelp->setObjectName(QStringLiteral("directoryAutoSourcesHelp"));
    switchHelp->setTextFormat(Qt::PlainText);
    switchHelp->setWordWrap(true);
    switchTexts->addWidget(switchTitle);
    switchTexts->addWidget(switchHelp);
    switchRow->addLayout(switchTexts, 1);
    m_switch = new AppSwitch(m_sourcesBlock);
    m_switch->setObjectName(QStringLiteral("directoryAutoSources"));
    switchTitle->setBuddy(m_switch);
    connect(m_switch, &AppSwitch::clicked, this, [this](bool on) { setAutomatic(on); });
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    sources->addLayout(switchRow);
    auto* sourcesRetry = new QPushButton(m_sourcesBlock);
    sourcesRetry->setObjectName(QStringLiteral("directorySourcesRetry"));
    AppButtonStyles::setKind(sourcesRetry, ButtonKind::text);
    sourcesRetry->setAutoDefault(false);
    connect(sourcesRetry, &QPushButton::clicked, this, [this] { loadSources(); });
    sourcesRetry->hide();
    m_sourcesRetry = sourcesRetry;
    sources->addWidget(sourcesRetry, 0, Qt::AlignLeading);
    m_sourcesBlock->hide();
    column->addWidget(m_sourcesBlock);

    // The updates view: the state of the feed checks of the listed sites.
    m_status = new UpdateStatus(m_column);
    column->addWidget(m_status);

    // A retry alone does not say what failed or where: the line above it does.
    m_loadFailure = new QLabel(m_column);
    m_loadFailure->setObjectName(QStringLiteral("directoryLoadFailure"));
    m_loadFailure->setTextFormat(Qt::PlainText);
    m_loadFailure->setWordWrap(true);
    m_loadFailure->hide();
    column->addWidget(m_loadFailure);
    auto* retry = new QPushButton(m_column);
    retry->setObjectName(QStringLiteral("directoryRetry"));
    AppButtonStyles::setKind(retry, ButtonKind::text);
    retry->setAutoDefault(false);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    retry->hide();
    m_retry = retry;
    column->addWidget(retry, 0, Qt::AlignLeading);
    m_emptyHolder = new QVBoxLayout;
    m_emptyHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_emptyHolder);
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(directory_page_style::gap);
    column->addLayout(m_cardsLayout);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Cards further down are built as the list moves towards them.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &DirectoryPage::scheduleCards);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &DirectoryPage::scheduleCards);

    // Start.
    if (m_inputs.searchQuery)
        connect(m_inputs.searchQuery, &ObservableNotifier::changed, this, &DirectoryPage::applySearch);
    if (m_inputs.history)
        connect(m_inputs.history, &WebsiteSourceHistory::changed, this, [this] {
            requestRefresh();
            emit stateChanged();
        });
    if (m_services.lifecycle) {
        // Resuming only sets the flag and starts no feed check by itself. Being hidden or paused
        // cancels a running check; other states change nothing.
        connect(m_services.lifecycle, &AppLifecycle::changed, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed)
                m_foreground = true;
            else if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused)
                suspendUpdates();
        });
    }
    if (m_inputs.active) {
        // Read before the connection is made, so that the first change is compared with the real
        // starting value in activeChanged().
        m_active = m_inputs.active->value();
        connect(m_inputs.active, &ObservableNotifier::changed, this, &DirectoryPage::activeChanged);
    }
    bindRetranslate(this, [this] {
        m_search->setPlaceholderText(l10n().directorySearch());
        m_search->setAccessibleName(l10n().directorySearch());
        m_webSearch->setToolTip(plainToolTip(l10n().directorySearchWeb()));
        m_webSearch->setAccessibleName(l10n().directorySearchWeb());
        static_cast<QPushButton*>(m_retry)->setText(escapeMnemonic(l10n().toolRetry()));
        static_cast<QPushButton*>(m_sourcesRetry)->setText(escapeMnemonic(l10n().toolRetry()));
        m_import->setText(escapeMnemonic(l10n().directoryImport()));
        m_switch->setAccessibleName(l10n().directoryAutoSources());
        if (auto* title = m_sourcesBlock->findChild<QLabel*>(QStringLiteral("directoryAutoSourcesTitle")))
            title->setText(l10n().directoryAutoSources());
        if (auto* help = m_sourcesBlock->findChild<QLabel*>(QStringLiteral("directoryAutoSourcesHelp")))
            help->setText(l10n().directoryAutoSourcesHelp());
        // Tooltips, the category label and the empty block take their texts inside refresh(), so a
        // language change has to pass through it as well. Until the first show this call returns
        // early.
        refresh();
    });
    syncAddAction();
    // The cards, the stored lists and everything that reads or probes wait for the first show:
    // the home page makes this page at start although it opens elsewhere.
}

// The first show does the work left out of the constructor, and later shows only ask for cards
// again. The order matters: the update checker and the card container must exist before refresh(),
// which draws the page from whatever is known before the loads deliver.
void DirectoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_everShown) {
        // Cards dropped when the page was left come back near the view.
        scheduleCards();
        return;
    }
    m_everShown = true;
    m_updates = new WebsiteUpdates(m_services.preferences, m_services.clock, m_services.feeds(), this);
    connect(m_updates, &WebsiteUpdates::changed, this, [this] {
        requestRefresh();
        emit stateChanged();
    });
    // refresh() returns at once while this is null, so creating it is what switches the page's
    // drawing on. Every earlier call, such as one caused by a search text set before the first
    // show, had no effect beyond the stored text.
    m_cards = std::make_unique<KeyedWidgets<QString, SiteCard>>(m_cardsLayout);
    placeImport();
    refresh();
    load();
    m_updates->load();
    // A page shown while inactive skips the cited sources. activeChanged() loads them once the
    // page turns active, as m_everShown is set by then.
    if (m_active)
        loadSources();
}

void DirectoryPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // On a later turn: a hide may come from inside a card's own handler.
    QTimer::singleShot(0, this, [this] {
        // The page may have been shown again before this turn came round, in which case its cards
        // are needed and stay.
        if (!isVisible())
            dropFarCards();
    });
}

// A taller page brings more cards into view, so the cards are scheduled too. The column gets its
// own size from the scroll area's layout, perhaps after this call; eventFilter() then places the
// import button once more for the final width.
void DirectoryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyInsets();
    placeImport();
    scheduleCards();
}

bool DirectoryPage::event(QEvent* event)
{
    // The height covered by something floating over the page arrives as a dynamic property set
    // from outside. Qt reports such a change only through this event, so without this branch the
    // bottom margin would stay as it was until the next resize.
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
            AppLayout::kBottomObstructionProperty)
        applyInsets();
    return QWidget::event(event);
}

void DirectoryPage::applyInsets()
{
    // The insets follow the width the page is shown at, and the list ends with room for whatever
    // floats over the page's bottom edge, so its last card scrolls clear of it.
    const int inset = int(AppLayout::pageInsets(m_scroll->viewport()->width()));
    // A property that was never set converts to 0, and a negative value is raised to 0. With 60
    // set, the list ends listEnd + 60 above the bottom of its content.
    const int obstruction = qMax(0, property(AppLayout::kBottomObstructionProperty).toInt());
    m_columnLayout->setContentsMargins(inset, directory_page_style::gap, inset,
                                       directory_page_style::listEnd + obstruction);
}

bool DirectoryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_column && event->type() == QEvent::Resize)
        placeImport();
    // The event is only observed. Passing on the base result leaves the column to handle its own
    // resize as usual.
    return QWidget::eventFilter(watched, event);
}

void DirectoryPage::placeImport()
{
    // Beside the search row when there is room, else under it at the end.
    const int width = m_column->width();
    const bool beside = width >= kImportInlineWidth;
    const bool inLine = m_searchLine->indexOf(m_import) >= 0;
    // The layouts are touched only when the button really has to change sides. This runs on every
    // resize of the column and at every refresh, and moving the button each time would invalidate
    // the layout again and again.
    if (beside != inLine) {
        if (inLine) {
            m_searchLine->removeWidget(m_import);
            m_importBelow->addWidget(m_import);
        } else {
            m_importBelow->removeWidget(m_import);
            m_searchLine->addWidget(m_import);
        }
    }
    // Beside the search row the button may take at most a third of the column, so a long
    // translation cannot squeeze the search field: a column 900 wide, if that is enough for the
    // inline place, allows 300. Under the row the limit is lifted.
    m_import->setMaximumWidth(beside ? std::max(1, width / 3) : QWIDGETSIZE_MAX);
    // The gap is added only when the button is below the row and not hidden, so an empty line
    // takes no space. isHidden() is used because isVisible() is also false for every child while
    // the page itself is not on screen.
    m_importBelow->setContentsMargins(0, !beside && !m_import->isHidden() ? directory_page_style::gap : 0, 0,
                                      0);
}

DirectoryPage::~DirectoryPage()
{
    *m_alive = false;
    // The alive flag above is cleared first because cancelling may resume a waiting coroutine
    // right here. A QPointer to the page is still set while this body runs, as Qt clears it only
    // in the base class destructors, so the flag is what tells such a coroutine to stop.
    if (m_updates)
        m_updates->dispose();
    if (m_cancelProbes)
        m_cancelProbes();
    m_unreachable.clear();
}

// A code passed in with the services wins over the language of the running localization.
QString DirectoryPage::languageCode() const
{
    if (!m_services.languageCode.isEmpty())
        return m_services.languageCode;
    return Localization::instance().locale().language();
}

QString DirectoryPage::searchText() const
{
    return m_search->text();
}

void DirectoryPage::setSearchText(const QString& text)
{
    m_search->setText(text);
}

// Leaving the updates view stops a running feed check; choosing the updates view again while in it
// does not. The category is dropped with every choice of view, while the search text is kept.
void DirectoryPage::chooseView(View view)
{
    if (m_view == View::updates && view != View::updates && m_updates)
        m_updates->cancel();
    m_view = view;
    m_category.reset();
    refresh();
}

void DirectoryPage::chooseCategory(std::optional<WebsiteCategory> category)
{
    m_category = category;
    refresh();
}

void DirectoryPage::showCustomWebsites()
{
    m_view = View::custom;
    m_category.reset();
    // Clearing a text that was not empty already refreshes through textChanged, so the view and
    // the category must be set before it. The refresh below covers a field that was already empty,
    // which sends no signal.
    m_search->clear();
    refresh();
}

void DirectoryPage::suspendUpdates()
{
    m_foreground = false;
    if (m_updates)
        m_updates->cancel();
}

// Reacts to the change of state and not to the notification itself: becoming active loads the
// sources, becoming inactive cancels a feed check, and a notification with the same value does
// neither.
void DirectoryPage::activeChanged()
{
    const bool active = m_inputs.active->value();
    const bool was = m_active;
    m_active = active;
    // Before the first show the show itself loads the sources.
    if (active && !was && m_everShown)
        loadSources();
    if (!active && was && m_updates)
        m_updates->cancel();
}

// Offers the add command to whoever holds the shared value, only while the record is loaded and no
// save runs, which are the conditions persist() requires. It must be called after each change of
// m_loaded or m_saving, or the offered command and the page's state drift apart.
void DirectoryPage::syncAddAction()
{
    if (!m_inputs.addAction)
        return;
    if (m_loaded && !m_saving) {
        // The function is stored outside the page and can be called after the page is destroyed,
        // so it holds a QPointer and then does nothing.
        QPointer<DirectoryPage> self(this);
        m_inputs.addAction->setValue(std::function<void()>([self] {
            if (self)
                self->runAddAction();
        }));
    } else if (m_inputs.addAction->value()) {
        m_inputs.addAction->setValue(std::nullopt);
    }
}

// Takes over a search requested from outside. An unset value leaves the page as it is; otherwise
// the view and category go back to everything first, so that an earlier filter does not hide
// matches.
void DirectoryPage::applySearch()
{
    if (!m_inputs.searchQuery || !m_inputs.searchQuery->value())
        return;
    m_view = View::all;
    m_category.reset();
    m_search->setText(*m_inputs.searchQuery->value());
    refresh();
}

void DirectoryPage::runAddAction()
{
    m_dialogs->addWebsite();
}

// Runs at the first show and again from the retry button. Success replaces the whole record and
// clears the failure; failure leaves m_preferences and m_loaded untouched and only chooses the
// message to show.
QCoro::Task<> DirectoryPage::load()
{
    QPointer<DirectoryPage> self(this);
    try {
        QCoro::Task<WebsitePreferences> loading = m_services.loadPreferences();
        WebsitePreferences value = co_await std::move(loading);
        if (!self)
            co_return;
        m_preferences = std::move(value);
        m_loaded = true;
        m_loadFailed = false;
        refresh();
        emit stateChanged();
        syncAddAction();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Reported before the check of the page, because a failed load is worth a report even when
        // nobody is left to show it to.
        reportError(failure, QStringLiteral("web directory: loading favourites and own sites"));
        if (!self)
            co_return;
        m_loadFailed = true;
        m_recordUnreadable = false;
        try {
            // Thrown again only to sort it by type. Both types caught below mean that the contents
            // could not be understood, and loadFailureText() has another message for any other
            // failure.
            std::rethrow_exception(failure);
        } catch (const WebsiteStoreFormatError&) {
            m_recordUnreadable = true;
        } catch (const PreferencesUnreadableError&) {
            m_recordUnreadable = true;
        } catch (...) {
            // The file itself could not be read.
        }
        refresh();
    }
}

// Saves a complete record and adopts it only after the write succeeded, so a failed save leaves
// the page showing what it had before. The result is false when the write failed or was never
// started.
QCoro::Task<bool> DirectoryPage::persist(WebsitePreferences preferences, QPointer<QWidget> context,
                                         bool showError)
{
    // Callers build the new record from m_preferences. Two saves at once would both start from the
    // same old record, and the later one would undo the earlier one's change, so a second request
    // is turned away instead of queued.
    if (!m_loaded || m_saving)
        co_return false;
    QPointer<DirectoryPage> self(this);
    // Read before the wait, as the message below depends only on the context widget and may be
    // shown when the page is already gone.
    const QString failed = l10n().personalSaveFailed();
    m_saving = true;
    syncAddAction();
    refresh();
    emit stateChanged();
    bool ok = false;
    try {
        // Passed without a move, because the same value becomes m_preferences once the save is
        // through.
        QCoro::Task<> saving = m_services.savePreferences(preferences);
        co_await std::move(saving);
        ok = true;
    } catch (...) {
        reportError(std::current_exception(),
                    QStringLiteral("web directory: saving favourites and own sites"));
    }
    if (ok) {
        if (self)
            m_preferences = std::move(preferences);
    } else if (showError && context) {
        TransientMessageBar::show(context, failed);
    }
    if (self) {
        // Cleared before syncAddAction() and refresh(), which both read it: the first would
        // otherwise keep the add command withdrawn and the second would leave the import button
        // disabled.
        m_saving = false;
        syncAddAction();
        refresh();
        emit stateChanged();
    }
    co_return ok;
}

QString DirectoryPage::loadFailureText() const
{
    if (!m_loadFailed)
        return {};
    // The preferences may be absent when the caller supplied its own load function; the message
    // then gets an empty location.
    const QString location = m_services.preferences ? m_services.preferences->location() : QString();
    return m_recordUnreadable ? l10n().directoryRecordUnreadable(location)
                              : l10n().preferencesFileUnusable(location);
}

// Gathers a burst of change signals into one refresh on a later turn of the event loop. If ten
// signals arrive in one turn, the first queues a call and the other nine return at the flag.
void DirectoryPage::requestRefresh()
{
    if (m_refreshRequested)
        return;
    m_refreshRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // refresh() clears the flag, so a direct call made in the meantime turns this queued
            // one into nothing. As the page is the context object, Qt drops the call if the page
            // is destroyed first.
            if (m_refreshRequested)
                refresh();
        },
        Qt::QueuedConnection);
}

void DirectoryPage::refresh()
{
    m_refreshRequested = false;
    if (!m_cards)
        return;
    const QList<Website> listed = listedSites();
    QList<QString> keys;
    // The lookup must hold the new sites before the cards are compared below, as fits() checks
    // each card against it.
    m_listed.clear();
    for (const Website& site : listed) {
        keys.append(site.id);
        m_listed.insert(site.id, site);
    }
    m_listedKeys = keys;
    // Cards are kept by site as long as they still show it (a custom site edited under its id
    // makes its card again). Those of the first sites are placed now with at most one batch of
    // new ones; the rest are built as they come into view.
    const auto fits = [this](SiteCard* card, const QString& id) {
        return card->website() == m_listed.value(id);
    };
    const int wanted = cardsWanted();
    int count = 0;
    int missing = 0;
    // Counts how many leading sites get a card now. With 10 wanted, a batch of 4 and no cards yet,
    // the fifth missing card stops the loop at count 4. With 12 fitting cards in front, the loop
    // passes the 10 wanted and stops at 12, so cards already built are kept.
    for (; count < keys.size(); ++count) {
        SiteCard* card = m_cards->widget(keys.at(count));
        if (card && fits(card, keys.at(count)))
            continue;
        if (count >= wanted || missing == directory_page_style::cardBatch)
            break;
        ++missing;
    }
    m_cards->sync(
        keys.mid(0, count), [this](const QString& id) { return makeCard(id); }, fits);
    m_built = count;
    // Kept cards are included: what a card shows besides its site can change without the card
    // being made again.
    for (SiteCard* card : m_cards->widgets())
        setCardState(card);
    scheduleCards();

    // Toolbar.
    const bool viewWithCategories =
        m_view == View::all || m_view == View::favorites || m_view == View::updates;
    QString tip = directoryViewLabel(m_view);
    if (viewWithCategories)
        tip += QStringLiteral(" · ") +
               (m_category ? websiteCategoryLabel(*m_category, l10n()) : l10n().directoryAllCategories());
    m_filter->setToolTip(plainToolTip(tip));
    m_filter->setAccessibleName(tip);
    auto* filter = static_cast<DirectoryFilterButton*>(m_filter);
    filter->highlighted = m_view != View::all || m_category.has_value();
    filter->dot = showsUnreadDot();
    filter->update();
    const AppTheme& theme = ThemeContext::of(this);
    m_webSearch->setIcon(AppIcons::icon(AppIcon::webSearch, theme.scheme.onSurfaceVariant));
    m_searchIcon->setIcon(AppIcons::icon(AppIcon::toolSearch, theme.scheme.onSurfaceVariant));
    // Text of nothing but spaces counts as no search, here as well as in the empty block.
    m_webSearch->setVisible(!m_search->text().trimmed().isEmpty());

    // The refresh button of the updates view, a cancel button while any refresh runs.
    const bool running = m_updates && m_updates->refreshing();
    m_refresh->setVisible(m_view == View::updates);
    m_refresh->setIcon(
        AppIcons::icon(running ? AppIcon::close : AppIcon::refresh, theme.scheme.onSecondaryContainer));
    const QString refreshTip = running ? toolkitTexts::cancel() : l10n().directoryRefreshUpdates();
    m_refresh->setToolTip(plainToolTip(refreshTip));
    m_refresh->setAccessibleName(refreshTip);
    // While a check runs the button stays enabled even if a filter has emptied the list, since it
    // is then the way to cancel.
    m_refresh->setEnabled(m_updates && (running || !listed.isEmpty()));
    // A filled tonal button; a style sheet is set only when it changes, as setting one restyles.
    const QString refreshSheet =
        QStringLiteral("QToolButton { background: %1; border: 2px solid transparent; border-radius: %2px; }"
                       "QToolButton:focus { border-color: %3; }"
                       "QToolButton[mouseFocus=\"true\"]:focus { border-color: transparent; }")
            .arg(theme.scheme.secondaryContainer.name(QColor::HexArgb))
            .arg(directory_page_style::buttonSize / 2)
            .arg(theme.scheme.onSurface.name(QColor::HexArgb));
    if (m_refresh->styleSheet() != refreshSheet)
        m_refresh->setStyleSheet(refreshSheet);
    if (m_view == View::updates)
        m_status->setState(m_updates, listed);
    else
        m_status->hide();

    // The sources view's switch follows the stored value; it is locked while saving or unread.
    m_sourcesBlock->setVisible(m_view == View::sources);
    // Only a click saves: setting the stored value here starts nothing.
    m_switch->setChecked(m_inputs.history && m_inputs.history->isLoaded() && m_inputs.history->automatic());
    m_switch->setEnabled(m_inputs.history && !m_switching && !m_sourcesFailed);
    m_sourcesRetry->setVisible(m_sourcesFailed);

    // The import entry: in the empty block of an empty "My sites", else in the toolbar.
    const bool searching = !m_search->text().trimmed().isEmpty();
    // An empty list means something only after a successful load. Before that, or when the sources
    // could not be read, the empty block would claim that there is nothing while the truth is
    // unknown.
    const bool showEmpty = listed.isEmpty() && m_loaded && !(m_view == View::sources && m_sourcesFailed);
    // Must match the case in rebuildEmpty() that puts an import button into the block. If the two
    // differ, the page shows two import buttons or none.
    const bool importInBlock = m_view == View::custom && showEmpty && !searching && !m_category;
    setIconBesideText(m_import,
                      AppIcons::icon(AppIcon::addWebsite, theme.scheme.onSecondaryContainer, QColor(),
                                     directory_page_style::buttonIconSize),
                      directory_page_style::buttonIconSize);
    m_import->setEnabled(m_loaded && !m_saving);
    m_import->setVisible(m_view == View::custom && !importInBlock);
    // Placed after setVisible(), because the gap above the button depends on whether it is hidden.
    placeImport();

    m_retry->setVisible(m_loadFailed);
    if (m_loadFailed) {
        m_loadFailure->setText(loadFailureText());
        QPalette failurePalette = m_loadFailure->palette();
        if (failurePalette.color(QPalette::WindowText) != theme.scheme.error) {
            failurePalette.setColor(QPalette::WindowText, theme.scheme.error);
            m_loadFailure->setPalette(failurePalette);
        }
        const QFont font = theme.text.bodyMedium.font();
        if (m_loadFailure->font() != font)
            m_loadFailure->setFont(font);
    }
    m_loadFailure->setVisible(m_loadFailed);
    rebuildEmpty(showEmpty);
}

// Makes the block anew at each refresh instead of updating it, so its texts, icon colours and the
// enabled state of its button always come from the current state.
void DirectoryPage::rebuildEmpty(bool show)
{
    if (m_empty) {
        m_emptyHolder->removeWidget(m_empty);
        m_empty->hide();
        // Deleted later and not at once: a click on the block's own button, for example to show
        // all sites, leads through refresh() to this point while that button is still handling the
        // click.
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (!show)
        return;
    const AppLocalizations texts = l10n();
    const bool searching = !m_search->text().trimmed().isEmpty();
    // The starting values serve a search or category without matches, and also the all and updates
    // views when they are empty with no filter set; those two get no button.
    AppIcon icon = AppIcon::noMatches;
    QString message = texts.directoryNoMatches();
    QPushButton* action = nullptr;
    auto textButton = [this](const QString& label, auto run) {
        auto* button = new QPushButton(escapeMnemonic(label));
        button->setObjectName(QStringLiteral("directoryEmptyAction"));
        // A flat button is still a filled one under the application's style sheet.
        AppButtonStyles::setKind(button, ButtonKind::text);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        return button;
    };
    if (!searching && !m_category) {
        switch (m_view) {
        case View::custom:
            icon = AppIcon::addWebsite;
            message = texts.personalEmpty();
            action = new QPushButton(
                AppIcons::icon(AppIcon::addWebsite, ThemeContext::of(this).scheme.onSecondaryContainer),
                escapeMnemonic(texts.directoryImport()));
            action->setObjectName(QStringLiteral("directoryImportEntry"));
            AppButtonStyles::setKind(action, ButtonKind::tonal);
            action->setAutoDefault(false);
            action->setEnabled(m_loaded && !m_saving);
            connect(action, &QPushButton::clicked, this,
                    [this] { m_dialogs->importWebsites(QPointer<QWidget>(this)); });
            break;
        case View::favorites:
            icon = AppIcon::favorites;
            message = texts.personalEmpty();
            action = textButton(texts.directoryAll(), [this] { chooseView(View::all); });
            break;
        case View::sources:
            icon = AppIcon::citedSources;
            message = texts.directoryNoSources();
            break;
        case View::all:
        case View::updates:
            break;
        }
    } else if (searching) {
        // A search takes precedence over a category. With both set, the first click clears the
        // text; if the list is still empty, the rebuilt block then offers to drop the category.
        action = textButton(toolkitTexts::clear(), [this] { m_search->clear(); });
    } else {
        action = textButton(texts.directoryAllCategories(), [this] { chooseCategory(std::nullopt); });
    }
    m_empty = new AppEmptyState(icon, message, action, m_column);
    m_empty->setObjectName(QStringLiteral("directoryEmpty"));
    m_emptyHolder->addWidget(m_empty);
    m_empty->show();
}

QCoro::Task<> DirectoryPage::openInBrowser(QWidget* context, QUrl uri)
{
    QPointer<DirectoryPage> self(this);
    // The check is handed over as a callback for the moment of confirmation, and holds a QPointer
    // because the confirmation can outlast the page.
    std::function<void()> onConfirmed = [self, uri] {
        if (self)
            self->checkReachability(uri);
    };
    QCoro::Task<> confirming = confirmOpenWebsite(context, uri, m_services.links, std::move(onConfirmed));
    co_await std::move(confirming);
}

// Probes a site's origin and marks it as unreachable for a limited time. Marks and running probes
// are kept by origin, so addresses with the same key share both, and a second request during a
// probe is dropped.
QCoro::Task<> DirectoryPage::checkReachability(QUrl uri)
{
    const QString origin = directoryOriginKey(uri);
    if (m_checking.contains(origin))
        co_return;
    m_checking.insert(origin);
    QPointer<DirectoryPage> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    bool reachable = true;
    bool failed = false;
    try {
        QCoro::Task<bool> probing = m_services.probe(uri);
        reachable = co_await std::move(probing);
    } catch (...) {
        // Nothing about the site: the marks stay as they were.
        failed = true;
        reportError(std::current_exception(), QStringLiteral("web directory: reachability probe"));
    }
    // Both tests are needed: the QPointer covers a page already destroyed, the flag a page whose
    // destructor is just cancelling the probes.
    if (!self || !*alive)
        co_return;
    // Released before the failure check, or a probe that threw would block this origin for as long
    // as the page lives.
    m_checking.remove(origin);
    if (failed)
        co_return;
    // The old mark goes in every case, so a site still unreachable gets a full new period and a
    // site that answers loses its mark early.
    const bool hadMark = m_unreachable.erase(origin) > 0;
    if (!reachable) {
        m_unreachable[origin] = m_services.timers->startSingleShot(kUnreachableFor, [self, origin] {
            if (!self)
                return;
            // The handle is dropped after the callback returns, not inside it.
            QMetaObject::invokeMethod(
                self,
                [self, origin] {
                    if (!self)
                        return;
                    self->m_unreachable.erase(origin);
                    self->refresh();
                },
                Qt::QueuedConnection);
        });
    }
    // A reachable site without an earlier mark changes nothing on screen, so the list is left
    // alone.
    if (!reachable || hadMark)
        refresh();
}

// Toggles the site: with favourites a and b, choosing b leaves a, and choosing c gives a, b, c.
// The change is made on a copy, and the card follows only when persist() has stored it; a click
// during another save is ignored.
void DirectoryPage::favorite(const Website& website, QWidget* context)
{
    QStringList favorites = m_preferences.favorites;
    if (favorites.contains(website.id))
        favorites.removeAll(website.id);
    else
        favorites.append(website.id);
    persist(m_preferences.copyWith(favorites), QPointer<QWidget>(context));
}

// Looks through the whole catalogue and not the listed sites, so the dot does not depend on the
// view, category or search. Sites without a feed are passed over.
bool DirectoryPage::showsUnreadDot() const
{
    if (!m_updates)
        return false;
    const auto& catalog = websiteCatalog();
    return std::any_of(catalog.begin(), catalog.end(), [this](const Website& site) {
        return site.feedUrl && m_updates->unreadCount(site.id) > 0;
    });
}

void DirectoryPage::refreshListed()
{
    if (!m_updates || m_updates->refreshing())
        return;
    // Only the sites listed at this moment are checked, so whatever narrows the list also narrows
    // the requests.
    const QList<Website> listed = listedSites();
    if (listed.isEmpty())
        return;
    m_updates->refresh(listed);
}

// Reads the cited sources and records only whether that worked. A failure locks the switch and
// shows the retry button; a later success lifts both.
QCoro::Task<> DirectoryPage::loadSources()
{
    if (!m_inputs.history)
        co_return;
    QPointer<DirectoryPage> self(this);
    QPointer<WebsiteSourceHistory> history(m_inputs.history);
    bool loaded = false;
    try {
        QCoro::Task<> loading = history->load();
        co_await std::move(loading);
        loaded = true;
    } catch (...) {
        reportError(std::current_exception(), QStringLiteral("web directory: loading cited sources"));
    }
    if (!self)
        co_return;
    if (loaded && m_sourcesFailed)
        m_sourcesFailed = false;
    else if (!loaded)
        m_sourcesFailed = true;
    // The switch shows the value just read.
    requestRefresh();
}

// Stores the switch's new value. m_switching disables the switch during the write and turns away a
// second call, so two writes cannot overtake each other.
QCoro::Task<> DirectoryPage::setAutomatic(bool value)
{
    if (!m_inputs.history || m_switching || m_sourcesFailed)
        co_return;
    QPointer<DirectoryPage> self(this);
    QPointer<WebsiteSourceHistory> history(m_inputs.history);
    m_switching = true;
    refresh();
    bool saved = false;
    try {
        QCoro::Task<> saving = history->setAutomatic(value);
        co_await std::move(saving);
        saved = true;
    } catch (...) {
        reportError(std::current_exception(),
                    QStringLiteral("web directory: saving the automatic sources switch"));
    }
    if (!self)
        co_return;
    if (!saved)
        TransientMessageBar::show(this, l10n().personalSaveFailed());
    m_switching = false;
    // The switch takes its position from the history again, whatever the outcome, so it does not
    // stay where the click left it if the history holds another value.
    refresh();
}

// Icon colours are fixed when an icon is made, so a theme change needs a refresh. refresh() itself
// must therefore not alter the page's own palette or style sheet, as that would lead straight back
// here; it restyles child widgets only.
void DirectoryPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

} // namespace velk
