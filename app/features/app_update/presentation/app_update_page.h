#pragma once

#include "features/app_update/application/app_update_service.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class ElidedLabel;
class PageTopBar;
class IconView;
class UrlLauncher;

// The "App updates" page: the installed version, a check of the update feed, and the update
// itself (download, verify, hand over to the installer), one phase at a time with only the buttons
// that make sense in it. A full page without arguments; closing it cancels a running check or
// download, and the partial download goes with it.
class AppUpdatePage : public QWidget {
    Q_OBJECT
public:
    enum class Phase {
        loading,
        ready,
        checking,
        latest,
        available,
        downloading,
        installing,
        permission,
        playUnavailable,
        handedOff,
        restart,
        error
    };
    using ServiceFactory = std::function<std::shared_ptr<AppUpdateService>()>;

    // The build's own service, with the system's URL launcher.
    explicit AppUpdatePage(QWidget* parent = nullptr);
    // Tests hand in the service (made on first use, as the real one is).
    explicit AppUpdatePage(ServiceFactory makeService, QWidget* parent = nullptr);
    ~AppUpdatePage() override;

    // Received times 100, integer-divided by the total (64-bit: a gigabyte times 100 is past 32 bits).
    static int progressPercent(qint64 received, qint64 total);
    static bool isBusy(Phase phase);

    Phase phase() const { return m_phase; }
    int progress() const { return m_progress; }
    const std::optional<UpdateTarget>& target() const { return m_target; }
    const std::optional<AppRelease>& release() const { return m_release; }
    bool hasTransfer() const { return bool(m_transfer); }

    // What is on screen, for tests.
    QString title() const;
    QString installedText() const;
    QString messageText() const;
    // The shown buttons in their order.
    QList<QPushButton*> shownButtons() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* openDownloadButton() const { return m_openDownload; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* checkButton() const { return m_check; }
    QProgressBar* progressBar() const { return m_bar; }
    bool progressShown() const;

    // The buttons' actions.
    void check();
    void install();
    void openDownloads();
    void cancel();

    QSize sizeHint() const override { return {720, 640}; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<AppUpdateService> service();
    QCoro::Task<> load();
    QCoro::Task<> runCheck();
    QCoro::Task<> runInstall();
    QCoro::Task<> runOpenDownloads();
    void showPhase(Phase phase);
    void setDownloadProgress(qint64 received, qint64 total);
    void refresh();
    void restyle();
    void restyleMessage();
    void placeColumn();
    void goBack();

    ServiceFactory m_makeService;
    std::shared_ptr<AppUpdateService> m_service;
    std::optional<UpdateTarget> m_target;
    std::optional<AppRelease> m_release;
    std::shared_ptr<UpdateTransfer> m_transfer;
    Phase m_phase = Phase::loading;
    int m_progress = 0;
    QString m_announced;

    PageTopBar* m_topBar = nullptr;
    QToolButton* m_back = nullptr;
    ElidedLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QFrame* m_card = nullptr;
    QWidget* m_installedRow = nullptr;
    IconView* m_installedIcon = nullptr;
    ElidedLabel* m_installed = nullptr;
    QFrame* m_divider = nullptr;
    ElidedLabel* m_message = nullptr;
    QProgressBar* m_bar = nullptr;
    QWidget* m_buttonRow = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_openDownload = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_check = nullptr;
};

} // namespace velk
