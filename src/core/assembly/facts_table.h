#pragma once

// The facts table of the page's products.

#include "core/files/product_facts.h"
#include "core/files/working_files.h"

#include <array>
#include <string>
#include <string_view>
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

using FactsTableProducts = std::array<ProductFactsRow, files::ProductSlots>;

// The detail labels the facts table shows beside the product and its brand: at most two, those that the
// most products share (at least two products), the first shared by as many coming first. Labels are one
// label whatever their case and blanks, and with a small list of synonyms ("Weight", "Item Weight",
// "Product Weight"); each is given as the first product that has it wrote it. Never a label that repeats the
// brand, names an identifier (ASIN, ISBN, a model number), a date or shipping.
std::vector<std::string> facts_table_labels(const FactsTableProducts& products);

// The same labels for the products' facts as product-facts.txt holds them (the brand and the detail rows).
std::vector<std::string> facts_table_labels(const PageFacts& facts);

// A product's value for a label `facts_table_labels` gave ("" when it has none), matched as there.
std::string facts_table_value(const ProductFactsRow& product, const std::string& label);

// The **FACTS-TABLE** token's value: a table block of the page's products, one row each (the name linked with
// the product's link, the brand, and the labels of `facts_table_labels`), every value cut at a readable
// length and escaped for HTML, an empty cell a dash. "" when no product has facts.
std::string facts_table(const FactsTableProducts& products);

// The markers of the template's part that holds the facts table with its own heading.
inline constexpr std::string_view FactsTableOpen = "<!--facts-table-->";
inline constexpr std::string_view FactsTableClose = "<!--/facts-table-->";

// `page` with its facts-table part kept without its markers (each with the line break after it) when the page
// has a table, else removed whole, markers and all; a page without the markers is as it is.
std::string with_facts_table_part(std::string page, bool has_table);

// A product's key facts, for the list beside its review: its brand and its values of `labels` (the facts
// table's), as a list block with every value escaped for HTML; "" when it has none of them.
std::string key_facts_list(const ProductFactsRow& product, const std::vector<std::string>& labels);

} // namespace qf
