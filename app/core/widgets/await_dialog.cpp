#include "core/widgets/await_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

#include <memory>

namespace velk {

namespace detail {

// Turns "finished" or "destroyed", whichever comes first, into one signal. Named rather than
// file-local: it lives in a coroutine frame, and unity builds warn about file-local types there.
class DialogLatch : public QObject {
    Q_OBJECT
public:
    void finish(int code)
    {
        if (m_done)
            return;
        m_done = true;
        emit done(code);
    }
signals:
    void done(int code);

private:
    bool m_done = false;
};

} // namespace detail

QCoro::Task<int> awaitDialog(QDialog* dialog)
{
    auto latch = std::make_unique<detail::DialogLatch>();
    QObject::connect(dialog, &QDialog::finished, latch.get(), &detail::DialogLatch::finish);
    QObject::connect(dialog, &QObject::destroyed, latch.get(),
                     [l = latch.get()] { l->finish(QDialog::Rejected); });
    auto doneSignal = qCoro(latch.get(), &detail::DialogLatch::done);
    const int code = co_await doneSignal;
    co_return code;
}

QCoro::Task<bool> askOnScrim(QDialog* dialog, DialogScrim::Placement placement, const QString& scrimName,
                             QWidget* focus)
{
    QPointer<DialogScrim> scrim = new DialogScrim(dialog->parentWidget(), dialog, placement);
    scrim->setObjectName(scrimName);
    scrim->show();
    scrim->raise();
    dialog->open();
    if (focus)
        focus->setFocus();
    QPointer<QDialog> guard(dialog);
    QCoro::Task<int> waiting = awaitDialog(dialog);
    const int code = co_await std::move(waiting);
    // Later: the caller reads the dialog when this returns.
    if (scrim)
        scrim->deleteLater();
    co_return guard&& code == QDialog::Accepted;
}

} // namespace velk

#include "await_dialog.moc"
