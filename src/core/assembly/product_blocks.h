#pragma once

// The blocks of the products and their pictures in the template.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// The template with its product blocks settled: the block of product k stands between the marks
// "<!--product-k-->" and "<!--/product-k-->"; the block of a product that is not on the page goes with its
// marks, and the marks of the others go alone. A mark alone on its line takes its line with it. A mark
// without its partner is removed and what follows it stays. A template without marks comes back as it is.
// `on_page[k - 1]` says whether product k is on the page.
std::string settle_product_blocks(std::string text, const std::array<bool, 5>& on_page);

// `text` without the <img> elements of the product pictures: every tag "<img ...>" that holds one of the
// picture address tokens (image-K-small, image-K-big) goes whole, and with it the link, figure or paragraph
// around it that holds nothing else.
std::string remove_picture_elements(std::string text);

// `text` with every block attribute whose value is a picture size token still standing (`"width":ww522-1`, a
// picture whose size could not be measured) taken out of its block's comment, so that the attributes stay
// JSON: WordPress re-serialises a post's blocks and drops a block's attributes whole when they are not.
// The tokens elsewhere (the <img>'s own width and height) stay, for the warning that names them.
std::string drop_unfilled_block_sizes(std::string text);

// A picture token left in a filled page, and the product it belongs to (1 to 5).
struct PictureTokenLeft
{
    int product = 0;
    std::string token;
};
// The picture tokens (image-K-small, image-K-big, ww300-K, hh169-K, ww522-K, hh260-K) that still stand in
// `page`, by product and in that order, each once.
std::vector<PictureTokenLeft> picture_tokens_left(std::string_view page);

} // namespace qf
