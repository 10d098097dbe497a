/*
 * Pins how a store page becomes a product's records and pictures on disk, with the browser, form
 * and web requests replaced by fakes. StoreProductReader opens a link, waits for the page, clicks
 * for the short link, cuts the title and adds lines to details.txt, and PictureDownload fetches
 * the picture. The helper functions path_name, cut_title, short_link and main_picture_address are
 * also tested alone with tables of markup. In the reader tests the page has to be served before
 * read_product is called, and time passes only as ticks of the fake clock shared through the form.
 */
#include "core/harvest/product_reader.h"

#include "core/harvest/picture_download.h"
#include "core/run/activity_log.h"

#include "core/files/line_file.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

// The configured picture server. Pictures on the store's own image servers are accepted as well,
// but only from the picture elements, as the address table further down shows.
constexpr const char* ImageHost = "https://images.example";
const std::string Link = "https://www.amazon.com/Wireless-Bluetooth-Headphones/dp/B0EXAMPLE1";
const std::string Picture = "https://images.example/images/I/main.jpg";
// The opening tag alone, so that a test can decide what text follows and whether the area is
// closed at all.
const std::string StripeArea = "<textarea class=\"amzn-ss-text-shortlink-textarea\">";

// Builds the body of a product page. nav.png lies on the right server but before the main block,
// so code that took the first picture in the page would fetch the wrong one. Without the stripe
// the text area is absent altogether, as it is before the click.
std::string product_page(const std::string& title, bool stripe_shown)
{
    return "<div><title>" + title + "</title><span class=\"a-declarative\">Text</span>" +
           (stripe_shown ? StripeArea + "https://amzn.to/3xYz</textarea>" : std::string()) +
           "<img src=\"https://images.example/images/I/nav.png\"><div id=\"imgTagWrapperId\" "
           "class=\"aui-da-main-image-click\"><img src=\"" +
           Picture + "\"></div></div>";
}

// Wires one reader to its fakes. The members are built in the order they are declared and later
// ones hold on to earlier ones: the form needs the clock, the log needs the form, and the reader
// needs nearly all of them, so moving a line can break the construction.
struct ReaderFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser;
    test::FakeHttp http;
    PictureDownload pictures{http, ImageHost};
    StoreProductReader reader{form, log, browser, pictures, app.path()};
    // The folder of the page being put together, where details and pictures go. The snapshots of
    // the store's markup go into the app folder above it.
    fs::path page = app / "page-1";

    // With false the browser gets no flags to set, so a page never counts as loaded unless the
    // test sets page_loaded itself. That is how the tests hold the reader in its waiting loop.
    explicit ReaderFixture(bool loads_at_once = true) : browser(loads_at_once ? &form.flags() : nullptr)
    {
        fs::create_directories(page);
    }

    // The product page; the SiteStripe click reveals the short link when `stripe` is true.
    void serve_product(const std::string& link, const std::string& title, bool stripe = true)
    {
        // Served without the text area at first, so the short link can only be found by a reader
        // that clicks and then reads the markup again.
        browser.serve(link, product_page(title, false));
        // Title and stripe are captured by value because the handler runs during read_product,
        // long after this function has returned.
        browser.on_script([this, title, stripe](const std::string& script) {
            if (script.find("a-declarative") != std::string::npos) {
                browser.set_current_markup(product_page(title, stripe));
            }
        });
    }

    // A missing file and an empty one both give an empty list here, so tests that need the file to
    // be absent ask the file system instead.
    std::vector<std::string> details() const
    {
        return read_lines(page / "details.txt").value_or(std::vector<std::string>{});
    }
    std::vector<std::string> details_temp() const
    {
        return read_lines(page / "details-temp.txt").value_or(std::vector<std::string>{});
    }
};

