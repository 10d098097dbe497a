#pragma once

#include "core/text/markup.h" // decode_html_entities

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// The plain text of an HTML fragment: tags removed (a line break or a block's end counts as a blank),
// references decoded, runs of blanks made one, no blank at either end.
std::string html_to_plain_text(std::string_view html);

// A post's excerpt: the plain text of `html`, whole when it has at most `most` characters (UTF-8 code
// points), else cut after the last whole sentence within them; a text with no sentence end there is cut
// after its last whole word and ends in "...".
std::string plain_excerpt(std::string_view html, std::size_t most = 300);

// `value` written to stand inside an HTML or XML attribute quoted with `quote` (a double or single quote): "&",
// "<", ">" and the quote become references. The one HTML and XML escaper.
std::string attribute_value(std::string_view value, char quote = '"');

// `text` written to stand as an element's text in HTML or XML: "&", "<" and ">" become references, quotes stay.
inline std::string escaped_text(std::string_view text)
{
    return attribute_value(text, '\0');
}

} // namespace qf
