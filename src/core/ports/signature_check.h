#pragma once

#include <string>
#include <string_view>

namespace qf {

// Checks the maker's detached signature of a downloaded file.
class SignatureCheck
{
public:
    virtual ~SignatureCheck() = default;

    // True only when `signature` (the raw signature bytes, or the same as base64 text) is a valid
    // signature of `content` under `public_key_base64`. A missing, short, malformed or wrong
    // signature or key gives false; never throws.
    virtual bool verify(std::string_view content, std::string_view signature, std::string_view public_key_base64) = 0;
};

} // namespace qf