// Follows one product through the whole path. The title loses "Amazon.com:", then everything from
// the next colon, then everything from the first comma, which leaves "Brand X Headphones".
TEST(ReadProduct, AcceptedProductWritesItsDetailsInOrderAndItsPicture)
{
    ReaderFixture f;
    f.serve_product(Link, "Amazon.com: Brand X Headphones, Black, Over Ear : Electronics");
    f.http.respond(Picture, 200, "JPEG BYTES");

    EXPECT_TRUE(f.reader.read_product(0, Link, f.page));
    EXPECT_EQ(f.details(), (std::vector<std::string>{"patitle0=Wireless-Bluetooth-Headphones",
                                                     "pdtitle0=Brand X Headphones", "palinky0=https://amzn.to/3xYz"}));
    EXPECT_EQ(f.details_temp(),
              (std::vector<std::string>{"1-pdtitle0=Brand X Headphones", "3-pdtitle0=Brand X Headphones"}));
    EXPECT_EQ(read_file(f.page / "image-0.jpg"), "JPEG BYTES");
    EXPECT_TRUE(fs::exists(f.app / "amazon-a.html"));
    // The snapshot holds the markup as it was after the click, text area included, with one line
    // end added.
    EXPECT_EQ(read_file(f.app / "amazon-link.html"), product_page("Amazon.com: Brand X Headphones, Black, Over Ear "
                                                                  ": Electronics",
                                                                  true) +
                                                         "\r\n");
    // The click goes to the first element of that class, which the fixture's script handler
    // recognises by the class name.
    EXPECT_THAT(f.browser.scripts(), Contains("document.getElementsByClassName('a-declarative')[0].click();"));
    const auto messages = f.form.log_messages();
    EXPECT_THAT(messages, Contains("Amazon link is: https://amzn.to/3xYz"));
    // The text area's text alone: the markup after it (the picture block here) stays in the snapshot.
    EXPECT_THAT(messages, Contains("alinky: https://amzn.to/3xYz"));
    EXPECT_THAT(messages, Contains("atitle=Wireless-Bluetooth-Headphones"));
    EXPECT_THAT(messages, Contains("dtitle=Brand X Headphones"));
    // 900 ticks in all. A wait added or dropped anywhere on the accepted path changes this sum.
    EXPECT_EQ(f.form.ticks(), 200 + 200 + 500) << "the fixed waits of an accepted product";
    EXPECT_TRUE(f.form.dialogs().empty());
}

// The slot number ends each key, and the second product's lines are added behind the first's
// rather than replacing them. The titles keep the blank before the colon ("First ") since no comma
// cut them.
TEST(ReadProduct, TwoSlotsFollowEachOtherInTheDetailsFile)
{
    ReaderFixture f;
    const std::string second = "https://www.amazon.com/Second-Product-Name/dp/B0EXAMPLE2";
    f.serve_product(Link, "Amazon.com: First : Electronics");
    EXPECT_TRUE(f.reader.read_product(0, Link, f.page));
    f.serve_product(second, "Amazon.com: Second : Electronics");
    EXPECT_TRUE(f.reader.read_product(1, second, f.page));
    EXPECT_EQ(f.details(), (std::vector<std::string>{"patitle0=Wireless-Bluetooth-Headphones", "pdtitle0=First ",
                                                     "palinky0=https://amzn.to/3xYz", "patitle1=Second-Product-Name",
                                                     "pdtitle1=Second ", "palinky1=https://amzn.to/3xYz"}));
}

// Both pages are recognised while they are still loading: nothing ever marks them as complete, yet
// the reader gives up with its own line for each instead of waiting out the loop.
TEST(ReadProduct, RejectionsWriteNothing)
{
    struct Case
    {
        const char* what;
        // The page-not-found text is matched with its typographic apostrophe, the three bytes E2
        // 80 99; a plain one does not count.
        std::string loading_markup; // shown while the page has not completed
        const char* logged;
    };
    const Case cases[] = {
        {"page not found",
         "<a href=\"/ref=cs_404_logo\"><img alt=\"Amazon\"></a><b>We\xE2\x80\x99re sorry. The Web address you entered "
         "is not a functioning page on our site.</b>",
         "Bad link 1"},
        {"excluded product",
         "<div style=\"display: block;\">This product is one of the Amazon Associates Program Excluded Products. We "
         "do not support direct linking to this product. Please direct customers to another product or the category "
         "for this product instead.</div>",
         "Bad link 2"},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, so that files and messages of the row before cannot satisfy
        // the checks.
        ReaderFixture f(false);
        f.browser.serve(Link, c.loading_markup);
        EXPECT_FALSE(f.reader.read_product(0, Link, f.page)) << c.what;
        EXPECT_THAT(f.form.log_messages(), Contains(c.logged)) << c.what;
        EXPECT_FALSE(fs::exists(f.page / "details.txt")) << c.what;
        // The markup that was checked is kept in the app folder even when the product is rejected.
        EXPECT_TRUE(fs::exists(f.app / "ancheck.html")) << c.what;
        // The rejection comes before the picture step, so no request is made.
        EXPECT_TRUE(f.http.calls().empty());
    }
}

TEST(ReadProduct, NotFoundNeedsBothTexts)
{
    ReaderFixture f(false);
    // Only the logo, with a plain apostrophe: not the store's page-not-found page.
    f.browser.serve(Link, "<a href=\"/ref=cs_404_logo\"></a>We're sorry. The Web address you entered is not a "
                          "functioning page on our site.");
    // Lets the page complete at tick 30, so the reader leaves the waiting loop and goes on to look
    // for a short link. Without it the read would end in the give-up after 500 rounds, and the
    // test would not show why the page was rejected.
    f.form.at_tick(30, [&f] { f.form.flags().page_loaded = true; });
    EXPECT_FALSE(f.reader.read_product(0, Link, f.page)) << "no short link on that page";
    EXPECT_THAT(f.form.log_messages(), Not(Contains("Bad link 1")));
    EXPECT_THAT(f.form.log_messages(), Contains("No link received, Click, try again.."));
}

