// quillforge-inspect as a user runs it: the real program, fixture pages, its output and exit code.

#include "support/run_inspect.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using qf::test::inspect;

std::string store(const char* name)
{
    return std::string(QUILLFORGE_FIXTURES) + "/store/" + name;
}

TEST(InspectLinks, PrintsTheAcceptedLinksInOrderAcrossPages)
{
    const auto once = inspect("links --store-host www.amazon.com " + store("bestseller.html"));
    EXPECT_EQ(once.code, 0);
    EXPECT_EQ(once.out,
              "https://www.amazon.com/Wireless-Portable-Bluetooth-Speaker-Waterproof-Outdoor-Black/dp/B0EXAMPLE1\n"
              "https://www.amazon.com/Rugged-Bluetooth-Speaker-with-Deep-Bass-and-24-Hour-Battery/dp/B0EXAMPLE2\n"
              "https://www.amazon.com/Mini-Bluetooth-Shower-Speaker-with-Suction-Cup-Red/dp/B0EXAMPLE3\n"
              "https://www.amazon.com/Smart-Speaker-with-Alexa-Built-In-and-Room-Filling-Sound-Charcoal/dp/"
              "B0EXAMPLE5\n");
    const auto twice =
        inspect("links --store-host www.amazon.com " + store("bestseller.html") + " " + store("bestseller.html"));
    EXPECT_EQ(twice.out, once.out) << "the second page repeats every link of the first";
}

