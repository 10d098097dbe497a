#include "core/text/html_text.h"

#include <array>
#include <charconv>
#include <utility>

namespace qf {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Tags after which the text reads as a new word.
bool breaks_words(std::string_view tag)
{
    std::size_t at = tag.starts_with('/') ? 1 : 0;
    std::size_t end = at;
    while (end < tag.size() && ((tag[end] >= 'a' && tag[end] <= 'z') || (tag[end] >= 'A' && tag[end] <= 'Z') ||
                                (tag[end] >= '0' && tag[end] <= '9'))) {
        ++end;
    }
    std::string name(tag.substr(at, end - at));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    static constexpr std::array<std::string_view, 16> blocks = {"br", "p",  "div", "li", "ul", "ol", "tr", "td",
                                                                "th", "h1", "h2",  "h3", "h4", "h5", "h6", "table"};
    for (const auto block : blocks) {
        if (name == block) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string html_to_plain_text(std::string_view html)
{
    std::string without_tags;
    without_tags.reserve(html.size());
    for (std::size_t i = 0; i < html.size(); ++i) {
        const bool tag_start =
            html[i] == '<' && i + 1 < html.size() &&
            (html[i + 1] == '/' || html[i + 1] == '!' || (html[i + 1] >= 'a' && html[i + 1] <= 'z') ||
             (html[i + 1] >= 'A' && html[i + 1] <= 'Z'));
        if (!tag_start) {
            without_tags += html[i];
            continue;
        }
        const auto end = html.find('>', i);
        if (end == std::string_view::npos) {
            break; // a cut tag at the end
        }
        if (breaks_words(html.substr(i + 1, end - i - 1))) {
            without_tags += ' ';
        }
        i = end;
    }
    const std::string decoded = decode_html_entities(without_tags);
    std::string out;
    out.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // A no-break space reads as a blank too.
        const bool nbsp = decoded.compare(i, 2, "\xC2\xA0") == 0;
        if (is_blank(decoded[i]) || nbsp) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
            i += nbsp ? 1 : 0;
            continue;
        }
        out += decoded[i];
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string plain_excerpt(std::string_view html, std::size_t most)
{
    std::string text = html_to_plain_text(html);
    // The byte that ends the first `most` code points.
    std::size_t limit = 0;
    for (std::size_t points = 0; limit < text.size() && points < most; ++points) {
        ++limit;
        while (limit < text.size() && is_continuation(text[limit])) {
            ++limit;
        }
    }
    if (limit >= text.size()) {
        return text;
    }
    // The last sentence end wholly within the limit: ".", "!" or "?" (closing quotes or brackets may
    // follow) before a blank.
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < limit; ++i) {
        if (text[i] != '.' && text[i] != '!' && text[i] != '?') {
            continue;
        }
        std::size_t after = i + 1;
        while (after < limit && (text[after] == '"' || text[after] == '\'' || text[after] == ')')) {
            ++after;
        }
        if (after <= limit && after < text.size() && text[after] == ' ') {
            cut = after;
        }
    }
    if (cut != std::string::npos) {
        return text.substr(0, cut);
    }
    std::size_t word_end = text[limit] == ' ' ? limit : text.rfind(' ', limit);
    if (word_end == std::string::npos || word_end == 0) {
        word_end = limit;
    }
    return text.substr(0, word_end) + "...";
}

std::string excerpt_markup(std::string_view html, std::size_t most)
{
    return attribute_value(plain_excerpt(html, most), 0);
}

std::string attribute_value(std::string_view value, char quote)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quote == '"' ? "&quot;" : "\"";
            break;
        case '\'':
            out += quote == '\'' ? "&#39;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace qf
