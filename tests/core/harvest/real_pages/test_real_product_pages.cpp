// The product reader over the store's real product pages of many countries, as saved by others and kept
// beside the repository (shared/fixtures/real, QUILLFORGE_REAL_FIXTURES): each page's body, as the browser
// hands it over (document.body.innerHTML: no head, so no title element on the pages of 2017 to 2021), with a
// SiteStripe text area put in front, since none was saved with one. Skipped where the folder is missing.

#include "core/files/line_file.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_reader.h"
#include "core/run/activity_log.h"
#include "core/text/strings.h"

#include "core/text/saved_page.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;

const fs::path RealPages = QUILLFORGE_REAL_FIXTURES;
constexpr const char* Link = "https://www.amazon.de/Some-Product-Words/dp/B000000001";
constexpr const char* ShortLink = "https://amzn.to/3xYz";
// What the SiteStripe bar shows after its click, put in front of every saved page.
const std::string SiteStripe = "<div id=\"amzn-ss-wrap\"><textarea class=\"amzn-ss-text-shortlink-textarea\">" +
                               std::string(ShortLink) + "</textarea></div>";

struct RealPage
{
    const char* file;
    const char* title;       // "Limit Title first comma" on, as the window starts
    const char* whole_title; // and off
    const char* picture;     // the picture the page shows
    const char* largest;     // with "Largest pictures" on
};

