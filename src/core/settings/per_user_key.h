#pragma once

#include "core/ports/key_store.h"

namespace qf {

// The per-user key's home: the desktop keyring where one runs, otherwise the key file. A key that
// already lies in either is used from there, so a key file from a time without a keyring stays valid
// once a keyring runs; a new key goes to the keyring, or to the file when the keyring cannot take it.
class PerUserKeyStore final : public KeyStore
{
public:
    PerUserKeyStore(KeyStore& keyring, KeyStore& file) : m_keyring(keyring), m_file(file) {}

    // Found from the keyring, else from the file; Absent when both work but hold none; Unavailable
    // when neither can be reached.
    KeyLookup load_key() override;
    // Into the keyring, else into the file.
    bool store_key(const std::string& key) override;
    std::string name() const override { return "per-user key"; }

private:
    KeyStore& m_keyring;
    KeyStore& m_file;
};

} // namespace qf
