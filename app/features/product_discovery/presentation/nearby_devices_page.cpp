/*
 * Shows what a model of nearby task transfer holds: pairing and session controls, a QR code, and a
 * list of received tasks. Buttons call the model, and its changed signal leads to refresh(), which
 * sets panels, buttons and code from it. When the inbox differs from what is shown,
 * rebuildEntries() drops stale cards and queues missing ones, and buildPendingCards() makes those
 * a few per event-loop turn. The cards lie in groups; m_rank, m_cardOrder, m_cards and m_groups
 * describe them together and must change in step. Flows with dialogs are coroutines that then
 * check whether the page still exists.
 */
#include "features/product_discovery/presentation/nearby_devices_page.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/product_discovery/application/nearby/nearby_cancellation.h"
#include "features/product_discovery/domain/development/development_status.h"
#include "features/product_discovery/presentation/development_file_pickers.h"
#include "features/toolbox/domain/qr/tool_qr.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"
#include "platform/bluetooth/bluez_gatt_peripheral.h"
#include "platform/widgets/qt_file_dialogs.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace nearby_devices_page_style {
constexpr int panelPadding = 16;
constexpr int panelSpacing = 8;
constexpr int sectionSpacing = 16;
constexpr int chipSpacing = 8;
// New received-task cards built in one event-loop turn: at most this many, for about this long.
constexpr int cardsPerTurn = 24;
// Limit for appending to a group; a card put in front of an existing one may still take its group
// past this number.
constexpr int cardsPerGroup = 32;
constexpr qint64 cardSliceMs = 12;
constexpr int qrMargin = 10;
constexpr int qrMaxSide = 256;
constexpr int iconSize = 18;
} // namespace nearby_devices_page_style

namespace {

// The pairing code: black square modules on white with a 10-pixel margin, square and centred.
class NearbyQrCode : public QWidget {
public:
    explicit NearbyQrCode(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("nearby.qr"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // An empty optional clears the code: the next paint draws nothing.
    void setSymbol(std::optional<QrSymbol> symbol)
    {
        m_symbol = std::move(symbol);
        update();
    }
    QSize sizeHint() const override
    {
        return {nearby_devices_page_style::qrMaxSide, nearby_devices_page_style::qrMaxSide};
    }
    bool hasHeightForWidth() const override { return true; }
    // As tall as it is wide, up to 256: a width of 180 gives a height of 180, a width of 400 gives
    // 256.
    int heightForWidth(int width) const override { return qMin(width, nearby_devices_page_style::qrMaxSide); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_symbol)
            return;
        const int side = qMin(qMin(width(), height()), nearby_devices_page_style::qrMaxSide);
        QPainter painter(this);
        // Centred sideways and set at the top: in a widget 400 wide and 256 high the side is 256
        // and the left edge lies at (400 - 256) / 2 = 72.
        paintQrSymbol(painter, *m_symbol, QRectF((width() - side) / 2, 0, side, side),
                      nearby_devices_page_style::qrMargin);
    }

private:
    std::optional<QrSymbol> m_symbol;
};

// The name is more than a label: buildPendingCards() finds a card's buttons by the object names
// given here, so the strings must stay the same in both places.
QPushButton* nearbyButton(QWidget* parent, const char* name, ButtonKind kind)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    AppButtonStyles::setKind(button, kind);
    return button;
}

} // namespace

// Gathers the services for the page. fileDialogs is left unset, so the page's constructor supplies
// the Qt dialogs.
NearbyDevicesPageServices nearbyDevicesPageServices(std::shared_ptr<PreferencesStore> preferences,
                                                    std::shared_ptr<SecureStore> secureStore,
                                                    std::shared_ptr<Clipboard> clipboard,
                                                    QPointer<AppLifecycle> lifecycle,
                                                    QPointer<GattPeripheral> peripheral)
{
    NearbyDevicesPageServices services;
    services.receiving.preferences = std::move(preferences);
    services.receiving.secureStore = std::move(secureStore);
    services.receiving.clipboard = std::move(clipboard);
    // A given peripheral takes precedence; a null or already destroyed one is replaced by the
    // system's.
    services.receiving.peripheral =
        peripheral ? peripheral : QPointer<GattPeripheral>(systemGattPeripheral());
    services.lifecycle = lifecycle;
    return services;
}

