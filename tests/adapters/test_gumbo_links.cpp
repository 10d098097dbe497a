/*
 * Runs GumboLinks over small pages, broken markup and very large pages and compares the anchor
 * addresses it returns with the expected list. Two tests also pass it to
 * StoreHarvest::accept_links with a LinkTable, so that the raw addresses and the store links made
 * from them are checked together. Addresses without a scheme come back behind "about:", and
 * accept_links has to turn them into absolute store addresses.
 */
#include "adapters/gumbo/gumbo_links.h"

#include "core/harvest/link_list.h"
#include "core/harvest/store_harvest.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qf {
namespace {

TEST(GumboLinks, AddressesAsTheDocumentReportsThem)
{
    const GumboLinks links;
    const auto addresses =
        links.anchor_addresses("<html><body><a href=\"/dp/B0EXAMPLE1/ref=zg_bs_1\">1</a>"
                               "<div><a href='https://www.amazon.com/Name/dp/B0X?a=1&amp;b=2'>2</a></div>"
                               "<a name=\"anchor-without-href\">3</a>"
                               "<a href=\"  relative/page  \">4</a>"
                               "<a href=\"javascript:void(0)\">5</a>"
                               "<A HREF=\"HTTPS://WWW.AMAZON.COM/Upper\">6</A>"
                               "<a href=\"#customerReviews\">7</a>"
                               "<a href=\"\">8</a>"
                               "</body></html>");
    // Eight anchors give seven addresses: the one without an href is left out, while an empty href
    // still counts and gives a bare "about:". Blanks around the address are dropped and &amp; is
    // decoded. Tag and attribute names match in any letter case, but the address keeps its own.
    EXPECT_EQ(addresses, (std::vector<std::string>{"about:/dp/B0EXAMPLE1/ref=zg_bs_1",
                                                   "https://www.amazon.com/Name/dp/B0X?a=1&b=2", "about:relative/page",
                                                   "javascript:void(0)", "HTTPS://WWW.AMAZON.COM/Upper",
                                                   "about:#customerReviews", "about:"}));
}

TEST(GumboLinks, DocumentOrderThroughNestingAndBrokenMarkup)
{
    const GumboLinks links;
    EXPECT_EQ(links.anchor_addresses("<div><p><a href=\"/1\">x<div><a href=\"/2\"></div><a href=\"/3\">"),
              (std::vector<std::string>{"about:/1", "about:/2", "about:/3"}));
    EXPECT_EQ(links.anchor_addresses("no markup at all"), std::vector<std::string>{});
    EXPECT_EQ(links.anchor_addresses(""), std::vector<std::string>{});
    // The input ends inside the quoted value, so the tag is never completed and there is no anchor
    // to report.
    EXPECT_EQ(links.anchor_addresses("<a href=\"/unterminated"), std::vector<std::string>{});
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty. The 20 bytes end after the second < behind the inner zero byte.
    const std::string junk("\0\xff\xfe<a href=\"/\x80\x81\">\0<<<>>>", 20);
    EXPECT_NO_THROW(links.anchor_addresses(junk));
}

// The review anchor's removal joins the path's letters "about" and the ":" behind the anchor: the link
// that reaches the list is still the store's absolute address.
TEST(GumboLinks, ARelativeLinkStaysTheStoresWhenItsPathReadsAboutColon)
{
    const GumboLinks links;
    const std::string page = "<div><a href=\"/Smart-Speaker-with-Alexa-Charcoal-Fabric-Chabout#customerReviews:/dp/"
                             "B1EXAMPLE5\"><img alt=\"\"></a></div>";
    LinkTable table;
    EXPECT_EQ(StoreHarvest::accept_links(links, page, "www.amazon.com", table),
              std::vector<std::string>{"https://www.amazon.com/Smart-Speaker-with-Alexa-Charcoal-Fabric-Chabout:/dp/"
                                       "B1EXAMPLE5"});
}

TEST(GumboLinks, DeepNestingAndLargePagesComeBackWhole)
{
    const GumboLinks links;
    std::string deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "<div>";
    }
    deep += "<a href=\"/deep\">x</a>";
    EXPECT_EQ(links.anchor_addresses(deep), std::vector<std::string>{"about:/deep"});

    std::string large;
    const std::string anchor = "<a href=\"/Portable-Bluetooth-Speaker-Waterproof-Long-Name/dp/B0EXAMPLE1\">x</a>\n";
    while (large.size() < 10u * 1024u * 1024u) {
        large += anchor;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto addresses = links.anchor_addresses(large);
    // The page is a whole number of copies of the anchor, so the division is exact: every copy
    // gives an address, duplicates included.
    EXPECT_EQ(addresses.size(), large.size() / anchor.size());
    LinkTable table;
    EXPECT_EQ(StoreHarvest::accept_links(links, large, "www.amazon.com", table).size(), 1u)
        << "one product, however often it is linked";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "no runaway";
}

} // namespace
} // namespace qf
