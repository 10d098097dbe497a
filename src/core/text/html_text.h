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

// The excerpt as a post takes it: plain_excerpt with "&", "<" and ">" written as references, so that text
// that only looks like markup ("&lt;script&gt;" in a reply) stays text wherever the excerpt is shown.
std::string excerpt_markup(std::string_view html, std::size_t most = 300);

// `value` written to stand inside an HTML or XML attribute quoted with `quote` (a double or single quote):
// "&", "<", ">" and the quote become references. With `quote` 0 the value is written for an element's
// text: quotes stay as they are.
std::string attribute_value(std::string_view value, char quote = '"');

} // namespace qf