// Builds the widgets once, from top to bottom; which of them are visible is left to refresh(), the
// texts to retranslate() and the theme-bound styles to restyle().
NearbyDevicesPage::NearbyDevicesPage(NearbyDevicesPageServices services, QWidget* parent)
    : AiFullPage(parent), m_services(std::move(services))
{
    using namespace nearby_devices_page_style;
    setObjectName(QStringLiteral("nearbyDevicesPage"));
    if (!m_services.fileDialogs)
        m_services.fileDialogs = std::make_shared<QtFileDialogs>();
    m_model = std::make_unique<NearbyDevicesModel>(m_services.receiving);

    QVBoxLayout* column = this->column();
    column->setSpacing(sectionSpacing);
    // panel() points this at the new panel's layout on each call, so what is added after a call
    // lands in the panel made last.
    QVBoxLayout* layout = nullptr;

    m_savedPanel = panel(layout);
    m_savedPanel->setObjectName(QStringLiteral("nearby.savedPanel"));
    m_savedHeading = new AppHeading(QString(), 2, 0, m_savedPanel);
    layout->addWidget(m_savedHeading);
    auto* savedButtons = new QHBoxLayout;
    savedButtons->setSpacing(chipSpacing);
    m_receiveSaved = nearbyButton(m_savedPanel, "nearby.receiveSaved", ButtonKind::tonal);
    m_forget = nearbyButton(m_savedPanel, "nearby.forget", ButtonKind::text);
    savedButtons->addWidget(m_receiveSaved);
    savedButtons->addWidget(m_forget);
    savedButtons->addStretch(1);
    layout->addLayout(savedButtons);

    m_methodPanel = panel(layout);
    m_methodPanel->setObjectName(QStringLiteral("nearby.methodPanel"));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(chipSpacing);
    m_lanChip = new FilterChip(QString(), m_methodPanel);
    m_lanChip->setObjectName(QStringLiteral("nearby.lan"));
    m_bluetoothChip = new FilterChip(QString(), m_methodPanel);
    m_bluetoothChip->setObjectName(QStringLiteral("nearby.bluetooth"));
    chips->addWidget(m_lanChip);
    chips->addWidget(m_bluetoothChip);
    chips->addStretch(1);
    layout->addLayout(chips);
    m_methodHelp = new ElidedLabel(m_methodPanel);
    m_methodHelp->setPlacedByWindow(true);
    layout->addWidget(m_methodHelp);
    m_showCode = nearbyButton(m_methodPanel, "nearby.showCode", ButtonKind::filled);
    layout->addWidget(m_showCode, 0, Qt::AlignLeading);

    m_importPanel = panel(layout);
    m_importPanel->setObjectName(QStringLiteral("nearby.importPanel"));
    m_infraredHelp = new ElidedLabel(m_importPanel);
    m_infraredHelp->setPlacedByWindow(true);
    layout->addWidget(m_infraredHelp);
    m_import = nearbyButton(m_importPanel, "nearby.import", ButtonKind::text);
    layout->addWidget(m_import, 0, Qt::AlignLeading);

    m_readyPanel = panel(layout);
    m_readyPanel->setObjectName(QStringLiteral("nearby.readyPanel"));
    m_readyHeading = new AppHeading(QString(), 2, 0, m_readyPanel);
    layout->addWidget(m_readyHeading);

    m_codePanel = panel(layout);
    m_codePanel->setObjectName(QStringLiteral("nearby.codePanel"));
    m_codeHeading = new AppHeading(QString(), 2, 0, m_codePanel);
    layout->addWidget(m_codeHeading);
    m_codeHelp = new ElidedLabel(m_codePanel);
    m_codeHelp->setPlacedByWindow(true);
    layout->addWidget(m_codeHelp);
    m_qr = new NearbyQrCode(m_codePanel);
    layout->addWidget(m_qr);
    m_copy = nearbyButton(m_codePanel, "nearby.copyCode", ButtonKind::tonal);
    layout->addWidget(m_copy, 0, Qt::AlignLeading);

    m_disconnect = nearbyButton(this, "nearby.disconnect", ButtonKind::outlined);
    column->addWidget(m_disconnect, 0, Qt::AlignLeading);
    m_working = new ElidedLabel(this);
    m_working->setPlacedByWindow(true);
    m_working->setObjectName(QStringLiteral("nearby.working"));
    setAccessibleRole(m_working, QAccessible::StaticText);
    column->addWidget(m_working);

    m_receivedHeading = new AppHeading(QString(), 2, 0, this);
    column->addWidget(m_receivedHeading);
    m_empty = new AppEmptyState(AppIcon::empty, QString(), nullptr, this);
    column->addWidget(m_empty);
    m_entries = new QWidget(this);
    m_entriesLayout = new QVBoxLayout(m_entries);
    m_entriesLayout->setContentsMargins(0, 0, 0, 0);
    m_entriesLayout->setSpacing(panelSpacing);
    column->addWidget(m_entries);
    column->addStretch(1);
    m_buildTimer = new QTimer(this);
    m_buildTimer->setSingleShot(true);
    // An interval of 0 fires on a later pass of the event loop, so painting and input can get
    // their turn between two batches of cards.
    m_buildTimer->setInterval(0);
    connect(m_buildTimer, &QTimer::timeout, this, [this] { buildPendingCards(); });

    // The page owns the model and sets it only once, above, so the handlers below can capture the
    // plain pointer.
    NearbyDevicesModel* model = m_model.get();
    connect(m_receiveSaved, &QPushButton::clicked, this, [model] { model->receiveSaved(); });
    // forget(), like importTask() and attachReport(), is a coroutine that starts at once; its task
    // is dropped here, and the handler returns at the first wait while the coroutine carries on.
    connect(m_forget, &QPushButton::clicked, this, [this] { forget(); });
    // refresh() then sets both chips from the model's method, whatever the click did to the chip's
    // own checked state, so a click on the chosen chip cannot leave it unchecked.
    connect(m_lanChip, &QAbstractButton::clicked, this, [this, model] {
        model->setMethod(NearbyMethod::lan);
        refresh();
    });
    connect(m_bluetoothChip, &QAbstractButton::clicked, this, [this, model] {
        model->setMethod(NearbyMethod::bluetooth);
        refresh();
    });
    connect(m_showCode, &QPushButton::clicked, this, [model] { model->receive(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importTask(); });
    connect(m_copy, &QPushButton::clicked, this, [model] { model->copyCode(); });
    connect(m_disconnect, &QPushButton::clicked, this, [model] { model->endSession(); });
    connect(model, &NearbyDevicesModel::changed, this, [this] { refresh(); });
    connect(model, &NearbyDevicesModel::notice, this,
            [this](NearbyDevicesNotice notice) { showNotice(notice); });
    // Ends the session as soon as the application is hidden or paused; other states leave it
    // running. The lifecycle is optional, and without one this link is left out.
    if (m_services.lifecycle) {
        connect(m_services.lifecycle, &AppLifecycle::changed, this, [model](AppLifecycleState state) {
            if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused)
                model->endSession();
        });
    }

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    // The page is first filled from the model as it stands, and load() comes last so that the
    // changed and notice handlers are already connected when its results arrive.
    refresh();
    model->load();
}

