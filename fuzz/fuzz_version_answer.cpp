// The version check's answer: the offered version is what stands between the first "hello main version-"
// and the next "+", and it is newer than 1.0.48 exactly when its leading number is above 1048.

#include "core/startup/startup.h"
#include "core/text/number.h"
#include "support/fuzz_support.h"

#include <algorithm>
#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    constexpr std::string_view Marker = "hello main version-";
    const std::string_view answer = qf::fuzz::as_text(data, size);

    const auto offered = qf::offered_version(answer);
    const std::size_t marker = answer.find(Marker);
    if (marker == std::string_view::npos || answer.find('+', marker + Marker.size()) == std::string_view::npos) {
        require(!offered.has_value(), "without both markers nothing is offered");
        return 0;
    }
    require(offered.has_value(), "with both markers a version is offered");
    require(offered->find('+') == std::string::npos, "the offered version ends before the first +");
    require(answer.substr(marker + Marker.size(), offered->size() + 1) == *offered + "+",
            "the offered version follows the first marker");

    const bool newer = qf::is_newer_version("1.0.48", *offered);
    require(newer == (qf::leading_number(*offered) > 1048.0), "newer means a leading number above 1048");
    // A plain run of digits compares as the number it writes.
    const std::string& text = *offered;
    if (!text.empty() && text.size() <= 15 &&
        std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        require(newer == (std::stoll(text) > 1048), "a plain version number compares by its value");
    }
    if (text.rfind("1.", 0) == 0) {
        require(!newer, "a version written with dots reads as its first part");
    }
    return 0;
}
