#pragma once

// The page's text while the template is filled: the text transforms of the filling, the XML places a value
// can stand in and the token replacement.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Where a place of an XML document lies for the text written there: in character data, inside a CDATA
// section, or inside a comment.
enum class XmlPlace {
    Text,
    Cdata,
    Comment,
};

// `value` written so that an XML reader reads back exactly `value` at a place of that kind: inside a CDATA
// section each "]]>" ends the section and opens a new one ("]]]]><![CDATA[>"); elsewhere "&", "<" and ">"
// are escaped as entities.
std::string xml_value(std::string_view value, XmlPlace place);

// Every occurrence of `token` in `text` replaced by `value` written for the place where the occurrence
// stands (xml_value; inside a tag's quoted attribute, HTML's or XML's, attribute_value), places read from
// the text before the replacement, left to right.
std::string replace_all_xml(std::string text, std::string_view token, std::string_view value);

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
    // With `as_xml`, each occurrence receives the value written for its place (as replace_all_xml), so
    // that the page reads back the value whether the token stands in a CDATA section or not.
    void replace_token(std::string_view token, std::string_view value, bool as_xml = false);
    // The whole text with every replacement made so far.
    const std::string& text() const;

private:
    void find_token_stretch();
    void widen_stretch(std::size_t before, std::size_t after);
    // The place at the stretch's start, read from the text before it.
    XmlPlace place_at_stretch_start() const;

    // Outside [m_start, m_end) the page text; inside it, what m_stretch held when they were last joined.
    mutable std::string m_text;
    // The page text's part that holds every occurrence of every token of the vocabulary.
    std::string m_stretch;
    std::size_t m_start = 0;
    mutable std::size_t m_end = 0;
    // Where the text before the stretch changes its place (a CDATA section or comment opens or closes):
    // the position just past each marker, and the place from there on. The text before the stretch is
    // never changed, and the stretch only grows, so these stay true for every later start.
    std::vector<std::pair<std::size_t, XmlPlace>> m_place_changes;
    mutable bool m_joined = true;
    bool m_stretch_found = false;
};

} // namespace qf
