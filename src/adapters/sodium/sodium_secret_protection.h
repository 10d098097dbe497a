#pragma once

#include "core/ports/secret_protection.h"

#include <string>

namespace qf {

class KeyStore;

// The API key under libsodium's crypto_secretbox (XSalsa20-Poly1305) with a random 32-byte key of the
// user's, kept by a KeyStore. The text is Mark followed by base64 of the nonce and the sealed box.
class SodiumSecretProtection final : public SecretProtection
{
public:
    // `keys` must outlive this object. The per-user key is read on first use and kept for the process.
    explicit SodiumSecretProtection(KeyStore& keys);
    ~SodiumSecretProtection() override;
    SodiumSecretProtection(const SodiumSecretProtection&) = delete;
    SodiumSecretProtection& operator=(const SodiumSecretProtection&) = delete;

    // Creates the per-user key when none is stored yet.
    std::string protect(std::string_view secret) override;
    // Never creates a key: a key made now could not open anything sealed before.
    Revealed reveal(std::string_view text) override;

    static constexpr const char* Mark = "qfbox1:";

private:
    // The key, read (and with `create` made and stored) once; empty when there is none.
    const std::string& user_key(bool create);

    KeyStore& m_keys;
    std::string m_key;
    bool m_looked_up = false;
    bool m_sodium_ready = false;
};

} // namespace qf
