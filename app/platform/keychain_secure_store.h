#pragma once

#include "platform/secure_store.h"

namespace velk {

// The secure store over the system keyring through QtKeychain (the Secret Service on Linux),
// every entry under the service name "velk". Its plaintext fallback stays off, so without a
// keyring every operation fails with SecureStoreError.
class KeychainSecureStore : public SecureStore {
public:
    static constexpr const char* serviceName = "velk";

    KeychainSecureStore();
    // Another service name, for tests that must not touch the application's own entries.
    explicit KeychainSecureStore(QString service);
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    // The keyring backend's library is loaded by the first job, tens of milliseconds on the UI
    // thread: load it once on a pool thread instead, so that job finds it loaded.
    void prepare() override;

private:
    QString m_service;
};

} // namespace velk
