#include "shell/storage_notice.h"

#include "core/localization/localization.h"
#include "core/widgets/persistent_message_bar.h"

#include <QDir>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <utility>

namespace velk {

namespace {

class StorageNoticeTrigger : public QObject {
public:
    StorageNoticeTrigger(QWidget* page, QString keptAsidePath)
        : QObject(page), m_path(std::move(keptAsidePath))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* page = static_cast<QWidget*>(watched);
            page->removeEventFilter(this);
            // On the window, not the page, so it stays put while pages are pushed over the home page.
            auto* bar = new PersistentMessageBar(page->window());
            bar->setObjectName(QStringLiteral("storageNoticeBar"));
            // The file's name comes last and is the point of the message: never cut it off.
            bar->setMaxLines(0);
            bar->showMessage(l10n().dashboardSaveFailed() + u' ' +
                             l10n().dashboardFileKeptAside(QDir::toNativeSeparators(m_path)));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_path;
};

} // namespace

void showStorageNoticeWhenShown(QWidget* page, const QString& keptAsidePath)
{
    if (page)
        new StorageNoticeTrigger(page, keptAsidePath);
}

} // namespace velk
