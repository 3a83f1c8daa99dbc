#include "shell/storage_notice.h"

#include "core/localization/localization.h"
#include "core/widgets/persistent_message_bar.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"

#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace velk {

namespace {

// One bar for every storage notice of a window, so two never lie over each other; a second
// notice while the first still shows is added under it.
void showOnStorageBar(QWidget* page, const QString& text)
{
    QWidget* window = page->window();
    auto* bar = window->findChild<PersistentMessageBar*>(QStringLiteral("storageNoticeBar"));
    QString shown = text;
    if (bar && bar->isVisible() && !bar->text().isEmpty()) {
        // One notice per cause: a failure told already is not told twice.
        if (bar->text().split(u'\n').contains(text))
            return;
        shown = bar->text() + u'\n' + text;
    }
    if (!bar) {
        // On the window, not the page, so it stays put while pages are pushed over the home page.
        bar = new PersistentMessageBar(window);
        bar->setObjectName(QStringLiteral("storageNoticeBar"));
        // The file's name is the point of the message: never cut it off.
        bar->setMaxLines(0);
    }
    bar->showMessage(shown);
}

// Says the text once, when the page first shows.
class StorageNoticeTrigger : public QObject {
public:
    StorageNoticeTrigger(QWidget* page, std::function<QString()> text)
        : QObject(page), m_text(std::move(text))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* page = static_cast<QWidget*>(watched);
            page->removeEventFilter(this);
            showOnStorageBar(page, m_text());
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QString()> m_text;
};

// Waits for both the page on screen and a failure of the record, then speaks once.
class ToolboxStorageWatch : public QObject {
public:
    ToolboxStorageWatch(QWidget* page, DashboardController* controller, QString location)
        : QObject(page), m_page(page), m_controller(controller), m_location(std::move(location))
    {
        page->installEventFilter(this);
        connect(controller, &DashboardController::changed, this, &ToolboxStorageWatch::check);
        check();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == m_page)
            check();
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        if (m_done || !m_page || !m_controller || !m_page->isVisible())
            return;
        const QString text = toolboxStorageNoticeText(*m_controller, m_location);
        if (text.isEmpty())
            return;
        m_done = true;
        m_page->removeEventFilter(this);
        disconnect(m_controller, nullptr, this, nullptr);
        showOnStorageBar(m_page, text);
        deleteLater();
    }

    QPointer<QWidget> m_page;
    QPointer<DashboardController> m_controller;
    QString m_location;
    bool m_done = false;
};

} // namespace

void showStorageNoticeWhenShown(QWidget* page, const QString& keptAsidePath)
{
    if (page) {
        new StorageNoticeTrigger(page, [path = QDir::toNativeSeparators(keptAsidePath)] {
            return l10n().dashboardFileKeptAside(path);
        });
    }
}

void showUnguardedFolderNoticeWhenShown(QWidget* page, const QString& dataFolder)
{
    if (page) {
        new StorageNoticeTrigger(page, [folder = QDir::toNativeSeparators(dataFolder)] {
            return l10n().secondStartNotKeptOut(folder);
        });
    }
}

void showToolboxStorageNotice(QWidget* page, DashboardController* controller, const QString& location)
{
    if (page && controller)
        new ToolboxStorageWatch(page, controller, location);
}

QString toolboxStorageNoticeText(const DashboardController& controller, const QString& location)
{
    switch (controller.record().storageProblem()) {
    case DashboardRecord::StorageProblem::none:
        return {};
    case DashboardRecord::StorageProblem::recordUnreadable:
        return l10n().dashboardRecordUnreadable(location);
    case DashboardRecord::StorageProblem::storeUnusable: {
        const DashboardRecord& record = controller.record();
        const QString cause = storageCauseText(record.storageCause(), record.storagePath());
        return cause.isEmpty() ? l10n().preferencesFileUnusable(location) : cause;
    }
    }
    return {};
}

QString storageCauseText(PreferencesError::Cause cause, const QString& path)
{
    switch (cause) {
    case PreferencesError::Cause::unknown:
        return {};
    case PreferencesError::Cause::readOnly:
        return l10n().preferencesReadOnly(path);
    case PreferencesError::Cause::diskFull:
        return l10n().preferencesDiskFull(path);
    case PreferencesError::Cause::notAFile:
        return l10n().preferencesNotAFile(path);
    }
    return {};
}

bool showStorageCause(QWidget* context, PreferencesError::Cause cause, const QString& path)
{
    const QString text = storageCauseText(cause, path);
    if (!context || text.isEmpty())
        return false;
    showOnStorageBar(context, text);
    return true;
}

} // namespace velk
