/*
 * Keeps one invitation as encoded text in the secure store, under the key chosen by the receiver
 * flag. Each coroutine copies the store pointer and the key before it first suspends, so it no
 * longer needs this object once it is waiting.
 */
#include "features/product_discovery/data/nearby_saved_pairing.h"

#include "platform/secure_store.h"

namespace velk {

NearbySavedPairing::NearbySavedPairing(std::shared_ptr<SecureStore> secureStore, bool receiver)
    : m_secureStore(std::move(secureStore)), m_receiver(receiver)
{
}

QCoro::Task<std::optional<NearbyInvitation>> NearbySavedPairing::load() const
{
    auto store = m_secureStore;
    const QString key = this->key();
    auto reading = store->read(key);
    const std::optional<QString> stored = co_await reading;
    // Only an absent value means no pairing; a stored text that fails to decode throws instead.
    if (!stored)
        co_return std::nullopt;
    co_return NearbyInvitation::decode(*stored);
}

QCoro::Task<> NearbySavedPairing::save(NearbyInvitation invitation) const
{
    auto store = m_secureStore;
    const QString key = this->key();
    auto writing = store->write(key, invitation.encode());
    co_await writing;
}

QCoro::Task<> NearbySavedPairing::remove() const
{
    auto store = m_secureStore;
    const QString key = this->key();
    auto removing = store->remove(key);
    co_await removing;
}

} // namespace velk