TEST(InspectProduct, VerdictDetailsAndPicture)
{
    struct Case
    {
        const char* arguments;
        const char* page;
        int code;
        const char* out;
    };
    const Case cases[] = {
        {"--link https://www.amazon.com/Brand-X-Wireless-Headphones/dp/B0EXAMPLE1", "product-signed-in.html", 0,
         "accepted\npatitle0=Brand-X-Wireless-Headphones\npdtitle0=Brand X Wireless Headphones\n"
         "palinky0=https://amzn.to/3qF0xYz\npicture=https://m.media-amazon.com/images/I/"
         "71mainPicture._AC_SX679_.jpg\n"},
        {"--no-comma-limit --link https://www.amazon.com/dp/B0EXAMPLE1", "product-signed-in.html", 0,
         "accepted\npatitle0=dp\npdtitle0=Brand X Wireless Headphones, Over Ear, Black \n"
         "palinky0=https://amzn.to/3qF0xYz\npicture=https://m.media-amazon.com/images/I/"
         "71mainPicture._AC_SX679_.jpg\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", "product-not-found.html", 3,
         "rejected: page not found\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", "product-excluded.html", 3,
         "rejected: excluded product\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", "product-no-sitestripe.html", 3,
         "rejected: no short link\n"},
        // A store whose titles hold no ":": the visible title, in UTF-8; the picture shown, or the largest.
        {"--link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT", "product-japanese.html", 0,
         "accepted\npatitle0=Nintendo-Switch-Lite\npdtitle0=Nintendo Switch Lite \xE3\x82\xBF\xE3\x83\xBC\xE3\x82"
         "\xB3\xE3\x82\xA4\xE3\x82\xBA\npalinky0=https://amzn.to/3jPnSw1\n"
         "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SX569_.jpg\n"},
        {"--largest-pictures --link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT",
         "product-japanese.html", 0,
         "accepted\npatitle0=Nintendo-Switch-Lite\npdtitle0=Nintendo Switch Lite \xE3\x82\xBF\xE3\x83\xBC\xE3\x82"
         "\xB3\xE3\x82\xA4\xE3\x82\xBA\npalinky0=https://amzn.to/3jPnSw1\n"
         "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SL1000_.jpg\n"},
        {"--link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT", "product-no-title.html", 3,
         "rejected: no title\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = inspect(std::string("product ") + c.arguments + " " + store(c.page));
        EXPECT_EQ(outcome.code, c.code) << c.page;
        EXPECT_EQ(outcome.out, c.out) << c.page;
    }
}

// What the real store answered instead of a product, from its saved pages: named, with its own exit code.
TEST(InspectProduct, NamesWhatTheRealStoreShowsInstead)
{
    const std::filesystem::path real_pages = QUILLFORGE_REAL_FIXTURES;
    if (!std::filesystem::is_directory(real_pages)) {
        GTEST_SKIP() << "the store's saved pages are not at " << real_pages;
    }
    const auto real = [&](const char* name) { return (real_pages / name).string(); };
    struct Case
    {
        const char* arguments;
        std::string page;
        int code;
        const char* out;
    };
    const Case cases[] = {
        {"--link https://www.amazon.com/Brand-X/dp/1838554599", real("B-amazon-com-robot-check-captcha-2024.html"), 4,
         "robot check\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", real("B-amazon-com-continue-shopping-check-2025.html"),
         4, "robot check\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", real("B-amazon-com-sign-in-2024.html"), 4,
         "signed out\n"},
        {"--link https://www.amazon.ae/WMF-Strainer/dp/B00008XVAE",
         real("B-amazon-ae-dp-wmf-strainer-signed-out-2025.html"), 4, "signed out\n"},
        {"--link https://www.amazon.es/Producto/dp/B0HC1CYC2P", real("B-amazon-es-404-not-found.html"), 3,
         "rejected: page not found\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", real("B-amazon-404-dogs-2022.html"), 3,
         "rejected: page not found\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = inspect(std::string("product ") + c.arguments + " " + c.page);
        EXPECT_EQ(outcome.code, c.code) << c.page;
        EXPECT_EQ(outcome.out, c.out) << c.page;
    }
}

// The picture setting saved in settings.txt counts as in a run; an option on the command line wins.
TEST(InspectProduct, PictureSettingFromTheSavedSettings)
{
    const std::string page =
        " --link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT " + store("product-japanese.html");
    const std::string saved = " --settings " + store("settings-largest-pictures.txt");
    const auto picture = [](const std::string& out) { return out.substr(out.find("picture=")); };
    EXPECT_EQ(picture(inspect("product" + saved + page).out),
              "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SL1000_.jpg\n");
    EXPECT_EQ(picture(inspect("product --shown-pictures" + saved + page).out),
              "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SX569_.jpg\n");
}

// --facts: the facts lines after the usual ones, for an accepted page and for one rejected as signed out or
// for want of a short link (a page saved with the browser has no affiliate bar). A page saved whole is read
// as its body: the title of its head is not the product's.
TEST(InspectProduct, FactsOfAcceptedAndRejectedPages)
{
    const std::filesystem::path real_pages = QUILLFORGE_REAL_FIXTURES;
    if (!std::filesystem::is_directory(real_pages)) {
        GTEST_SKIP() << "the store's saved pages are not at " << real_pages;
    }
    const auto signed_out = inspect("product --facts --link https://www.amazon.ae/WMF-Strainer/dp/B00008XVAE " +
                                    (real_pages / "B-amazon-ae-dp-wmf-strainer-signed-out-2025.html").string());
    EXPECT_EQ(signed_out.code, 4);
    EXPECT_EQ(signed_out.out.substr(0, signed_out.out.find("pfbullet0=")),
              "signed out\npftitle0=WMF Gourmet Strainer 8 cm\npfbrand0=Brand: WMF\n");
    EXPECT_NE(signed_out.out.find("pfdetail0=Date First Available: 13 August 2012\n"), std::string::npos);
    EXPECT_EQ(signed_out.out.find("Best Sellers Rank"), std::string::npos);
    EXPECT_EQ(signed_out.out.find("stars"), std::string::npos);

    const std::string kleiderhaken = (real_pages / "B-amazon-de-dp-kleiderhaken-signed-in-2019.html").string();
    const auto no_link = inspect("product --facts --link https://www.amazon.de/W/dp/B01DQDZVCO " + kleiderhaken);
    EXPECT_EQ(no_link.code, 3);
    EXPECT_EQ(no_link.out.substr(0, no_link.out.find("pfbullet0=")),
              "rejected: no short link\npftitle0=WINOMO Kleiderhaken Klappbar Wand-Kleiderst\xC3\xA4nder\n"
              "pfbrand0=WINOMO\n");
    // Without --facts, no facts.
    const auto plain = inspect("product --link https://www.amazon.de/W/dp/B01DQDZVCO " + kleiderhaken);
    EXPECT_EQ(plain.out, "rejected: no short link\n");
}

TEST(Inspect, BadArgumentsAndUnreadableFiles)
{
    for (const char* arguments :
         {"", "nonsense", "links", "links --store-host", "links FILE-ONLY", "product --link", "product FILE",
          "links --store-host h /no/such/file", "product --link https://www.amazon.com/x/dp/B0 /no/such/file"}) {
        const auto outcome = inspect(arguments);
        EXPECT_EQ(outcome.code, 2) << arguments;
        EXPECT_EQ(outcome.out, "") << arguments;
    }
}

} // namespace
