/*
 * Holds a single lookup result in memory: a stored key replaces it and is what the next load
 * returns, whatever state the store began in.
 */
#pragma once

#include "core/ports/key_store.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

class FakeKeyStore final : public KeyStore
{
public:
    explicit FakeKeyStore(KeyLookup::State state = KeyLookup::State::Absent, std::string key = {})
        : lookup{state, std::move(key)}
    {
    }
    KeyLookup load_key() override { return lookup; }
    bool store_key(const std::string& key) override
    {
        // A refused store leaves the earlier lookup result in place.
        if (!accepts) {
            return false;
        }
        lookup = {KeyLookup::State::Found, key};
        return true;
    }
    std::string name() const override { return "fake"; }

    KeyLookup lookup;
    bool accepts = true;
};

} // namespace qf::test
