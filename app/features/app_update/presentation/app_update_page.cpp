/*
 * Drives the update check, download and install as a small state machine and draws its current
 * state. m_phase holds the state; refresh() derives the texts, progress bar and buttons from it
 * together with m_target, m_release, m_transfer and m_progress, so code changes those fields first
 * and refreshes afterwards. The constructor starts load(), which must find a target before a check
 * or an install can run. The work happens in coroutines that may resume after the page is gone, so
 * each holds its own service pointer and tests a QPointer before touching members. m_transfer is
 * the cancel handle shared by the cancel button, the destructor and the running check or download.
 */
#include "features/app_update/presentation/app_update_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scrolling_column.h"
#include "features/app_update/data/update_download_folder.h"
#include "features/app_update/domain/update_errors.h"
#include "platform/widgets/qt_url_launcher.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace app_update_page_style {
// Upper limit that placeColumn() passes on for the column's width; sizeHint() asks for the same
// 720.
constexpr int kMaxWidth = 720;
constexpr int kCardPadding = 20;
constexpr int kCardSpacing = 16;
constexpr int kInstalledIcon = 20;
constexpr int kInstalledSpacing = 8;
constexpr int kButtonSpacing = 8;
constexpr int kProgressHeight = 4;
} // namespace app_update_page_style

namespace {

// One launcher for every page made without one; it holds no state.
std::shared_ptr<UrlLauncher> appUpdatePageLauncher()
{
    static const std::shared_ptr<UrlLauncher> launcher = std::make_shared<QtUrlLauncher>();
    return launcher;
}

} // namespace

AppUpdatePage::AppUpdatePage(QWidget* parent)
    : AppUpdatePage(
          [] {
              // The options receive a raw pointer, which stays valid because the static in
              // appUpdatePageLauncher() keeps the launcher until the program exits.
              const std::shared_ptr<UrlLauncher> launcher = appUpdatePageLauncher();
              AppUpdateService::Options options = AppUpdateService::defaults(launcher.get());
              return std::make_shared<AppUpdateService>(std::move(options));
          },
          parent)
{
}

// Builds the widgets once; their texts and visibility are left to refresh(), which first runs
// through load() at the end.
AppUpdatePage::AppUpdatePage(ServiceFactory makeService, QWidget* parent)
    : QWidget(parent), m_makeService(std::move(makeService))
{
    using namespace app_update_page_style;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_topBar = new PageTopBar([this] { goBack(); }, this);
    m_back = m_topBar->backButton();
    m_title = m_topBar->title();
    page->addWidget(m_topBar);

    const ScrollingColumn body = makeScrollingColumn(this, this);
    m_scroll = body.scroll;
    m_column = body.column;
    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(0);
    page->addWidget(m_scroll, 1);

    m_card = new QFrame(m_column);
    m_card->setObjectName(QStringLiteral("appUpdateCard"));
    m_card->setProperty("appCard", "outlined");
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    card->setSpacing(kCardSpacing);
    column->addWidget(m_card);
    column->addStretch(1);

    m_installedRow = new QWidget(m_card);
    auto* installed = new QHBoxLayout(m_installedRow);
    installed->setContentsMargins(0, 0, 0, 0);
    installed->setSpacing(kInstalledSpacing);
    m_installedIcon = new IconView(AppIcon::info, kInstalledIcon, m_installedRow);
    m_installed = new ElidedLabel(m_installedRow);
    m_installed->setObjectName(QStringLiteral("installedVersion"));
    m_installed->setMaxLines(0);
    setAccessibleRole(m_installed, QAccessible::StaticText);
    installed->addWidget(m_installedIcon, 0, Qt::AlignTop);
    installed->addWidget(m_installed, 1);
    card->addWidget(m_installedRow);

    m_divider = new QFrame(m_card);
    m_divider->setProperty("appDivider", "true");
    card->addWidget(m_divider);

    // Drawn as plain text: the version in it comes from the feed.
    m_message = new ElidedLabel(m_card);
    m_message->setObjectName(QStringLiteral("phaseMessage"));
    m_message->setMaxLines(0);
    setAccessibleRole(m_message, QAccessible::StaticText);
    card->addWidget(m_message);

    m_bar = new QProgressBar(m_card);
    m_bar->setObjectName(QStringLiteral("updateProgress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(kProgressHeight);
    card->addWidget(m_bar);

    m_buttonRow = new QWidget(m_card);
    m_buttons = new QHBoxLayout(m_buttonRow);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(kButtonSpacing);
    // Buttons enter the row in the order of the calls below, and shownButtons() lists them in that
    // same order. The clicked actions test the page's state themselves, so they can also be called
    // directly.
    const auto makeButton = [this](const char* name, auto action) {
        auto* button = new QPushButton(m_buttonRow);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, action);
        m_buttons->addWidget(button);
        return button;
    };
    m_cancel = makeButton("cancel", &AppUpdatePage::cancel);
    m_openDownload = makeButton("openDownload", &AppUpdatePage::openDownloads);
    m_update = makeButton("update", &AppUpdatePage::install);
    m_check = makeButton("check", &AppUpdatePage::check);
    // The stretch takes the spare width, so the shown buttons keep their size and sit together at
    // the leading edge.
    m_buttons->addStretch(1);
    // The check button gets no kind here: refresh() picks it, as it depends on whether the update
    // button is shown.
    AppButtonStyles::setKind(m_cancel, ButtonKind::outlined);
    AppButtonStyles::setKind(m_openDownload, ButtonKind::filled);
    AppButtonStyles::setKind(m_update, ButtonKind::filled);
    card->addWidget(m_buttonRow);

    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { refresh(); });
    // A change of the reduced motion setting may have to hide or show the indeterminate bar, which
    // refresh() decides.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { refresh(); });
    placeColumn();
    // Must stay last: the coroutine runs at once up to its first suspension, and its refresh()
    // uses the widgets made above.
    load();
}

