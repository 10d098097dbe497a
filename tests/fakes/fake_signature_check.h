/*
 * Compares strings in place of checking a real signature: content "abc" passes only with signature
 * "signed:abc" and a key equal to `good_key`, which a test may change.
 */
#pragma once

#include "core/ports/signature_check.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// Accepts exactly one signature text for one content.
class FakeSignatures final : public SignatureCheck
{
public:
    bool verify(std::string_view content, std::string_view signature, std::string_view key) override
    {
        return key == good_key && signature == "signed:" + std::string(content);
    }
    std::string good_key = "maker-key";
};

} // namespace qf::test
