#pragma once

#include <string>
#include <string_view>

namespace qf::test {

// The markup of a saved page's body, what the browser's document.body.innerHTML holds of it: what stands
// between the end of the body's start tag and the last "</body>" (the whole text when it has no body
// tag). The head, with its title element, is not part of it.
inline std::string saved_body(std::string_view saved)
{
    std::size_t start = std::string_view::npos;
    for (std::size_t at = saved.find("<body"); at != std::string_view::npos; at = saved.find("<body", at + 1)) {
        const char after = at + 5 < saved.size() ? saved[at + 5] : '>';
        if (after == '>' || after == ' ' || after == '\t' || after == '\r' || after == '\n') {
            start = at;
            break;
        }
    }
    if (start == std::string_view::npos) {
        return std::string(saved);
    }
    const auto open_end = saved.find('>', start);
    if (open_end == std::string_view::npos) {
        return {};
    }
    const auto close = saved.rfind("</body>");
    const std::size_t end = close == std::string_view::npos || close < open_end ? saved.size() : close;
    return std::string(saved.substr(open_end + 1, end - open_end - 1));
}

} // namespace qf::test
