#pragma once

#include "core/ports/key_store.h"

#include <QString>

namespace qf {

// The per-user key in the desktop's keyring (the Secret Service on Linux) through QtKeychain. Each call
// waits for the keyring in a local event loop, at most `timeout_ms`; a keyring that does not run or does
// not answer counts as unavailable.
class KeychainKeyStore final : public KeyStore
{
public:
    explicit KeychainKeyStore(QString service = QStringLiteral("Quillforge"),
                              QString entry = QStringLiteral("prefs-key"), int timeout_ms = 10000);

    KeyLookup load_key() override;
    bool store_key(const std::string& key) override;
    std::string name() const override { return "keyring"; }

private:
    QString m_service;
    QString m_entry;
    int m_timeout_ms;
};

} // namespace qf