// dispose() runs in the destructor body, while the model, the other members and the child widgets
// still exist; they are destroyed only afterwards.
NearbyDevicesPage::~NearbyDevicesPage()
{
    m_model->dispose();
}

// Pushes the page and finishes when it is popped. Without a navigator for the context it returns
// at once and makes no page.
QCoro::Task<> NearbyDevicesPage::open(QWidget* context, NearbyDevicesPageServices services)
{
    QPointer<PageNavigator> navigator = PageNavigator::of(context);
    if (!navigator)
        co_return;
    auto* page = new NearbyDevicesPage(std::move(services));
    // Shared between this coroutine and the pop callback, so both objects live as long as either
    // side needs them.
    auto popped = std::make_shared<NearbyWaitSignal>();
    auto done = std::make_shared<bool>(false);
    navigator->push(QStringLiteral("/nearby-devices"), page, [popped, done](const QVariant&) {
        *done = true;
        popped->fire();
    });
    // A signal fired before anyone waits for it is lost. The flag catches a pop that came during
    // push(); waiting for the signal then would never end.
    if (!*done) {
        auto popping = qCoro(popped.get(), &NearbyWaitSignal::fired);
        co_await popping;
    }
}

// Makes an outlined card, appends it to the page's column and hands back its layout through the
// parameter. The order of the calls is therefore the order of the panels on the page.
QWidget* NearbyDevicesPage::panel(QVBoxLayout*& layout)
{
    using namespace nearby_devices_page_style;
    auto* frame = new QFrame(this);
    frame->setProperty("appCard", "outlined");
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    layout->setSpacing(panelSpacing);
    column()->addWidget(frame);
    return frame;
}

