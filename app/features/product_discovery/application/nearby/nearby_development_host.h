#pragma once

#include "features/product_discovery/domain/nearby/nearby_inbox_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>

namespace velk {

class NearbyInbox;
class SecureRandom;

// Answers the sealed requests of one paired phone for one receiving session: opens each request
// with the pairing key, refuses a request seen before, carries out "hello", "send" or "report"
// and seals the reply to that request. Every failure is thrown and nothing of it is meant for the
// peer: the transports end the request without a reply.
class NearbyDevelopmentHost {
public:
    // The handled-request set is bounded; a session that fills it refuses everything after.
    static constexpr qsizetype maxHandledRequests = 4096;

    using HelloCallback = std::function<QCoro::Task<>()>;
    using ReceivedCallback = std::function<void(const QList<NearbyInboxEntry>&)>;

    // A 32-byte key (std::invalid_argument otherwise). Reply nonces come from `random`, which
    // must outlive the host; the default is OpenSSL's generator.
    NearbyDevelopmentHost(QByteArray key, std::shared_ptr<NearbyInbox> inbox, HelloCallback onHello,
                          ReceivedCallback onReceived);
    NearbyDevelopmentHost(QByteArray key, std::shared_ptr<NearbyInbox> inbox, HelloCallback onHello,
                          ReceivedCallback onReceived, SecureRandom& random);
    ~NearbyDevelopmentHost();

    NearbyDevelopmentHost(const NearbyDevelopmentHost&) = delete;
    NearbyDevelopmentHost& operator=(const NearbyDevelopmentHost&) = delete;

    // The sealed reply to the sealed request. Throws NearbyStateError "Pairing closed", the
    // cipher's errors, NearbyFormatError "Invalid or repeated request", "Unknown nearby
    // operation", "Task missing" or "Task ID missing", the task file's format errors and the
    // inbox's storage errors. Safe to outlive the host object: the request keeps what it uses.
    QCoro::Task<QByteArray> handle(QByteArray request) const;

    // Refuses every later request and forgets the handled identifiers.
    void close();
    bool isClosed() const;
    qsizetype handledCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace velk
