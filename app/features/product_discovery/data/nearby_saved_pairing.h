#pragma once

#include "features/product_discovery/domain/nearby/nearby_invitation.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velk {

class SecureStore;

// The remembered pairing: the invitation's code, which holds the key, in the system keyring and
// nowhere else (never in the preferences file, never in a log). Stateless.
class NearbySavedPairing {
public:
    static inline const QString receiverKey = QStringLiteral("velk.discovery.nearby.receiver.v1");
    // Where a sending side would keep its pairing; only the receiving side is made here.
    static inline const QString peerKey = QStringLiteral("velk.discovery.nearby.peer.v1");

    // `receiver` picks the receiving side's key.
    NearbySavedPairing(std::shared_ptr<SecureStore> secureStore, bool receiver = true);

    bool isReceiver() const { return m_receiver; }
    const QString& key() const { return m_receiver ? receiverKey : peerKey; }

    // None when nothing is stored. Throws SecureStoreError when the keyring fails and the
    // decoder's NearbyFormatError when the stored code no longer reads (callers treat that as no
    // pairing; the stored value is left as it is).
    QCoro::Task<std::optional<NearbyInvitation>> load() const;
    // Replaces the stored pairing. Throws SecureStoreError.
    QCoro::Task<> save(NearbyInvitation invitation) const;
    // Forgets it; removing nothing succeeds. Throws SecureStoreError.
    QCoro::Task<> remove() const;

private:
    std::shared_ptr<SecureStore> m_secureStore;
    bool m_receiver;
};

} // namespace velk
