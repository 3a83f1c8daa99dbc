#include "platform/html/parse_pool.h"

#include <QThreadPool>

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

} // namespace velk
