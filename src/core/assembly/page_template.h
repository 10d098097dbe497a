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

// The page text while its tokens are filled. replace_token replaces every occurrence of a token, left to
// right, as replace_all on the whole text would, and a value is seen by the tokens filled after it. A
// template may be megabytes long (a site's older pages kept in it) while its tokens stand together in a
// few kilobytes: only the stretch between the first and the last token of the page's vocabulary is
// searched and rebuilt, and the whole text is put together again when it is asked for.
class PageText
{
public:
    // Starts over with `text`.
    void assign(std::string text);
    // Replaces every occurrence of `token` (compared exactly) with `value`; an empty token changes nothing.
    void replace_token(std::string_view token, std::string_view value);
    // The whole text with every replacement made so far.
    const std::string& text() const;

private:
    void find_token_stretch();
    void widen_stretch(std::size_t before, std::size_t after);

    // Outside [m_start, m_end) the page text; inside it, what m_stretch held when they were last joined.
    mutable std::string m_text;
    // The page text's part that holds every occurrence of every token of the vocabulary.
    std::string m_stretch;
    std::size_t m_start = 0;
    mutable std::size_t m_end = 0;
    mutable bool m_joined = true;
    bool m_stretch_found = false;
};

} // namespace qf
