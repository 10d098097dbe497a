#pragma once

// The facts table of the page's products.

#include "core/files/working_files.h"

#include <array>
#include <string>
#include <vector>

namespace qf {

// What the facts table shows of one product.
struct ProductFactsRow
{
    std::string name; // the shortened title, else the visible title
    std::string link; // the short link, "" for none
    std::string brand;
    std::vector<std::string> details; // "Label: value"
};

// The **FACTS-TABLE** token's value: a table block of the page's products, one row each (the name linked with
// the product's link, the brand, and up to three detail labels that at least two of the products share, as
// the pages wrote them), every value escaped for HTML. `names[i]` and `links[i]` are product i's shortened
// title and short link ("" when the page has none: the facts' title, and no link). "" when no product has
// facts.
std::string facts_table(const std::array<ProductFactsRow, files::ProductSlots>& products);

// The detail labels that the facts table shows, in its column order.
std::vector<std::string> facts_table_labels(const std::array<ProductFactsRow, files::ProductSlots>& products);

// A product's key facts, for the list beside its review: its brand and its values of `labels` (the facts
// table's), as a list block with every value escaped for HTML; "" when it has none of them.
std::string key_facts_list(const ProductFactsRow& product, const std::vector<std::string>& labels);

} // namespace qf
