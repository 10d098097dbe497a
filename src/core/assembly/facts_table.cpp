/*
 * Turns the detail rows of a page's products into two pieces of WordPress block markup, a
 * comparison table and a key-facts list per product, and settles the template part around the
 * table. Labels are compared through one normalised key, both when columns are chosen and when a
 * product's value is looked up, so the two steps agree on which rows belong together. The columns
 * are chosen first, over all products at once, and the chosen labels are then passed to the lookup
 * for each product. Text is shortened before it is escaped. Nothing is kept between calls.
 */
#include "core/assembly/facts_table.h"

#include "core/files/product_facts.h"
#include "core/text/html_text.h"
#include "core/text/strings.h"

#include <algorithm>
#include <utility>

namespace qf {

namespace {

// A label as labels are compared: lower case without blanks, one word for the words of a list of synonyms.
std::string label_key(const std::string& label)
{
    std::string key;
    for (const char c : lower_ascii(label)) {
        if (c != ' ' && c != '\t' && c != '-' && c != '_') {
            key += c;
        }
    }
    // `word` is compared with a finished key, so an entry has to be in lower case without blanks,
    // hyphens or underscores, or it can never match. "Item-Weight" becomes "itemweight" and then
    // "weight".
    struct Synonym
    {
        std::string_view word;
        std::string_view one;
    };
    static constexpr Synonym Synonyms[] = {
        {"weight", "weight"},
        {"itemweight", "weight"},
        {"productweight", "weight"},
        {"artikelgewicht", "weight"},
        {"produktgewicht", "weight"},
        {"colour", "color"},
        {"productdimensions", "dimensions"},
        {"itemdimensions", "dimensions"},
        {"dimensions", "dimensions"},
        {"numberofpages", "pages"},
        {"printlength", "pages"},
    };
    for (const auto& [word, one] : Synonyms) {
        if (key == word) {
            return std::string(one);
        }
    }
    return key;
}

// Labels that never make a column: the brand again, an identifier, a date, shipping (in the stores'
// languages, as `label_key` writes them).
bool never_a_column(const std::string& key)
{
    // Compared as whole keys: "brandname" is refused, while a longer key that merely contains
    // "brand" passes this list.
    static constexpr std::string_view Brand[] = {
        "brand",        "brandname",  "marchio",
        "marke",        "marca",      "marque",
        "merk",         "marka",      "\xE3\x83\x96\xE3\x83\xA9\xE3\x83\xB3\xE3\x83\x89",
        "manufacturer", "hersteller", "fabricant",
        "produttore",   "fabricante"};
    if (std::find(std::begin(Brand), std::end(Brand), key) != std::end(Brand)) {
        return true;
    }
    // Searched for anywhere in the key, so "Release Date", as "releasedate", is refused by "date"
    // as well as by "release". Some literals are split in two because a hex escape takes in every
    // hex digit after it: an "f" or "d" directly behind "\xA9" would become part of the escape.
    static constexpr std::string_view Never[] = {"asin",
                                                 "isbn",
                                                 "ean",
                                                 "upc",
                                                 "gtin",
                                                 "modelnumber",
                                                 "modellnummer",
                                                 "modelo",
                                                 "modello",
                                                 "r\xC3\xA9"
                                                 "f\xC3\xA9rence",
                                                 "numaras",
                                                 "\xE5\x9E\x8B\xE7\x95\xAA", // 型番
                                                 "partnumber",
                                                 "teilenummer",
                                                 "codice",
                                                 "date",
                                                 "datum",
                                                 "fecha",
                                                 "data",
                                                 "tarih",
                                                 "release",
                                                 "erscheinung",
                                                 "publication",
                                                 "anno",
                                                 "year",
                                                 "jahr",
                                                 "\xE6\x97\xA5", // 日
                                                 "shipping",
                                                 "versand",
                                                 "spedizione",
                                                 "env\xC3\xAD"
                                                 "o",
                                                 "exp\xC3\xA9"
                                                 "dition",
                                                 "verzend",
                                                 "kargo",
                                                 "\xE7\x99\xBA\xE9\x80\x81",
                                                 "amazon."}; // 発送
    return std::any_of(std::begin(Never), std::end(Never), [&](std::string_view word) { return contains(key, word); });
}

// The first `most` characters (code points) of `text`, with an ellipsis where it was cut at a blank.
std::string readable(const std::string& text, std::size_t most)
{
    // `end` counts bytes and `points` characters. After each lead byte the inner loop steps over
    // the UTF-8 continuation bytes (binary 10xxxxxx), so the cut never falls inside a character.
    std::size_t end = 0;
    std::size_t points = 0;
    for (; end < text.size() && points < most; ++points) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    if (end >= text.size()) {
        return text;
    }
    // Back to the last blank, when there is one in the second half: whole words.
    const auto blank = text.rfind(' ', end);
    // With `most` at 7, "Blue kettle" has its blank at 4, past 7 / 2 = 3, and becomes "Blue…";
    // "Red kettle" has it at 3, which is not past 3, and is cut inside the word as "Red ket…". The
    // search starts at `end` itself, so a word that ends exactly at the limit is kept. The
    // ellipsis comes on top of the limit.
    if (blank != std::string::npos && blank > end / 2) {
        end = blank;
    }
    return std::string(trim_blanks(std::string_view(text).substr(0, end))) + "\xE2\x80\xA6";
}

constexpr std::size_t NameLength = 60;
constexpr std::size_t BrandLength = 40;
constexpr std::size_t ValueLength = 40;
constexpr std::string_view Dash = "\xE2\x80\x93";

std::string cell(const std::string& value, std::size_t most)
{
    // Cut first, escape second: the limit then counts the characters a reader sees, and no escape
    // sequence is cut in half.
    return value.empty() ? std::string(Dash) : attribute_value(readable(value, most));
}

} // namespace

std::vector<std::string> facts_table_labels(const FactsTableProducts& products)
{
    struct Shared
    {
        std::string key;
        std::string label; // as the first product that has it wrote it
        // Products that have the label with a usable value, not rows.
        int count = 0;
    };
    std::vector<Shared> labels;
    for (const auto& product : products) {
        // The keys already counted for this product, so that "Weight" and "Item Weight" on one
        // product count once. A row with an empty value is passed over before its key is noted, so
        // a later row of the same key can still count.
        std::vector<std::string> own;
        for (const auto& row : product.details) {
            const auto [label, value] = detail_label_value(row);
            const std::string key = label_key(label);
            if (value.empty() || key.empty() || never_a_column(key) || value == product.brand ||
                std::find(own.begin(), own.end(), key) != own.end()) {
                continue;
            }
            own.push_back(key);
            const auto known =
                std::find_if(labels.begin(), labels.end(), [&](const Shared& l) { return l.key == key; });
            if (known == labels.end()) {
                labels.push_back({key, label, 1});
            } else {
                ++known->count;
            }
        }
    }
    // Stable, so labels with equal counts stay in the order they were first met. With Color in two
    // products, Weight in three and Pages in two, met in that order, the result is Weight, Color.
    std::stable_sort(labels.begin(), labels.end(), [](const Shared& a, const Shared& b) { return a.count > b.count; });
    std::vector<std::string> shown;
    for (const auto& shared : labels) {
        if (shared.count >= 2 && shown.size() < 2) {
            shown.push_back(shared.label);
        }
    }
    return shown;
}

std::string key_facts_list(const ProductFactsRow& product, const std::vector<std::string>& labels)
{
    std::vector<std::pair<std::string, std::string>> items;
    // A facts file of an older page may hold the brand line as the store shows it, with its own label.
    std::string brand(trim_blanks(product.brand));
    // The prefix is seven characters long: "Brand: Acme" gives "Acme", and the list's own "Brand"
    // label is not doubled.
    if (brand.starts_with("Brand: ")) {
        brand = std::string(trim_blanks(brand.substr(7)));
    }
    if (!brand.empty()) {
        items.emplace_back("Brand", brand);
    }
    for (const auto& label : labels) {
        // A label this product has no value for is left out, where the table would show a dash.
        // Values go in at full length here.
        if (std::string value = facts_table_value(product, label); !value.empty()) {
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

std::vector<std::string> facts_table_labels(const PageFacts& facts)
{
    FactsTableProducts products;
    for (std::size_t i = 0; i < products.size(); ++i) {
        // Only the brand and the details decide the labels; the title merely fills its place and
        // the link stays empty.
        products[i] = ProductFactsRow{facts[i].title, "", facts[i].brand, facts[i].details};
    }
    return facts_table_labels(products);
}

std::string facts_table_value(const ProductFactsRow& product, const std::string& label)
{
    const std::string key = label_key(label);
    for (const auto& row : product.details) {
        const auto [own, value] = detail_label_value(row);
        // Compares keys, not spellings: the label "Weight", taken from one product, finds
        // another's "Item Weight" row. The first such row with a value wins.
        if (!value.empty() && label_key(own) == key) {
            return value;
        }
    }
    return {};
}

std::string facts_table(const FactsTableProducts& products)
{
    // Taken once for the whole table, so the head and every row have the same number of cells.
    const std::vector<std::string> labels = facts_table_labels(products);
    std::string rows;
    for (const auto& product : products) {
        // A product with only a brand still gets a row, its name shown as a dash.
        if (product.name.empty() && product.brand.empty()) {
            continue;
        }
        rows += "<tr><td>";
        const std::string name = cell(product.name, NameLength);
        rows += product.link.empty() ? name
                                     : "<a href=\"" + attribute_value(product.link) +
                                           "\" rel=\"nofollow sponsored noopener\" target=\"_blank\">" + name + "</a>";
        rows += "</td><td>" + cell(product.brand, BrandLength) + "</td>";
        for (const auto& label : labels) {
            rows += "<td>" + cell(facts_table_value(product, label), ValueLength) + "</td>";
        }
        rows += "</tr>";
    }
    // The empty result is also how a caller can tell that there is no table to show.
    if (rows.empty()) {
        return {};
    }
    // A table block as the editor writes one, so that the theme styles it and the editor shows it as a block;
    // with fixed cells (the editor's "Fixed width table cells"), whose words wrap, so that it fits a phone.
    std::string head = "<!-- wp:table {\"hasFixedLayout\":true,\"className\":\"review-facts\"} -->\n<figure "
                       "class=\"wp-block-table review-facts\"><table "
                       "class=\"has-fixed-layout\"><thead><tr><th>Product</th><th>Brand</th>";
    for (const auto& label : labels) {
        head += "<th>" + cell(label, ValueLength) + "</th>";
    }
    return head + "</tr></thead><tbody>" + rows + "</tbody></table></figure>\n<!-- /wp:table -->";
}

} // namespace qf

namespace qf {

std::string with_facts_table_part(std::string page, bool has_table)
{
    // Handles one pair of markers a round and stops when no complete pair is left. Every round
    // removes an opening marker, so the loop ends. An opening marker with no closing one after it
    // stays in the page.
    for (;;) {
        const auto open = page.find(FactsTableOpen);
        const auto close = open == std::string::npos ? open : page.find(FactsTableClose, open);
        if (close == std::string::npos) {
            return page;
        }
        auto end = close + FactsTableClose.size();
        if (has_table) {
            end += end < page.size() && page[end] == '\n' ? 1 : 0;
            // The closing marker goes first: erasing the opening one first would shift the text
            // and make `close` and `end` point at the wrong place.
            page.erase(close, end - close);
            const auto after_open = open + FactsTableOpen.size();
            page.erase(open, after_open + (after_open < page.size() && page[after_open] == '\n' ? 1 : 0) - open);
        } else {
            // The line break after the closing marker stays here, as `end` was not moved past it.
            page.erase(open, end - open);
        }
    }
}

} // namespace qf
