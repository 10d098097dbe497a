/*
 * Checks a detached Ed25519 signature over some content against a base64 public key. The key and a
 * signature given as text pass through trimmed and decode_exact, which turns malformed input or a
 * wrong length into an empty vector, and verify answers false for that as it does for a mismatch.
 */
#include "adapters/sodium/sodium_signature_check.h"

#include <sodium.h>

#include <string>
#include <vector>

namespace qf {

namespace {

// The decoder is told to ignore no characters, so a line end left after the base64 would make it
// fail.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Exactly `expected` bytes of base64, or nothing.
std::vector<unsigned char> decode_exact(std::string_view text, std::size_t expected)
{
    std::vector<unsigned char> bytes(text.size() + 1);
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != expected) {
        return {};
    }
    bytes.resize(length);
    return bytes;
}

} // namespace

SodiumSignatureCheck::SodiumSignatureCheck()
{
    m_ready = sodium_init() >= 0;
}

bool SodiumSignatureCheck::verify(std::string_view content, std::string_view signature,
                                  std::string_view public_key_base64)
{
    if (!m_ready) {
        return false;
    }
    const std::vector<unsigned char> key = decode_exact(trimmed(public_key_base64), crypto_sign_PUBLICKEYBYTES);
    if (key.empty()) {
        return false;
    }
    std::vector<unsigned char> raw;
    // Exactly 64 bytes count as the raw signature and stay untrimmed, since a raw byte may equal a
    // blank. The base64 form has 88 characters, so the two cannot be confused.
    if (signature.size() == crypto_sign_BYTES) {
        raw.assign(signature.begin(), signature.end());
    } else {
        raw = decode_exact(trimmed(signature), crypto_sign_BYTES);
    }
    if (raw.size() != crypto_sign_BYTES) {
        return false;
    }
    return crypto_sign_verify_detached(raw.data(), reinterpret_cast<const unsigned char*>(content.data()),
                                       content.size(), key.data()) == 0;
}

} // namespace qf