// A running coroutine is not destroyed along with the page. It holds its own references to the
// service and the transfer, so it can unwind without the page's members.
AppUpdatePage::~AppUpdatePage()
{
    // The check or download ends as cancelled; a partial download deletes its own folder.
    if (m_transfer)
        m_transfer->cancel();
}

int AppUpdatePage::progressPercent(qint64 received, qint64 total)
{
    // A total that is zero or negative counts as no progress, which also keeps the division below
    // from dividing by zero.
    if (total <= 0)
        return 0;
    // Rounds down, so 199 of 200 gives 99 and 100 needs the full total. More bytes than announced,
    // such as 300 of 200, would give 150 and are clamped to 100.
    return int(std::clamp<qint64>(received * 100 / total, 0, 100));
}

// The phases in which a coroutine is at work. check(), install() and openDownloads() refuse to
// start in them, so a new phase with running work belongs in this list.
bool AppUpdatePage::isBusy(Phase phase)
{
    return phase == Phase::loading || phase == Phase::checking || phase == Phase::downloading ||
           phase == Phase::installing;
}

// Makes the service on first use and keeps it. Callers hold the returned shared pointer across
// their awaits, so the service survives the page.
std::shared_ptr<AppUpdateService> AppUpdatePage::service()
{
    if (!m_service)
        m_service = m_makeService();
    return m_service;
}

// For changes that must be seen at once. The endings of runCheck() and runInstall() set m_phase
// directly instead and refresh once, after the transfer has been cleared.
void AppUpdatePage::showPhase(Phase phase)
{
    m_phase = phase;
    refresh();
}

// Detects the installed target and ends in ready or error. After a failure m_target stays empty,
// which makes check() run the detection again. The task is not awaited by its callers; it carries
// on by itself.
QCoro::Task<> AppUpdatePage::load()
{
    // Becomes null when the page is destroyed during the await; after a resume, members are
    // reached only through it.
    QPointer<AppUpdatePage> self(this);
    showPhase(Phase::loading);
    const std::shared_ptr<AppUpdateService> updates = service();
    try {
        QCoro::Task<UpdateTarget> detection = updates->installed();
        const UpdateTarget target = co_await std::move(detection);
        if (!self)
            co_return;
        self->m_target = target;
        self->showPhase(Phase::ready);
    } catch (...) {
        if (self)
            self->showPhase(Phase::error);
    }
}

