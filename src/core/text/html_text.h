#pragma once

#include "core/text/markup.h" // decode_html_entities

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// The text a reader sees of an HTML fragment, in lines: tags gone, references decoded, scripts, styles, SVG
// pictures and buttons left out, blanks run together as a browser shows them (a no-break space is a blank of its
// own) except inside <pre>, one line per paragraph, list item, heading, table row or line break, a table cell's
// text apart from the next by a blank; no blank or empty line at either end. The one HTML-to-text rule.
std::string html_text_lines(std::string_view html);

// What the HTML-to-text rule makes of an element (its lower-case name): whether it starts a new line of the
// text (paragraphs, list items and definitions, headings, table rows, line breaks), whether its text stands
// apart from the next by a blank (a table cell), and whether it draws no text of its own (scripts, styles,
// SVG pictures, buttons).
bool starts_line(std::string_view element);
bool stands_apart(std::string_view element);
bool draws_no_text(std::string_view element);

// The text of html_text_lines on one line: every line break and run of blanks one blank. The plain text of an
// excerpt or a picture's caption.
std::string html_to_plain_text(std::string_view html);

// A post's excerpt: the plain text of `html`, whole when it has at most `most` characters (UTF-8 code
// points), else cut after the last whole sentence within them; a text with no sentence end there is cut
// after its last whole word and ends in "...".
std::string plain_excerpt(std::string_view html, std::size_t most = 300);

// The excerpt as a post takes it: plain_excerpt with "&", "<" and ">" written as references, so that text
// that only looks like markup ("&lt;script&gt;" in a reply) stays text wherever the excerpt is shown.
std::string excerpt_markup(std::string_view html, std::size_t most = 300);

// `value` written to stand inside an HTML or XML attribute quoted with `quote` (a double or single quote): "&",
// "<", ">" and the quote become references. With `quote` 0 the value is written for an element's text: quotes
// stay as they are. The one HTML and XML escaper.
std::string attribute_value(std::string_view value, char quote = '"');

// `text` written to stand as an element's text in HTML or XML: "&", "<" and ">" become references, quotes stay.
inline std::string escaped_text(std::string_view text)
{
    return attribute_value(text, '\0');
}

} // namespace qf
