#pragma once

#include <string>

namespace qf {

// Where the per-user key that protects the API key is kept: the desktop's keyring or a private file.
struct KeyLookup
{
    enum class State {
        Found,       // `key` holds the stored bytes
        Absent,      // the store works but holds no key yet
        Unavailable, // the store cannot be reached (no keyring running, unreadable folder)
    };
    State state = State::Unavailable;
    std::string key; // raw bytes; never logged
};

class KeyStore
{
public:
    virtual ~KeyStore() = default;

    // Reads the stored key. Blocks for a bounded time; never throws.
    virtual KeyLookup load_key() = 0;
    // Stores `key` (raw bytes), replacing what was there. False when it could not be stored.
    virtual bool store_key(const std::string& key) = 0;
    // A short name for log lines ("keyring", "key file"); never holds the key.
    virtual std::string name() const = 0;
};

} // namespace qf
