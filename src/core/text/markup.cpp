#include "core/text/markup.h"

#include "core/text/encoding.h"
#include "core/text/strings.h"

#include <algorithm>

namespace qf {

namespace {

struct Entity
{
    std::string_view name;
    char32_t code;
};

// The named entities of HTML 4 and &apos;, sorted by name (byte order) for a binary search.
constexpr Entity Entities[] = {
#include "core/text/html_entities.inc"
};

std::optional<char32_t> entity_code(std::string_view name)
{
    const auto* found = std::lower_bound(std::begin(Entities), std::end(Entities), name,
                                         [](const Entity& entity, std::string_view key) { return entity.name < key; });
    if (found == std::end(Entities) || found->name != name) {
        return std::nullopt;
    }
    return found->code;
}

// The code point of a character reference's digits ("246" or "x15F"); nullopt when they are not digits.
std::optional<char32_t> reference_code(std::string_view digits)
{
    const bool hex = !digits.empty() && (digits.front() == 'x' || digits.front() == 'X');
    if (hex) {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    char32_t code = 0;
    for (const char c : digits) {
        const int digit = hex ? hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        // Past the last code point the value no longer matters: it becomes U+FFFD.
        code = std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    // The references &#128; to &#159; name the Windows-1252 letters, as browsers read them.
    if (code >= 0x80 && code <= 0x9F) {
        code = windows_1252_code(static_cast<unsigned char>(code));
    }
    return code;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool starts_tag(std::string_view markup, std::size_t at)
{
    const std::size_t name = at + 1 < markup.size() && markup[at + 1] == '/' ? at + 2 : at + 1;
    return at < markup.size() && markup[at] == '<' && name < markup.size() && is_letter(markup[name]);
}

std::optional<MarkupTag> tag_at(std::string_view markup, std::size_t start)
{
    const std::size_t n = markup.size();
    if (!starts_tag(markup, start)) {
        return std::nullopt;
    }
    std::size_t i = start + 1;
    const bool closing = markup[i] == '/';
    i += closing ? 1 : 0;
    MarkupTag tag;
    tag.start = start;
    tag.closing = closing;
    while (i < n && !is_space(markup[i]) && markup[i] != '>' && markup[i] != '/') {
        tag.name.push_back(markup[i++]);
    }
    if (closing) {
        // What an end tag holds after its name is no part of the document.
        const auto close = markup.find('>', i);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        tag.end = close + 1;
        return tag;
    }
    while (true) {
        while (i < n && (is_space(markup[i]) || markup[i] == '/')) {
            ++i;
        }
        if (i >= n) {
            return std::nullopt;
        }
        if (markup[i] == '>') {
            tag.end = i + 1;
            tag.self_closing = markup[i - 1] == '/';
            return tag;
        }
        std::string name;
        // At least one character: a stray "=" or quote is read as a name rather than looped on.
        do {
            name.push_back(markup[i++]);
        } while (i < n && !is_space(markup[i]) && markup[i] != '=' && markup[i] != '>' && markup[i] != '/');
        while (i < n && is_space(markup[i])) {
            ++i;
        }
        std::string value;
        if (i < n && markup[i] == '=') {
            ++i;
            while (i < n && is_space(markup[i])) {
                ++i;
            }
            if (i < n && (markup[i] == '"' || markup[i] == '\'')) {
                const auto close = markup.find(markup[i], i + 1);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                value = decode_html_entities(markup.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                const std::size_t from = i;
                while (i < n && !is_space(markup[i]) && markup[i] != '>') {
                    ++i;
                }
                value = decode_html_entities(markup.substr(from, i - from));
            }
        }
        tag.attributes.emplace_back(std::move(name), std::move(value));
    }
}

MarkupStep markup_step(std::string_view markup, std::size_t at)
{
    if (const auto end = comment_end(markup, at)) {
        return MarkupStep{std::nullopt, *end};
    }
    if (auto tag = tag_at(markup, at)) {
        const std::size_t end = tag->end;
        return MarkupStep{std::move(tag), end};
    }
    // A tag the markup ends inside: nothing of it is text.
    return MarkupStep{std::nullopt, starts_tag(markup, at) ? markup.size() : at + 1};
}

std::optional<std::size_t> comment_end(std::string_view markup, std::size_t at)
{
    if (markup.substr(at, 4) == "<!--") {
        const auto close = markup.find("-->", at + 4);
        return close == std::string_view::npos ? markup.size() : close + 3;
    }
    if (markup.substr(at, 2) == "<!" || markup.substr(at, 2) == "<?") {
        const auto close = markup.find('>', at + 2);
        return close == std::string_view::npos ? markup.size() : close + 1;
    }
    return std::nullopt;
}

std::size_t decode_reference_at(std::string_view text, std::size_t at, std::string& out)
{
    if (at >= text.size() || text[at] != '&') {
        return 0;
    }
    // The longest known name has eight letters; a reference may carry leading zeros.
    const std::string_view rest = text.substr(at + 1, 32);
    const auto semicolon = rest.find(';');
    if (semicolon == std::string_view::npos || semicolon == 0) {
        return 0;
    }
    const std::string_view name = rest.substr(0, semicolon);
    const std::optional<char32_t> code = name.front() == '#' ? reference_code(name.substr(1)) : entity_code(name);
    if (!code) {
        return 0;
    }
    append_utf8(out, *code);
    return semicolon + 2;
}

std::string decode_html_entities(std::string_view text)
{
    if (text.find('&') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t taken = decode_reference_at(text, amp, out);
        if (taken == 0) {
            out.push_back('&');
        }
        i = amp + std::max<std::size_t>(taken, 1);
    }
    return out;
}

std::string collapse_blanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+00A0, the no-break space, is C2 A0 in UTF-8.
        const bool no_break = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (is_space(text[i]) || c == 0x0B || no_break) {
            blank = true;
            i += no_break ? 1 : 0;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            continue;
        }
        if (blank) {
            out.push_back(' ');
            blank = false;
        }
        out.push_back(text[i]);
    }
    if (blank) {
        out.push_back(' ');
    }
    return out;
}

std::optional<std::string> MarkupTag::attribute(std::string_view attribute_name) const
{
    for (const auto& [written, value] : attributes) {
        if (written == attribute_name) {
            return value;
        }
    }
    return std::nullopt;
}

namespace {

// The start tag that `position` stands in and that `wanted` accepts. An attribute value may hold "<" (a
// script in onload), which looks like the start of a tag that holds the position too: each "<" before the
// position is tried, nearest first, and the outermost tag that holds the position is the one; the search
// ends at the first whole tag that ends before the position.
template <typename Wanted>
std::optional<MarkupTag> tag_containing(std::string_view markup, std::size_t position, const Wanted& wanted)
{
    constexpr int MostTries = 32;
    std::optional<MarkupTag> outermost;
    std::size_t before = std::min(position, markup.size());
    for (int tries = 0; tries < MostTries && before > 0; ++tries) {
        const auto start = markup.rfind('<', before - 1);
        if (start == std::string_view::npos) {
            break;
        }
        before = start;
        auto tag = tag_at(markup, start);
        if (!tag || tag->closing) {
            continue;
        }
        if (tag->end <= position) {
            break;
        }
        if (wanted(*tag)) {
            outermost = std::move(tag);
        }
    }
    return outermost;
}

} // namespace

std::optional<MarkupTag> tag_around(std::string_view markup, std::size_t position)
{
    return tag_containing(markup, position, [](const MarkupTag&) { return true; });
}

std::optional<MarkupTag> element_with_id(std::string_view markup, std::string_view id)
{
    const std::string marker = "id=\"" + std::string(id) + "\"";
    for (auto at = markup.find(marker); at != std::string_view::npos; at = markup.find(marker, at + 1)) {
        // Only the attribute itself counts, not the same words at the end of a longer name (data-id="...").
        if (at == 0 || !is_space(markup[at - 1])) {
            continue;
        }
        if (auto tag = tag_containing(markup, at, [id](const MarkupTag& t) { return t.attribute("id") == id; })) {
            return tag;
        }
    }
    return std::nullopt;
}

std::string_view text_after(std::string_view markup, const MarkupTag& tag)
{
    const std::string_view rest = markup.substr(std::min(tag.end, markup.size()));
    return rest.substr(0, rest.find('<'));
}

} // namespace qf
