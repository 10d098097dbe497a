#include "core/assembly/pros_cons.h"

#include "core/text/html_text.h"
#include "core/text/strings.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace qf {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// `line` without its bullet or number and the bold marks around it.
std::string item_text(std::string_view line)
{
    std::string text(trim_blanks(replace_all(std::string(line), "**", "")));
    for (const std::string_view bullet : {"- ", "* ", "\xE2\x80\xA2", "+ ", "\xE2\x80\x93 "}) {
        if (text.starts_with(bullet)) {
            text = std::string(trim_blanks(text.substr(bullet.size())));
            break;
        }
    }
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
        ++digits;
    }
    if (digits > 0 && digits + 1 < text.size() && (text[digits] == '.' || text[digits] == ')')) {
        text = std::string(trim_blanks(text.substr(digits + 1)));
    }
    return text;
}

enum class List { None, Pros, Cons };

// The list a heading line opens, and where its own items begin; List::None for a line that is no heading.
List heading_of(const std::string& line, std::size_t& rest)
{
    const std::string low = lower(item_text(line));
    const std::string text = item_text(line);
    for (const auto& [word, list] :
         {std::pair{"disadvantages", List::Cons}, std::pair{"advantages", List::Pros}, std::pair{"pros", List::Pros},
          std::pair{"cons", List::Cons}, std::pair{"pro", List::Pros}, std::pair{"con", List::Cons}}) {
        const std::string_view w = word;
        if (!low.starts_with(w)) {
            continue;
        }
        const std::string after(trim_blanks(std::string_view(text).substr(w.size())));
        if (after.empty() || after[0] == ':') {
            rest = text.size() - after.size() + (after.empty() ? 0 : 1);
            return list;
        }
    }
    return List::None;
}

} // namespace

ProsAndCons parse_pros_and_cons(std::string_view reply)
{
    std::string text = replace_all(std::string(reply), "\\n", "\n");
    for (const char* br : {"<br />", "<br/>", "<br>"}) {
        text = replace_all(text, br, "\n");
    }
    text = replace_all(text, "\r", "");
    ProsAndCons lists;
    List current = List::None;
    const auto add = [&lists, &current](const std::string& item) {
        if (item.empty()) {
            return;
        }
        if (current == List::Pros && lists.pros.size() < ProsAndCons::MaxPros) {
            lists.pros.push_back(item);
        } else if (current == List::Cons && lists.cons.size() < ProsAndCons::MaxCons) {
            lists.cons.push_back(item);
        }
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(trim_blanks(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        std::size_t rest = 0;
        if (const List opened = heading_of(line, rest); opened != List::None) {
            current = opened;
            const std::string own = item_text(line).substr(rest);
            std::size_t from = 0;
            while (from <= own.size()) {
                const std::size_t semicolon = std::min(own.find(';', from), own.size());
                add(item_text(std::string_view(own).substr(from, semicolon - from)));
                from = semicolon + 1;
            }
            continue;
        }
        add(item_text(line));
    }
    return lists;
}

std::string pros_and_cons_blocks(const ProsAndCons& lists)
{
    if (lists.pros.empty() || lists.cons.empty()) {
        return {};
    }
    std::string blocks;
    for (const auto& [heading, name, items] :
         {std::tuple{"Pros", "review-pros", &lists.pros}, std::tuple{"Cons", "review-cons", &lists.cons}}) {
        blocks += std::string(blocks.empty() ? "" : "\n") + "<!-- wp:heading {\"level\":4} -->\n<h4>" + heading +
                  "</h4>\n<!-- /wp:heading -->\n<!-- wp:list {\"className\":\"" + name + "\"} -->\n<ul class=\"" +
                  name + "\">";
        for (std::size_t i = 0; i < items->size(); ++i) {
            blocks += std::string(i == 0 ? "" : "\n\n") + "<!-- wp:list-item -->\n<li>" + attribute_value((*items)[i]) +
                      "</li>\n<!-- /wp:list-item -->";
        }
        blocks += "</ul>\n<!-- /wp:list -->";
    }
    return blocks;
}

} // namespace qf
