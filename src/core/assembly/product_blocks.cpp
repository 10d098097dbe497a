#include "core/assembly/product_blocks.h"

#include "core/files/working_files.h"
#include "core/text/strings.h"

#include <optional>
#include <regex>
#include <utility>

namespace qf {

namespace {

using files::ProductSlots;

// The stretch [at, at + size) of a mark, widened to its whole line, line break included, when nothing
// but blanks stands beside it there.
std::pair<std::size_t, std::size_t> mark_span(std::string_view text, std::size_t at, std::size_t size)
{
    std::size_t from = at;
    while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) {
        --from;
    }
    std::size_t to = at + size;
    while (to < text.size() && (text[to] == ' ' || text[to] == '\t')) {
        ++to;
    }
    const bool line_start = from == 0 || text[from - 1] == '\n';
    if (line_start && text.substr(to).starts_with("\r\n")) {
        return {from, to + 2};
    }
    if (line_start && (to == text.size() || text[to] == '\n')) {
        return {from, std::min(to + 1, text.size())};
    }
    return {at, at + size};
}

} // namespace

std::string settle_product_blocks(std::string text, const std::array<bool, 5>& on_page)
{
    for (std::size_t slot = 0; slot < on_page.size(); ++slot) {
        const std::string open = "<!--product-" + std::to_string(slot + 1) + "-->";
        const std::string close = "<!--/product-" + std::to_string(slot + 1) + "-->";
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
            const std::size_t end = text.find(close, at + open.size());
            const auto [open_from, open_to] = mark_span(text, at, open.size());
            if (end == std::string::npos) {
                text.erase(open_from, open_to - open_from);
                at = open_from;
                continue;
            }
            const auto [close_from, close_to] = mark_span(text, end, close.size());
            if (on_page[slot]) {
                text.erase(close_from, close_to - close_from);
                text.erase(open_from, open_to - open_from);
            } else {
                text.erase(open_from, close_to - open_from);
            }
            at = open_from;
        }
        // Closing marks left without an opening one.
        for (std::size_t at = text.find(close); at != std::string::npos; at = text.find(close, at)) {
            const auto [from, to] = mark_span(text, at, close.size());
            text.erase(from, to - from);
            at = from;
        }
    }
    return text;
}

namespace {

// Where the element that held only the picture removed at `at` starts and ends, when the start tag just
// before `at` and the end tag just after it (blanks between them allowed) are of one of the elements that
// frame a picture: the link around it, its figure or paragraph. nullopt when something else stands there.
std::optional<std::pair<std::size_t, std::size_t>> emptied_frame(std::string_view text, std::size_t at)
{
    static constexpr std::string_view Frames[] = {"a", "figure", "p", "div", "span"};
    std::size_t before = at;
    while (before > 0 && is_blank_or_line_break(text[before - 1])) {
        --before;
    }
    std::size_t after = at;
    while (after < text.size() && is_blank_or_line_break(text[after])) {
        ++after;
    }
    if (before == 0 || text[before - 1] != '>' || text.substr(after, 2) != "</") {
        return std::nullopt;
    }
    const std::size_t open = text.rfind('<', before - 1);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    for (const std::string_view name : Frames) {
        const std::string close = "</" + std::string(name) + ">";
        const std::string_view start = text.substr(open + 1, before - open - 2); // between "<" and ">"
        const bool opens = start.size() >= name.size() && lower_ascii(start.substr(0, name.size())) == name &&
                           (start.size() == name.size() || is_blank_or_line_break(start[name.size()]));
        if (opens && lower_ascii(text.substr(after, close.size())) == close) {
            return std::make_pair(open, after + close.size());
        }
    }
    return std::nullopt;
}

} // namespace

