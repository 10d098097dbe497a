#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// Replaces every occurrence of `from` (non-empty) in `text`, left to right, without re-scanning
// what was inserted.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// `text` with its ASCII letters in lower case (host names, schemes); other bytes as they are.
std::string lower_ascii(std::string_view text);

inline bool contains(std::string_view text, std::string_view marker)
{
    return text.find(marker) != std::string_view::npos;
}

// `text` as a single-quoted script string literal, quotes included: backslash, single quote, carriage
// return, line feed and the line and paragraph separators (U+2028, U+2029) are escaped, every other byte
// (UTF-8 letters included) is written as it is, so that the page's script reads back exactly `text`. The
// one escaper for text that goes into a page script.
std::string script_literal(std::string_view text);

// A blank: a space or a tab, the characters trim_blanks drops.
inline bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A blank or a line break (carriage return, line feed): the white space that stands between tags.
inline bool is_blank_or_line_break(char c)
{
    return is_blank(c) || c == '\r' || c == '\n';
}

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
inline int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Drops blanks and tabs at both ends.
std::string_view trim_blanks(std::string_view text);

// The first `count` characters of UTF-8 text, never splitting a character.
std::string first_characters(std::string_view text, std::size_t count);

// The number of characters of UTF-8 text (bytes that do not continue a character).
std::size_t character_count(std::string_view text);

// `text` with every line break (a line feed, a carriage return, or the pair of them) written as the two
// characters "\n": the one-line form in which the working files keep a reply of several paragraphs.
std::string escaped_line_breaks(std::string_view text);

} // namespace qf