// Reads the cards from the groups, in list order. Entries still waiting for their first card are
// absent, so the result can be shorter than the inbox.
QList<QWidget*> NearbyDevicesPage::entryCards() const
{
    QList<QWidget*> cards;
    for (QWidget* group : m_groups) {
        for (int i = 0; i < group->layout()->count(); ++i) {
            if (QWidget* widget = group->layout()->itemAt(i)->widget())
                cards.append(widget);
        }
    }
    return cards;
}

void NearbyDevicesPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.nearbyDevices());
    m_savedHeading->setText(texts.nearbySavedPhone());
    m_receiveSaved->setText(escapeMnemonic(texts.nearbyReceiveSaved()));
    m_forget->setText(escapeMnemonic(texts.nearbyForget()));
    m_lanChip->setLabel(texts.nearbyLan());
    m_bluetoothChip->setLabel(texts.nearbyBluetooth());
    m_showCode->setText(escapeMnemonic(texts.nearbyShowCode()));
    m_infraredHelp->setText(texts.nearbyInfraredHelp());
    m_import->setText(escapeMnemonic(texts.nearbyImportTask()));
    m_readyHeading->setText(texts.nearbyHostReady());
    m_codeHeading->setText(texts.nearbyShowCode());
    m_codeHelp->setText(texts.nearbyHostHelp());
    m_qr->setAccessibleName(texts.nearbyShowCode());
    m_copy->setText(escapeMnemonic(texts.nearbyCopyCode()));
    m_disconnect->setText(escapeMnemonic(texts.nearbyDisconnect()));
    m_working->setText(texts.nearbyWorking());
    m_receivedHeading->setText(texts.nearbyReceivedTasks());
    m_empty->setMessage(texts.discoveryProgressEmpty());
    // The texts on a card are set when it is made, so clearing the flag has refresh() make all the
    // cards anew in the new language.
    m_entriesBuilt = false;
    refresh();
}

// Text styles and the icon's colours are taken from the theme as values, so they have to be set
// again after a change of theme.
void NearbyDevicesPage::restyle()
{
    using namespace nearby_devices_page_style;
    const AppTheme& theme = ThemeContext::of(this);
    const TextStyle supporting = AppTypography::supportingText(theme);
    m_methodHelp->setTextStyle(supporting);
    m_infraredHelp->setTextStyle(supporting);
    m_working->setTextStyle(supporting);
    m_showCode->setIcon(
        AppIcons::icon(AppIcon::toolQr, theme.scheme.onPrimary, theme.scheme.onSurface, iconSize));
    // The cards follow the theme on their own but for the status line; a restyle that leaves its
    // style as it was (a sheet set elsewhere in the window) keeps every card.
    const QFont statusFont = supporting.font();
    if (statusFont != m_statusFont || supporting.color != m_statusColor) {
        m_statusFont = statusFont;
        m_statusColor = supporting.color;
        m_entriesBuilt = false;
    }
    refresh();
}

// Derives the look of the page from the model alone, whatever was shown before. An invitation
// means an open session: the saved, method and import panels then give way to the disconnect
// button and to either the ready or the code panel.
void NearbyDevicesPage::refresh()
{
    const NearbyDevicesModel& model = *m_model;
    const bool busy = model.busy();
    const bool session = model.invitation().has_value();
    const AppLocalizations texts = l10n();

    m_savedPanel->setVisible(!session && model.savedPairing().has_value());
    m_methodPanel->setVisible(!session);
    m_importPanel->setVisible(!session);
    m_readyPanel->setVisible(session && !model.showCode());
    m_codePanel->setVisible(session && model.showCode());
    m_disconnect->setVisible(session);

    // While the model is busy, the controls that start, change or end something are locked, so a
    // second action cannot be clicked during the first. The copy button is not among them.
    m_receiveSaved->setEnabled(!busy);
    m_forget->setEnabled(!busy);
    m_lanChip->setEnabled(!busy);
    m_bluetoothChip->setEnabled(!busy);
    m_lanChip->setChecked(model.method() == NearbyMethod::lan);
    m_bluetoothChip->setChecked(model.method() == NearbyMethod::bluetooth);
    m_methodHelp->setText(model.method() == NearbyMethod::lan ? texts.nearbyLanHelp()
                                                              : texts.nearbyBluetoothHelp());
    m_showCode->setEnabled(!busy);
    m_import->setEnabled(!busy);
    m_disconnect->setEnabled(!busy);

    // The symbol is dropped whenever the code panel is hidden, and the session test also guards
    // the access to the invitation. The cast holds because the constructor puts a NearbyQrCode
    // into m_qr.
    static_cast<NearbyQrCode*>(m_qr)->setSymbol(
        session && model.showCode() ? encodeQrLevelL(model.invitation()->encode()) : std::nullopt);

    // Read before setVisible() changes it, so a working line that is already on screen is not
    // announced again.
    const bool wasWorking = m_working->isVisible();
    m_working->setVisible(busy);
    if (busy && !wasWorking)
        announce(m_working);

    // Not while the inbox is still being read: a long one would open on the empty block.
    m_empty->setVisible(model.entriesRead() && model.entries().isEmpty());
    // A refresh for a mere change of busy state passes here too; comparing with the entries last
    // shown leaves the cards alone then.
    if (!m_entriesBuilt || m_shownEntries != model.entries())
        rebuildEntries();
}