namespace {

// The image block ("<!-- wp:image ... -->" to "<!-- /wp:image -->" and the line break after it) around `at`
// when no picture is left in it; nullopt otherwise.
std::optional<std::pair<std::size_t, std::size_t>> emptied_image_block(std::string_view text, std::size_t at)
{
    constexpr std::string_view Open = "<!-- wp:image";
    constexpr std::string_view Close = "<!-- /wp:image -->";
    const std::size_t open = text.rfind(Open, at);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = text.find(Close, open);
    if (close == std::string_view::npos || close < at) {
        return std::nullopt;
    }
    const std::string_view inside = text.substr(open, close - open);
    if (inside.find("<img") != std::string_view::npos || inside.find("<IMG") != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t end = close + Close.size();
    end += text.substr(end, 2) == "\r\n" ? 2 : text.substr(end, 1) == "\n" ? 1 : 0;
    return std::make_pair(open, end);
}

} // namespace

std::string drop_unfilled_block_sizes(std::string text)
{
    constexpr std::string_view Open = "<!-- wp:";
    constexpr std::string_view Close = "-->";
    // An attribute with a size token as its value, and the comma that parts it from the next (or the one
    // before, when it is the last).
    static const std::regex unfilled(R"re(\s*"[^"]*"\s*:\s*(ww300|hh169|ww522|hh260)-[1-5]\s*(,|(?=\})))re");
    static const std::regex trailing_comma(R"re(,\s*\})re");
    std::string built;
    std::size_t done = 0;
    for (std::size_t open = text.find(Open); open != std::string::npos; open = text.find(Open, open + Open.size())) {
        const std::size_t close = text.find(Close, open);
        if (close == std::string::npos) {
            break;
        }
        const std::string comment = text.substr(open, close - open);
        if (comment.find("ww") == std::string::npos && comment.find("hh") == std::string::npos) {
            continue;
        }
        std::string mended = std::regex_replace(comment, unfilled, "");
        if (mended == comment) {
            continue;
        }
        mended = std::regex_replace(mended, trailing_comma, "}");
        built.append(text, done, open - done).append(mended);
        done = close;
    }
    if (done == 0) {
        return text;
    }
    built.append(text, done, std::string::npos);
    return built;
}

std::string remove_picture_elements(std::string text)
{
    for (int k = 1; k <= ProductSlots; ++k) {
        for (const std::string& token :
             {"image-" + std::to_string(k) + "-small", "image-" + std::to_string(k) + "-big"}) {
            for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
                const std::size_t open = text.find_last_of("<>", at);
                const std::size_t close = text.find('>', at);
                const bool in_img = open != std::string::npos && text[open] == '<' && close != std::string::npos &&
                                    (text.compare(open, 4, "<img") == 0 || text.compare(open, 4, "<IMG") == 0);
                if (!in_img) {
                    at += token.size();
                    continue;
                }
                text.erase(open, close + 1 - open);
                at = open;
                // The link that held only the picture goes with it (an empty link would still be a link to
                // the store), and so does the figure or paragraph left with nothing in it.
                while (const auto frame = emptied_frame(text, at)) {
                    text.erase(frame->first, frame->second - frame->first);
                    at = frame->first;
                }
                // An image block left without its picture (only its caption) goes whole: the editor would
                // find it broken and the reader would see a caption under nothing.
                if (const auto block = emptied_image_block(text, at)) {
                    text.erase(block->first, block->second - block->first);
                    at = block->first;
                }
            }
        }
    }
    return text;
}

std::vector<PictureTokenLeft> picture_tokens_left(std::string_view page)
{
    std::vector<PictureTokenLeft> left;
    for (int k = 1; k <= ProductSlots; ++k) {
        const std::string n = std::to_string(k);
        for (const std::string& token :
             {"image-" + n + "-small", "image-" + n + "-big", "ww300-" + n, "hh169-" + n, "ww522-" + n, "hh260-" + n}) {
            if (page.find(token) != std::string_view::npos) {
                left.push_back({k, token});
            }
        }
    }
    return left;
}

} // namespace qf
