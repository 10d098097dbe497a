#include "core/assembly/facts_table.h"

#include "core/files/product_facts.h"
#include "core/text/html_text.h"

#include <algorithm>
#include <utility>

namespace qf {

using files::ProductSlots;

std::string facts_table(const std::array<ProductFactsRow, ProductSlots>& products)
{
    auto label_of = [](const std::string& row) {
        auto [label, value] = detail_label_value(row);
        return value.empty() ? std::string() : label;
    };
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
            std::string value;
            for (const auto& row : product.details) {
                if (label_of(row) == label) {
                    value = row.substr(label.size() + 2);
                    break;
                }
            }
            rows += "<td>" + attribute_value(value) + "</td>";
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