// A page that neither completes nor shows one of the rejection texts must not hold the run for
// ever: the reader shows one dialog and returns false.
TEST(ReadProduct, PageThatNeverCompletesIsGivenUpAfter500Rounds)
{
    ReaderFixture f(false);
    f.browser.serve(Link, "<p>still loading</p>");
    EXPECT_FALSE(f.reader.read_product(0, Link, f.page));
    ASSERT_EQ(f.form.dialogs().size(), 1u);
    EXPECT_EQ(f.form.dialogs()[0].text, "Goto linkagain:");
    const auto messages = f.form.log_messages();
    // The exact number pins the bounds of the loop, including the messages logged outside the 500
    // rounds.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Waiting for webpage to complete loading.. 1"), 502);
    EXPECT_FALSE(fs::exists(f.page / "details.txt"));
}

// The first read leaves a short link behind in the log, the details and the snapshot. The second
// page shows none after the click, and the earlier one must not be used in its place.
TEST(ReadProduct, NoShortLinkRejectsEvenAfterAnEarlierProductHadOne)
{
    ReaderFixture f;
    f.serve_product(Link, "Amazon.com: First : Electronics");
    EXPECT_TRUE(f.reader.read_product(0, Link, f.page));
    const std::string second = "https://www.amazon.com/Second-Product-Name/dp/B0EXAMPLE2";
    f.serve_product(second, "Amazon.com: Second : Electronics", false);
    // The clock runs on from the first product, so only the difference belongs to the second.
    const long before = f.form.ticks();
    EXPECT_FALSE(f.reader.read_product(1, second, f.page));
    // 1400 ticks: the 900 of an accepted product and another 500 before the reader gives the link
    // up.
    EXPECT_EQ(f.form.ticks() - before, 200 + 200 + 500 + 500);
    // The three lines of the first product and nothing for slot 1.
    EXPECT_EQ(f.details().size(), 3u) << "the rejected slot wrote nothing";
    EXPECT_EQ(f.form.log_messages().back(), "No link received, Click, try again..");
}

// The path name is a convenience, not a condition. "dp" has two characters, which brings up a
// dialog, but the product is accepted all the same.
TEST(ReadProduct, ShortPathNameAsksAndGoesOn)
{
    ReaderFixture f;
    const std::string bare = "https://www.amazon.com/dp/B0EXAMPLE1";
    f.serve_product(bare, "Amazon.com: Bare : Electronics");
    EXPECT_TRUE(f.reader.read_product(0, bare, f.page));
    ASSERT_EQ(f.form.dialogs().size(), 1u);
    EXPECT_EQ(f.form.dialogs()[0].text, "DEBUG-atitle smaller than 5");
    EXPECT_EQ(f.details().front(), "patitle0=dp");

    ReaderFixture g;
    const std::string no_slashes = "https://www.amazon.com";
    g.serve_product(no_slashes, "Amazon.com: Bare : Electronics");
    EXPECT_TRUE(g.reader.read_product(0, no_slashes, g.page));
    // Without a path name the patitle line is left out entirely; the other two records are written
    // as usual.
    EXPECT_EQ(g.details(), (std::vector<std::string>{"pdtitle0=Bare ", "palinky0=https://amzn.to/3xYz"}));
}

// Both slashes are needed: "/dp" at the end of an address has no second one and gives nothing,
// while "/dp/B0EXAMPLE1" gives "dp". Text too short to hold a host gives nothing either.
TEST(PathName, BetweenTheFirstTwoSlashesAfterTheHost)
{
    EXPECT_EQ(path_name("https://www.amazon.com/Wireless-Bluetooth-Headphones/dp/B0EXAMPLE1"),
              "Wireless-Bluetooth-Headphones");
    EXPECT_EQ(path_name("https://www.amazon.com/dp/B0EXAMPLE1"), "dp");
    EXPECT_EQ(path_name("https://www.amazon.com/dp"), std::nullopt);
    EXPECT_EQ(path_name("https://www.amazon.com"), std::nullopt);
    EXPECT_EQ(path_name("short"), std::nullopt);
    EXPECT_EQ(path_name(""), std::nullopt);
}

