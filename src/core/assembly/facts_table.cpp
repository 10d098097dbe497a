#include "core/assembly/facts_table.h"

#include "core/files/product_facts.h"
#include "core/text/html_text.h"
#include "core/text/strings.h"

#include <algorithm>
#include <utility>

namespace qf {

using files::ProductSlots;

namespace {

std::string label_of(const std::string& row)
{
    auto [label, value] = detail_label_value(row);
    return value.empty() ? std::string() : label;
}

// The value of `label` among a product's details; "" when it has none.
std::string value_of(const ProductFactsRow& product, const std::string& label)
{
    for (const auto& row : product.details) {
        if (label_of(row) == label) {
            return row.substr(label.size() + 2);
        }
    }
    return {};
}

} // namespace

std::vector<std::string> facts_table_labels(const std::array<ProductFactsRow, ProductSlots>& products)
{
    // The labels in the order they first appear, with the number of products that have each.
    std::vector<std::pair<std::string, int>> labels;
    for (const auto& product : products) {
        std::vector<std::string> own;
        for (const auto& row : product.details) {
            const std::string label = label_of(row);
            if (label.empty() || std::find(own.begin(), own.end(), label) != own.end()) {
                continue;
            }
            own.push_back(label);
            const auto known =
                std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l.first == label; });
            if (known == labels.end()) {
                labels.emplace_back(label, 1);
            } else {
                ++known->second;
            }
        }
    }
    std::vector<std::string> shared;
    for (const auto& [label, count] : labels) {
        if (count >= 2 && shared.size() < 3) {
            shared.push_back(label);
        }
    }
    return shared;
}

std::string key_facts_list(const ProductFactsRow& product, const std::vector<std::string>& labels)
{
    std::vector<std::pair<std::string, std::string>> items;
    // The brand line as the store shows it may carry its own label.
    std::string brand(trim_blanks(product.brand));
    if (brand.starts_with("Brand: ")) {
        brand = std::string(trim_blanks(brand.substr(7)));
    }
    if (!brand.empty()) {
        items.emplace_back("Brand", brand);
    }
    for (const auto& label : labels) {
        if (std::string value = value_of(product, label); !value.empty()) {
            items.emplace_back(label, std::move(value));
        }
    }
    if (items.empty()) {
        return {};
    }
    // A list block of list-item blocks, as the editor writes one.
    std::string list = "<!-- wp:list {\"className\":\"review-key-facts\"} -->\n<ul class=\"review-key-facts\">";
    for (std::size_t i = 0; i < items.size(); ++i) {
        list += std::string(i == 0 ? "" : "\n\n") + "<!-- wp:list-item -->\n<li><strong>" +
                attribute_value(items[i].first) + ":</strong> " + attribute_value(items[i].second) +
                "</li>\n<!-- /wp:list-item -->";
    }
    return list + "</ul>\n<!-- /wp:list -->";
}

std::string facts_table(const std::array<ProductFactsRow, ProductSlots>& products)
{
    const std::vector<std::string> shared = facts_table_labels(products);

    std::string rows;
    for (const auto& product : products) {
        if (product.name.empty() && product.brand.empty()) {
            continue;
        }
        rows += "<tr><td>";
        const std::string name = attribute_value(product.name);
        rows += product.link.empty() ? name
                                     : "<a href=\"" + attribute_value(product.link) +
                                           "\" rel=\"nofollow sponsored noopener\" target=\"_blank\">" + name + "</a>";
        rows += "</td><td>" + attribute_value(product.brand) + "</td>";
        for (const auto& label : shared) {
            rows += "<td>" + attribute_value(value_of(product, label)) + "</td>";
        }
        rows += "</tr>";
    }
    if (rows.empty()) {
        return {};
    }
    // A table block as the editor writes one, so that the theme styles it and the editor shows it as a block.
    std::string head = "<!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
                       "review-facts\"><table><thead><tr><th>Product</th><th>Brand</th>";
    for (const auto& label : shared) {
        head += "<th>" + attribute_value(label) + "</th>";
    }
    return head + "</tr></thead><tbody>" + rows + "</tbody></table></figure>\n<!-- /wp:table -->";
}

} // namespace qf