// Works in four steps: rank the entries, remove the cards whose task is gone, check the order of
// the rest, then queue what has to be made. Removal comes before the order check because an id
// without a rank would read as rank 0 there.
void NearbyDevicesPage::rebuildEntries()
{
    // A change of language or theme makes every card anew, each in the place of its old one;
    // otherwise only the cards of new and changed entries are made. The list itself is never
    // refilled: a card goes in or out at its own place.
    const bool allAnew = !m_entriesBuilt;
    m_shownEntries = m_model->entries();
    m_entriesBuilt = true;
    m_rank.clear();
    // The rank is the position of a task id's first appearance among the distinct ids: A, B, A, C
    // gives A 0, B 1 and C 2.
    for (const NearbyInboxEntry& entry : std::as_const(m_shownEntries)) {
        const QString id = entry.task.id();
        if (!m_rank.contains(id))
            m_rank.insert(id, int(m_rank.size()));
    }

    // Cards of tasks no longer listed go.
    bool listChanged = false;
    // Runs backwards, so that removing at i leaves the positions still to be visited as they were.
    for (qsizetype i = m_cardOrder.size() - 1; i >= 0; --i) {
        const QString id = m_cardOrder.at(i);
        if (m_rank.contains(id))
            continue;
        // takeCard() only takes the card out of its layout. The widget lives on until control is
        // back in the event loop, so it is hidden at once.
        takeCard(int(i));
        const auto card = m_cards.find(id);
        card->widget->hide();
        card->widget->deleteLater();
        m_cards.erase(card);
        m_cardOrder.removeAt(i);
        listChanged = true;
    }
    // The inbox adds on top and drops from anywhere, so the kept cards are already in its order;
    // should it ever reorder, every card is made anew in the new order.
    int lastRank = -1;
    bool inOrder = true;
    for (const QString& id : std::as_const(m_cardOrder)) {
        const int rank = m_rank.value(id);
        // Ranks must rise strictly. If A and B were shown and the list now reads B, A, their ranks
        // are 1 and 0, and 0 > 1 fails.
        inOrder = inOrder && rank > lastRank;
        lastRank = rank;
    }
    if (!inOrder) {
        // The cards are children of their group and go with it. takeAt(0) hands over only the
        // layout item, and one call per group empties the layout.
        for (QWidget* group : std::as_const(m_groups)) {
            group->hide();
            group->deleteLater();
            delete m_entriesLayout->takeAt(0);
        }
        m_groups.clear();
        m_cards.clear();
        m_cardOrder.clear();
        listChanged = true;
    }

    // A queue left over from an earlier call is discarded; entries that still have no card, or
    // whose card holds an older entry, are found again by the loop below.
    m_pending.clear();
    m_pendingAt = 0;
    QSet<QString> queued;
    for (const NearbyInboxEntry& entry : std::as_const(m_shownEntries)) {
        const QString id = entry.task.id();
        // Of several entries with the same task id only the first gets a card, in line with
        // m_rank.
        if (queued.contains(id))
            continue;
        queued.insert(id);
        const auto card = m_cards.constFind(id);
        if (allAnew || card == m_cards.cend() || !(card->entry == entry))
            m_pending.append(entry);
    }
    // The first batch is made right away, not on the timer. listChanged is passed on so that
    // removals alone also get the layout settled.
    buildPendingCards(listChanged);
}

