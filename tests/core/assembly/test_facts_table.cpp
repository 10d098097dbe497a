/*
 * Pins down, string for string, the table that compares a page's products and the list of key
 * facts of one product. The first test hands rows straight to facts_table and compares the whole
 * markup, then checks that the page's own facts give the same labels. The next two follow the
 * table into the template: first the marked part alone, then a page filled from files on disk. The
 * last passes the labels chosen for the table on to key_facts_list, so the list and the table
 * speak of the same facts. The product arrays hold five entries, and no case fills more than
 * three.
 */
#include "core/assembly/facts_table.h"

#include "support/assembly_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

using ::testing::HasSubstr;

// Fills the row by position, so the arguments must keep this order: three of the four are plain
// strings, and two of them swapped would still compile.
ProductFactsRow row(std::string name, std::string link, std::string brand, std::vector<std::string> details)
{
    return ProductFactsRow{std::move(name), std::move(link), std::move(brand), std::move(details)};
}

TEST(FactsTable, Cases)
{
    // Stops after the Brand heading with the row still open, so a case goes on either with its
    // label columns or straight with the closing tags.
    const std::string head = "<!-- wp:table {\"hasFixedLayout\":true,\"className\":\"review-facts\"} -->\n<figure "
                             "class=\"wp-block-table review-facts\"><table "
                             "class=\"has-fixed-layout\"><thead><tr><th>Product</th><th>Brand</th>";
    const std::string tail = "</tbody></table></figure>\n<!-- /wp:table -->";
    // Serves the rows with this one address. A case with another address writes its anchor out,
    // and a row with an empty link must show its name bare, without an anchor.
    const std::string link_open =
        "<a href=\"https://amzn.to/a\" rel=\"nofollow sponsored noopener\" target=\"_blank\">";
    // Fills the cell of a product without a brand or without a value for a column. In the third
    // case product C gets three: one for its brand, two for Farbe and Gewicht, while its own Größe
    // makes no column because no other product has it.
    const std::string dash = "\xE2\x80\x93";
    struct Case
    {
        const char* what;
        // Entries a case does not list stay empty and must add no row; with none listed, the whole
        // table is the empty string.
        std::array<ProductFactsRow, 5> products;
        // The complete markup. Where values are cut, the product name keeps 59 characters, up to
        // Schildkröten, but the brand stops after 40, so a name has more room than a brand. The
        // ellipsis follows the last whole word without a blank.
        std::string table;
    };
    // With L1, L2 and L3 the counts decide first: two products have L1, all three have L2 and L3,
    // so L1 drops out although it comes first. L2 then stands before L3 because product A lists it
    // first, whatever order B and C use. In the case of the left-out labels both products share
    // every label, so sharing alone would let them in; Colour remains, and Color counts as the
    // same label under the first product's spelling.
    const Case cases[] = {
        {"no facts: nothing", {}, ""},
        {"one product, no shared label",
         {row("Strainer", "https://amzn.to/a", "WMF", {"Colour: Silver"})},
         head + "</tr></thead><tbody><tr><td>" + link_open + "Strainer</a></td><td>WMF</td></tr>" + tail},
        {"a label two products share is a column; one that only one has is not; a dash for the one without",
         {row("A", "https://amzn.to/a", "A", {"Farbe: Rot", "Gewicht: 3 g"}),
          row("B", "", "B", {"Gewicht: 4 g", "Farbe: Blau"}), row("C", "", "", {"Größe: L"})},
         head + "<th>Farbe</th><th>Gewicht</th></tr></thead><tbody><tr><td>" + link_open +
             "A</a></td><td>A</td><td>Rot</td><td>3 g</td></tr><tr><td>B</td><td>B</td><td>Blau</td>"
             "<td>4 g</td></tr><tr><td>C</td><td>" +
             dash + "</td><td>" + dash + "</td><td>" + dash + "</td></tr>" + tail},
        {"two labels at most, those the most products share, the first of as many first",
         {row("A", "", "a", {"L1: a", "L2: b", "L3: c"}), row("B", "", "b", {"L1: a", "L3: c", "L2: b"}),
          row("C", "", "c", {"L3: c", "L2: b"})},
         head +
             "<th>L2</th><th>L3</th></tr></thead><tbody><tr><td>A</td><td>a</td><td>b</td><td>c</td></tr>"
             "<tr><td>B</td><td>b</td><td>b</td><td>c</td></tr><tr><td>C</td><td>c</td><td>b</td><td>c</td></tr>" +
             tail},
        {"labels one whatever their case, blanks and synonyms; named as the first product wrote them",
         {row("A", "", "a", {"Product Dimensions: 1 x 2 cm", "Item Weight: 3 g"}),
          row("B", "", "b", {"Product dimensions: 4 x 5 cm", "Weight: 6 g"}),
          row("C", "", "c", {"ProductDimensions: 7 cm", "Product Weight: 9 g"})},
         head +
             "<th>Product Dimensions</th><th>Item Weight</th></tr></thead><tbody><tr><td>A</td><td>a</td>"
             "<td>1 x 2 cm</td><td>3 g</td></tr><tr><td>B</td><td>b</td><td>4 x 5 cm</td><td>6 g</td></tr>"
             "<tr><td>C</td><td>c</td><td>7 cm</td><td>9 g</td></tr>" +
             tail},
        {"never the brand again, an identifier, a date or shipping, in the stores' languages",
         {row("A", "", "WMF",
              {"Brand: WMF", "Marke: WMF", "Manufacturer: WMF", "Maker: WMF", "ASIN: B1", "ISBN-13: 978", "EAN: 40",
               "Item model number: 1", "Date First Available: 2012", "Publication date: 2008",
               "Erscheinungstermin: 2019", "Shipping Weight: 5 g", "Peso di spedizione: 5 g",
               "\xE7\x99\xBA\xE5\xA3\xB2\xE6\x97\xA5: 2020", "Colour: Red"}),
          row("B", "", "Bose",
              {"Brand: Bose", "Marke: Bose", "Manufacturer: Bose", "Maker: Bose", "ASIN: B2", "ISBN-13: 979", "EAN: 41",
               "Item model number: 2", "Date First Available: 2013", "Publication date: 2009",
               "Erscheinungstermin: 2020", "Shipping Weight: 6 g", "Peso di spedizione: 6 g",
               "\xE7\x99\xBA\xE5\xA3\xB2\xE6\x97\xA5: 2021", "Color: Blue"})},
         head +
             "<th>Colour</th></tr></thead><tbody><tr><td>A</td><td>WMF</td><td>Red</td></tr>"
             "<tr><td>B</td><td>Bose</td><td>Blue</td></tr>" +
             tail},
        {"values cut at a readable length, at a word, with an ellipsis; short ones whole",
         {row("Sepia Schalen 15 Stück natürliches Kalzium für Schildkröten und Vögel groß", "", "Vogelgaleria",
              {"Besondere Merkmale: Größe 13-18cm | 15 Einzelschalen | Für Landschildkröten, Wasserschildkröten"}),
          row("B", "", "A brand whose name runs on and on and on and on", {"Besondere Merkmale: kurz"})},
         head +
             "<th>Besondere Merkmale</th></tr></thead><tbody><tr><td>Sepia Schalen 15 Stück natürliches "
             "Kalzium für Schildkröten\xE2\x80\xA6</td><td>Vogelgaleria</td><td>Größe 13-18cm | 15 "
             "Einzelschalen | Für\xE2\x80\xA6</td></tr><tr><td>B</td><td>A brand whose name runs on "
             "and on and on\xE2\x80\xA6</td><td>kurz</td></tr>" +
             tail},
        {"every value escaped for HTML",
         {row("M&M's <Bucket>", "https://amzn.to/a?x=\"1\"&y", "M&M'S <b>", {"Size \"XL\": <5> & more"}),
          row("B", "", "b", {"Size \"XL\": 6"})},
         head +
             "<th>Size &quot;XL&quot;</th></tr></thead><tbody><tr><td><a "
             "href=\"https://amzn.to/a?x=&quot;1&quot;&amp;y\" "
             "rel=\"nofollow sponsored noopener\" target=\"_blank\">M&amp;M's &lt;Bucket&gt;</a></td><td>"
             "M&amp;M'S &lt;b&gt;</td><td>&lt;5&gt; &amp; more</td></tr><tr><td>B</td><td>b</td><td>6</td></tr>" +
             tail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(facts_table(c.products), c.table) << c.what;
        // The labels of the facts as the file holds them are the table's.
        PageFacts facts;
        // Name, brand and details are copied over but no link, and the labels must still agree
        // with those of the rows.
        for (std::size_t i = 0; i < facts.size(); ++i) {
            facts[i].title = c.products[i].name;
            facts[i].brand = c.products[i].brand;
            facts[i].details = c.products[i].details;
        }
        EXPECT_EQ(facts_table_labels(facts), facts_table_labels(c.products)) << c.what;
    }
    // Picks the case of the synonyms by its position, so a case put in before it shifts the index.
    EXPECT_EQ(facts_table_labels(cases[4].products), (std::vector<std::string>{"Product Dimensions", "Item Weight"}));
}

// The template's part for the table: kept without its markers with a table, removed whole without one.
TEST(FactsTable, TheTemplatesPartStandsOnlyWithATable)
{
    const std::string page =
        "<p>a</p>\n<!--facts-table-->\n<h2>Facts</h2>\n**FACTS-TABLE**\n<!--/facts-table-->\n<p>b</p>";
    // Each marker goes together with one line break, so the kept part leaves no blank lines
    // behind.
    EXPECT_EQ(with_facts_table_part(page, true), "<p>a</p>\n<h2>Facts</h2>\n**FACTS-TABLE**\n<p>b</p>");
    // The line break before the opening marker and the one after the closing marker both stay,
    // which gives the empty line.
    EXPECT_EQ(with_facts_table_part(page, false), "<p>a</p>\n\n<p>b</p>");
    // A token outside any markers is left alone: this function cuts the marked part and does not
    // fill or remove tokens.
    EXPECT_EQ(with_facts_table_part("<p>a</p>**FACTS-TABLE**", false), "<p>a</p>**FACTS-TABLE**");
    // An opening marker without its closing one marks no part, so nothing after it is lost.
    EXPECT_EQ(with_facts_table_part("<!--facts-table-->open only", false), "<!--facts-table-->open only");
}

// The token from the page's files, in the template's part with its heading: each name the shortened title as one line
// (the completion API's escaped line breaks are blanks; without a reply, the product's own title), linked with its
// short link; empty with the setting off or without facts. In a CDATA section, as the shipped template has it, the
// markup goes in as it is.
TEST(FactsTable, TheTokenFromThePagesFiles)
{
    // Each call sets up a page of its own, so no files or options carry over between the three
    // combinations. The files have to be in place before fill_page_template, which reads them.
    auto fill = [](bool on, bool with_facts) {
        test::AssemblyPage page;
        page.assembler.set_options([on] {
            PageOptions options;
            options.product_facts = on;
            return options;
        });
        page.write_template(
            "<![CDATA[<p>before</p>\n<!--facts-table-->\n<h2>Facts</h2>\n**FACTS-TABLE**\n<!--/facts-table-->\n"
            "<p>after</p>]]>");
        // The doubled backslashes put a backslash and an n into the file, not a line break. The
        // second product has no short title here, so its name must come from pftitle1, "Loud Box
        // 2", and not from the "Loud" of the details.
        page.write_output({"pshorttitle0=\\n\\nQuiet Buds\\n", ""});
        page.write_details(
            {"pdtitle0=Quiet", "palinky0=https://amzn.to/q", "pdtitle1=Loud", "palinky1=https://amzn.to/l"});
        if (with_facts) {
            write_lines(page.page_folder / "product-facts.txt",
                        {"pftitle0=Quiet Buds Pro", "pfbrand0=Q", "pfbyline0=Brand: Q", "pftitle1=Loud Box 2",
                         "pfbrand1=L", "pfbyline1=Visit the L Store"});
        }
        page.assembler.fill_page_template(page.page_folder);
        return page.assembler.page_text();
    };
    // Starts with the quote that closes the href, so the expected text can put each product's
    // address in front of it.
    const std::string link = "\" rel=\"nofollow sponsored noopener\" target=\"_blank\">";
    EXPECT_EQ(fill(true, true),
              "<![CDATA[<p>before</p>\n<h2>Facts</h2>\n<!-- wp:table "
              "{\"hasFixedLayout\":true,\"className\":\"review-facts\"} -->\n<figure "
              "class=\"wp-block-table "
              "review-facts\"><table class=\"has-fixed-layout\"><thead><tr><th>Product</th><th>Brand</th>"
              "</tr></thead><tbody><tr><td><a href=\"https://amzn.to/q" +
                  link + "Quiet Buds</a></td><td>Q</td></tr><tr><td><a href=\"https://amzn.to/l" + link +
                  "Loud Box 2</a></td><td>L</td></tr></tbody></table></figure>\n<!-- /wp:table -->\n<p>after</p>]]>");
    // Without a table, neither the heading nor the token stays.
    EXPECT_EQ(fill(false, true), "<![CDATA[<p>before</p>\n\n<p>after</p>]]>");
    // The setting alone is not enough: without product-facts.txt there are no rows, and the part
    // goes just as it does with the setting off.
    EXPECT_EQ(fill(true, false), "<![CDATA[<p>before</p>\n\n<p>after</p>]]>");
}

// A product's key facts: the brand (its store label dropped) and its values of the table's labels, in the
// table's order; a label it lacks is left out; nothing at all gives no list.
TEST(FactsTable, KeyFactsListTheBrandAndTheTablesLabels)
{
    // Height and Colour are shared by the first two products; Material and Weight have one product
    // each and so become no label.
    const std::array<ProductFactsRow, 5> products = {
        row("Mill", "", "Brand: Peugeot", {"Height: 18 cm", "Colour: Black", "Material: Wood"}),
        row("Grinder", "", "Visit the <WMF> Store", {"Colour: Steel", "Height: 20 cm"}),
        row("Shaker", "", "", {"Weight: 90 g"}),
    };
    const std::vector<std::string> labels = facts_table_labels(products);
    // The first product's order holds, although the second lists Colour before Height.
    EXPECT_EQ(labels, (std::vector<std::string>{"Height", "Colour"}));
    EXPECT_EQ(key_facts_list(products[0], labels),
              "<!-- wp:list {\"className\":\"review-key-facts\"} -->\n<ul class=\"review-key-facts\">"
              "<!-- wp:list-item -->\n<li><strong>Brand:</strong> Peugeot</li>\n<!-- /wp:list-item -->\n\n"
              "<!-- wp:list-item -->\n<li><strong>Height:</strong> 18 cm</li>\n<!-- /wp:list-item -->\n\n"
              "<!-- wp:list-item -->\n<li><strong>Colour:</strong> Black</li>\n<!-- /wp:list-item --></ul>\n"
              "<!-- /wp:list -->");
    // Brand texts are escaped like the table's cells, so angle brackets cannot turn into tags.
    EXPECT_THAT(key_facts_list(products[1], labels),
                HasSubstr("<li><strong>Brand:</strong> Visit the &lt;WMF&gt; Store</li>"));
    // The shaker has no brand, and its Weight is not among the labels, so no empty list markup may
    // appear. The entry after it was never filled and gives the same.
    EXPECT_EQ(key_facts_list(products[2], labels), "");
    EXPECT_EQ(key_facts_list(products[3], labels), "");
}

} // namespace
} // namespace qf
