#include "core/assembly/facts_table.h"

#include "support/assembly_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

using ::testing::HasSubstr;

ProductFactsRow row(std::string name, std::string link, std::string brand, std::vector<std::string> details)
{
    return ProductFactsRow{std::move(name), std::move(link), std::move(brand), std::move(details)};
}

TEST(FactsTable, Cases)
{
    const std::string head = "<!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
                             "review-facts\"><table><thead><tr><th>Product</th><th>Brand</th>";
    const std::string link_open =
        "<a href=\"https://amzn.to/a\" rel=\"nofollow sponsored noopener\" target=\"_blank\">";
    struct Case
    {
        const char* what;
        std::array<ProductFactsRow, 5> products;
        std::string table;
    };
    const Case cases[] = {
        {"no facts: nothing", {}, ""},
        {"one product, no shared label",
         {row("Strainer", "https://amzn.to/a", "Brand: WMF", {"Colour: Silver"})},
         head + "</tr></thead><tbody><tr><td>" + link_open +
             "Strainer</a></td><td>Brand: WMF</td></tr></tbody></table></figure>\n<!-- /wp:table -->"},
        {"a label two products share is a column; one that only one has is not; an empty cell for the one without",
         {row("A", "https://amzn.to/a", "Brand: A", {"Farbe: Rot", "Gewicht: 3 g"}),
          row("B", "", "Brand: B", {"Gewicht: 4 g", "Farbe: Blau"}), row("C", "", "Brand: C", {"Größe: L"})},
         head + "<th>Farbe</th><th>Gewicht</th></tr></thead><tbody><tr><td>" + link_open +
             "A</a></td><td>Brand: A</td><td>Rot</td><td>3 g</td></tr><tr><td>B</td><td>Brand: B</td><td>Blau</td>"
             "<td>4 g</td></tr><tr><td>C</td><td>Brand: C</td><td></td><td></td></tr></tbody></table></figure>\n<!-- "
             "/wp:table -->"},
        {"three shared labels at most, in the order they first appear",
         {row("A", "", "", {"L1: a", "L2: b", "L3: c", "L4: d"}),
          row("B", "", "", {"L4: d", "L3: c", "L2: b", "L1: a"})},
         head + "<th>L1</th><th>L2</th><th>L3</th></tr></thead><tbody><tr><td>A</td><td></td><td>a</td><td>b</td>"
                "<td>c</td></tr><tr><td>B</td><td></td><td>a</td><td>b</td><td>c</td></tr></tbody></table></"
                "figure>\n<!-- /wp:table -->"},
        {"every value escaped for HTML",
         {row("M&M's <Bucket>", "https://amzn.to/a?x=\"1\"&y", "Brand: M&M'S <b>", {"Size \"XL\": <5> & more"}),
          row("B", "", "", {"Size \"XL\": 6"})},
         head + "<th>Size &quot;XL&quot;</th></tr></thead><tbody><tr><td><a "
                "href=\"https://amzn.to/a?x=&quot;1&quot;&amp;y\" "
                "rel=\"nofollow sponsored noopener\" target=\"_blank\">M&amp;M's &lt;Bucket&gt;</a></td><td>Brand: "
                "M&amp;M'S "
                "&lt;b&gt;</td><td>&lt;5&gt; &amp; "
                "more</td></tr><tr><td>B</td><td></td><td>6</td></tr></tbody></table></figure>\n<!-- /wp:table -->"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(facts_table(c.products), c.table) << c.what;
    }
}

// The token from the page's files: each name the shortened title as one line (the completion API's escaped
// line breaks are blanks; without a reply, the product's own title), linked with its short link; empty with
// the setting off or without facts. In a CDATA section, as the shipped template has it, the markup goes in as
// it is.
TEST(FactsTable, TheTokenFromThePagesFiles)
{
    auto fill = [](bool on, bool with_facts) {
        test::AssemblyPage page;
        page.assembler.set_options([on] {
            PageOptions options;
            options.product_facts = on;
            return options;
        });
        page.write_template("<![CDATA[<p>before</p>**FACTS-TABLE**<p>after</p>]]>");
        page.write_output({"pshorttitle0=\\n\\nQuiet Buds\\n", ""});
        page.write_details(
            {"pdtitle0=Quiet", "palinky0=https://amzn.to/q", "pdtitle1=Loud", "palinky1=https://amzn.to/l"});
        if (with_facts) {
            write_lines(page.page_folder / "product-facts.txt",
                        {"pftitle0=Quiet Buds Pro", "pfbrand0=Brand: Q", "pftitle1=Loud Box 2", "pfbrand1=Brand: L"});
        }
        page.assembler.fill_page_template(page.page_folder);
        return page.assembler.page_text();
    };
    const std::string link = "\" rel=\"nofollow sponsored noopener\" target=\"_blank\">";
    EXPECT_EQ(
        fill(true, true),
        "<![CDATA[<p>before</p><!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
        "review-facts\"><table><thead><tr><th>Product</th><th>Brand</th>"
        "</tr></thead><tbody><tr><td><a href=\"https://amzn.to/q" +
            link + "Quiet Buds</a></td><td>Brand: Q</td></tr><tr><td><a href=\"https://amzn.to/l" + link +
            "Loud Box 2</a></td><td>Brand: L</td></tr></tbody></table></figure>\n<!-- /wp:table --><p>after</p>]]>");
    EXPECT_EQ(fill(false, true), "<![CDATA[<p>before</p><p>after</p>]]>");
    EXPECT_EQ(fill(true, false), "<![CDATA[<p>before</p><p>after</p>]]>");
}

// A product's key facts: the brand (its store label dropped) and its values of the table's labels, in the
// table's order; a label it lacks is left out; nothing at all gives no list.
TEST(FactsTable, KeyFactsListTheBrandAndTheTablesLabels)
{
    const std::array<ProductFactsRow, 5> products = {
        row("Mill", "", "Brand: Peugeot", {"Height: 18 cm", "Colour: Black", "Material: Wood"}),
        row("Grinder", "", "Visit the <WMF> Store", {"Colour: Steel", "Height: 20 cm"}),
        row("Shaker", "", "", {"Weight: 90 g"}),
    };
    const std::vector<std::string> labels = facts_table_labels(products);
    EXPECT_EQ(labels, (std::vector<std::string>{"Height", "Colour"}));
    EXPECT_EQ(key_facts_list(products[0], labels),
              "<!-- wp:list {\"className\":\"review-key-facts\"} -->\n<ul class=\"review-key-facts\">"
              "<!-- wp:list-item -->\n<li><strong>Brand:</strong> Peugeot</li>\n<!-- /wp:list-item -->\n\n"
              "<!-- wp:list-item -->\n<li><strong>Height:</strong> 18 cm</li>\n<!-- /wp:list-item -->\n\n"
              "<!-- wp:list-item -->\n<li><strong>Colour:</strong> Black</li>\n<!-- /wp:list-item --></ul>\n"
              "<!-- /wp:list -->");
    EXPECT_THAT(key_facts_list(products[1], labels),
                HasSubstr("<li><strong>Brand:</strong> Visit the &lt;WMF&gt; Store</li>"));
    EXPECT_EQ(key_facts_list(products[2], labels), "");
    EXPECT_EQ(key_facts_list(products[3], labels), "");
}

} // namespace
} // namespace qf
