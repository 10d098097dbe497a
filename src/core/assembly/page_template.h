#pragma once

#include <string>
#include <string_view>

namespace qf {

// Text transforms of the template filling.

// Every backslash followed by the letter n becomes "<br>": the completion API's replies carry their
// line breaks in that escaped form. Real line breaks are left alone.
std::string newline_to_br(std::string_view text);

// Removes every "</div></div></div><div class=", the join of page markup that a reply cut from the
// chat web page can carry.
std::string strip_div_join(std::string_view text);

// The text before the first "<" (all of it without one). With `keep_paragraph_join`, a value whose
// first "<" begins "</p><p>" is kept whole, later tags included: two paragraphs stay two.
std::string cut_at_first_tag(std::string_view value, bool keep_paragraph_join = false);

} // namespace qf
