#pragma once

#include "core/files/product_facts.h"

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// What a page's text says that a reader acts on and the product's own page may not bear out.
enum class ClaimKind {
    Figure,   // a number with a unit or a counted thing that the facts do not hold
    Standard, // a named code or rating (IP68, Bluetooth 5.3, USB-C, CE) that the facts do not name
    Price,    // an amount of money: always flagged, the store allows prices only from its own tools
    Testing,  // first-person testing or use that nobody had: always flagged
};

// "figure", "standard", "price", "testing": the words of claims.txt.
std::string_view claim_kind_word(ClaimKind kind);

struct Claim
{
    ClaimKind kind = ClaimKind::Figure;
    std::string words;  // as they stand in the text
    std::size_t at = 0; // where they begin in the text, in bytes

    bool operator==(const Claim& other) const { return kind == other.kind && words == other.words; }
};

// The quantities, codes and words of one or more products' facts, read once and asked many times.
class FactsIndex
{
public:
    FactsIndex() = default;
    // Every text of the facts (title, brand, bullets, detail rows, description) of each product.
    explicit FactsIndex(const std::vector<const ProductFacts*>& products);

    // No facts at all: figures and standards cannot be held against anything, so they are not looked for.
    bool empty() const { return m_empty; }

    struct Quantity
    {
        int dimension = 0;
        // Each way the digits can be read (a comma or a point before three digits is a decimal sign in one
        // store's language and a thousands mark in another's), in the dimension's base unit, with the half
        // step of the last digit written.
        std::vector<std::pair<double, double>> readings;
    };

    bool holds(const Quantity& quantity, double extra_share) const;
    bool names(const std::string& standard) const;
    // `words` stand in the facts as they are (case aside): the product's own title or model number.
    bool quotes(std::string_view words) const;

private:
    std::vector<Quantity> m_quantities;
    std::vector<std::string> m_standards;
    std::string m_folded;   // every text, lower case, joined by line breaks
    std::string m_squashed; // every text, letters and digits alone, upper case
    bool m_empty = true;
};

// What a text claims that the facts do not bear out, in the order it says it. With `facts` empty only prices
// and claims of testing are found. `products_on_page` (0 for a product's own texts) lets a page's texts count
// its own products ("the 5 best").
std::vector<Claim> find_claims(std::string_view text, const FactsIndex& facts, int products_on_page = 0);

} // namespace qf
