/*
 * Lends out network managers from a per-thread shelf, made on the thread's first use and reached
 * without locks because it is thread-local. A lent manager stays a child of its shelf, so it is
 * destroyed with the shelf even if it never comes back.
 */
#include "platform/http/http_manager_pool.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace velk {

namespace {

// Owns the idle managers of one thread and goes with the application (on its thread) or with
// the thread when it finishes, so no manager outlives the event loop it needs to shut down.
class HttpManagerShelf : public QObject {
public:
    QList<QNetworkAccessManager*> idle;
    int made = 0;
};

thread_local QPointer<HttpManagerShelf> httpManagerShelfOfThread;

HttpManagerShelf* httpManagerShelf()
{
    // The QPointer turns null once the shelf is deleted, so a later call builds a new one, whose
    // count starts again at 0.
    if (httpManagerShelfOfThread)
        return httpManagerShelfOfThread.data();
    auto* shelf = new HttpManagerShelf;
    QThread* thread = QThread::currentThread();
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == thread)
        shelf->setParent(app);
    else
        QObject::connect(thread, &QThread::finished, shelf, &QObject::deleteLater, Qt::DirectConnection);
    httpManagerShelfOfThread = shelf;
    return shelf;
}

QNetworkAccessManager* httpManagerMake(HttpManagerShelf* shelf)
{
    ++shelf->made;
    return new QNetworkAccessManager(shelf);
}

} // namespace

QNetworkAccessManager* HttpManagerPool::take()
{
    HttpManagerShelf* shelf = httpManagerShelf();
    if (!shelf->idle.isEmpty())
        return shelf->idle.takeLast();
    return httpManagerMake(shelf);
}

void HttpManagerPool::giveBack(QNetworkAccessManager* manager)
{
    if (!manager)
        return;
    HttpManagerShelf* shelf = httpManagerShelf();
    // The parent shows which shelf made a manager: one from another thread is neither kept nor
    // deleted here. With four idle, a fifth is deleted.
    if (manager->parent() != shelf || shelf->idle.size() >= kIdleKept || shelf->idle.contains(manager)) {
        if (manager->parent() == shelf)
            manager->deleteLater();
        return;
    }
    shelf->idle.append(manager);
}

void HttpManagerPool::warmUp()
{
    HttpManagerShelf* shelf = httpManagerShelf();
    if (shelf->idle.isEmpty())
        shelf->idle.append(httpManagerMake(shelf));
}

int HttpManagerPool::madeOnThisThread()
{
    // Reads the pointer directly, so asking does not create a shelf; a thread without one answers
    // 0.
    return httpManagerShelfOfThread ? httpManagerShelfOfThread->made : 0;
}

int HttpManagerPool::idleOnThisThread()
{
    return httpManagerShelfOfThread ? int(httpManagerShelfOfThread->idle.size()) : 0;
}

} // namespace velk