// Finds the group for a new card and sets local to its place inside that group. index is the
// number of cards before it in the whole list, as cardIndex() gives it.
QWidget* NearbyDevicesPage::groupFor(int index, int& local)
{
    using namespace nearby_devices_page_style;
    // The cards stand in groups of a few dozen, so a card put in lays out its group and the list
    // of groups, not every card.
    int start = 0;
    for (QWidget* group : std::as_const(m_groups)) {
        const int count = group->layout()->count();
        // With groups of 32 and 5 cards, index 0 gives the first group, local 0, although it is
        // full; index 32 passes the first group and gives the second, local 0; index 37 gives the
        // second, local 5.
        if (index < start + count || (index == start + count && count < cardsPerGroup)) {
            local = index - start;
            return group;
        }
        start += count;
    }
    // Reached only when there is no group yet, or when the card goes behind the last one and the
    // last group is full; so adding the new group at the end keeps the order.
    auto* group = new QWidget(m_entries);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(panelSpacing);
    m_entriesLayout->addWidget(group);
    // A child made after its parent was shown stays hidden until it is shown itself.
    group->show();
    m_groups.append(group);
    local = 0;
    return group;
}

// Takes the card at a list position out of its group's layout without deleting the widget. With
// groups of 32 and 5 cards, index 33 skips the first group and takes item 33 - 32 = 1 of the
// second.
void NearbyDevicesPage::takeCard(int index)
{
    int start = 0;
    for (int g = 0; g < m_groups.size(); ++g) {
        QWidget* group = m_groups.at(g);
        const int count = group->layout()->count();
        if (index >= start + count) {
            start += count;
            continue;
        }
        delete group->layout()->takeAt(index - start);
        // An emptied group goes as well. Groups enter and leave m_groups and m_entriesLayout
        // together, so g is the right position in both.
        if (group->layout()->count() == 0) {
            delete m_entriesLayout->takeAt(g);
            group->hide();
            group->deleteLater();
            m_groups.removeAt(g);
        }
        return;
    }
}

// Gives the position of a task's card in m_cardOrder, or the place where it belongs if it has
// none: the number of cards with a lower rank. With A, B, C, D listed and cards for A and D only,
// C has rank 2 and gets 1. The binary search relies on m_cardOrder rising by rank, which
// rebuildEntries() sees to, and on the id being listed, since an unknown one would count as rank
// 0.
int NearbyDevicesPage::cardIndex(const QString& id) const
{
    const int rank = m_rank.value(id);
    const auto at =
        std::lower_bound(m_cardOrder.cbegin(), m_cardOrder.cend(), rank,
                         [this](const QString& card, int wanted) { return m_rank.value(card) < wanted; });
    return int(at - m_cardOrder.cbegin());
}

