#include "platform/html/parse_pool.h"

#include <QThreadPool>

#include <atomic>

namespace velk {

QThreadPool* outsideParsePool()
{
    // Lives as long as the process: a parse abandoned at its deadline may still be running at exit.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(outsideParseThreads);
        // Idle threads end when the application's own pool lets its threads end, so a quiet window
        // is not woken by a parse thread ending long after its feed.
        created->setExpiryTimeout(QThreadPool::globalInstance()->expiryTimeout());
        return created;
    }();
    return pool;
}

namespace {

std::atomic<int> outsideParseLentThreads{0};

} // namespace

bool lendOutsideParseThread()
{
    int lent = outsideParseLentThreads.load();
    do {
        if (lent >= outsideParseSpareThreads)
            return false;
    } while (!outsideParseLentThreads.compare_exchange_weak(lent, lent + 1));
    // Without a reserved thread to release, this raises the pool's thread count by one.
    outsideParsePool()->releaseThread();
    return true;
}

void giveBackOutsideParseThread()
{
    outsideParsePool()->reserveThread();
    outsideParseLentThreads.fetch_sub(1);
}

} // namespace velk