void AppUpdatePage::check()
{
    // Without a target there is nothing to check against, so the button retries the detection.
    // That ends in ready or error and does not continue into a check; it takes another press.
    if (!m_target) {
        if (!isBusy(m_phase))
            load();
        return;
    }
    if (isBusy(m_phase))
        return;
    runCheck();
}

// Expects a target and no other running work, both ensured by check(). Ends in available, latest,
// ready when cancelled, or error.
QCoro::Task<> AppUpdatePage::runCheck()
{
    QPointer<AppUpdatePage> self(this);
    const std::shared_ptr<AppUpdateService> updates = service();
    // Copied, so the request does not depend on a member that can go away with the page.
    const UpdateTarget target = *m_target;
    auto transfer = std::make_shared<UpdateTransfer>();
    // The old release is dropped before the request. If the check then fails, the error phase has
    // no release and refresh() offers no install button.
    m_release.reset();
    // Stored before showPhase(), since refresh() shows the cancel button only while a transfer is
    // set.
    m_transfer = transfer;
    showPhase(Phase::checking);
    try {
        QCoro::Task<std::optional<AppRelease>> checking = updates->feed().check(target, transfer);
        const std::optional<AppRelease> release = co_await std::move(checking);
        if (!self)
            co_return;
        self->m_release = release;
        self->m_phase = release ? Phase::available : Phase::latest;
    } catch (const UpdateCancelled&) {
        if (self)
            self->m_phase = Phase::ready;
    } catch (...) {
        if (self)
            self->m_phase = Phase::error;
    }
    if (!self)
        co_return;
    // Clears the handle only if it still belongs to this run, so another run's transfer would stay
    // cancellable.
    if (self->m_transfer == transfer)
        self->m_transfer.reset();
    self->refresh();
}

void AppUpdatePage::install()
{
    // The busy test keeps a second click from starting a parallel download.
    if (isBusy(m_phase) || !m_target)
        return;
    runInstall();
}

// Goes from installing through downloading and back to installing, then ends in handedOff or
// restart. A cancelled download returns to available and any other failure ends in error;
// m_release is kept in both cases, so the update can be tried again.
QCoro::Task<> AppUpdatePage::runInstall()
{
    QPointer<AppUpdatePage> self(this);
    const std::shared_ptr<AppUpdateService> updates = service();
    const UpdateTarget target = *m_target;
    // Copied, because the package is needed after awaits during which the page and its release may
    // disappear.
    const std::optional<UpdatePackage> package = m_release ? m_release->package : std::nullopt;
    showPhase(Phase::installing);
    if (!package) {
        // Store releases have no package; no store is reached from this build.
        showPhase(Phase::error);
        co_return;
    }
    auto transfer = std::make_shared<UpdateTransfer>();
    m_transfer = transfer;
    // Reset before the phase is shown; otherwise the bar would open at the percentage of an
    // earlier download.
    m_progress = 0;
    showPhase(Phase::downloading);

    // Both live outside the try block because the cleanup below needs them after an exception. The
    // file name stays empty when the download itself throws, and then there is nothing to delete
    // here.
    QString file;
    bool handedOver = false;
    try {
        const QString root = updates->downloadRoot(target.channel);
        // Captures the QPointer by value, so a progress report arriving after the page is gone
        // does nothing.
        const UpdateFeed::Progress onProgress = [self](qint64 received, qint64 total) {
            if (self)
                self->setDownloadProgress(received, total);
        };
        QCoro::Task<QString> downloading = updates->feed().download(*package, root, transfer, onProgress);
        file = co_await std::move(downloading);
        // If the page was closed as the download finished, the install is skipped and the file is
        // removed below.
        if (self) {
            // Cleared before the phase is shown, which hides the cancel button: from here on
            // cancel() has no transfer to act on.
            self->m_transfer.reset();
            self->showPhase(Phase::installing);
            QCoro::Task<> installing = updates->installPackage(target.channel, file, *package);
            co_await std::move(installing);
            // Set before the page is tested again, so closing the page during the handover does
            // not delete the file the Windows installer still needs.
            handedOver = target.channel == UpdateChannel::windowsInno;
            if (self)
                self->m_phase = handedOver ? Phase::handedOff : Phase::restart;
        }
    } catch (const UpdateCancelled&) {
        if (self)
            self->m_phase = Phase::available;
    } catch (...) {
        if (self)
            self->m_phase = Phase::error;
    }
    // The installer reads its file after we return; every other ending leaves nothing behind.
    if (!handedOver && !file.isEmpty())
        deleteUpdateDirectory(QFileInfo(file).absolutePath());
    // Tested only after the cleanup, so a finished download is also deleted when its page has been
    // closed.
    if (!self)
        co_return;
    if (self->m_transfer == transfer)
        self->m_transfer.reset();
    self->refresh();
}