// Checked by hand against each page: its title element where the body holds one (the pages of 2022 on),
// else #productTitle, and the picture element's src,
// data-old-hires and data-a-dynamic-image.
const RealPage Pages[] = {
    {"B-amazon-ae-dp-esr-screen-protector-signed-in-2024.html", "ESR 3 Pack for iPhone 16 Pro Max Screen Protector",
     "ESR 3 Pack for iPhone 16 Pro Max Screen Protector, Tempered Glass Film with Easy Installation Tool, 9H "
     "Hardness, Military-Grade Shatterproof, HD Clear, Scratch Resistant ",
     "https://m.media-amazon.com/images/I/71oRFZCc1KL.__AC_SX300_SY300_QL70_ML2_.jpg",
     "https://m.media-amazon.com/images/I/71oRFZCc1KL._AC_SL1500_.jpg"},
    // &#x27;&#x27; decoded; eleven words with the limit; the title element's first ":" stands in "1:1".
    {"B-amazon-ae-dp-screen-protector-signed-in-2025.html",
     "UGREEN iPhone 16 Pro Max Screen Protector Privacy 6.9''【100% Privacy Protection】【Ultimate ",
     "UGREEN iPhone 16 Pro Max Screen Protector Privacy 6.9''【100% Privacy Protection】【Ultimate Drop "
     "Protection】1",
     "https://m.media-amazon.com/images/I/61GKhZvf-mL.__AC_SX300_SY300_QL70_ML2_.jpg",
     "https://m.media-amazon.com/images/I/61GKhZvf-mL._AC_SL1500_.jpg"},
    // The main picture block's marker is there: the block's rule gives the same picture as the element.
    {"B-amazon-ae-dp-wmf-strainer-signed-out-2025.html", "WMF Gourmet Strainer 8 cm", "WMF Gourmet Strainer 8 cm",
     "https://m.media-amazon.com/images/I/61Ha6XrYtxL.__AC_SX300_SY300_QL70_ML2_.jpg",
     "https://m.media-amazon.com/images/I/61Ha6XrYtxL._AC_SL1500_.jpg"},
    // The picture shown is a data: address: the large one instead.
    {"B-amazon-ca-dp-batteries-2019.html", "AmazonBasics AAA Performance Alkaline Batteries (36 Count)",
     "AmazonBasics AAA Performance Alkaline Batteries (36 Count)",
     "https://images-na.ssl-images-amazon.com/images/I/81qmNyJo%2BkL._SL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/81qmNyJo%2BkL._SL1500_.jpg"},
    // Japanese titles hold no ":": the visible title. A book's cover, shown as data:, the largest listed.
    {"B-amazon-co-jp-dp-book-2020.html", "失敗図鑑 すごい人ほどダメだった!", "失敗図鑑 すごい人ほどダメだった!",
     "https://images-na.ssl-images-amazon.com/images/I/61szYr5LHTL._SX350_BO1,204,203,200_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/61szYr5LHTL._SX350_BO1,204,203,200_.jpg"},
    // The picture element's onload holds ">" before its id.
    {"B-amazon-co-jp-dp-switch-japanese-2020.html", "Nintendo Switch Lite ターコイズ",
     "Nintendo Switch Lite ターコイズ", "https://images-na.ssl-images-amazon.com/images/I/51aPnVqWSaL._AC_SL1000_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/51aPnVqWSaL._AC_SL1000_.jpg"},
    {"B-amazon-co-jp-dp-unavailable-2020.html", "ネクスケア マスク プロ仕様 ふつうサイズ 100枚 ケース売り NM5",
     "ネクスケア マスク プロ仕様 ふつうサイズ 100枚 ケース売り NM5",
     "https://images-na.ssl-images-amazon.com/images/I/81m4DQTtqyL._AC_SL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/81m4DQTtqyL._AC_SL1500_.jpg"},
    {"B-amazon-co-uk-dp-book-2024.html", "Vegetable Perfection", "Vegetable Perfection",
     "https://m.media-amazon.com/images/I/91EpHNSPFnL._SY522_.jpg",
     "https://m.media-amazon.com/images/I/91EpHNSPFnL._SL1500_.jpg"},
    // The body has no title element: the visible title, with its &trade; decoded.
    {"B-amazon-co-uk-dp-trade-sign-2019.html", "Crash\u2122 Team Racing Nitro-Fueled (PS4)",
     "Crash\u2122 Team Racing Nitro-Fueled (PS4)",
     "https://images-na.ssl-images-amazon.com/images/I/514ZZ6cReDL._SX215_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/91WeMeVPkVL._AC_SL1500_.jpg"},
    {"B-amazon-com-au-dp-ampersand-2019.html", "M&M's Milk Chocolate Party Size Bucket (640g) (Packaging may vary)",
     "M&M's Milk Chocolate Party Size Bucket (640g) (Packaging may vary)",
     "https://images-na.ssl-images-amazon.com/images/I/81H5KN40opL._SL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/81H5KN40opL._SL1500_.jpg"},
    // An e-book's cover.
    // The visible title's subtitle goes with the limits on, as the title element's would.
    {"B-amazon-com-dp-kindle-ebook-rendered-2021.html", "Software Architecture with C++",
     "Software Architecture with C++: Design modern systems using effective architecture concepts, design "
     "patterns, and techniques with C++20",
     "https://m.media-amazon.com/images/I/51oHdI1QK+L.jpg", "https://m.media-amazon.com/images/I/51oHdI1QK+L.jpg"},
    {"B-amazon-com-dp-kindle-whole-truth-2024.html", "The Whole Truth (A. Shaw Book 1)",
     "The Whole Truth (A. Shaw Book 1)",
     "https://m.media-amazon.com/images/W/MEDIAX_792452-T2/images/I/91c7gvGFyvL._SY522_.jpg",
     "https://m.media-amazon.com/images/W/MEDIAX_792452-T2/images/I/91c7gvGFyvL._SL1500_.jpg"},
    // No large picture: the largest listed, 500 by 500.
    {"B-amazon-com-dp-sainsmart-relay-2017.html", "SainSmart 4-Channel Relay Module",
     "SainSmart 4-Channel Relay Module",
     "https://images-na.ssl-images-amazon.com/images/I/51M0KK9HuHL._SY300_QL70_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/51M0KK9HuHL.jpg"},
    // Raw UTF-8 beside character references; data: shown, data-old-hires empty.
    {"B-amazon-com-tr-dp-raw-utf8-2019.html", "Paşabahçe Castle Şarap Seti", "Paşabahçe Castle Şarap Seti, 5 Parça",
     "https://images-na.ssl-images-amazon.com/images/I/31LhZgpOQ3L.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/31LhZgpOQ3L.jpg"},
    // A book without #landingImage: its cover.
    {"B-amazon-de-dp-book-signed-in-2019.html", "Tiamat's Wrath",
     "Tiamat's Wrath: Book 8 of the Expanse (now a major TV series on Netflix)",
     "https://images-na.ssl-images-amazon.com/images/I/61ncIDLR%2BSL._SX330_BO1,204,203,200_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/61ncIDLR%2BSL._SX330_BO1,204,203,200_.jpg"},
    {"B-amazon-de-dp-kleiderhaken-signed-in-2019.html", "WINOMO Kleiderhaken Klappbar Wand-Kleiderständer",
     "WINOMO Kleiderhaken Klappbar Wand-Kleiderständer",
     "https://images-na.ssl-images-amazon.com/images/I/61PbuwxxQ-L._SL1200_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/61PbuwxxQ-L._SL1200_.jpg"},
    // The visible title names the product otherwise than the title element of the head.
    {"B-amazon-de-dp-sepiaschalen-umlauts-2019.html", "Vogelgaleria Sepiaschalen in verschiedenen Größen",
     "Vogelgaleria Sepiaschalen in verschiedenen Größen",
     "https://images-na.ssl-images-amazon.com/images/I/61ycC9HKs%2BL._SL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/61ycC9HKs%2BL._SL1500_.jpg"},
    {"B-amazon-de-dp-whey-protein-signed-in-2019.html",
     "MaxiNutrition Whey Protein Pro Vanille – Eiweißpulver für den Muskelaufbau nach ",
     "MaxiNutrition Whey Protein Pro Vanille – Eiweißpulver für den Muskelaufbau nach dem Training – 1 x 390 g "
     "Packung Protein Shake mit Vanille Geschmack",
     "https://images-na.ssl-images-amazon.com/images/I/71TFNLdZHiL._SL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/71TFNLdZHiL._SL1500_.jpg"},
    {"B-amazon-es-dp-metronomo-2019.html", "Dodow - Metrónomo luminoso para ayudarte a dormir más rápidamente - ",
     "Dodow - Metrónomo luminoso para ayudarte a dormir más rápidamente - Blanco",
     "https://images-na.ssl-images-amazon.com/images/I/61Fbssti3wL._SL1100_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/61Fbssti3wL._SL1100_.jpg"},
    {"B-amazon-fr-dp-keybox-accents-2019.html", "Igloohome| Smart KeyBox 2 | Boîte à Clé Sécurisée Intelligente | ",
     "Igloohome| Smart KeyBox 2 | Boîte à Clé Sécurisée Intelligente | PIN et Bluetooth | Noir",
     "https://images-na.ssl-images-amazon.com/images/I/51Gt%2BaYjolL._SL1401_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/51Gt%2BaYjolL._SL1401_.jpg"},
    {"B-amazon-it-dp-orologio-2019.html", "Michael Kors Access MKT5026 Orologio Da Uomo",
     "Michael Kors Access MKT5026 Orologio Da Uomo",
     "https://images-na.ssl-images-amazon.com/images/I/81TXGU7NpbL._UL1500_.jpg",
     "https://images-na.ssl-images-amazon.com/images/I/81TXGU7NpbL._UL1500_.jpg"},
    // An e-book without #productTitle and #landingImage.
    {"B-amazon-nl-dp-kindle-ebook-2019.html", "The 80/20 Principle",
     "The 80/20 Principle: The Secret of Achieving More with Less: Updated 20th anniversary edition of the "
     "productivity and business classic (English Edition)",
     "https://images-eu.ssl-images-amazon.com/images/I/41xGSpDnuFL._SY346_.jpg",
     "https://images-eu.ssl-images-amazon.com/images/I/41xGSpDnuFL.jpg"},
};

