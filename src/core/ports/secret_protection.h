#pragma once

#include <string>
#include <string_view>

namespace qf {

// Protects a secret (the API key) for the current user, as text that can stand on one line of a
// settings file. The protected text carries a mark, so that text without it is known to be clear.
class SecretProtection
{
public:
    virtual ~SecretProtection() = default;

    // The protected text of `secret`, one line, marked; "" when it could not be protected (no key
    // could be had). Never returns the secret itself.
    virtual std::string protect(std::string_view secret) = 0;

    struct Revealed
    {
        enum class State {
            Clear,  // `text` has no mark: it is the secret itself
            Opened, // the protected text was opened; `secret` holds it
            Failed, // marked but it cannot be opened (another user's, damaged, no key): `secret` is ""
        };
        State state = State::Failed;
        std::string secret;
    };
    // Opens text that protect produced. Never throws; a failure gives Failed and an empty secret.
    virtual Revealed reveal(std::string_view text) = 0;
};

} // namespace qf
