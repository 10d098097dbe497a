/*
 * Puts two key stores behind one, asking the keyring first and turning to the file only when the
 * keyring gives no key or does not take one.
 */
#include "core/settings/per_user_key.h"

namespace qf {

KeyLookup PerUserKeyStore::load_key()
{
    KeyLookup from_keyring = m_keyring.load_key();
    if (from_keyring.state == KeyLookup::State::Found) {
        return from_keyring;
    }
    KeyLookup from_file = m_file.load_key();
    if (from_file.state == KeyLookup::State::Found) {
        return from_file;
    }
    // One store answering Absent is enough for Absent, even if the other could not be reached;
    // otherwise the default KeyLookup is returned.
    if (from_keyring.state == KeyLookup::State::Absent || from_file.state == KeyLookup::State::Absent) {
        return KeyLookup{KeyLookup::State::Absent, {}};
    }
    return KeyLookup{};
}

bool PerUserKeyStore::store_key(const std::string& key)
{
    return m_keyring.store_key(key) || m_file.store_key(key);
}

} // namespace qf
