#include "core/text/html_text.h"

#include "core/text/strings.h"

#include <algorithm>
#include <utility>

namespace qf {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Elements whose end, or start, starts a new line of the text.
bool is_block(std::string_view name)
{
    static constexpr std::string_view Blocks[] = {"p",  "div", "li", "pre", "h1", "h2", "h3",         "h4",   "h5",
                                                  "h6", "tr",  "ol", "ul",  "br", "hr", "blockquote", "table"};
    return std::find(std::begin(Blocks), std::end(Blocks), name) != std::end(Blocks);
}

// Elements whose text stands apart from the next by a blank.
bool is_cell(std::string_view name)
{
    return name == "td" || name == "th";
}

// Elements that draw no text of their own: scripts, styles, icons and a page's buttons ("Copy code").
bool is_left_out(std::string_view name)
{
    return name == "script" || name == "style" || name == "button" || name == "svg";
}

void add_blank(std::string& text)
{
    if (!text.empty() && text.back() != ' ' && text.back() != '\n') {
        text += ' ';
    }
}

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
            if (!tag.closing && !tag.self_closing && is_left_out(name)) {
                // The browser writes tag names in lower case.
                const std::size_t close = html.find("</" + name, tag.end);
                i = close == std::string_view::npos ? html.size() : markup_step(html, close).end;
                continue;
            }
            if (name == "pre") {
                in_pre = tag.closing ? std::max(0, in_pre - 1) : in_pre + 1;
            }
            if (name == "br") {
                text += '\n';
            } else if (is_block(name)) {
                end_line(text);
            } else if (is_cell(name)) {
                add_blank(text);
            }
            i = step.end;
        } else if (c == '&') {
            std::string character;
            const std::size_t taken = decode_reference_at(html, i, character);
            // A no-break space is a blank, one that is not run together with the next.
            text += taken == 0 ? "&" : character == NoBreakSpace ? " " : character;
            i += taken == 0 ? 1 : taken;
        } else if (html.substr(i, 2) == NoBreakSpace) {
            text += ' ';
            i += 2;
        } else if (in_pre == 0 && is_blank(c)) {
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
        if (is_blank(c)) {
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
    std::size_t limit = 0;
    for (std::size_t points = 0; limit < text.size() && points < most; ++points) {
        ++limit;
        while (limit < text.size() && is_continuation(text[limit])) {
            ++limit;
        }
    }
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
        if (after <= limit && after < text.size() && text[after] == ' ') {
            cut = after;
        }
    }
    if (cut != std::string::npos) {
        return text.substr(0, cut);
    }
    std::size_t word_end = text[limit] == ' ' ? limit : text.rfind(' ', limit);
    if (word_end == std::string::npos || word_end == 0) {
        word_end = limit;
    }
    return text.substr(0, word_end) + "...";
}

std::string excerpt_markup(std::string_view html, std::size_t most)
{
    return escaped_text(plain_excerpt(html, most));
}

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
