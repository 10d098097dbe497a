#pragma once

#include "core/claims/claims_check.h"
#include "core/files/product_facts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

namespace files {
// The claims of a page's texts that the products' facts do not bear out, one line each.
inline constexpr const char* Claims = "claims.txt";
// The user has looked at the claims of claims.txt: a copy of its lines as they stood then.
inline constexpr const char* ClaimsChecked = "claims-checked.txt";
} // namespace files

// A claim of one of the page's texts, under the a-output.txt key of that text without its "=".
struct KeyedClaim
{
    std::string key;
    Claim claim;
};

struct PageClaims
{
    std::vector<KeyedClaim> claims;

    int count(ClaimKind kind) const;
    bool empty() const { return claims.empty(); }
};

// Every text of a page checked: each product's review, shortened title and "best for" line against that
// product's facts, the page's own texts (title, opening, headings, paragraphs, questions and answers) against
// the facts of all its products. `output_lines` are a-output.txt's, `details_lines` details.txt's (which
// products the page has). Without facts only prices and claims of testing are found.
PageClaims check_page_claims(const std::vector<std::string>& output_lines,
                             const std::vector<std::string>& details_lines, const PageFacts& facts);

// The same from a page folder's a-output.txt, details.txt and product-facts.txt; nullopt when the folder or
// its a-output.txt cannot be read.
std::optional<PageClaims> check_page_folder(const std::filesystem::path& page_folder);

// The lines of claims.txt: KEY, a tab, the kind ("figure", "standard", "price", "testing"), a tab, the words.
std::vector<std::string> claims_lines(const PageClaims& claims);

// Writes claims.txt (empty when nothing is flagged: the page was checked) and takes away the mark of an
// earlier check, since the texts are new. False when the file cannot be written.
bool write_page_claims(const std::filesystem::path& page_folder, const PageClaims& claims);

// "Page 2: 3 claims to check (2 figures not in the facts, 1 claim of testing)", "Page 2: no claims to check".
std::string claims_log_line(int page, const PageClaims& claims);
// "2 figures not in the facts, 1 claim of testing"
std::string claims_summary(const PageClaims& claims);

// The claims to check of a built page as claims.txt holds them: 0 when it has none or has been marked checked
// since; nullopt when the page has no claims.txt (built before the check, or not yet).
std::optional<int> claims_to_check(const std::filesystem::path& page_folder);
// The number of lines of claims.txt, whether marked or not (nullopt without the file).
std::optional<int> claims_found(const std::filesystem::path& page_folder);
// The user has looked at the page's claims: the mark keeps the lines of claims.txt as they are now, so that a
// page rebuilt with other texts is held again. False when it cannot be written.
bool mark_claims_checked(const std::filesystem::path& page_folder);

// The claims of a page folder's claims.txt, as written; empty when it has none.
PageClaims read_page_claims(const std::filesystem::path& page_folder);

// `html` (a page's preview) with the words of each claim marked where they stand in its text (never inside a
// tag): <mark class="claim claim-figure" title="figure not in the facts">40 hours</mark>.
std::string mark_claims_in_html(std::string_view html, const PageClaims& claims);

} // namespace qf
