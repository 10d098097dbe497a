#pragma once

#include <string>
#include <string_view>

namespace qf {

// What the browser's document.body.innerHTML holds of a page saved whole (a browser's "Save page as"):
// what stands between the end of the body's start tag and the last "</body>". The program's own snapshots
// are that markup already, and come back as they are: only a text whose first element is <html> (after
// blanks, comments and a doctype) counts as a whole page. The head, with its title element, is not part of the result.
std::string saved_page_body(std::string_view saved);

} // namespace qf
