/*
 * Stores the facts of a page's products as text lines and reads them back. Each line is a word,
 * the slot number, "=" and a value, so one flat list can carry several products. Writing flattens
 * one product at a time for a given slot, while parsing sorts a whole list into an array indexed
 * by slot. Both directions share the same words, so a changed word makes lines already written
 * unreadable.
 */
#include "core/files/product_facts.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"

#include <charconv>
#include <string_view>

namespace qf {

namespace {

// No word may hold a digit, since parsing ends the word at the key's first digit.
constexpr std::string_view Title = "pftitle";
constexpr std::string_view Brand = "pfbrand";
constexpr std::string_view Byline = "pfbyline";
constexpr std::string_view Bullet = "pfbullet";
constexpr std::string_view Detail = "pfdetail";
constexpr std::string_view Description = "pfdescription";

// A value is one line: a line break inside it would end the record and start one of any key.
std::string line(std::string_view word, int slot, const std::string& value)
{
    std::string one_line = value;
    for (char& c : one_line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return std::string(word) + std::to_string(slot) + "=" + one_line;
}

} // namespace

std::vector<std::string> product_facts_lines(const ProductFacts& facts, int slot)
{
    std::vector<std::string> lines;
    if (!facts.title.empty()) {
        lines.push_back(line(Title, slot, facts.title));
    }
    if (!facts.brand.empty()) {
        lines.push_back(line(Brand, slot, facts.brand));
    }
    if (!facts.byline.empty()) {
        lines.push_back(line(Byline, slot, facts.byline));
    }
    // The slot is the same for each bullet, so only the order of the lines keeps the order of the
    // bullets.
    for (const auto& bullet : facts.bullets) {
        lines.push_back(line(Bullet, slot, bullet));
    }
    for (const auto& detail : facts.details) {
        lines.push_back(line(Detail, slot, detail));
    }
    if (!facts.description.empty()) {
        lines.push_back(line(Description, slot, facts.description));
    }
    return lines;
}

PageFacts parse_product_facts(const std::vector<std::string>& lines)
{
    PageFacts page;
    for (const auto& text : lines) {
        const std::string_view whole(text);
        // Only the first "=" splits: "pfdetail2=Size: a=b" gives slot 2 the detail "Size: a=b".
        const auto equals = whole.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = whole.substr(0, equals);
        const auto digits = key.find_first_of("0123456789");
        if (digits == std::string_view::npos) {
            continue;
        }
        int slot = -1;
        const auto [end, error] = std::from_chars(key.data() + digits, key.data() + key.size(), slot);
        // The number must run to the end of the key, so "pftitle1x=" is passed over, as is a
        // number too large for an int. The upper bound keeps the index below inside the array.
        if (error != std::errc() || end != key.data() + key.size() || slot < 0 ||
            slot >= static_cast<int>(page.size())) {
            continue;
        }
        const std::string_view word = key.substr(0, digits);
        const std::string value(whole.substr(equals + 1));
        ProductFacts& facts = page[static_cast<std::size_t>(slot)];
        // A repeated title, brand, byline or description replaces the earlier one, while bullets
        // and details add up.
        if (word == Title) {
            facts.title = value;
        } else if (word == Brand) {
            facts.brand = value;
        } else if (word == Byline) {
            facts.byline = value;
        } else if (word == Bullet) {
            facts.bullets.push_back(value);
        } else if (word == Detail) {
            facts.details.push_back(value);
        } else if (word == Description) {
            facts.description = value;
        }
    }
    return page;
}

PageFacts read_product_facts(const std::filesystem::path& page_folder)
{
    const auto lines = read_lines(page_folder / files::ProductFacts);
    return lines ? parse_product_facts(*lines) : PageFacts{};
}

std::pair<std::string, std::string> detail_label_value(const std::string& row)
{
    // The first colon followed by a space splits: "Size: 4:3" gives "Size" and "4:3".
    const auto colon = row.find(": ");
    if (colon == std::string::npos) {
        return {row, ""};
    }
    return {row.substr(0, colon), row.substr(colon + 2)};
}

} // namespace qf
