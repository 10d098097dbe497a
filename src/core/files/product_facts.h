#pragma once

#include "core/files/working_files.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace qf {

// What a product's own page says of it, as text (one line each value): never its price, its rating,
// its number of ratings or the store's summary of its reviews, which the store's rules keep for its own
// pages.
struct ProductFacts
{
    std::string title;  // the visible title
    std::string brand;  // the maker or the authors alone ("WMF", "David Baldacci"), in the page's language
    std::string byline; // the brand or author line as shown ("Brand: WMF", "Visit the ESR Store")
    std::vector<std::string> bullets;
    std::vector<std::string> details; // "Label: value"
    std::string description;

    bool empty() const
    {
        return title.empty() && brand.empty() && byline.empty() && bullets.empty() && details.empty() &&
               description.empty();
    }
    bool operator==(const ProductFacts&) const = default;
};

// The lines of product-facts.txt for one slot, in the order pftitle, pfbrand, pfbyline, pfbullet..., pfdetail...,
// pfdescription; an empty value has no line.
std::vector<std::string> product_facts_lines(const ProductFacts& facts, int slot);

// The products' facts read back from the lines of product-facts.txt, by slot (0 to 4); a line of another
// key or slot is passed over.
using PageFacts = std::array<ProductFacts, files::ProductSlots>;
PageFacts parse_product_facts(const std::vector<std::string>& lines);

// product-facts.txt of a page folder; every slot empty when the file is missing.
PageFacts read_product_facts(const std::filesystem::path& page_folder);

// The label and the value of a detail row ("Label: value"); the value is "" when the row has no ": ".
std::pair<std::string, std::string> detail_label_value(const std::string& row);

} // namespace qf