void AppUpdatePage::openDownloads()
{
    if (isBusy(m_phase))
        return;
    runOpenDownloads();
}

// Uses the installing phase to keep the page busy while the download page opens, which blocks the
// other actions. No transfer is set, so no cancel button appears. Success returns to ready.
QCoro::Task<> AppUpdatePage::runOpenDownloads()
{
    QPointer<AppUpdatePage> self(this);
    const std::shared_ptr<AppUpdateService> updates = service();
    showPhase(Phase::installing);
    try {
        QCoro::Task<> opening = updates->openDownloadPage();
        co_await std::move(opening);
        if (self)
            self->showPhase(Phase::ready);
    } catch (...) {
        if (self)
            self->showPhase(Phase::error);
    }
}

// Only signals the transfer; the phase changes when the waiting coroutine catches UpdateCancelled.
// Without a transfer it does nothing.
void AppUpdatePage::cancel()
{
    if (m_transfer)
        m_transfer->cancel();
}

void AppUpdatePage::setDownloadProgress(qint64 received, qint64 total)
{
    const int percent = progressPercent(received, total);
    // Reports within the same percent are dropped, so refresh() runs once per step. For a file of
    // 200 MB that is about every 2 MB.
    if (percent == m_progress)
        return;
    m_progress = percent;
    refresh();
}

QString AppUpdatePage::title() const
{
    return m_title->text();
}

// isHidden() tells whether the widget itself was hidden, not whether its window is on screen, so
// this and the getters below also work on a page that was never shown.
QString AppUpdatePage::installedText() const
{
    return m_installedRow->isHidden() ? QString() : m_installed->text();
}

QString AppUpdatePage::messageText() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

QList<QPushButton*> AppUpdatePage::shownButtons() const
{
    QList<QPushButton*> shown;
    for (QPushButton* button : {m_cancel, m_openDownload, m_update, m_check}) {
        if (!button->isHidden())
            shown.append(button);
    }
    return shown;
}

bool AppUpdatePage::progressShown() const
{
    return !m_bar->isHidden();
}

