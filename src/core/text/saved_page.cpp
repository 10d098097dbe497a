/*
 * Cuts the body's content out of a page saved whole and hands back other texts unchanged. Tags are
 * searched in a lower-case copy, while the result is taken from the original, so its letters keep
 * their case. This relies on lower_ascii keeping every byte at its offset.
 */
#include "core/text/saved_page.h"

#include "core/text/strings.h"

namespace qf {

namespace {

// The first start tag `<name` followed by a blank or ">" at or after `from`, letters compared in any case.
std::size_t find_start_tag(std::string_view lowered, std::string_view name, std::size_t from = 0)
{
    const std::string open = "<" + std::string(name);
    for (std::size_t at = lowered.find(open, from); at != std::string_view::npos; at = lowered.find(open, at + 1)) {
        const std::size_t after = at + open.size();
        if (after >= lowered.size()) {
            return std::string_view::npos;
        }
        // The character after the name must end it, so a search for "body" passes over a longer
        // name such as "bodyguard".
        const char c = lowered[after];
        if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '/') {
            return at;
        }
    }
    return std::string_view::npos;
}

// Where the first element starts, past a byte order mark, blanks, comments, a doctype and an XML declaration.
std::size_t first_element(std::string_view lowered)
{
    std::size_t at = lowered.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (at < lowered.size() && (lowered[at] == ' ' || lowered[at] == '\t' || lowered[at] == '\r' ||
                                       lowered[at] == '\n' || lowered[at] == '\f')) {
            ++at;
        }
        std::string_view close;
        if (lowered.substr(at).starts_with("<!--")) {
            close = "-->";
        } else if (lowered.substr(at).starts_with("<!") || lowered.substr(at).starts_with("<?")) {
            close = ">";
        } else {
            return at;
        }
        // Starting two characters in lets "<!-->" count as a finished comment.
        const std::size_t end = lowered.find(close, at + 2);
        if (end == std::string_view::npos) {
            return lowered.size();
        }
        at = end + close.size();
    }
}

} // namespace

std::string saved_page_body(std::string_view saved)
{
    const std::string lowered = lower_ascii(saved);
    const std::size_t html = first_element(lowered);
    // When nothing but blanks and comments was found, `html` is the text's length; the search then
    // gives npos, which differs, and the text comes back whole.
    if (find_start_tag(lowered, "html", html) != html) {
        return std::string(saved);
    }
    const std::size_t body = find_start_tag(lowered, "body", html);
    if (body == std::string::npos) {
        return std::string(saved);
    }
    const std::size_t open_end = lowered.find('>', body);
    if (open_end == std::string::npos) {
        return {};
    }
    const std::size_t close = lowered.rfind("</body>");
    // A "</body>" in front of the start tag is ignored, since the length below would otherwise
    // wrap around.
    const std::size_t end = close == std::string::npos || close < open_end ? saved.size() : close;
    // In "<html><body>Hi</body></html>" open_end is 11 and end is 14, so two characters from
    // offset 12 are taken.
    return std::string(saved.substr(open_end + 1, end - open_end - 1));
}

} // namespace qf
