#pragma once

class QNetworkAccessManager;

namespace velk {

// The network access managers of one thread's exchanges. A manager made and torn down for every
// request started and joined Qt's network thread on the sender's thread (the UI thread, for most
// requests) each time; an exchange now borrows an idle manager of its thread and gives it back
// when it ends. A running exchange still has its manager to itself, and every connection closes
// when its request ends, so no connection, cookie, credential or cache passes from one request to
// the next. Internal to HttpClient.
class HttpManagerPool {
public:
    // Idle managers a thread keeps; more give-backs than that are deleted.
    static constexpr int kIdleKept = 4;

    // An idle manager of this thread, made now when none waits.
    static QNetworkAccessManager* take();
    // Takes back a manager from take() whose reply is gone.
    static void giveBack(QNetworkAccessManager* manager);
    // Makes one idle manager for this thread unless one waits already, so the first request
    // does not pay for it.
    static void warmUp();

    // Managers made on this thread so far, and how many wait idle now.
    static int madeOnThisThread();
    static int idleOnThisThread();
};

} // namespace velk
