/*
 * Lets a coroutine wait for a page's pop: the pop handler trips a one-shot latch whose signal
 * resumes the wait. The navigator's destruction trips the same latch.
 */
#include "core/app_services/page_route.h"

#include "core/app_services/page_navigator.h"

#include <QCoroSignal>
#include <QPointer>

#include <memory>

namespace velk {

namespace {

// Fires once, when the page leaves or the navigator goes.
class RoutePopLatch : public QObject {
    Q_OBJECT
public:
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        emit done();
    }
    bool finished() const { return m_done; }
signals:
    void done();

private:
    bool m_done = false;
};

} // namespace

QCoro::Task<> pushAndAwaitPop(PageNavigator* navigator, QString name, QWidget* page)
{
    if (!navigator) {
        // No navigator will own the page, so it is freed here.
        delete page;
        co_return;
    }
    auto latch = std::make_unique<RoutePopLatch>();
    // The latch dies with the coroutine's frame, perhaps before the handler; the guard then reads
    // null.
    QPointer<RoutePopLatch> guard(latch.get());
    QObject::connect(navigator, &QObject::destroyed, latch.get(), &RoutePopLatch::finish);
    navigator->push(name, page, [guard](const QVariant&) {
        if (guard)
            guard->finish();
    });
    // A latch tripped already will not signal again, so waiting for it would never end.
    if (!latch->finished()) {
        auto popping = qCoro(latch.get(), &RoutePopLatch::done);
        co_await popping;
    }
}

} // namespace velk

#include "page_route.moc"
