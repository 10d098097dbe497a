/*
 * Finds the claims in a page's texts that its products' facts do not bear out, and carries them
 * through files to the preview. check_page_folder reads the page's files and hands their lines to
 * check_page_claims, which splits each line into key and value and runs find_claims on the value.
 * write_page_claims stores the result as tabbed lines, and read_page_claims turns those back into
 * a PageClaims that mark_claims_in_html can take. A page with claims counts as checked while
 * claims-checked.txt equals claims.txt line for line, so claims must be written before they can be
 * marked.
 */
#include "core/claims/page_claims.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/text/html_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qf {

namespace fs = std::filesystem;

namespace {

// The page's own texts, in a-output.txt's order.
// "question-answers=" is the older form of a hand-edited file, its answer on the line after the key's.
constexpr std::array<std::string_view, 8> PageKeys = {
    "H1-title=",   "H1-paragraph=", "H-2-title.=",   "paragraph-1=",
    "H-3-title.=", "paragraph-2=",  "misc-summary=", "question-answers="};
// Each is followed by one slot digit and "=", as in "pshorttitle0=".
constexpr std::array<std::string_view, 3> ProductKeys = {"pshortreview", "pshorttitle", "ponelinebestfor"};

struct KeyOfLine
{
    std::string key; // without "="
    int slot = -1;   // the product's, or -1 for the page's texts
    std::string value;
};

// Splits a line at a known key; nullopt for other lines, which the check then passes over.
// "pshortreview0=Light" gives the key "pshortreview0", slot 0 and the value "Light".
std::optional<KeyOfLine> key_of_line(const std::string& line)
{
    for (const std::string_view key : PageKeys) {
        if (line.starts_with(key)) {
            return KeyOfLine{std::string(key.substr(0, key.size() - 1)), -1, line.substr(key.size())};
        }
    }
    for (const std::string_view word : ProductKeys) {
        if (!line.starts_with(word)) {
            continue;
        }
        const std::size_t digit = word.size();
        // The length is tested first so that both characters can be read. The digit must name a
        // slot below ProductSlots, since check_page_claims uses it as an index into its
        // per-product facts.
        if (line.size() < digit + 2 || line[digit] < '0' || line[digit] >= '0' + files::ProductSlots ||
            line[digit + 1] != '=') {
            continue;
        }
        const int slot = line[digit] - '0';
        return KeyOfLine{line.substr(0, digit + 1), slot, line.substr(digit + 2)};
    }
    return std::nullopt;
}

// Counts slots, not lines: a slot with several "patitle" lines counts once, and one whose title is
// empty still counts.
int products_on_page(const std::vector<std::string>& details_lines)
{
    int count = 0;
    for (int slot = 0; slot < files::ProductSlots; ++slot) {
        const std::string key = "patitle" + std::to_string(slot) + "=";
        if (std::any_of(details_lines.begin(), details_lines.end(),
                        [&](const std::string& line) { return line.starts_with(key); })) {
            ++count;
        }
    }
    return count;
}

std::string plural(int n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace

int PageClaims::count(ClaimKind kind) const
{
    return static_cast<int>(
        std::count_if(claims.begin(), claims.end(), [kind](const KeyedClaim& c) { return c.claim.kind == kind; }));
}

PageClaims check_page_claims(const std::vector<std::string>& output_lines,
                             const std::vector<std::string>& details_lines, const PageFacts& facts)
{
    // One index for each product and one over all of them, built before the loop so that the facts
    // are not read again for each text.
    std::array<FactsIndex, files::ProductSlots> own;
    std::vector<const ProductFacts*> all;
    for (std::size_t slot = 0; slot < facts.size(); ++slot) {
        own[slot] = FactsIndex({&facts[slot]});
        all.push_back(&facts[slot]);
    }
    const FactsIndex page_facts(all);
    const int products = products_on_page(details_lines);

    PageClaims page;
    for (std::size_t at = 0; at < output_lines.size(); ++at) {
        auto keyed = key_of_line(output_lines[at]);
        if (!keyed) {
            continue;
        }
        // The answer on the next line is joined to the value, and ++at consumes that line, so it
        // is not looked at as a keyed line of its own. When the key stands on the last line, its
        // value is checked alone.
        if (keyed->key == "question-answers" && at + 1 < output_lines.size()) {
            keyed->value += "\n" + output_lines[++at];
        }
        const bool own_text = keyed->slot >= 0;
        // A product's text is held to that product alone, so a figure found only in another
        // product's facts does not bear it out. The page's own texts may draw on any of the
        // products.
        const FactsIndex& against = own_text ? own[static_cast<std::size_t>(keyed->slot)] : page_facts;
        for (Claim& claim : find_claims(keyed->value, against, own_text ? 0 : products)) {
            page.claims.push_back({keyed->key, std::move(claim)});
        }
    }
    return page;
}

std::optional<PageClaims> check_page_folder(const fs::path& page_folder)
{
    // With an error_code, is_directory reports a failure as false instead of throwing, so an
    // unreadable folder ends as nullopt.
    std::error_code error;
    if (!fs::is_directory(page_folder, error)) {
        return std::nullopt;
    }
    const auto output = read_lines(page_folder / files::Output);
    if (!output) {
        return std::nullopt;
    }
    // Missing details are no failure: the texts are still checked, with a product count of 0.
    const auto details = read_lines(page_folder / files::Details).value_or(std::vector<std::string>{});
    return check_page_claims(*output, details, read_product_facts(page_folder));
}

// The position `at` is not stored, so claims read back from these lines have it at 0.
std::vector<std::string> claims_lines(const PageClaims& claims)
{
    std::vector<std::string> lines;
    for (const KeyedClaim& keyed : claims.claims) {
        std::string words = keyed.claim.words;
        // One line a claim: a tab or a line break inside the words would start another field or line.
        std::replace_if(words.begin(), words.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        lines.push_back(keyed.key + "\t" + std::string(claim_kind_word(keyed.claim.kind)) + "\t" + words);
    }
    return lines;
}

bool write_page_claims(const fs::path& page_folder, const PageClaims& claims)
{
    // The old mark goes first. If the new claims happened to equal the old lines, a mark left
    // behind would make claims_to_check return 0 for texts nobody has looked at. When the removal
    // fails, claims.txt is left as it was.
    if (!remove_file(page_folder / files::ClaimsChecked)) {
        return false;
    }
    return write_lines(page_folder / files::Claims, claims_lines(claims));
}

std::string claims_summary(const PageClaims& claims)
{
    std::vector<std::string> parts;
    // A kind with a count of 0 adds no part, so an empty PageClaims gives an empty string.
    if (const int n = claims.count(ClaimKind::Figure)) {
        parts.push_back(plural(n, "figure", "figures") + " not in the facts");
    }
    if (const int n = claims.count(ClaimKind::Standard)) {
        parts.push_back(plural(n, "standard", "standards") + " not in the facts");
    }
    if (const int n = claims.count(ClaimKind::Price)) {
        parts.push_back(plural(n, "price", "prices"));
    }
    if (const int n = claims.count(ClaimKind::Testing)) {
        parts.push_back(plural(n, "claim", "claims") + " of testing");
    }
    std::string summary;
    for (const auto& part : parts) {
        summary += (summary.empty() ? "" : ", ") + part;
    }
    return summary;
}

std::string claims_log_line(int page, const PageClaims& claims)
{
    const std::string head = "Page " + std::to_string(page) + ": ";
    if (claims.empty()) {
        return head + "no claims to check";
    }
    const int n = static_cast<int>(claims.claims.size());
    return head + plural(n, "claim", "claims") + " to check (" + claims_summary(claims) + ")";
}

// Blank lines are not counted, so an empty claims.txt gives 0 while a missing one gives nullopt.
std::optional<int> claims_found(const fs::path& page_folder)
{
    const auto lines = read_lines(page_folder / files::Claims);
    if (!lines) {
        return std::nullopt;
    }
    return static_cast<int>(
        std::count_if(lines->begin(), lines->end(), [](const std::string& l) { return !l.empty(); }));
}

std::optional<int> claims_to_check(const fs::path& page_folder)
{
    const auto lines = read_lines(page_folder / files::Claims);
    if (!lines) {
        return std::nullopt;
    }
    const int found =
        static_cast<int>(std::count_if(lines->begin(), lines->end(), [](const std::string& l) { return !l.empty(); }));
    if (found == 0) {
        return 0;
    }
    const auto marked = read_lines(page_folder / files::ClaimsChecked);
    // The mark holds only while all lines match in the same order. With 3 claims marked and one of
    // them changed by a rebuild, all 3 are to be checked again.
    return marked && *marked == *lines ? 0 : found;
}

bool mark_claims_checked(const fs::path& page_folder)
{
    const auto lines = read_lines(page_folder / files::Claims);
    return lines && write_lines(page_folder / files::ClaimsChecked, *lines);
}

PageClaims read_page_claims(const fs::path& page_folder)
{
    PageClaims page;
    for (const std::string& line : read_lines(page_folder / files::Claims).value_or(std::vector<std::string>{})) {
        // The first two tabs part the fields. In "H1-title", tab, "figure", tab, "40 hours" they
        // stand at 8 and 15, so the kind is the 6 characters from 9. A line with fewer than two
        // tabs is skipped.
        const auto first = line.find('\t');
        const auto second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string kind = line.substr(first + 1, second - first - 1);
        // A kind that equals none of the four words adds no claim, so its line is dropped.
        for (const ClaimKind k : {ClaimKind::Figure, ClaimKind::Standard, ClaimKind::Price, ClaimKind::Testing}) {
            if (claim_kind_word(k) == kind) {
                page.claims.push_back({line.substr(0, first), Claim{k, line.substr(second + 1), 0}});
            }
        }
    }
    return page;
}

namespace {

// Tooltip text for a mark. The last return serves a value outside the enum.
std::string_view claim_title(ClaimKind kind)
{
    switch (kind) {
    case ClaimKind::Figure:
        return "figure not in the facts";
    case ClaimKind::Standard:
        return "standard not in the facts";
    case ClaimKind::Price:
        return "price";
    case ClaimKind::Testing:
        return "claim of testing";
    }
    return "";
}

} // namespace

// Copies `html` in one pass and only inserts mark tags around matches. The claim words are escaped
// first, so that they are compared in the form that markup gives them.
std::string mark_claims_in_html(std::string_view html, const PageClaims& claims)
{
    struct Mark
    {
        std::string text;
        ClaimKind kind;
    };
    std::vector<Mark> marks;
    for (const KeyedClaim& keyed : claims.claims) {
        std::string text = escaped_text(keyed.claim.words);
        // An empty text would match at every position and move `at` by 0, so the loop below would
        // never end. Of claims with the same words only the first is kept, and its kind sets the
        // class and the tooltip.
        if (!text.empty() && std::none_of(marks.begin(), marks.end(), [&](const Mark& m) { return m.text == text; })) {
            marks.push_back({std::move(text), keyed.claim.kind});
        }
    }
    // The longest first, so that "15-20 mA" is marked whole before a "20 mA" of another text.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.text.size() > b.text.size(); });
    std::string out;
    out.reserve(html.size());
    std::size_t at = 0;
    bool in_tag = false;
    while (at < html.size()) {
        const char c = html[at];
        // Bytes from '<' through the next '>' are copied without matching, since a mark put inside
        // an attribute would break the tag.
        if (in_tag) {
            out += c;
            in_tag = c != '>';
            ++at;
            continue;
        }
        if (c == '<') {
            in_tag = true;
            out += c;
            ++at;
            continue;
        }
        // Near the end substr gives a shorter piece, which cannot equal a longer mark, so no
        // separate bounds check is needed.
        const auto mark = std::find_if(marks.begin(), marks.end(),
                                       [&](const Mark& m) { return html.substr(at, m.text.size()) == m.text; });
        if (mark == marks.end()) {
            out += c;
            ++at;
            continue;
        }
        const std::string kind(claim_kind_word(mark->kind));
        out += "<mark class=\"claim claim-" + kind + "\" title=\"" + std::string(claim_title(mark->kind)) + "\">" +
               mark->text + "</mark>";
        // Stepping over the whole text keeps marks from nesting: after "15-20 mA" the scan goes on
        // 8 bytes later, past the "20 mA" inside it.
        at += mark->text.size();
    }
    return out;
}

} // namespace qf