// Redraws from the current fields alone and keeps no record of the previous phase, so it can run
// at any time: on a phase change, a new percentage, a language change or a platform appearance
// change.
void AppUpdatePage::refresh()
{
    const AppLocalizations texts = l10n();
    m_title->setText(texts.appUpdateTitle());

    m_installedRow->setHidden(!m_target);
    if (m_target)
        m_installed->setText(texts.appUpdateCurrent(m_target->version, m_target->build));

    QString message;
    switch (m_phase) {
    // No text in these two phases, which also hides the message label and the divider.
    case Phase::loading:
    case Phase::ready:
        break;
    case Phase::checking:
        message = texts.appUpdateChecking();
        break;
    case Phase::latest:
        message = texts.appUpdateLatest();
        break;
    case Phase::available:
        message =
            m_release ? texts.appUpdateVersionAvailable(m_release->version) : texts.appUpdateAvailable();
        break;
    case Phase::downloading:
        message = texts.appUpdateDownloading();
        break;
    case Phase::installing:
        message = texts.appUpdateInstalling();
        break;
    case Phase::permission:
        message = texts.appUpdatePermission();
        break;
    case Phase::playUnavailable:
        message = texts.appUpdatePlayUnavailable();
        break;
    case Phase::handedOff:
        message = texts.appUpdateHandedOff();
        break;
    case Phase::restart:
        message = texts.appUpdateRestart();
        break;
    case Phase::error:
        message = texts.appUpdateError();
        break;
    }
    m_message->setText(message);
    m_message->setHidden(message.isEmpty());
    // The divider separates the installed version from the message, so it needs both.
    m_divider->setHidden(!m_target || message.isEmpty());

    const bool busy = isBusy(m_phase);
    if (m_phase == Phase::downloading) {
        // Set on each pass, because the other phases leave the range at 0 to 0, Qt's indeterminate
        // mode.
        m_bar->setRange(0, 100);
        m_bar->setValue(m_progress);
        m_bar->setHidden(false);
    } else {
        // An indeterminate bar is an animation: none when the platform asks for reduced motion.
        m_bar->setRange(0, 0);
        // With reduced motion, the bar therefore appears only while downloading.
        m_bar->setHidden(!busy || PlatformAppearance::instance().reducedMotion());
    }
    // The bar shows no text of its own, so assistive technology gets the message, or the page
    // title while loading has none.
    m_bar->setAccessibleName(message.isEmpty() ? texts.appUpdateTitle() : message);

    bool cancelShown = false, openShown = false, updateShown = false, checkShown = false;
    if (busy) {
        // A check and a download have a transfer; loading and the install step do not and cannot
        // be cancelled.
        cancelShown = bool(m_transfer);
    } else if (m_target && m_target->channel == UpdateChannel::unavailable) {
        openShown = true;
    } else {
        // An error that still has a release came after a successful check, so the update is
        // offered again. A failed check has cleared the release and offers only another check.
        updateShown = m_phase == Phase::available || m_phase == Phase::permission ||
                      (m_phase == Phase::error && m_release);
        // After an update that needs a restart no button is left, and the whole row is hidden
        // below.
        checkShown = m_phase != Phase::restart;
    }
    // Escaped because a push button reads an ampersand in its text as a shortcut marker and would
    // not draw it.
    m_cancel->setText(escapeMnemonic(toolkitTexts::cancel()));
    m_openDownload->setText(escapeMnemonic(texts.appUpdateOpenDownload()));
    m_update->setText(escapeMnemonic(texts.appUpdateInstall()));
    m_check->setText(escapeMnemonic(texts.appUpdateCheck()));
    m_cancel->setHidden(!cancelShown);
    m_openDownload->setHidden(!openShown);
    m_update->setHidden(!updateShown);
    m_check->setHidden(!checkShown);
    // Beside the update button the check button steps back to a text button, leaving one filled
    // button in the row.
    const ButtonKind checkKind = updateShown ? ButtonKind::text : ButtonKind::filled;
    // refresh() runs for each new percentage, so the kind is applied only when it differs.
    if (m_check->property("appButton").toString() != AppButtonStyles::kindName(checkKind))
        AppButtonStyles::setKind(m_check, checkKind);
    m_buttonRow->setHidden(!cancelShown && !openShown && !updateShown && !checkShown);

    restyleMessage();
    // Announced only when the text changes, so progress steps do not repeat it. An empty message
    // resets the memory: an error, a reload and the same error again are announced twice.
    if (message != m_announced) {
        m_announced = message;
        if (!message.isEmpty())
            announce(m_message);
    }
}

void AppUpdatePage::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_topBar->restyle();

    const TextStyle supporting = AppTypography::supportingText(theme);
    m_installed->setTextStyle(supporting);
    m_installedIcon->setColor(supporting.color);
    restyleMessage();
}

// The style depends on both theme and phase, so restyle() and refresh() both call it.
void AppUpdatePage::restyleMessage()
{
    const AppTheme& theme = ThemeContext::of(this);
    const bool title = m_phase == Phase::latest || m_phase == Phase::available;
    TextStyle style = title ? theme.text.titleMedium : theme.text.bodyLarge;
    if (m_phase == Phase::error)
        style = style.withColor(theme.scheme.error);
    m_message->setTextStyle(style);
}

void AppUpdatePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

void AppUpdatePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

bool AppUpdatePage::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport can change width without the page being resized, for example when a scroll bar
    // appears. The event is still passed on below.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

void AppUpdatePage::placeColumn()
{
    placeScrollingColumn(m_scroll, m_column, app_update_page_style::kMaxWidth);
}

void AppUpdatePage::goBack()
{
    // Pops only while this page is on top, so a late or repeated press cannot remove another page.
    // Without a navigator nothing happens.
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
        navigator->pop();
}

} // namespace velk