// setTabOrder() moves its second widget to directly behind its first. Hooking a card in behind the
// stop before it therefore leaves the next card following it, and no other card has to be touched.
void NearbyDevicesPage::orderTabs(int index)
{
    // Tab goes through the cards in the list's order, whenever each was made.
    const EntryCard& card = *m_cards.constFind(m_cardOrder.at(index));
    QWidget* before = nullptr;
    if (index > 0)
        before = m_cards.constFind(m_cardOrder.at(index - 1))->lastStop;
    else if (index + 1 < m_cardOrder.size()) {
        // The stop before the list: the chain also holds the widgets that take no focus, which
        // cannot anchor an order.
        QWidget* next = m_cards.constFind(m_cardOrder.at(index + 1))->firstStop;
        before = next->previousInFocusChain();
        // The focus chain is a ring, so the walk ends at next at the latest; coming back there
        // means that there is no other stop to anchor to.
        while (before != next && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        if (before == next)
            before = nullptr;
    }
    // Without an anchor, as for a lone card, only the order inside the card is set.
    if (before && before != card.firstStop)
        QWidget::setTabOrder(before, card.firstStop);
    QWidget::setTabOrder(card.firstStop, card.lastStop);
}

// listChanged tells whether the caller has already altered the list, so that the layout is settled
// even if no card is made here.
void NearbyDevicesPage::buildPendingCards(bool listChanged)
{
    using namespace nearby_devices_page_style;
    // The inbox keeps every task it received, so a long one makes its cards a few a turn, from
    // the top, for at most a slice of each turn (making and styling a card is the cost). A changed
    // entry shows its earlier card until its own is made.
    int budget = cardsPerTurn;
    QElapsedTimer slice;
    slice.start();
    // The first card of a turn is made whatever the clock says, so a queue moves on with each
    // call. At 5 ms a card the loop ends after three: at 10 ms it may start another, at 15 ms it
    // may not. Very quick cards end at the budget of 24.
    while (m_pendingAt < m_pending.size() && budget > 0 &&
           (budget == cardsPerTurn || slice.elapsed() < cardSliceMs)) {
        --budget;
        const NearbyInboxEntry& entry = m_pending.at(m_pendingAt++);
        const QString id = entry.task.id();
        const int index = cardIndex(id);
        const auto old = m_cards.find(id);
        int local = 0;
        // A replacement stays in the group of its old card, so groupFor() and local are needed
        // only for a new one.
        QWidget* group = old != m_cards.end() ? old->widget->parentWidget() : groupFor(index, local);
        QWidget* widget = makeEntryCard(entry, group);
        // Styled now, within the slice; nothing is drawn before the list has placed it.
        widget->show();
        // The two stops are found by the names makeEntryCard() gives them. The buttons sit in a
        // nested layout but are direct children of the card, which the search option requires.
        EntryCard card{
            entry, widget,
            widget->findChild<QWidget*>(QStringLiteral("nearby.saveTask"), Qt::FindDirectChildrenOnly),
            widget->findChild<QWidget*>(QStringLiteral("nearby.attachReport"), Qt::FindDirectChildrenOnly)};
        if (old != m_cards.end()) {
            // replaceWidget() returns the old layout item, which the caller has to delete; the old
            // widget is not deleted with it and is dealt with separately.
            delete group->layout()->replaceWidget(old->widget, widget);
            old->widget->hide();
            old->widget->deleteLater();
            *old = card;
        } else {
            // The group's layout, m_cardOrder and m_cards take the card together, because
            // cardIndex() and groupFor() count on them agreeing for the next one.
            static_cast<QVBoxLayout*>(group->layout())->insertWidget(local, widget);
            m_cardOrder.insert(index, id);
            m_cards.insert(id, card);
        }
        group->layout()->activate();
        orderTabs(index);
        listChanged = true;
    }
    if (listChanged) {
        // Every card placed and as tall as its text before anything is drawn.
        m_entriesLayout->activate();
        settleColumn();
    }
    if (m_pendingAt < m_pending.size()) {
        m_buildTimer->start();
    } else {
        // rebuildEntries() also calls in directly, so a timer armed for an earlier queue may still
        // be pending when this one is finished.
        m_buildTimer->stop();
        m_pending.clear();
        m_pendingAt = 0;
    }
}

// Makes one card in the present language and theme. Its texts are not updated later: a changed
// entry, language or status style leads to a new card. The caller places it in the group's layout
// and finds its buttons.
QWidget* NearbyDevicesPage::makeEntryCard(const NearbyInboxEntry& entry, QWidget* group)
{
    using namespace nearby_devices_page_style;
    const AppLocalizations texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    auto* card = new QFrame(group);
    card->setObjectName(QStringLiteral("nearby.entry"));
    card->setProperty("appCard", "outlined");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    layout->setSpacing(panelSpacing);
    layout->addWidget(new AppHeading(entry.task.proposal(), 3, 0, card));
    // A task without a report gets no status line at all.
    if (entry.report) {
        auto* status =
            new ElidedLabel(developmentStatusLabel(texts, entry.report->developmentStatus()), card);
        status->setObjectName(QStringLiteral("nearby.entryStatus"));
        status->setPlacedByWindow(true);
        status->setTextStyle(AppTypography::supportingText(theme));
        layout->addWidget(status);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(chipSpacing);
    QPushButton* save = nearbyButton(card, "nearby.saveTask", ButtonKind::outlined);
    save->setText(escapeMnemonic(texts.discoverySaveTaskFile()));
    QPushButton* attach = nearbyButton(card, "nearby.attachReport", ButtonKind::text);
    attach->setText(escapeMnemonic(texts.nearbyAttachReport()));
    buttons->addWidget(save);
    buttons->addWidget(attach);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The handlers keep copies of the task and the entry, since entry refers to an element of the
    // queue, which is cleared long before a button is clicked.
    const DevelopmentTask task = entry.task;
    connect(save, &QPushButton::clicked, this,
            [this, task] { saveDevelopmentTask(this, *m_services.fileDialogs, task); });
    connect(attach, &QPushButton::clicked, this, [this, entry] { attachReport(entry); });
    // Shown once the list has placed it, never at its corner first.
    return card;
}

// Turns the model's notices into messages in the present language. Files that cannot be read are
// reported by importTask() and attachReport() themselves, with the same texts as taskInvalid and
// reportInvalid.
void NearbyDevicesPage::showNotice(NearbyDevicesNotice notice)
{
    const AppLocalizations texts = l10n();
    QString message;
    switch (notice) {
    case NearbyDevicesNotice::lanFailed:
        message = texts.nearbyLanFailed();
        break;
    case NearbyDevicesNotice::bluetoothFailed:
        message = texts.nearbyBluetoothFailed();
        break;
    case NearbyDevicesNotice::rememberFailed:
        message = texts.nearbyRememberFailed();
        break;
    case NearbyDevicesNotice::saveFailed:
        message = texts.personalSaveFailed();
        break;
    case NearbyDevicesNotice::taskInvalid:
        message = texts.nearbyTaskInvalid();
        break;
    case NearbyDevicesNotice::reportNoMatch:
        message = texts.discoveryReportNoMatch();
        break;
    case NearbyDevicesNotice::reportInvalid:
        message = texts.discoveryReportInvalid();
        break;
    case NearbyDevicesNotice::reportApplied:
        message = texts.discoveryReportApplied();
        break;
    case NearbyDevicesNotice::copied:
        message = texts.toolCopied();
        break;
    }
    TransientMessageBar::show(this, message);
}

// Asks before the model forgets the pairing. The page can be destroyed while the question is open;
// self is null then, and the coroutine ends without touching the page.
QCoro::Task<> NearbyDevicesPage::forget()
{
    QPointer<NearbyDevicesPage> self(this);
    const AppLocalizations texts = l10n();
    auto asking = confirmToolChange(this, texts.nearbyForgetConfirm(), texts.nearbyForget());
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;
    auto forgetting = self->m_model->forget();
    co_await forgetting;
}

// Lets the user pick a task file, asks for confirmation with the task's proposal and hands the
// task to the model. Picking nothing and declining both end without a message.
QCoro::Task<> NearbyDevicesPage::importTask()
{
    QPointer<NearbyDevicesPage> self(this);
    // This copy keeps the dialogs alive during the wait, even if the page and its m_services are
    // gone by then.
    const std::shared_ptr<FileDialogs> dialogs = m_services.fileDialogs;
    std::optional<DevelopmentTask> task;
    bool unreadable = false;
    try {
        auto picking = pickDevelopmentTask(this, *dialogs);
        task = co_await picking;
    } catch (...) {
        // Only noted here: the check that the page still exists has to come before a message is
        // shown on it.
        unreadable = true;
    }
    if (!self)
        co_return;
    if (unreadable) {
        TransientMessageBar::show(self, l10n().nearbyTaskInvalid());
        co_return;
    }
    if (!task)
        co_return;
    auto asking = confirmToolChange(self, task->proposal(), l10n().toolSave());
    const bool confirmed = co_await asking;
    // The question was another wait, so the page is checked a second time.
    if (!confirmed || !self)
        co_return;
    auto importing = self->m_model->importTask(*task);
    co_await importing;
}

// The entry comes by value and so lives in the coroutine while the picker is open, even if its
// card is replaced or removed meanwhile. There is no confirmation as in importTask(); a report
// that could be read goes straight to the model.
QCoro::Task<> NearbyDevicesPage::attachReport(NearbyInboxEntry entry)
{
    QPointer<NearbyDevicesPage> self(this);
    const std::shared_ptr<FileDialogs> dialogs = m_services.fileDialogs;
    std::optional<DevelopmentReport> report;
    bool unreadable = false;
    try {
        auto picking = pickDevelopmentReport(this, *dialogs);
        report = co_await picking;
    } catch (...) {
        // Kept as a flag for the same reason as in importTask(): self is tested first, then the
        // message is shown.
        unreadable = true;
    }
    if (!self)
        co_return;
    if (unreadable) {
        TransientMessageBar::show(self, l10n().discoveryReportInvalid());
        co_return;
    }
    if (!report)
        co_return;
    // The coroutine needs neither the entry nor the report after this, so both are moved into the
    // call.
    auto attaching = self->m_model->attachReport(std::move(entry), std::move(*report));
    co_await attaching;
}

} // namespace velk
