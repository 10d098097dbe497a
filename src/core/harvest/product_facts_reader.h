#pragma once

#include "core/files/product_facts.h"
#include "core/ports/html_tree.h"

#include <cstddef>

namespace qf {

// How much of a product's page its facts keep.
struct FactsLimits
{
    static constexpr std::size_t MaxBullets = 8;
    static constexpr std::size_t MaxDetails = 12;
    static constexpr std::size_t MaxDescription = 600; // characters
};

// The facts of the product page in `page` (the document of the body markup the browser gives):
// - the visible title (#productTitle, else #ebooksProductTitle);
// - the brand: the value of the brand's detail row ("Brand", "Marke", "Marca", "ブランド"...) where the page
//   has one, else the maker or the authors the byline (#bylineInfo without its .a-popover-preload part)
//   names, without the store's words around them ("Visit the ESR Store", "by ... (Author)", "(著)");
//   the byline itself as shown;
// - up to 8 feature bullets (#feature-bullets li span.a-list-item), hidden ones and the store's "make sure
//   this fits" line left out;
// - up to 12 detail rows "Label: value" from the overview, the details tables, the detail bullets and the
//   technical details table, each label once (Colour and Color are one), without the rating's and the
//   sales rank's rows and without the store's own: its product number (a row whose value is the page's
//   ASIN; a book's ISBN stays), the date it first listed the product, the weight it ships, who sells it;
//   without the text of links to the store's help pages inside a value; the brand's row stands as the
//   brand, and a row with a number that says again what a row taken says is left out;
// - the first 600 characters of the description (a book's, the product's, or the one some pages carry
//   only in a script).
// Every value is text on one line. Prices, ratings, numbers of ratings and the review summary are never
// read: none of the places read holds them but the rating's row, which is passed over.
ProductFacts facts_from_page(const HtmlDocument& page, const HtmlTree& parser);

} // namespace qf
