/*
 * Loads the table of Qt Network entry points on demand, keeping the slow first load on a pool
 * thread for awaiting and fire-and-forget callers alike.
 */
#include "platform/qt_network.h"

#include <QCoroFuture>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <atomic>

namespace velk {

VELK_DEFINE_MODULE_TABLE(QtNetwork, qtNetwork, VELK_QT_NETWORK_ENTRIES, VELK_NETWORK_MODULE,
                         "nothing goes over the network")

QCoro::Task<const QtNetwork*> loadQtNetwork()
{
    // Mapping Qt Network and the libraries it links is milliseconds of page faults.
    static std::atomic<bool> loaded{false};
    if (!loaded.load(std::memory_order_acquire)) {
        QFuture<void> loading = QtConcurrent::run([] { qtNetwork(); });
        co_await loading;
        // Set even when the load gave nullptr: later calls then go straight to qtNetwork().
        loaded.store(true, std::memory_order_release);
    }
    co_return qtNetwork();
}

void warmQtNetwork()
{
    QThreadPool::globalInstance()->start([] { qtNetwork(); });
}

} // namespace velk
