/*
 * Seals and opens text without real cryptography, so a test can recognise sealed values by sight.
 * For user "me", protect("abc") gives "SEALED:me:cba", and reveal() checks the mark, then the
 * user, then reverses the rest back.
 */
#pragma once

#include "core/ports/secret_protection.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// Seals by reversing the text behind a mark, under a "user" name: another user's seal does not open.
class FakeProtection final : public SecretProtection
{
public:
    explicit FakeProtection(std::string user = "me") : m_user(std::move(user)) {}

    std::string protect(std::string_view secret) override
    {
        // Counted before the `broken` test, so failed attempts, which return an empty string,
        // count too.
        ++protects;
        if (broken) {
            return {};
        }
        return "SEALED:" + m_user + ":" + std::string(secret.rbegin(), secret.rend());
    }
    Revealed reveal(std::string_view text) override
    {
        const std::string prefix = "SEALED:" + m_user + ":";
        // Seven is the length of "SEALED:". Shorter text simply compares unequal and comes back as
        // Clear, without its content.
        if (text.substr(0, 7) != "SEALED:") {
            return {Revealed::State::Clear, {}};
        }
        if (text.substr(0, prefix.size()) != prefix) {
            return {};
        }
        const std::string_view body = text.substr(prefix.size());
        return {Revealed::State::Opened, std::string(body.rbegin(), body.rend())};
    }

    bool broken = false;
    int protects = 0;

private:
    std::string m_user;
};

} // namespace qf::test
