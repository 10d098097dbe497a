/*
 * String helpers that work on bytes and keep no state. They can take UTF-8 because the ASCII
 * characters they look for never occur inside a multi-byte character, and the counting ones
 * recognise continuation bytes by their top two bits.
 */
#include "core/text/strings.h"

namespace qf {

std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    // An empty `from` would be found at every position without moving `start`, and the loop would
    // not end.
    if (from.empty()) {
        return text;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    // The search runs over the source, not the result, so a replacement that contains `from` is
    // not replaced again. Hits do not overlap: "aaa" with "aa" to "b" gives "ba".
    for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, start)) {
        result.append(text, start, hit - start);
        result.append(to);
        start = hit + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

// The result is a view into the caller's text and must not outlive it. Line breaks at the ends
// stay.
std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string script_literal(std::string_view text)
{
    std::string literal = "'";
    literal.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+2028 and U+2029 end a line inside a script literal; in UTF-8 they are E2 80 A8 and E2 80 A9.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            literal += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Two here and one from the loop pass over all three bytes.
            i += 2;
            continue;
        }
        switch (c) {
        case '\\':
            literal += "\\\\";
            break;
        case '\'':
            literal += "\\'";
            break;
        case '\r':
            literal += "\\r";
            break;
        case '\n':
            literal += "\\n";
            break;
        default:
            literal += c;
        }
    }
    return literal + "'";
}

// Length and offsets stay the same, which saved_page_body depends on.
std::string lower_ascii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string first_characters(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    std::size_t seen = 0;
    while (end < text.size()) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            // Stopping at the next character's first byte, not when the count is reached, keeps
            // the last character's continuation bytes. Two characters of "aéb" end at byte 3.
            if (seen == count) {
                break;
            }
            ++seen;
        }
        ++end;
    }
    return std::string(text.substr(0, end));
}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string escaped_line_breaks(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            escaped += "\\n";
            // A CR and LF pair gives one escape, while a lone CR or LF gives its own.
            i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 1 : 0;
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

} // namespace qf
