#include "core/harvest/store_page.h"

#include "core/files/line_file.h"
#include "core/harvest/store_harvest.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/text/saved_page.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_html_links.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qf {
namespace {

namespace fs = std::filesystem;

// The Associates bar as a signed-in associate's product page carries it; none of the saved pages has one.
const std::string SiteStripe =
    "<div id=\"amzn-ss-wrap\" class=\"a-section amzn-ss-wrap\"><span class=\"a-declarative\">"
    "<a href=\"#\">Text</a></span></div>";

std::string real_page(const std::string& name)
{
    const auto text = read_file(fs::path(QUILLFORGE_REAL_FIXTURES) / name);
    EXPECT_TRUE(text.has_value()) << name;
    return text.value_or("");
}

struct RealPage
{
    const char* file;
    StorePage as_store_page;   // what recognise_store_page says
    StorePage as_product_page; // what recognise_product_page says of the page as saved
    bool product_page;         // a product page: with a SiteStripe bar put in it is an ordinary one
};

constexpr StorePage Ordinary = StorePage::Ordinary;
constexpr StorePage SignedOut = StorePage::SignedOut;

// Every store page saved from the real stores: what the store answered instead of a page is recognised as
// what it is, whatever its language, and no real best-seller or product page is taken for one of them. The
// product pages saved signed out are signed out, as long as no SiteStripe bar (which needs a signed-in
// associate) stands in them.
const RealPage RealPages[] = {
    {"B-amazon-com-robot-check-captcha-2021.html", StorePage::RobotCheck, StorePage::RobotCheck, false},
    {"B-amazon-com-robot-check-captcha-2024.html", StorePage::RobotCheck, StorePage::RobotCheck, false},
    {"B-amazon-co-uk-robot-check-captcha-2022.html", StorePage::RobotCheck, StorePage::RobotCheck, false},
    {"B-amazon-com-continue-shopping-check-2025.html", StorePage::RobotCheck, StorePage::RobotCheck, false},
    {"B-amazon-com-sign-in-2024.html", StorePage::SignInPage, StorePage::SignInPage, false},
    {"B-amazon-404-dogs-2022.html", StorePage::NotFound, StorePage::NotFound, false},
    {"B-amazon-co-jp-404-2020.html", StorePage::NotFound, StorePage::NotFound, false},
    {"B-amazon-es-404-not-found.html", StorePage::NotFound, StorePage::NotFound, false},
    // The store's "something went wrong" page shows the dogs too, but is no page-not-found page.
    {"B-amazon-com-sorry-something-went-wrong-2021.html", Ordinary, Ordinary, false},
    {"A-amazon-ae-bestsellers-appliances-2025.html", Ordinary, SignedOut, false},
    {"A-amazon-com-zgbs-kindle-computer-systems-2021.html", Ordinary, SignedOut, false},
    {"A-amazon-de-bestseller-elektronik-foto-2022.html", Ordinary, SignedOut, false},
    {"A-amazon-in-bestsellers-root-2024.html", Ordinary, SignedOut, false},
    // Signed in: the account link opens the account ("Hello, Sam", "Hallo, Max").
    {"B-amazon-ae-dp-esr-screen-protector-signed-in-2024.html", Ordinary, Ordinary, true},
    {"B-amazon-ae-dp-screen-protector-signed-in-2025.html", Ordinary, Ordinary, true},
    {"B-amazon-de-dp-book-signed-in-2019.html", Ordinary, Ordinary, true},
    {"B-amazon-de-dp-kleiderhaken-signed-in-2019.html", Ordinary, Ordinary, true},
    {"B-amazon-de-dp-whey-protein-signed-in-2019.html", Ordinary, Ordinary, true},
    // Signed out, in every layout from 2017 to 2025 and every language.
    {"B-amazon-ae-dp-wmf-strainer-signed-out-2025.html", Ordinary, SignedOut, true},
    {"B-amazon-ca-dp-batteries-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-co-jp-dp-book-2020.html", Ordinary, SignedOut, true},
    {"B-amazon-co-jp-dp-switch-japanese-2020.html", Ordinary, SignedOut, true},
    {"B-amazon-co-jp-dp-unavailable-2020.html", Ordinary, SignedOut, true},
    {"B-amazon-co-uk-dp-book-2024.html", Ordinary, SignedOut, true},
    {"B-amazon-co-uk-dp-trade-sign-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-com-au-dp-ampersand-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-com-dp-kindle-ebook-rendered-2021.html", Ordinary, SignedOut, true},
    {"B-amazon-com-dp-kindle-whole-truth-2024.html", Ordinary, SignedOut, true},
    {"B-amazon-com-dp-sainsmart-relay-2017.html", Ordinary, SignedOut, true},
    {"B-amazon-com-tr-dp-raw-utf8-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-de-dp-sepiaschalen-umlauts-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-es-dp-metronomo-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-fr-dp-keybox-accents-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-it-dp-orologio-2019.html", Ordinary, SignedOut, true},
    {"B-amazon-nl-dp-kindle-ebook-2019.html", Ordinary, SignedOut, true},
};

TEST(StorePage, RecognisesEveryRealPageAsWhatItIs)
{
    if (!fs::is_directory(QUILLFORGE_REAL_FIXTURES)) {
        GTEST_SKIP() << "the store's saved pages are not at " << QUILLFORGE_REAL_FIXTURES;
    }
    for (const RealPage& c : RealPages) {
        SCOPED_TRACE(c.file);
        const std::string page = real_page(c.file);
        ASSERT_FALSE(page.empty());
        EXPECT_STREQ(store_page_name(recognise_store_page(page)), store_page_name(c.as_store_page));
        EXPECT_STREQ(store_page_name(recognise_product_page(page)), store_page_name(c.as_product_page));
        if (c.product_page) {
            // Where the bar stands in the page, at its top as the store puts it or further down.
            EXPECT_EQ(recognise_product_page(SiteStripe + page), StorePage::Ordinary);
            EXPECT_EQ(recognise_product_page(page + SiteStripe), StorePage::Ordinary);
        }
    }
}

// The log-in check at a run's start reads the best-seller page as the product reader reads a product page:
// a store in any language that greets a signed-out visitor stops the run before it begins.
TEST(StartCheck, ReadsTheRealPagesBodiesAsTheProductReaderDoes)
{
    if (!fs::is_directory(QUILLFORGE_REAL_FIXTURES)) {
        GTEST_SKIP() << "the store's saved pages are not at " << QUILLFORGE_REAL_FIXTURES;
    }
    const std::string Start = "https://www.amazon.de/gp/bestseller/ce-de";
    const struct
    {
        const char* file;
        bool signed_in;
    } cases[] = {
        {"A-amazon-de-bestseller-elektronik-foto-2022.html", false}, // "Hallo, Anmelden"
        {"A-amazon-ae-bestsellers-appliances-2025.html", false},
        {"A-amazon-com-zgbs-kindle-computer-systems-2021.html", false}, // "Hello, Sign in"
        {"A-amazon-in-bestsellers-root-2024.html", false},
        {"B-amazon-de-dp-book-signed-in-2019.html", true},
        {"B-amazon-ae-dp-esr-screen-protector-signed-in-2024.html", true},
        {"B-amazon-co-jp-dp-book-2020.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempFolder app;
        test::FakeClock clock;
        test::FakeForm form{clock};
        ActivityLog log{form};
        test::FakeBrowser browser{&form.flags()};
        test::FakeHtmlLinks links;
        StoreHarvest harvest{form, log, browser, links, app.path()};
        form.set_text(controls::AmazonStartUrl, Start);
        browser.serve(Start, saved_page_body(real_page(c.file)));
        form.lock_all_buttons();

        EXPECT_EQ(harvest.check_store_login(), c.signed_in);
        if (c.signed_in) {
            EXPECT_THAT(form.log_messages(), ::testing::Contains("Log in detected"));
            EXPECT_TRUE(form.dialogs().empty());
        } else {
            ASSERT_EQ(form.dialogs().size(), 1u);
            EXPECT_EQ(form.dialogs()[0].text, "You're not logged in, please log in now");
            EXPECT_THAT(form.log_messages(), ::testing::Not(::testing::Contains("Log in detected")));
            EXPECT_TRUE(form.all_buttons_enabled()) << "the user can sign in and start again";
        }
    }
}

// The marks themselves, as the browser hands the page over (its own serialisation) or as saved.
TEST(StorePage, RecognisesByTheMarksNotByTheWording)
{
    const struct
    {
        const char* what;
        std::string markup;
        StorePage page;
    } cases[] = {
        {"robot check sent to the full address",
         "<form method=\"get\" action=\"https://www.amazon.de/errors/validateCaptcha\" name=\"\">",
         StorePage::RobotCheck},
        {"robot check, single quotes", "<form action='/errors/validateCaptcha?x=1'>", StorePage::RobotCheck},
        {"a link to the robot check is no robot check", "<a href=\"/errors/validateCaptcha\">x</a>", Ordinary},
        {"another form's data-action", "<form data-action=\"/errors/validateCaptcha\" action=\"/s\">", Ordinary},
        {"sign-in form", "<form name=\"signIn\" method=\"post\" action=\"https://www.amazon.fr/ap/signin\">",
         StorePage::SignInPage},
        {"a link to sign in is no sign-in page", "<a href=\"https://www.amazon.com/ap/signin?openid=1\">Sign in</a>",
         Ordinary},
        {"the English page-not-found text",
         "<b>We\xE2\x80\x99re sorry. The Web address you entered is not a "
         "functioning page on our site.</b>",
         StorePage::NotFound},
        {"the dogs of a page not found", "<a href=\"/dogsofamazon/ref=cs_404_d\"><img alt=\"Dogs\"></a>",
         StorePage::NotFound},
        {"the dogs of a store error", "<a href=\"/dogsofamazon/ref=cs_503_d\"><img alt=\"Dogs\"></a>", Ordinary},
        {"a form with a closing \">\" in a value", "<form data-x=\"a>b\" action=\"/errors/validateCaptcha\">",
         StorePage::RobotCheck},
        {"an unfinished tag holds no address", "<form action=\"/errors/validateCaptcha", Ordinary},
        {"nothing", "", Ordinary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recognise_store_page(c.markup), c.page) << c.what;
    }
}

TEST(StorePage, SignedOutOnlyWithoutTheBarAndWithTheSignInGreeting)
{
    const std::string signed_out = "<a href=\"/ap/signin?openid.return_to=x\" data-nav-ref=\"nav_ya_signin\" "
                                   "id=\"nav-link-accountList\"><span class=\"nav-line-1\">Hola, identif\xC3\xAD"
                                   "cate"
                                   "</span></a>";
    const std::string signed_in = "<a href=\"/gp/css/homepage.html?ref=nav_youraccount_btn\" "
                                  "data-nav-ref=\"nav_ya_signin\" id=\"nav-link-yourAccount\">Hallo, Max</a>";
    // The wording alone, where the page has no account link: the run's own signed-out marker.
    const std::string greeting_only = "<span class=\"nav-line-1 nav-progressive-content\">Hello, sign in</span>";
    EXPECT_EQ(recognise_product_page(signed_out), StorePage::SignedOut);
    EXPECT_EQ(recognise_product_page(greeting_only), StorePage::SignedOut);
    EXPECT_EQ(recognise_product_page(signed_in), Ordinary) << "the account link counts, not data-nav-ref";
    EXPECT_EQ(recognise_product_page(signed_out + SiteStripe), Ordinary);
    EXPECT_EQ(recognise_product_page("<p>A product page without any navigation</p>"), Ordinary);
    EXPECT_EQ(recognise_store_page(signed_out), Ordinary) << "a best-seller page is read signed out too";
}

} // namespace
} // namespace qf
