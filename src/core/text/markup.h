#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

// Small readers of the markup that the browser hands over: enough to take one element's attributes or
// text, without building the document.

// `text` with its character references (&#246; &#x15F;) and named entities (&ouml; &amp; &ndash; ...,
// the set of HTML 4 and &apos;) decoded to UTF-8; an entity it does not know stays as it is. The references
// &#128; to &#159; are the Windows-1252 letters (&#150; the en dash), as browsers read them.
std::string decode_html_entities(std::string_view text);

// The one character reference or named entity whose "&" stands at `at`, appended to `out` as
// decode_html_entities decodes it; the number of characters it took, 0 when none starts there (the "&" is
// then text and nothing is appended).
std::size_t decode_reference_at(std::string_view text, std::size_t at, std::string& out);

// Blanks as a reader sees them: every run of white space (line breaks, tabs, no-break spaces included)
// becomes one blank, and control characters are dropped.
std::string collapse_blanks(std::string_view text);

// A tag: its element name (case as written), its attributes in order with their values decoded (a start tag's),
// and where it stands.
struct MarkupTag
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool closing = false;      // an end tag ("</p>")
    bool self_closing = false; // a start tag written to close itself ("<br/>")
    std::size_t start = 0;     // the "<"
    std::size_t end = 0;       // just behind the ">"

    // The value of the first attribute of that name (case as written); nullopt when it has none.
    std::optional<std::string> attribute(std::string_view attribute_name) const;
};

// Whether a start or end tag begins at `at`: a "<" and a letter, or "</" and a letter. Any other "<" is text,
// a comment or a declaration.
bool starts_tag(std::string_view markup, std::size_t at);

// The tag whose "<" stands at `at`: a start tag (its attribute values may hold ">") or an end tag. nullopt when
// no tag begins there, or when the markup ends inside it: a value cut off is not the value the page holds.
// The one reader of tags.
std::optional<MarkupTag> tag_at(std::string_view markup, std::size_t at);

// Just behind the comment ("<!-- ... -->"), declaration ("<!DOCTYPE ...>") or processing instruction ("<?...>")
// whose "<" stands at `at` (the markup's end when it never ends); nullopt when none begins there.
std::optional<std::size_t> comment_end(std::string_view markup, std::size_t at);

// What a reader walking the markup finds at a "<": a tag, or something it passes over whole (a comment, a
// declaration, a tag the markup ends inside), or text (the "<" itself, `end` just behind it).
struct MarkupStep
{
    std::optional<MarkupTag> tag;
    std::size_t end = 0; // just behind what was found

    bool is_text(std::size_t at) const { return !tag && end == at + 1; }
};
MarkupStep markup_step(std::string_view markup, std::size_t at);

// The start tag that `position` stands in, read whole even when an attribute value before `position`
// holds "<" or ">"; nullopt when `position` is not inside a start tag.
std::optional<MarkupTag> tag_around(std::string_view markup, std::size_t position);

// The first start tag whose id attribute is `id` (written id="..."); nullopt when there is none.
std::optional<MarkupTag> element_with_id(std::string_view markup, std::string_view id);

// The text of an element up to the first tag inside it, as written (entities not decoded).
std::string_view text_after(std::string_view markup, const MarkupTag& tag);

} // namespace qf
