#pragma once

#include "core/ports/signature_check.h"

namespace qf {

// Ed25519 detached signatures (libsodium crypto_sign_verify_detached). The public key is base64 of its
// 32 bytes; the signature is its 64 raw bytes or base64 of them, blanks and line ends around it ignored.
class SodiumSignatureCheck final : public SignatureCheck
{
public:
    SodiumSignatureCheck();

    bool verify(std::string_view content, std::string_view signature, std::string_view public_key_base64) override;

private:
    bool m_ready = false; // libsodium initialised; without it nothing verifies
};

} // namespace qf
