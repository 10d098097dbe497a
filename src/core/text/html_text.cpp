/*
 * Walks HTML once from left to right to build the reader's text, then derives the other forms from
 * it. The lines are flattened to one line, the flat text is cut to an excerpt, and the excerpt is
 * escaped, each stage calling the one before it. The markup helpers read tags and references and
 * report how far to advance. Two small helpers look at the end of the text built so far to decide
 * whether a blank or line break is still needed.
 */
#include "core/text/html_text.h"

#include "core/text/strings.h"

#include <algorithm>
#include <utility>

namespace qf {

namespace {

// Adds nothing at the start of the text or after a blank or line break, so a run of white space
// shrinks to one blank.
void add_blank(std::string& text)
{
    if (!text.empty() && text.back() != ' ' && text.back() != '\n') {
        text += ' ';
    }
}

// Trailing blanks go first, so a break never follows them here. A paragraph's end tag and the next
// one's start tag both call this, yet make one break, because the second call finds the break
// already there.
void end_line(std::string& text)
{
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
}

constexpr std::string_view NoBreakSpace = "\xC2\xA0";

} // namespace

bool starts_line(std::string_view element)
{
    static constexpr std::string_view Blocks[] = {"p",  "div", "li",         "pre",   "h1", "h2", "h3",
                                                  "h4", "h5",  "h6",         "tr",    "ol", "ul", "br",
                                                  "hr", "dt",  "blockquote", "table", "dd"};
    return std::find(std::begin(Blocks), std::end(Blocks), element) != std::end(Blocks);
}

bool stands_apart(std::string_view element)
{
    return element == "td" || element == "th";
}

bool draws_no_text(std::string_view element)
{
    return element == "script" || element == "style" || element == "button" || element == "svg";
}

std::string html_text_lines(std::string_view html)
{
    std::string text;
    int in_pre = 0;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const MarkupStep step = markup_step(html, i);
            if (step.is_text(i)) {
                text += c;
            }
            if (!step.tag) {
                i = step.end;
                continue;
            }
            const MarkupTag& tag = *step.tag;
            const std::string name = lower_ascii(tag.name);
            if (!tag.closing && !tag.self_closing && draws_no_text(name)) {
                // The browser writes tag names in lower case.
                const std::size_t close = html.find("</" + name, tag.end);
                // Without an end tag the rest of the markup is dropped. Otherwise the walk resumes
                // behind that end tag.
                i = close == std::string_view::npos ? html.size() : markup_step(html, close).end;
                continue;
            }
            if (name == "pre") {
                // A depth rather than a flag, so an inner end tag does not end the outer element;
                // a stray end tag leaves it at 0.
                in_pre = tag.closing ? std::max(0, in_pre - 1) : in_pre + 1;
            }
            // Tested before starts_line, whose list also holds "br": end_line would fold two of
            // these in a row into one break.
            if (name == "br") {
                text += '\n';
            } else if (starts_line(name)) {
                end_line(text);
            } else if (stands_apart(name)) {
                add_blank(text);
            }
            i = step.end;
        } else if (c == '&') {
            std::string character;
            const std::size_t taken = decode_reference_at(html, i, character);
            // A no-break space is a blank, one that is not run together with the next.
            text += taken == 0 ? "&" : character == NoBreakSpace ? " " : character;
            // The walk moves past the whole reference, so a "<" decoded from "&lt;" is not read as
            // a tag. An "&" that starts no reference advances by one.
            i += taken == 0 ? 1 : taken;
        } else if (html.substr(i, 2) == NoBreakSpace) {
            text += ' ';
            i += 2;
        } else if (in_pre == 0 && is_blank_or_line_break(c)) {
            add_blank(text);
            ++i;
        } else {
            text += c;
            ++i;
        }
    }
    const std::size_t first = text.find_first_not_of(" \n\r\t");
    const std::size_t last = text.find_last_not_of(" \n\r\t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string html_to_plain_text(std::string_view html)
{
    const std::string lines = html_text_lines(html);
    std::string out;
    out.reserve(lines.size());
    for (const char c : lines) {
        if (is_blank_or_line_break(c)) {
            if (out.back() != ' ') { // the lines have no blank at either end
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string plain_excerpt(std::string_view html, std::size_t most)
{
    std::string text = html_to_plain_text(html);
    // The byte that ends the first `most` code points.
    const std::size_t limit = first_characters(text, most).size();
    if (limit >= text.size()) {
        return text;
    }
    // The last sentence end wholly within the limit: ".", "!" or "?" (closing quotes or brackets may
    // follow) before a blank.
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < limit; ++i) {
        if (text[i] != '.' && text[i] != '!' && text[i] != '?') {
            continue;
        }
        std::size_t after = i + 1;
        while (after < limit && (text[after] == '"' || text[after] == '\'' || text[after] == ')')) {
            ++after;
        }
        // The dot in "2.5" has no blank after it and is passed over. Later hits overwrite earlier
        // ones, so the last sentence end wins.
        if (after <= limit && after < text.size() && text[after] == ' ') {
            cut = after;
        }
    }
    if (cut != std::string::npos) {
        return text.substr(0, cut);
    }
    // With `most` 10, "Hello brave world" has its limit at the "e" of "brave"; the blank before it
    // is at 5, giving "Hello...". A first word longer than the limit is cut at the limit itself.
    std::size_t word_end = text[limit] == ' ' ? limit : text.rfind(' ', limit);
    if (word_end == std::string::npos || word_end == 0) {
        word_end = limit;
    }
    return text.substr(0, word_end) + "...";
}

std::string excerpt_markup(std::string_view html, std::size_t most)
{
    // Escaping after the cut counts "&amp;" as one character and cannot split it.
    return escaped_text(plain_excerpt(html, most));
}

// Expects raw text: an "&" that already begins a reference is escaped again.
std::string attribute_value(std::string_view value, char quote)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quote == '"' ? "&quot;" : "\"";
            break;
        case '\'':
            out += quote == '\'' ? "&#39;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace qf
