#include "core/harvest/product_facts_reader.h"

#include "core/text/html_text.h"
#include "core/text/markup.h"
#include "core/text/strings.h"

#include <algorithm>
#include <array>
#include <functional>

namespace qf {

namespace {

using Node = std::size_t;

bool has_class(const HtmlNode& node, std::string_view wanted)
{
    const auto classes = node.attribute("class");
    if (!classes) {
        return false;
    }
    std::string_view rest = *classes;
    while (!rest.empty()) {
        const auto blank = rest.find_first_of(" \t\r\n\f");
        const std::string_view one = rest.substr(0, blank);
        if (one == wanted) {
            return true;
        }
        if (blank == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(blank + 1);
    }
    return false;
}

bool has_id(const HtmlNode& node, std::string_view id)
{
    const auto value = node.attribute("id");
    return value && *value == id;
}

// The nodes below `from` (not `from` itself) in document order, walked without recursion.
void each_below(const HtmlDocument& page, Node from, const std::function<bool(Node)>& visit)
{
    std::vector<Node> pending(page.nodes[from].children.rbegin(), page.nodes[from].children.rend());
    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        // `visit` answers whether to go on into the node's children.
        if (visit(node)) {
            const auto& children = page.nodes[node].children;
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
}

std::optional<Node> by_id(const HtmlDocument& page, std::string_view id, Node from = 0)
{
    std::optional<Node> found;
    each_below(page, from, [&](Node node) {
        if (!found && has_id(page.nodes[node], id)) {
            found = node;
        }
        return !found;
    });
    return found;
}

// The elements named `name` below `from`, optionally only those of class `wanted`.
std::vector<Node> all_below(const HtmlDocument& page, Node from, std::string_view name, std::string_view wanted = {})
{
    std::vector<Node> found;
    each_below(page, from, [&](Node node) {
        const HtmlNode& element = page.nodes[node];
        if (element.name == name && (wanted.empty() || has_class(element, wanted))) {
            found.push_back(node);
        }
        return true;
    });
    return found;
}

// Elements after which the text reads as a new word.
bool is_heading(const HtmlNode& element)
{
    const std::string& name = element.name;
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// The invisible direction marks and the byte order mark that the store puts around its colons.
std::string without_marks(std::string text)
{
    for (const std::string_view mark : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xEF\xBB\xBF"}) {
        text = replace_all(std::move(text), mark, "");
    }
    return text;
}

// The text of a node as the page shows it, on one line: scripts and styles left out, `skip` (with what is
// below it) left out, blanks collapsed, none at either end.
std::string text_of(const HtmlDocument& page, Node from, const std::function<bool(const HtmlNode&)>& skip = {})
{
    std::string text;
    auto take = [&](Node node) {
        const HtmlNode& element = page.nodes[node];
        if (element.is_text()) {
            // A noscript's content is text to a browser that runs scripts: its markup read as text.
            const HtmlNode& parent = page.nodes[element.parent];
            text += parent.name == "noscript" ? " " + html_to_plain_text(element.text) + " " : element.text;
            return false;
        }
        if (draws_no_text(element.name) || (skip && skip(element))) {
            return false;
        }
        // As the one HTML-to-text rule reads them: a new line, or a cell's text apart, is a new word here.
        if (starts_line(element.name) || stands_apart(element.name)) {
            text += ' ';
        }
        return true;
    };
    if (take(from)) {
        each_below(page, from, take);
    }
    return std::string(trim_blanks(collapse_blanks(without_marks(text))));
}

// A row that shows the customers' rating or the sales rank, which are not facts of the product.
bool shows_rating(const HtmlDocument& page, Node row)
{
    bool found = false;
    auto is_rating = [&](const HtmlNode& element) {
        // A link to the reviews, to write one, or to the best-seller lists: the rating's or the rank's row,
        // in whatever language the page is.
        if (const auto href = element.attribute("href")) {
            for (const std::string_view target :
                 {"/gp/bestsellers/", "/review/", "product-reviews", "customerReviews", "create-review"}) {
                if (contains(*href, target)) {
                    return true;
                }
            }
        }
        for (const std::string_view id : {"averageCustomerReviews", "acrPopover", "acrCustomerReviewText", "SalesRank",
                                          "detailBullets_averageCustomerReviews", "customerReviews"}) {
            if (has_id(element, id)) {
                return true;
            }
        }
        return has_class(element, "a-icon-star") || has_class(element, "a-icon-star-small") ||
               has_class(element, "crAvgStars") || has_class(element, "reviewCountTextLinkedHistogram") ||
               has_class(element, "zg_hrsr");
    };
    if (is_rating(page.nodes[row])) {
        return true;
    }
    each_below(page, row, [&](Node node) {
        found = found || is_rating(page.nodes[node]);
        return !found;
    });
    return found;
}

// The store's own rows, by their labels where the page's structure does not tell them (lower case, as
// `lower_ascii` gives it, in the languages of the stores): its product number, the date it first listed the
// product ("Date first available at Amazon.ca", "Im Angebot von Amazon.de seit", "Satışa Sunulduğu İlk
// Tarih"), the weight it ships ("Produktgewicht inkl. Verpackung") and who sells it. A label that names the store's own
// address ("Amazon.") is one of these in any language.
bool store_row(const std::string& label)
{
    if (label == "asin") {
        return true;
    }
    static constexpr std::string_view Store[] = {
        "amazon.",
        "first available",
        "sunuldu\xC4\x9Fu",
        "\xE5\x8F\x96\xE3\x82\x8A\xE6\x89\xB1\xE3\x81\x84\xE9\x96\x8B\xE5\xA7\x8B\xE6\x97\xA5", // 取り扱い開始日
        "shipping",
        "versand",
        "inkl. verpackung",
        "exp\xC3\xA9"
        "dition",
        "spedizione",
        "env\xC3\xAD"
        "o",
        "verzend",
        "kargo",
        "\xE7\x99\xBA\xE9\x80\x81",
        "\xE9\x85\x8D\xE9\x80\x81", // 発送, 配送
        "sold by",
        "verkocht door",
        "verkauf durch",
        "vendu par",
        "venduto da",
        "vendido por",
        "sat\xC4\xB1"
        "c\xC4\xB1",
        "\xE8\xB2\xA9\xE5\xA3\xB2\xE5\x85\x83"}; // 販売元
    return std::any_of(std::begin(Store), std::end(Store),
                       [&](std::string_view word) { return contains(label, word); });
}

// The labels of the brand's detail row, in lower case.
bool brand_label(const std::string& label)
{
    static constexpr std::string_view Brand[] = {
        "brand", "brand name", "marke",
        "marca", "marchio",    "marque",
        "merk",  "marka",      "\xE3\x83\x96\xE3\x83\xA9\xE3\x83\xB3\xE3\x83\x89"};
    return std::find(std::begin(Brand), std::end(Brand), label) != std::end(Brand);
}

// A label as it is compared with the others: lower case, one spelling for the spellings of one word.
std::string compared_label(std::string label)
{
    label = lower_ascii(label);
    return label == "colour" ? std::string("color") : label;
}

bool has_digit(std::string_view text)
{
    return text.find_first_of("0123456789") != std::string_view::npos;
}

struct Rows
{
    std::string asin; // the page's own product number, "" when it shows none
    std::vector<std::string> taken;
    std::vector<std::string> labels; // as compared, each once
    std::vector<std::string> values; // as compared, of the rows taken
    std::string brand;               // the value of the brand's row

    void add(std::string label, std::string value)
    {
        label = std::string(trim_blanks(label));
        while (!label.empty() && (label.back() == ':' || label.back() == ' ')) {
            label.pop_back();
        }
        value = std::string(trim_blanks(value));
        while (!value.empty() && (value.front() == ':' || value.front() == ' ')) {
            value.erase(0, 1);
        }
        if (label.empty() || value.empty() || taken.size() >= FactsLimits::MaxDetails) {
            return;
        }
        std::string known = compared_label(label);
        // The store's note on its prices ("Pricing: The strikethrough price is ..."): no fact of the product.
        for (const std::string_view price : {"pric", "preis", "prix", "prezzo", "precio", "\xE4\xBE\xA1\xE6\xA0\xBC"}) {
            if (contains(known, price)) {
                return;
            }
        }
        // The page's own product number under any label but a book's ISBN, which is the book's.
        if (store_row(known) || (!asin.empty() && value == asin && !contains(known, "isbn"))) {
            return;
        }
        if (brand_label(known)) {
            if (brand.empty()) {
                brand = value;
            }
            return;
        }
        // A row that says again what a row taken says (the model's number under a second and a third label);
        // a short count ("1") may stand under many labels.
        std::string same = lower_ascii(value);
        if (std::find(labels.begin(), labels.end(), known) != labels.end() ||
            (has_digit(same) && same.size() >= 4 && std::find(values.begin(), values.end(), same) != values.end())) {
            return;
        }
        labels.push_back(std::move(known));
        values.push_back(std::move(same));
        taken.push_back(label + ": " + value);
    }
};

// A link in a row's value to the store's own help pages ("(View shipping rates and policies)"): its text is
// none of the product's.
bool store_link(const HtmlNode& element)
{
    const auto href = element.name == "a" ? element.attribute("href") : std::nullopt;
    return href && contains(*href, "/help/");
}

// The text of a row's value without the store's links, and without the brackets they stood in.
std::string value_text(const HtmlDocument& page, Node cell)
{
    std::string text = text_of(page, cell, store_link);
    for (const std::string_view empty : {"( )", "()"}) {
        text = replace_all(std::move(text), empty, "");
    }
    return std::string(trim_blanks(collapse_blanks(text)));
}

// Table rows: a th or first td for the label, the next cell for the value.
void table_rows(const HtmlDocument& page, Node table, Rows& rows)
{
    for (const Node row : all_below(page, table, "tr")) {
        if (shows_rating(page, row)) {
            continue;
        }
        std::vector<Node> cells;
        for (const Node cell : page.nodes[row].children) {
            const std::string& name = page.nodes[cell].name;
            if (name == "th" || name == "td") {
                cells.push_back(cell);
            }
        }
        if (cells.size() >= 2) {
            rows.add(text_of(page, cells[0]), value_text(page, cells[1]));
        }
    }
}

// List rows: "Label : value" in one item.
void list_rows(const HtmlDocument& page, Node list, Rows& rows)
{
    for (const Node item : all_below(page, list, "li")) {
        if (shows_rating(page, item) || !all_below(page, item, "li").empty()) {
            continue;
        }
        const std::string text = value_text(page, item);
        const auto colon = text.find(':');
        if (colon != std::string::npos) {
            rows.add(text.substr(0, colon), text.substr(colon + 1));
        }
    }
}

// A name without the role after it ("(Author)", "(著)") and the comma before the next name.
std::string without_role(std::string name)
{
    for (;;) {
        name = std::string(trim_blanks(name));
        if (!name.empty() && name.back() == ',') {
            name.pop_back();
            continue;
        }
        const auto open = name.rfind('(');
        if (!name.empty() && name.back() == ')' && open != std::string::npos && open > 0) {
            name.erase(open);
            continue;
        }
        return name;
    }
}

// The maker a byline names, without the store's words around it, in the page's language: "Visit the ESR
// Store", "Brand: WMF", "by ACTIVISION", "von ... (Autor)".
std::string without_store_words(std::string text)
{
    struct Around
    {
        std::string_view before;
        std::string_view after;
    };
    static constexpr Around Store[] = {
        {"Visit the ", " Store"},
        {"Besuche den ", "-Store"},
        {"Besuchen Sie den ", "-Store"},
        {"Visitez la boutique ", ""},
        {"Visita lo Store di ", ""},
        {"Visita la tienda de ", ""},
        {"Bezoek de ", "-winkel"},
        {"Bezoek de ", " winkel"},
        {"", "\xE3\x82\xB9\xE3\x83\x88\xE3\x82\xA2\xE3\x82\x92\xE8\xA1\xA8\xE7\xA4\xBA"}, // ストアを表示
        {"", " Ma\xC4\x9F"
             "azas\xC4\xB1n\xC4\xB1 ziyaret edin"},
        {"Brand: ", ""},
        {"Marke: ", ""},
        {"Marca: ", ""},
        {"Marque : ", ""},
        {"Marque: ", ""},
        {"Merk: ", ""},
        {"Marka: ", ""},
        {"\xE3\x83\x96\xE3\x83\xA9\xE3\x83\xB3\xE3\x83\x89: ", ""}, // ブランド:
        {"by ", ""},
        {"von ", ""},
    };
    for (const auto& [before, after] : Store) {
        if (text.size() > before.size() + after.size() && text.starts_with(before) && text.ends_with(after)) {
            text = text.substr(before.size(), text.size() - before.size() - after.size());
            break;
        }
    }
    // An author's line in the other languages: "de ... (Autor)", "par ... (Auteur)", "di ... (Autore)".
    const bool with_role = !text.empty() && text.back() == ')';
    for (const std::string_view word : {"de ", "par ", "di ", "door "}) {
        if (with_role && text.starts_with(word)) {
            text.erase(0, word.size());
            break;
        }
    }
    return without_role(std::move(text));
}

// The maker or the authors of the byline at `byline`: each author as the author's span names them, else the
// line without the store's words.
std::string byline_name(const HtmlDocument& page, Node byline)
{
    std::string authors;
    for (const Node span : all_below(page, byline, "span", "author")) {
        const std::string name = without_role(text_of(page, span, [](const HtmlNode& e) {
            return has_class(e, "a-popover-preload") || has_class(e, "contribution");
        }));
        if (!name.empty()) {
            authors += (authors.empty() ? "" : ", ") + name;
        }
    }
    if (!authors.empty()) {
        return authors;
    }
    return without_store_words(
        text_of(page, byline, [](const HtmlNode& e) { return has_class(e, "a-popover-preload"); }));
}

// The page's own product number, from the form that puts the product in the basket.
std::string page_asin(const HtmlDocument& page)
{
    std::string asin;
    each_below(page, 0, [&](Node node) {
        const HtmlNode& element = page.nodes[node];
        if (asin.empty() && element.name == "input") {
            const auto name = element.attribute("name");
            const auto value = element.attribute("value");
            if (name && value && (*name == "ASIN" || *name == "ASIN.0")) {
                asin = std::string(trim_blanks(*value));
            }
        }
        return asin.empty();
    });
    return asin;
}

std::string percent_decoded(std::string_view text)
{
    const auto hex = hex_digit_value;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The description that some pages carry only in a script, URL-encoded: var iframeContent = "...".
std::string script_description(const HtmlDocument& page, const HtmlTree& parser)
{
    constexpr std::string_view Marker = "var iframeContent = \"";
    for (const Node script : all_below(page, 0, "script")) {
        for (const Node child : page.nodes[script].children) {
            const std::string& code = page.nodes[child].text;
            const auto at = code.find(Marker);
            if (at == std::string::npos) {
                continue;
            }
            const auto from = at + Marker.size();
            const auto end = code.find('"', from);
            if (end == std::string::npos) {
                continue;
            }
            const HtmlDocument inner = parser.parse(percent_decoded(std::string_view(code).substr(from, end - from)));
            for (const std::string_view id : {"productDescription", "bookDescription_feature_div"}) {
                if (const auto part = by_id(inner, id)) {
                    if (std::string text = text_of(inner, *part, is_heading); !text.empty()) {
                        return text;
                    }
                }
            }
            if (const auto body = all_below(inner, 0, "body"); !body.empty()) {
                if (std::string text = text_of(inner, body.front(), is_heading); !text.empty()) {
                    return text;
                }
            }
        }
    }
    return {};
}

std::string description(const HtmlDocument& page, const HtmlTree& parser)
{
    if (const auto book = by_id(page, "bookDescription_feature_div")) {
        for (const Node noscript : all_below(page, *book, "noscript")) {
            if (std::string text = text_of(page, noscript, is_heading); !text.empty()) {
                return text;
            }
        }
    }
    if (const auto part = by_id(page, "productDescription_feature_div")) {
        // The first tab of a tabbed description, else the part whole.
        const auto tabs = all_below(page, *part, "div", "a-tab-content");
        const Node first = tabs.empty() ? *part : tabs.front();
        if (std::string text =
                text_of(page, first, [](const HtmlNode& e) { return has_class(e, "disclaim") || is_heading(e); });
            !text.empty()) {
            return text;
        }
    }
    if (const auto part = by_id(page, "productDescription")) {
        if (std::string text =
                text_of(page, *part, [](const HtmlNode& e) { return has_class(e, "disclaim") || is_heading(e); });
            !text.empty()) {
            return text;
        }
    }
    return script_description(page, parser);
}

} // namespace

ProductFacts facts_from_page(const HtmlDocument& page, const HtmlTree& parser)
{
    ProductFacts facts;
    if (page.nodes.empty()) {
        return facts;
    }
    for (const std::string_view id : {"productTitle", "ebooksProductTitle"}) {
        if (const auto title = by_id(page, id)) {
            facts.title = text_of(page, *title);
            if (!facts.title.empty()) {
                break;
            }
        }
    }
    std::string byline_brand;
    if (const auto byline = by_id(page, "bylineInfo")) {
        facts.byline = text_of(page, *byline, [](const HtmlNode& e) { return has_class(e, "a-popover-preload"); });
        byline_brand = byline_name(page, *byline);
    }
    if (const auto bullets = by_id(page, "feature-bullets")) {
        for (const Node item : all_below(page, *bullets, "li")) {
            const HtmlNode& li = page.nodes[item];
            if (has_class(li, "aok-hidden") || has_id(li, "replacementPartsFitmentBullet")) {
                continue;
            }
            for (const Node span : all_below(page, item, "span", "a-list-item")) {
                std::string text = text_of(page, span);
                if (!text.empty() && facts.bullets.size() < FactsLimits::MaxBullets) {
                    facts.bullets.push_back(std::move(text));
                }
                break;
            }
        }
    }
    Rows rows;
    rows.asin = page_asin(page);
    if (const auto overview = by_id(page, "productOverview_feature_div")) {
        table_rows(page, *overview, rows);
    }
    if (const auto details = by_id(page, "prodDetails")) {
        table_rows(page, *details, rows);
    }
    for (const std::string_view id : {"detailBullets_feature_div", "detail_bullets_id"}) {
        if (const auto list = by_id(page, id)) {
            list_rows(page, *list, rows);
        }
    }
    if (const auto specifications = by_id(page, "technicalSpecifications_feature_div")) {
        table_rows(page, *specifications, rows);
    }
    facts.details = std::move(rows.taken);
    facts.brand = rows.brand.empty() ? byline_brand : rows.brand;
    // Without a blank at the cut.
    facts.description =
        std::string(trim_blanks(first_characters(description(page, parser), FactsLimits::MaxDescription)));
    return facts;
}

} // namespace qf