struct Reader
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    test::FakeHttp http;
    PictureDownload pictures{http, "https://m.media-amazon.com"};
    StoreProductReader reader{form, log, browser, pictures, app.path()};
    fs::path page = app / "page-1";

    Reader(bool limit_first_comma, bool largest_pictures)
    {
        fs::create_directories(page);
        form.set_checked(controls::LimitTitleFirstComma, limit_first_comma);
        pictures.set_largest_pictures([largest_pictures] { return largest_pictures; });
    }
};

// What the reader gets of a saved page: its body.
std::optional<std::string> saved_page(const char* file)
{
    const auto saved = read_file(RealPages / file);
    return saved ? std::optional<std::string>(saved_page_body(*saved)) : std::nullopt;
}

TEST(RealProductPages, EveryPageGivesItsDecodedTitleAndItsPicture)
{
    if (!fs::is_directory(RealPages)) {
        GTEST_SKIP() << "no saved store pages at " << RealPages;
    }
    for (const RealPage& page : Pages) {
        const auto saved = saved_page(page.file);
        ASSERT_TRUE(saved) << page.file;
        for (const bool limit : {true, false}) {
            SCOPED_TRACE(std::string(page.file) + (limit ? ", comma limit on" : ", comma limit off"));
            // The limit and the picture setting each way, the one with the other.
            Reader r(limit, !limit);
            r.browser.serve(Link, SiteStripe + *saved);
            const std::string picture = limit ? page.picture : page.largest;
            r.http.respond(picture, 200, "JPEG of " + std::string(page.file));
            ASSERT_TRUE(r.reader.read_product(0, Link, r.page));
            EXPECT_EQ(read_lines(r.page / "details.txt"),
                      (std::vector<std::string>{"patitle0=Some-Product-Words",
                                                "pdtitle0=" + std::string(limit ? page.title : page.whole_title),
                                                "palinky0=" + std::string(ShortLink)}));
            // Without "Largest pictures" the first products' largest picture is asked for too, for the page's
            // wide featured picture, when the page offers a larger one.
            const bool largest_too = limit && std::string_view(page.largest) != page.picture;
            ASSERT_EQ(r.http.calls().size(), largest_too ? 2u : 1u);
            EXPECT_EQ(r.http.calls()[0].request.url, picture);
            if (largest_too) {
                EXPECT_EQ(r.http.calls()[1].request.url, page.largest);
            }
            EXPECT_EQ(read_file(r.page / "image-0.jpg"), "JPEG of " + std::string(page.file));
        }
    }
}

// The Japanese page without its visible title: its title element has no ":", so nothing names the product.
TEST(RealProductPages, APageWithNeitherTitleIsRejectedWithItsOwnLine)
{
    if (!fs::is_directory(RealPages)) {
        GTEST_SKIP() << "no saved store pages at " << RealPages;
    }
    const auto saved = saved_page("B-amazon-co-jp-dp-switch-japanese-2020.html");
    ASSERT_TRUE(saved);
    ASSERT_TRUE(contains(*saved, "id=\"productTitle\""));
    Reader r(true, false);
    r.browser.serve(Link, SiteStripe + replace_all(*saved, "id=\"productTitle\"", "id=\"productTitleGone\""));
    EXPECT_FALSE(r.reader.read_product(0, Link, r.page));
    EXPECT_FALSE(fs::exists(r.page / "details.txt"));
    EXPECT_TRUE(r.http.calls().empty());
    EXPECT_THAT(r.form.log_messages(), testing::Contains("No product title on the page, link passed over"));
}

} // namespace
} // namespace qf
