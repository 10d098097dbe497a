/*
 * Checks the way from a model's free-form reply to the lists of pros and cons in a page: reading
 * the reply into two lists, turning the lists into WordPress blocks, and filling a page's tokens
 * with them and with the key facts. The first two steps are called directly. The last runs a whole
 * page from files in its folder, so those must be written before fill_page_template is called, and
 * finish_page comes after it.
 */
#include "core/assembly/pros_cons.h"

#include "core/files/line_file.h"
#include "support/assembly_page.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using Items = std::vector<std::string>;

// At most three pros and two cons are kept, the first ones written. Items end at a semicolon, a
// line break, a br tag or a backslash followed by n, and lose their bullet or number. A heading
// has to be a whole word: "Consistent grind" begins with "Cons" yet stays an item of the pros.
TEST(ProsAndCons, ReadsTheListsAsTheModelsWriteThem)
{
    struct Case
    {
        const char* what;
        const char* reply;
        Items pros;
        Items cons;
    };
    const Case cases[] = {
        {"as asked",
         "Pros: Light; Long battery; Cheap\nCons: No case",
         {"Light", "Long battery", "Cheap"},
         {"No case"}},
        {"escaped line breaks and bullets",
         "**Pros:**\\n- Light\\n- Quiet\\n\\n**Cons:**\\n* Small tank\\n* Loud",
         {"Light", "Quiet"},
         {"Small tank", "Loud"}},
        {"numbered, under headings of their own",
         "Advantages\n1. Sharp\n2) Safe\nDisadvantages\n1. Heavy",
         {"Sharp", "Safe"},
         {"Heavy"}},
        {"too many: the first ones", "Pros: a; b; c; d\nCons: e; f; g", {"a", "b", "c"}, {"e", "f"}},
        {"breaks as <br>", "Pros: Warm<br>Cons: Bulky<br />Pricey", {"Warm"}, {"Bulky", "Pricey"}},
        {"text before the lists and a word that starts like one",
         "Here they are.\nPros: Consistent grind\nCons: None",
         {"Consistent grind"},
         {"None"}},
        {"no lists at all", "This mill is great for everyone.", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProsAndCons lists = parse_pros_and_cons(c.reply);
        EXPECT_EQ(lists.pros, c.pros);
        EXPECT_EQ(lists.cons, c.cons);
    }
}

TEST(ProsAndCons, TwoListBlocksUnderTheirHeadingsOrNothing)
{
    // The items are escaped, so a tag written by the model shows up as text. The class stands
    // twice, in the block's attributes and on the ul element.
    EXPECT_EQ(pros_and_cons_blocks({{"Fits <b> & \"more\""}, {"Loud"}}),
              "<!-- wp:heading {\"level\":4} -->\n<h4>Pros</h4>\n<!-- /wp:heading -->\n"
              "<!-- wp:list {\"className\":\"review-pros\"} -->\n<ul class=\"review-pros\"><!-- wp:list-item -->\n"
              "<li>Fits &lt;b&gt; &amp; &quot;more&quot;</li>\n<!-- /wp:list-item --></ul>\n<!-- /wp:list -->\n"
              "<!-- wp:heading {\"level\":4} -->\n<h4>Cons</h4>\n<!-- /wp:heading -->\n"
              "<!-- wp:list {\"className\":\"review-cons\"} -->\n<ul class=\"review-cons\"><!-- wp:list-item -->\n"
              "<li>Loud</li>\n<!-- /wp:list-item --></ul>\n<!-- /wp:list -->");
    // One empty list drops both, so a page does not show pros without cons or the other way round.
    EXPECT_EQ(pros_and_cons_blocks({{"Light"}, {}}), "");
    EXPECT_EQ(pros_and_cons_blocks({{}, {"Loud"}}), "");
}

// The page's tokens from its files: each product's key facts list and its pros and cons (the reply running on
// over the lines of its entry, as the web chat stores it) with their settings on; emptied with them off, and a
// product without a reply gets no lists. The line under the title gets the day the page was built, in the
// user's date format.
TEST(ProsAndCons, TheTokensFromThePagesFiles)
{
    // Builds a fresh page for each pair of settings, so no text carries over between the builds.
    // Product 0 fills the tokens ending in "-1"; the second product has no pproscons entry.
    auto build = [](bool facts, bool pros) {
        test::AssemblyPage page;
        page.clock.set_formats("%02d:%02d:%02d", "%02d.%02d.%04d");
        page.assembler.set_options([facts, pros] {
            PageOptions options;
            options.product_facts = facts;
            options.pros_and_cons = pros;
            return options;
        });
        page.write_template("<![CDATA[<p>Updated **UPDATED**</p>|**KEY-FACTS-1**|**PROS-CONS-1**|**KEY-FACTS-2**|"
                            "**PROS-CONS-2**|]]>");
        page.write_output({"pshorttitle0=Quiet Buds", "", "pproscons0=Pros: Light; Quiet", "Cons: Small case", "",
                           "pshorttitle1=Loud Box", ""});
        page.write_details(
            {"pdtitle0=Quiet", "palinky0=https://amzn.to/q", "pdtitle1=Loud", "palinky1=https://amzn.to/l"});
        write_lines(page.page_folder / "product-facts.txt",
                    {"pftitle0=Quiet Buds Pro", "pfbrand0=Brand: Q", "pfdetail0=Colour: Blue", "pftitle1=Loud Box 2",
                     "pfbrand1=Brand: L", "pfdetail1=Colour: Red"});
        page.assembler.fill_page_template(page.page_folder);
        page.assembler.finish_page(1, page.page_folder, page.final_folder);
        return page.assembler.page_text();
    };
    // The text up to the colon becomes the bold label. The product's title from the facts file is
    // not part of the list.
    const std::string key_facts_0 =
        "<!-- wp:list {\"className\":\"review-key-facts\"} -->\n<ul class=\"review-key-facts\"><!-- wp:list-item -->\n"
        "<li><strong>Brand:</strong> Q</li>\n<!-- /wp:list-item -->\n\n<!-- wp:list-item "
        "-->\n<li><strong>Colour:</strong> "
        "Blue</li>\n<!-- /wp:list-item --></ul>\n<!-- /wp:list -->";
    const std::string on = build(true, true);
    EXPECT_TRUE(on.starts_with("<![CDATA[<p>Updated 14.12.2024</p>|" + key_facts_0 + "|" +
                               pros_and_cons_blocks({{"Light", "Quiet"}, {"Small case"}}) + "|"))
        << on;
    // The two bars before the end enclose the second product's empty place for pros and cons,
    // while its key facts are still filled.
    EXPECT_TRUE(
        on.ends_with("<li><strong>Colour:</strong> Red</li>\n<!-- /wp:list-item --></ul>\n<!-- /wp:list -->||]]>"))
        << on;
    // Five bars in a row mean that all four tokens were replaced by nothing, not left standing.
    // The date does not depend on either setting.
    EXPECT_EQ(build(false, false), "<![CDATA[<p>Updated 14.12.2024</p>|||||]]>");
    // With one setting on, the other's list must not appear, so neither setting may switch on
    // both.
    EXPECT_EQ(build(true, false).find("review-pros"), std::string::npos);
    EXPECT_EQ(build(false, true).find("review-key-facts"), std::string::npos);
}

} // namespace
} // namespace qf
