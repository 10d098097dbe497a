/*
 * Takes a product's facts to key=value lines and back: lines are made for one slot, parsed from
 * among foreign lines, then written to a folder and read again. A second test covers splitting a
 * detail into its label and value.
 */
#include "core/files/product_facts.h"

#include "core/files/line_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ProductFactsFile, LinesInOrderAndReadBackBySlot)
{
    ProductFacts facts;
    // The title holds an equals sign of its own, so parsing has to split at the first one:
    // "pftitle3=WMF Gourmet Strainer = 8 cm" must give the whole title back.
    facts.title = "WMF Gourmet Strainer = 8 cm";
    facts.brand = "WMF";
    facts.byline = "Brand: WMF";
    // Carriage return and line feed each become one space, which keeps a value on one line. The
    // break is not restored on reading, hence the two spaces in the expected bullet.
    facts.bullets = {"With wire mesh", "A line\r\nbreak"};
    facts.details = {"Colour: Silver", "Weight: 70 g"};
    facts.description = "Shipped from Germany";
    const auto lines = product_facts_lines(facts, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"pftitle3=WMF Gourmet Strainer = 8 cm", "pfbrand3=WMF",
                                               "pfbyline3=Brand: WMF", "pfbullet3=With wire mesh",
                                               "pfbullet3=A line  break", "pfdetail3=Colour: Silver",
                                               "pfdetail3=Weight: 70 g", "pfdescription3=Shipped from Germany"}));
    EXPECT_TRUE(product_facts_lines(ProductFacts{}, 0).empty()) << "an empty value has no line";

    std::vector<std::string> file = lines;
    // Lines of other keys or of no product's slot are passed over.
    file.insert(file.end(), {"pdtitle0=Other", "pftitle9=Nine", "pftitle=none", "pftitlex0=no", "pftitle-1=neg",
                             "no equals sign", "pftitle0=First"});
    const PageFacts page = parse_product_facts(file);
    ProductFacts expected = facts;
    expected.bullets[1] = "A line  break";
    EXPECT_EQ(page[3], expected);
    EXPECT_EQ(page[0].title, "First");
    for (const std::size_t empty : {1u, 2u, 4u}) {
        EXPECT_TRUE(page[empty].empty()) << empty;
    }

    test::TempFolder folder;
    EXPECT_TRUE(read_product_facts(folder.path())[0].empty()) << "no file: no facts";
    ASSERT_TRUE(write_lines(folder / "product-facts.txt", lines));
    EXPECT_EQ(read_product_facts(folder.path())[3], expected);
}

TEST(ProductFactsFile, DetailLabelAndValue)
{
    EXPECT_EQ(detail_label_value("Colour: Silver"), (std::pair<std::string, std::string>{"Colour", "Silver"}));
    // The first colon with a space after it splits. "Ratio 1:1" below has no such colon, so all of
    // it is the label and the value is empty.
    EXPECT_EQ(detail_label_value("Size: L: long"), (std::pair<std::string, std::string>{"Size", "L: long"}));
    EXPECT_EQ(detail_label_value("Ratio 1:1"), (std::pair<std::string, std::string>{"Ratio 1:1", ""}));
}

} // namespace
} // namespace qf