// The title element is used up to its first colon once a leading store name is gone; when that
// yields nothing, the visible title takes over. With the limit on, a comma cuts first, and more
// than ten blanks cut to eleven words.
TEST(CutTitle, TheTitleSteps)
{
    struct Case
    {
        const char* what;
        std::string markup;
        // Stands for the user's setting. Off, neither the comma nor the number of words shortens a
        // title, and a visible title keeps its subtitle.
        bool limit;
        // nullopt means that no product name was found.
        std::optional<std::string> title;
        // Set only when the comma rule applied, even if nothing was left: ", Brand X" gives an
        // empty text here and no title. In "The 80/20 Principle: The Secret, Updated" the subtitle
        // goes first and takes the comma with it, so this stays unset.
        std::optional<std::string> after_comma;
        std::optional<std::string> after_words;
    };
    // Eleven words with a blank after each, the last included. A title of thirteen words has
    // twelve blanks, is over the limit and is cut to this text; eleven words without the closing
    // blank have ten and are kept whole.
    const std::string eleven = "One Two Three Four Five Six Seven Eight Nine Ten Eleven ";
    const Case cases[] = {
        {"cut at the first colon, blank kept", "<title>Brand X Headphones, Black : Electronics</title>", false,
         "Brand X Headphones, Black ", std::nullopt, std::nullopt},
        {"first comma", "<title>Brand X Headphones, Black : Electronics</title>", true, "Brand X Headphones",
         "Brand X Headphones", std::nullopt},
        {"more than ten blanks: eleven words", "<title>" + eleven + "Twelve Thirteen: Cat</title>", true, eleven,
         std::nullopt, eleven},
        {"exactly ten blanks: kept whole", "<title>One Two Three Four Five Six Seven Eight Nine Ten Eleven: C</title>",
         true, "One Two Three Four Five Six Seven Eight Nine Ten Eleven", std::nullopt, std::nullopt},
        {"no colon: no title", "<title>Brand X Headphones</title>", true, std::nullopt, std::nullopt, std::nullopt},
        {"no title element", "<div>Brand X: Headphones</div>", true, std::nullopt, std::nullopt, std::nullopt},
        {"title never closed", "<title>Brand X: Headphones", true, std::nullopt, std::nullopt, std::nullopt},
        {"leading store name", "<title>Amazon.com: Brand X Headphones : Electronics</title>", true,
         "Brand X Headphones ", std::nullopt, std::nullopt},
        {"leading regional store name, no further colon", "<title>Amazon.co.uk:Brand X Headphones</title>", true,
         "Brand X Headphones", std::nullopt, std::nullopt},
        {"store-like word with a blank is a title", "<title>Amazon Basics Cable: Electronics</title>", true,
         "Amazon Basics Cable", std::nullopt, std::nullopt},
        {"store name only", "<title>Amazon.com</title>", true, std::nullopt, std::nullopt, std::nullopt},
        {"line breaks and runs of blanks are one blank", "<title>Brand X\r\nHeadphones\n  Black: E</title>", false,
         "Brand X Headphones Black", std::nullopt, std::nullopt},
        {"line breaks count as words",
         "<title>One\nTwo Three Four Five Six Seven Eight Nine Ten Eleven Twelve: C</title>", true, eleven,
         std::nullopt, eleven},
        {"text, not markup, before the limits",
         "<title>Amazon.de: 15 St&uuml;ck gro&szlig;e Schalen, L : K&uuml;che &amp; Haushalt</title>", true,
         "15 St\xC3\xBC"
         "ck gro\xC3\x9F"
         "e Schalen",
         "15 St\xC3\xBC"
         "ck gro\xC3\x9F"
         "e Schalen",
         std::nullopt},
        {"the browser's own escapes", "<title>M&amp;M&#39;s Bucket 6.9&#x27;&#x27;: Grocery &amp; Food</title>", false,
         "M&M's Bucket 6.9''", std::nullopt, std::nullopt},
        {"no colon: the visible title",
         "<title>Amazon | Nintendo Switch Lite \xE3\x82\xBF | \xE3\x82\xB2</title><div><span id=\"productTitle\" "
         "class=\"a-size-large\">\n   Nintendo Switch Lite \xE3\x82\xBF\n  </span></div>",
         true, "Nintendo Switch Lite \xE3\x82\xBF", std::nullopt, std::nullopt},
        {"no title element: the visible title, with the limits",
         "<span id=\"productTitle\">  Brand X Headphones, Black &amp; Red  </span>", true, "Brand X Headphones",
         "Brand X Headphones", std::nullopt},
        {"the visible title, limit off", "<span id=\"productTitle\">  Brand X Headphones, Black &amp; Red  </span>",
         false, "Brand X Headphones, Black & Red", std::nullopt, std::nullopt},
        {"an e-book's visible title keeps its colon with the limits off",
         "<span id=\"ebooksProductTitle\" class=\"a-size-extra-large\">The 80/20 Principle: The Secret</span>", false,
         "The 80/20 Principle: The Secret", std::nullopt, std::nullopt},
        {"with the limits on, the subtitle after \": \" goes, as the title element's does",
         "<span id=\"ebooksProductTitle\">The 80/20 Principle: The Secret, Updated</span>", true, "The 80/20 Principle",
         std::nullopt, std::nullopt},
        {"a colon inside a word is no subtitle", "<span id=\"productTitle\">Cable 1:1 Coverage</span>", true,
         "Cable 1:1 Coverage", std::nullopt, std::nullopt},
        {"nothing before the colon: the visible title",
         "<title> : Electronics</title><span id=\"productTitle\">Brand X</span>", true, "Brand X", std::nullopt,
         std::nullopt},
        {"nothing before the first comma", "<title>, Brand X: Electronics</title>", true, std::nullopt, "",
         std::nullopt},
        {"neither rule names the product", "<title>Amazon | Brand X</title><span id=\"productTitle\"> \n </span>", true,
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const TitleCuts cuts = cut_title(c.markup, c.limit);
        // The final title and the two intermediate results are compared separately, so a wrong
        // step shows even when the title happens to come out right.
        EXPECT_EQ(cuts.title, c.title) << c.what;
        EXPECT_EQ(cuts.after_comma, c.after_comma) << c.what;
        EXPECT_EQ(cuts.after_words, c.after_words) << c.what;
    }
}

// The text runs from the area's opening tag to the next "<", or to the end if there is none, and
// line breaks are dropped. A text area without the expected class is ignored.
TEST(ShortLink, TheTextAreaUpToTheNextTagWithoutLineBreaks)
{
    struct Case
    {
        const char* what;
        std::string markup;
        // Empty both when there is no text area and when it holds only a line break; the two cases
        // look the same to the caller.
        std::string link;
    };
    const Case cases[] = {
        {"plain", StripeArea + "https://amzn.to/3xYz</textarea>", "https://amzn.to/3xYz"},
        {"line breaks around it", StripeArea + "\r\nhttps://amzn.to/3xYz\n</textarea>", "https://amzn.to/3xYz"},
        {"only a line break", StripeArea + "\n</textarea>", ""},
        {"no closing tag: to the end", StripeArea + "https://amzn.to/3xYz", "https://amzn.to/3xYz"},
        {"no text area", "<textarea>https://amzn.to/3xYz</textarea>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(short_link(c.markup), c.link) << c.what;
    }
}

// A title or a short link with a line break in the page's markup once left a line of its own in
// details.txt, which the page assembly reads as a record like any other.
TEST(ReadProduct, ValuesWithLineBreaksStayOneLineEach)
{
    // The page is served as it is, without a script handler, so the click changes nothing and the
    // short link is there from the start.
    ReaderFixture f;
    // The middle line of the title has the form of a record for slot 1. It holds no colon, so the
    // title reaches as far as ": E" and that line is part of what gets written.
    const std::string page = "<title>Brand X\npalinky1=evil.example/x\r\nHeadphones: E</title>" + StripeArea +
                             "\nhttps://amzn.to/3xYz\r\n</textarea>";
    f.browser.serve(Link, page);
    EXPECT_TRUE(f.reader.read_product(0, Link, f.page));
    // Compares the raw bytes, line ends included: three records and three CR LF. The title's
    // breaks have become single blanks, which keeps the inner line inside pdtitle0.
    EXPECT_EQ(read_file(f.page / "details.txt"),
              "patitle0=Wireless-Bluetooth-Headphones\r\npdtitle0=Brand X palinky1=evil.example/x Headphones"
              "\r\npalinky0=https://amzn.to/3xYz\r\n");
}

// A page that names no product is passed over like a page without a short link, rather than giving a page
// a product without a name and a prompt about nothing.
TEST(ReadProduct, PageWithoutAnyTitleIsRejectedWithItsOwnLine)
{
    ReaderFixture f;
    // The short link and the main picture are both present, which leaves the title as the one
    // reason for a rejection. It has no colon, so the title element yields no name.
    const std::string page = "<title>Amazon | Brand X | Electronics</title>" + StripeArea +
                             "https://amzn.to/3xYz</textarea><div class=\"aui-da-main-image-click\"><img src=\"" +
                             Picture + "\"></div>";
    f.browser.serve(Link, page);
    EXPECT_FALSE(f.reader.read_product(0, Link, f.page));
    EXPECT_FALSE(fs::exists(f.page / "details.txt"));
    EXPECT_FALSE(fs::exists(f.page / "details-temp.txt"));
    EXPECT_FALSE(fs::exists(f.page / "image-0.jpg"));
    // The name is settled before the picture is fetched; a product passed over costs no request
    // and leaves no picture in its slot.
    EXPECT_TRUE(f.http.calls().empty());
    const auto messages = f.form.log_messages();
    EXPECT_THAT(messages, Contains("No product title on the page, link passed over"));
    // The path name is not reported either, so the log does not read as if the product had been
    // taken.
    EXPECT_THAT(messages, Not(Contains("atitle=Wireless-Bluetooth-Headphones")));

    // The same page with the title the store shows above the price is taken, decoded.
    ReaderFixture g;
    // Only the visible title is added. Its entity arrives in the file as the UTF-8 bytes C3 B6.
    g.browser.serve(Link, page + "<span id=\"productTitle\">Brand X K&ouml;pfe</span>");
    EXPECT_TRUE(g.reader.read_product(0, Link, g.page));
    EXPECT_EQ(g.details(),
              (std::vector<std::string>{"patitle0=Wireless-Bluetooth-Headphones", "pdtitle0=Brand X K\xC3\xB6pfe",
                                        "palinky0=https://amzn.to/3xYz"}));
}

// A page as the store served it until 2021: the title element in the head, which the reader does not get
// (the browser hands over the body), and the visible title in the body.
TEST(ReadProduct, TheTitleElementOfTheHeadIsNotRead)
{
    ReaderFixture f;
    // The two titles differ on purpose: a reader that saw the head would write "Head Title". The
    // visible one loses ": Over-Ear" because the title limit is on unless a test turns it off.
    f.browser.serve(Link, "<!doctype html><html><head><title>Amazon.com: Head Title, Black : Electronics</title>"
                          "</head><body>" +
                              StripeArea +
                              "https://amzn.to/3xYz</textarea><span id=\"productTitle\">\n  Brand X "
                              "Headphones: Over-Ear\n</span></body></html>");
    EXPECT_TRUE(f.reader.read_product(0, Link, f.page));
    EXPECT_EQ(f.details(), (std::vector<std::string>{"patitle0=Wireless-Bluetooth-Headphones",
                                                     "pdtitle0=Brand X Headphones", "palinky0=https://amzn.to/3xYz"}));
}

// The title has two commas and more than ten blanks, so either cut would show in the result. With
// the limit off neither runs, and the trace has just the line of the final title, closing blank
// included.
TEST(CutTitle, LimitOffWritesOnlyTheFinalTrace)
{
    ReaderFixture f;
    f.form.set_checked(controls::LimitTitleFirstComma, false);
    f.serve_product(Link, "Amazon.com: Brand X, Black, One Two Three Four Five Six Seven Eight Nine Ten : E");
    EXPECT_TRUE(f.reader.read_product(0, Link, f.page));
    EXPECT_EQ(f.details_temp(), (std::vector<std::string>{
                                    "3-pdtitle0=Brand X, Black, One Two Three Four Five Six Seven Eight Nine Ten "}));
}

// Within the main block the first address on the configured server counts. Failing that, the
// landing image and then the covers are tried, on the configured server or the store's own image
// servers. A host must match to its end: "m.media-amazon.com.evil.example" is another server.
TEST(PictureAddress, FirstPictureOnTheImageServerAfterTheMainBlockElseThePictureElement)
{
    struct Case
    {
        const char* what;
        std::string markup;
        // What is downloaded by default: the address shown in the page, or the best one offered
        // when the shown one is a data: address.
        std::optional<std::string> address;
        std::optional<std::string> largest; // with "Largest pictures" on
    };
    const std::string media = "https://m.media-amazon.com/images/I/";
    // The attribute as it stands in markup, with its quotes escaped. b.jpg is the widest at 679
    // and has the largest area, while c.jpg is last and the tallest, so picking by position or
    // height gives a different answer.
    const std::string sizes = "data-a-dynamic-image=\"{&quot;" + media + "a.jpg&quot;:[300,200],&quot;" + media +
                              "b.jpg&quot;:[679,453],&quot;" + media + "c.jpg&quot;:[500,500]}\"";
    const Case cases[] = {
        {"main picture", "<div class=\"aui-da-main-image-click\"><img src=\"https://images.example/images/I/a.jpg\">",
         "https://images.example/images/I/a.jpg", "https://images.example/images/I/a.jpg"},
        {"other server passed over",
         "<div class=\"aui-da-main-image-click\"><img src=\"https://cdn.other/images/x.jpg\"><img "
         "src=\"https://images.example/images/I/b.jpg\">",
         "https://images.example/images/I/b.jpg", "https://images.example/images/I/b.jpg"},
        {"marker only before the block",
         "<img src=\"https://images.example/images/I/a.jpg\"><div "
         "class=\"aui-da-main-image-click\">",
         std::nullopt, std::nullopt},
        {"no block, no picture element", "<img src=\"https://images.example/images/I/a.jpg\">", std::nullopt,
         std::nullopt},
        {"no closing quote", "aui-da-main-image-click src=\"https://images.example/images/I/a.jpg", std::nullopt,
         std::nullopt},
        {"the block's element offers a larger one",
         "<div class=\"aui-da-main-image-click\"><img id=\"landingImage\" "
         "src=\"https://images.example/images/I/s.jpg\" "
         "data-old-hires=\"https://images.example/images/I/L.jpg\">",
         "https://images.example/images/I/s.jpg", "https://images.example/images/I/L.jpg"},
        {"no block: the landing image as shown",
         "<img alt=\"x\" src=\"" + media + "s.jpg\" data-old-hires=\"" + media + "L.jpg\" id=\"landingImage\" " +
             sizes + ">",
         media + "s.jpg", media + "L.jpg"},
        {"a data: address is never taken: the large one",
         "<img src=\"\ndata:image/jpeg;base64,/9j/4AAQ\" data-old-hires=\"" + media + "L.jpg\" id=\"landingImage\">",
         media + "L.jpg", media + "L.jpg"},
        {"no large one: the largest listed",
         "<img src=\"data:image/gif;base64,R0lG\" data-old-hires=\"\" id=\"landingImage\" " + sizes + ">",
         media + "b.jpg", media + "b.jpg"},
        {"largest listed, the shown one smaller",
         "<img src=\"" + media + "a.jpg\" data-old-hires=\"\" id=\"landingImage\" " + sizes + ">", media + "a.jpg",
         media + "b.jpg"},
        {"a book's cover",
         "<img id=\"imgBlkFront\" src=\"https://images-na.ssl-images-amazon.com/images/I/cover.jpg\">",
         "https://images-na.ssl-images-amazon.com/images/I/cover.jpg",
         "https://images-na.ssl-images-amazon.com/images/I/cover.jpg"},
        {"an e-book's cover",
         "<img class=\"frontImage\" id=\"ebooksImgBlkFront\" src=\"https://images-eu.ssl-images-amazon.com/images/I/"
         "e.jpg\">",
         "https://images-eu.ssl-images-amazon.com/images/I/e.jpg",
         "https://images-eu.ssl-images-amazon.com/images/I/e.jpg"},
        {"the landing image offers nothing: the cover",
         "<img id=\"landingImage\" src=\"data:image/gif;base64,R0lG\"><img id=\"imgBlkFront\" src=\"" + media +
             "cover.jpg\">",
         media + "cover.jpg", media + "cover.jpg"},
        {"the configured server counts too",
         "<img id=\"landingImage\" src=\"https://images.example/images/I/own.jpg\">",
         "https://images.example/images/I/own.jpg", "https://images.example/images/I/own.jpg"},
        {"another server is never taken",
         "<img id=\"landingImage\" src=\"https://evil.example/images/I/x.jpg\" data-old-hires=\"https://m.media-amazon"
         ".com.evil.example/images/I/y.jpg\">",
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(main_picture_address(c.markup, ImageHost), c.address) << c.what;
        // The same markup again with the larger picture asked for. Where the page offers nothing
        // larger, the answer is the same as before.
        EXPECT_EQ(main_picture_address(c.markup, ImageHost, true), c.largest) << c.what << ", largest";
    }
}

TEST(DownloadPicture, StoresAnyBodyKeepsAnExistingFileAndLeavesNothingOnFailure)
{
    test::TempFolder page;
    test::FakeHttp http;
    PictureDownload download(http, ImageHost);
    const std::string markup =
        "<div class=\"aui-da-main-image-click\"><img src=\"https://images.example/images/I/a.jpg\"></div>";

    // The status is not looked at for the ordinary picture: the body of a 404 answer is stored
    // like any other.
    http.respond("https://images.example/images/I/a.jpg", 404, "<html>error</html>");
    download.download_picture(markup, 0, page.path());
    EXPECT_EQ(read_file(page / "image-0.jpg"), "<html>error</html>");

    http.respond("https://images.example/images/I/a.jpg", 200, "second");
    download.download_picture(markup, 0, page.path());
    EXPECT_EQ(read_file(page / "image-0.jpg"), "<html>error</html>") << "an existing picture is kept";
    // Still one request: an existing file is noticed before the store is asked, not after.
    EXPECT_EQ(http.calls().size(), 1u);

    // No answer is set up for this address, so the request fails. Slot 1 is used because
    // image-0.jpg already exists and would keep a request from being made.
    test::FakeHttp refusing;
    PictureDownload failing(refusing, ImageHost);
    failing.download_picture(markup, 1, page.path());
    EXPECT_FALSE(fs::exists(page / "image-1.jpg"));
    ASSERT_EQ(refusing.calls().size(), 1u);
    EXPECT_TRUE(refusing.calls()[0].request.headers.empty()) << "a plain GET";
    // 32 MiB, or 33,554,432 bytes, is the most one picture may take.
    EXPECT_EQ(refusing.calls()[0].request.max_body_bytes, 32u * 1024u * 1024u);
    EXPECT_FALSE(fs::exists(page / "picture-addresses.txt")) << "addresses are kept only when asked for";
}

// Each line joins the slot number and the address, and lines are added in the order of the
// downloads. Slots may be missing, so the number and not the position tells which product a line
// belongs to.
TEST(DownloadPicture, KeepsEachPicturesAddressWhenAskedFor)
{
    test::TempFolder page;
    test::FakeHttp http;
    PictureDownload download(http, ImageHost);
    bool keep = true;
    // The setting is passed as a function that looks at the variable, so changing keep below takes
    // effect without setting it again.
    download.set_keep_addresses([&keep] { return keep; });
    const auto markup = [](const std::string& name) {
        return "<div class=\"aui-da-main-image-click\"><img src=\"https://images.example/images/I/" + name +
               "\"></div>";
    };
    // No answer is set up for these addresses, and they are recorded all the same: the line does
    // not depend on the picture arriving.
    download.download_picture(markup("a.jpg"), 0, page.path());
    download.download_picture(markup("b.jpg"), 2, page.path());
    keep = false;
    download.download_picture(markup("c.jpg"), 3, page.path());
    download.download_picture("<p>no picture</p>", 4, page.path());
    EXPECT_EQ(read_lines(page / "picture-addresses.txt"),
              (std::vector<std::string>{"0=https://images.example/images/I/a.jpg",
                                        "2=https://images.example/images/I/b.jpg"}));
}

// "Largest pictures" is read at every download: a change in the settings counts from the next product.
TEST(DownloadPicture, LargestPicturesSettingReadAtEachDownload)
{
    test::TempFolder page;
    test::FakeHttp http;
    PictureDownload download(http, ImageHost);
    // Captured by reference in the next line, so it has to outlive the downloads that ask for it.
    bool largest = false;
    download.set_largest_pictures([&largest] { return largest; });
    const std::string markup = "<img id=\"landingImage\" src=\"https://m.media-amazon.com/images/I/s.jpg\" "
                               "data-old-hires=\"https://m.media-amazon.com/images/I/L.jpg\">";
    http.respond("https://m.media-amazon.com/images/I/s.jpg", 200, "shown");
    http.respond("https://m.media-amazon.com/images/I/L.jpg", 200, "large");
    download.download_picture(markup, 0, page.path());
    largest = true;
    // A second slot, because a file that exists is kept: in slot 0 the change of setting would
    // leave no trace.
    download.download_picture(markup, 1, page.path());
    EXPECT_EQ(read_file(page / "image-0.jpg"), "shown");
    EXPECT_EQ(read_file(page / "image-1.jpg"), "large");
}

// For the post's featured image the first three products keep the largest picture their page offers beside
// the one shown, when it is another one and the store gives it; with "Largest pictures" on the picture taken
// is that one already.
TEST(DownloadPicture, TheFirstThreeProductsKeepTheirLargestPictureToo)
{
    test::TempFolder page;
    test::FakeHttp http;
    PictureDownload download(http, ImageHost);
    bool largest = false;
    download.set_largest_pictures([&largest] { return largest; });
    const auto markup = [](const std::string& n) {
        return "<img id=\"landingImage\" src=\"https://m.media-amazon.com/images/I/s" + n +
               ".jpg\" data-old-hires=\"https://m.media-amazon.com/images/I/L" + n + ".jpg\">";
    };
    for (const char* n : {"0", "1", "2", "3"}) {
        http.respond(std::string("https://m.media-amazon.com/images/I/s") + n + ".jpg", 200, std::string("shown ") + n);
        // Product 1's large picture is answered with 404 and an error page. Unlike the ordinary
        // picture, it must not be stored then.
        const bool gone = std::string(n) == "1";
        http.respond(std::string("https://m.media-amazon.com/images/I/L") + n + ".jpg", gone ? 404 : 200,
                     gone ? std::string("<html>gone</html>") : std::string("large ") + n);
    }
    // Slots 0 to 3, one more than keep a largest picture, so the limit itself is tested.
    for (int slot = 0; slot < 4; ++slot) {
        download.download_picture(markup(std::to_string(slot)), slot, page.path());
    }
    EXPECT_EQ(read_file(page / "image-0.jpg"), "shown 0");
    EXPECT_EQ(read_file(page / "largest-0.jpeg"), "large 0");
    EXPECT_FALSE(fs::exists(page / "largest-1.jpeg")) << "only a picture the store gave";
    EXPECT_EQ(read_file(page / "largest-2.jpeg"), "large 2");
    EXPECT_FALSE(fs::exists(page / "largest-3.jpeg")) << "the fourth product is not in the featured image";
    // Two requests each for slots 0, 1 and 2, the refused one included, and one for slot 3.
    EXPECT_EQ(http.calls().size(), 7u);

    // Shown and largest the same picture, or "Largest pictures" on: one download.
    test::TempFolder other;
    // Gets no answer for the picture; only the number of requests matters here.
    test::FakeHttp plain;
    PictureDownload once(plain, ImageHost);
    once.download_picture(
        "<div class=\"aui-da-main-image-click\"><img src=\"https://images.example/images/I/a.jpg\"></div>", 0,
        other.path());
    largest = true;
    // Uses the first downloader with the setting now on. The folder is a new one because page
    // already has an image-0.jpg, which would be kept and no request made.
    download.download_picture(markup("3"), 0, other.path());
    EXPECT_EQ(plain.calls().size(), 1u);
    // One more than the 7 above: the large picture is fetched straight away as the product's
    // picture and not a second time.
    EXPECT_EQ(http.calls().size(), 8u);
    EXPECT_EQ(read_file(other / "image-0.jpg"), "large 3");
    // Slot 0 would otherwise have this file, but image-0.jpg already is the largest picture.
    EXPECT_FALSE(fs::exists(other / "largest-0.jpeg"));
}

} // namespace
} // namespace qf
