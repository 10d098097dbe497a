#include "core/text/safe_name.h"

#include <string_view>

namespace qf {

std::string safe_name_part(std::string_view subject)
{
    constexpr std::string_view forbidden = "/\\:*?\"<>|";
    std::string name;
    name.reserve(subject.size());
    for (const char c : subject) {
        if (c == ' ') {
            name.push_back('-');
        } else if (static_cast<unsigned char>(c) < 32 || c == 127 || forbidden.find(c) != std::string_view::npos) {
            name.push_back('_');
        } else {
            name.push_back(c);
        }
    }
    // No run of dots may stand as "..": each pair becomes "__", so "..." gives "__." and a name
    // of dots only can never be "." or "..".
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at)) {
        name.replace(at, 2, "__");
    }
    if (name == ".") {
        name = "_";
    }
    return name;
}

} // namespace qf
