/*
 * Seals a secret into marked text and opens it again, both with one key that user_key fetches from
 * the KeyStore on first need and holds in memory until the destructor wipes it. protect may create
 * that key, reveal may not. An empty key stands for "none available", which makes protect return
 * empty text and reveal a default Revealed.
 */
#include "adapters/sodium/sodium_secret_protection.h"

#include "core/ports/key_store.h"

#include <sodium.h>

#include <vector>

namespace qf {

namespace {

std::string to_base64(const unsigned char* bytes, std::size_t length)
{
    std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
    // The computed length includes the terminating NUL, which is cut off here: 3 bytes reserve 5
    // characters and keep 4.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

bool from_base64(std::string_view text, std::vector<unsigned char>& bytes)
{
    // Base64 holds at most 3 bytes in 4 characters, so the text's own length is always room
    // enough.
    bytes.resize(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    bytes.resize(length);
    return true;
}

} // namespace

SodiumSecretProtection::SodiumSecretProtection(KeyStore& keys) : m_keys(keys)
{
    // Without a working libsodium nothing can be sealed or opened; every call then fails safely.
    m_sodium_ready = sodium_init() >= 0;
}

SodiumSecretProtection::~SodiumSecretProtection()
{
    if (!m_key.empty()) {
        sodium_memzero(m_key.data(), m_key.size());
    }
}

const std::string& SodiumSecretProtection::user_key(bool create)
{
    if (!m_key.empty() || !m_sodium_ready) {
        return m_key;
    }
    // The store is asked for its key once per object, even if that yields none; creation below is
    // tried again on each protect call until a key is held.
    if (!m_looked_up) {
        m_looked_up = true;
        KeyLookup found = m_keys.load_key();
        // A stored value of the wrong size is not a key of ours; it is replaced like a missing one.
        if (found.state == KeyLookup::State::Found && found.key.size() == crypto_secretbox_KEYBYTES) {
            m_key = std::move(found.key);
            return m_key;
        }
        if (!found.key.empty()) {
            sodium_memzero(found.key.data(), found.key.size());
        }
    }
    if (create) {
        std::string fresh(crypto_secretbox_KEYBYTES, '\0');
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
        // The key is adopted only once stored; text sealed with an unstored key could not be
        // opened after this process ends.
        if (m_keys.store_key(fresh)) {
            m_key = std::move(fresh);
        } else {
            sodium_memzero(fresh.data(), fresh.size());
        }
    }
    return m_key;
}

std::string SodiumSecretProtection::protect(std::string_view secret)
{
    const std::string& key = user_key(true);
    if (key.empty()) {
        return {};
    }
    // Layout: nonce (24 bytes), then MAC (16) and ciphertext (as long as the secret). A 10-byte
    // secret gives 50 bytes, 68 base64 characters, 75 with the mark.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    unsigned char* nonce = sealed.data();
    // A nonce must not repeat under the same key, so each call draws a new one; sealing the same
    // secret twice gives different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                          secret.size(), nonce, reinterpret_cast<const unsigned char*>(key.data()));
    return Mark + to_base64(sealed.data(), sealed.size());
}

SecretProtection::Revealed SodiumSecretProtection::reveal(std::string_view text)
{
    const std::string_view mark(Mark);
    if (text.substr(0, mark.size()) != mark) {
        // Text without the mark was not sealed here; the state alone says so, and the text is not
        // handed back.
        return Revealed{Revealed::State::Clear, {}};
    }
    std::vector<unsigned char> sealed;
    // The length test also keeps the unsigned subtractions below from wrapping around.
    if (!from_base64(text.substr(mark.size()), sealed) ||
        sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return {};
    }
    const std::string& key = user_key(false);
    if (key.empty()) {
        return {};
    }
    const std::size_t box_size = sealed.size() - crypto_secretbox_NONCEBYTES;
    std::string secret(box_size - crypto_secretbox_MACBYTES, '\0');
    // Fails when the MAC does not match, that is, with another key or altered bytes.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES, box_size, sealed.data(),
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0) {
        return {};
    }
    return Revealed{Revealed::State::Opened, std::move(secret)};
}

} // namespace qf
