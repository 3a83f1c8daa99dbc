#include "platform/html/parse_pool.h"

#include <QThreadPool>

namespace velk {

QThreadPool* outsideParsePool()
{
    // Lives as long as the process: a parse abandoned at its deadline may still be running at exit.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(outsideParseThreads);
        return created;
    }();
    return pool;
}

} // namespace velk
