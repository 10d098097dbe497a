#pragma once

#include "core/files/working_files.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

class TextDecoder;
// What the facts table shows of one product.
struct ProductFactsRow
{
    std::string name; // the shortened title, else the visible title
    std::string link; // the short link, "" for none
    std::string brand;
    std::vector<std::string> details; // "Label: value"
};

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

// The questions-and-answers reply as WordPress blocks: each question a heading block (level 3), its answer a
// paragraph block. A question is a line that starts "Q:", "Q1:", "Question:" (or with "." for ":") or ends in
// "?"; an answer starts "A:", "Answer:" or is what follows its question up to the next one, on the same line
// or the lines after it (lines broken by real line breaks or the escaped "\n"). Numbers and "**" around a
// question are dropped. Text before the first question becomes paragraph blocks of its own; a reply without
// any question is one paragraph block with its line breaks as "<br>".
std::string question_blocks(std::string_view reply);

// `text` with each paragraph block that holds two paragraphs or more made into one block a paragraph, as the
// block editor keeps them: inside "<!-- wp:paragraph -->" ... "<!-- /wp:paragraph -->" every "</p><p>" (an
// opening text asked for as two paragraphs arrives joined so) closes the block and opens the next. Blocks
// with attributes, and text outside paragraph blocks, are left as they are.
std::string split_paragraph_blocks(std::string text);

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

// The **FACTS-TABLE** token's value: a table block of the page's products, one row each (the name linked with
// the product's link, the brand, and up to three detail labels that at least two of the products share, as
// the pages wrote them), every value escaped for HTML. `names[i]` and `links[i]` are product i's shortened
// title and short link ("" when the page has none: the facts' title, and no link). "" when no product has
// facts.
std::string facts_table(const std::array<ProductFactsRow, files::ProductSlots>& products);

// The template with its product blocks settled: the block of product k stands between the marks
// "<!--product-k-->" and "<!--/product-k-->"; the block of a product that is not on the page goes with its
// marks, and the marks of the others go alone. A mark alone on its line takes its line with it. A mark
// without its partner is removed and what follows it stays. A template without marks comes back as it is.
// `on_page[k - 1]` says whether product k is on the page.
std::string settle_product_blocks(std::string text, const std::array<bool, 5>& on_page);

// The template as the pages are made from it.
struct TemplateText
{
    std::string text;     // UTF-8, its XML declaration (if any) naming UTF-8; empty when refused
    std::string declared; // the encoding its declaration named, when that was another than UTF-8
    std::string problem;  // why the template cannot be used, naming the file; empty when it can
};

// The template file's bytes as UTF-8, the encoding of every import file, so that every character of the
// template and of the values put in it reaches the page. A template read in the encoding its XML
// declaration names: UTF-8, Windows-1252 for the Western names of it (windows-1252, ISO-8859-1, latin1,
// US-ASCII: the browsers' reading), any other through `decoder`; the declaration is then made to name
// UTF-8. A template that names no encoding must be UTF-8. A template that is not valid in its encoding,
// or names one that cannot be read, is refused: the problem names the file and the first line that does
// not read, or the encoding. `file_name` is the name the problem gives the file.
TemplateText read_template_text(std::string bytes, const TextDecoder& decoder, std::string_view file_name);

// `text` without the <img> elements of the product pictures: every tag "<img ...>" that holds one of the
// picture address tokens (image-K-small, image-K-big) goes whole, and with it the link, figure or paragraph
// around it that holds nothing else.
std::string remove_picture_elements(std::string text);

// `text` with every block attribute whose value is a picture size token still standing (`"width":ww522-1`, a
// picture whose size could not be measured) taken out of its block's comment, so that the attributes stay
// JSON: WordPress re-serialises a post's blocks and drops a block's attributes whole when they are not.
// The tokens elsewhere (the <img>'s own width and height) stay, for the warning that names them.
std::string drop_unfilled_block_sizes(std::string text);

// A picture token left in a filled page, and the product it belongs to (1 to 5).
struct PictureTokenLeft
{
    int product = 0;
    std::string token;
};
// The picture tokens (image-K-small, image-K-big, ww300-K, hh169-K, ww522-K, hh260-K) that still stand in
// `page`, by product and in that order, each once.
std::vector<PictureTokenLeft> picture_tokens_left(std::string_view page);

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
