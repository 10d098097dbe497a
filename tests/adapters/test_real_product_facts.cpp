// The facts reader over the store's real product pages (shared/fixtures/real beside the repository), each
// page's body as the browser hands it over. Skipped where the folder is missing.

#include "adapters/gumbo/gumbo_tree.h"
#include "core/files/line_file.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_facts_reader.h"
#include "core/harvest/product_reader.h"
#include "core/run/activity_log.h"
#include "core/text/saved_page.h"
#include "core/text/strings.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
const fs::path RealPages = QUILLFORGE_REAL_FIXTURES;

struct RealFacts
{
    const char* file;
    const char* brand;  // the maker or the authors alone
    const char* byline; // the line as the page shows it
    std::size_t bullets;
    const char* first_bullet; // "" when there is none
    std::size_t details;
    bool description;
};

// Checked by hand against each page's #bylineInfo, #feature-bullets, detail tables and lists, and description.
const RealFacts Pages[] = {
    {"B-amazon-ae-dp-esr-screen-protector-signed-in-2024.html", "ESR", "Visit the ESR Store", 5,
     "Compatibility: only for iPhone 16 Pro Max", 8, false},
    {"B-amazon-ae-dp-screen-protector-signed-in-2025.html", "UGREEN", "Visit the UGREEN Store", 7,
     "【Compatibility】Only designed for iPhone 16 Pro Max 6.9 inch.", 9, false},
    {"B-amazon-ae-dp-wmf-strainer-signed-out-2025.html", "WMF", "Brand: WMF", 4, "With wire mesh", 6, true},
    {"B-amazon-ca-dp-batteries-2019.html", "AmazonBasics", "AmazonBasics", 5, "Pack of 36 AAA alkaline batteries", 2,
     true},
    {"B-amazon-co-jp-dp-book-2020.html", "大野 正人", "大野 正人 (著)", 0, "", 6, true},
    {"B-amazon-co-jp-dp-switch-japanese-2020.html", "任天堂", "任天堂", 6, "ポーチなし", 1, true},
    {"B-amazon-co-jp-dp-unavailable-2020.html", "ネクスケア", "ネクスケア", 2,
     "商品サイズ (幅×奥行×高さ) :125×221×230mm", 3, true},
    {"B-amazon-co-uk-dp-book-2024.html", "Mat Follas", "by Mat Follas (Author)", 0, "", 6, true},
    {"B-amazon-co-uk-dp-trade-sign-2019.html", "ACTIVISION", "by ACTIVISION", 4,
     "Crash is back in the driver's seat! Get ready to go fur-throttle with Crash Team Racing Nitro-Fueled - the "
     "authentic CTR experience, now fully-remastered and revved up to the max",
     3, true},
    {"B-amazon-com-au-dp-ampersand-2019.html", "M&M'S", "M&M'S", 5,
     "Package includes 1 x 640g party size bucket of M&M's milk chocolate", 2, true},
    {"B-amazon-com-dp-kindle-ebook-rendered-2021.html", "Adrian Ostrowski, Piotr Gaczkowski",
     "by Adrian Ostrowski (Author), Piotr Gaczkowski (Author) Format: Kindle Edition", 0, "", 10, true},
    {"B-amazon-com-dp-kindle-whole-truth-2024.html", "David Baldacci",
     "by David Baldacci (Author) Format: Kindle Edition", 0, "", 11, true},
    {"B-amazon-com-dp-sainsmart-relay-2017.html", "SainSmart", "SainSmart", 4,
     "5V 4-Channel Relay interface board, and each one needs 15-20mA Driver Current", 3, true},
    {"B-amazon-com-tr-dp-raw-utf8-2019.html", "Paşabahçe", "Paşabahçe", 5, "Menşe Ülke: Türkiye", 7, true},
    {"B-amazon-de-dp-book-signed-in-2019.html", "James S. A. Corey", "von James S. A. Corey (Autor)", 0, "", 5, true},
    {"B-amazon-de-dp-kleiderhaken-signed-in-2019.html", "WINOMO", "WINOMO", 5,
     "Ein robuster Kleiderständer gibt Ihnen 10 Zoll Raum für das Kleiderhängen, wenn Sie es brauchen, und knifft im "
     "Handumdrehen, wenn Sie es nicht brauchen!",
     3, true},
    {"B-amazon-de-dp-sepiaschalen-umlauts-2019.html", "Vogelgaleria", "Vogelgaleria", 5,
     "VIELE TIERE benötigen natürliches Kalzium und Magnesium zur Gesunderhaltung --> Unsere Schalen enthalten diese "
     "Mineralien in gut aufnehmbarer Form",
     11, true},
    {"B-amazon-de-dp-whey-protein-signed-in-2019.html", "MaxiNutrition", "MaxiNutrition", 5,
     "Dieser Fitness Shake unterstützt den Muskelaufbau optimal mit Protein aus 100% Whey Isolat - voller Geschmack "
     "dank echter Vanille und natürlichen Vanillesamen",
     12, true},
    {"B-amazon-es-dp-metronomo-2019.html", "Dodow", "Dodow", 4,
     "Dodow es un metrónomo luminoso para enseñarte de nuevo a quedarte dormido de forma natural, sin tomar "
     "medicamentos.",
     2, false},
    {"B-amazon-fr-dp-keybox-accents-2019.html", "Igloohome", "Igloohome", 5, "Stockage de clés sécurisé", 12, false},
    {"B-amazon-it-dp-orologio-2019.html", "Michael Kors", "Michael Kors", 5, "Cassa", 12, true},
    {"B-amazon-nl-dp-kindle-ebook-2019.html", "Richard Koch", "Richard Koch (auteur)", 0, "", 9, true},
};

ProductFacts facts_of(const char* file)
{
    const auto saved = read_file(RealPages / file);
    EXPECT_TRUE(saved) << file;
    const GumboTree tree;
    return facts_from_page(tree.parse(saved_page_body(saved.value_or(""))), tree);
}

// What the facts must never hold: prices, ratings and their counts, the review summary, the sales rank.
constexpr std::string_view Forbidden[] = {"out of 5",        "stars",       "Sterne",        "ratings",
                                          "Bewertung",       "beoordeling", "Customers say", "Best Sellers Rank",
                                          "Bestseller-Rang", "AED",         "EUR",           "$",
                                          "\xE2\x82\xAC",    "\xC2\xA3",    "\xEF\xBF\xA5",  "Pricing"};

// What the facts must never hold of the store's own rows, in the stores' languages: its product number, the
// date it listed the product, the weight it ships, who sells it, its links' texts; nor a detail row of the
// brand, which is the brand.
constexpr std::string_view StoreRows[] = {
    "ASIN",  "First Available",  "first available",  "Amazon.",         "hipping",        "spedizione",
    "Kargo", "Verkocht door",    "Satışa Sunulduğu", "発送重量",        "取り扱い開始日", "inkl. Verpackung",
    "()",    "pfdetail0=Brand:", "pfdetail0=Marke:", "pfdetail0=Marca:"};

// The product number the page's basket form carries, read from the saved file as it is.
std::string asin_in_file(const char* file)
{
    const std::string saved = read_file(RealPages / file).value_or("");
    for (const std::string_view marker : {"name=\"ASIN\" value=\"", "name=\"ASIN.0\" value=\""}) {
        if (const auto at = saved.find(marker); at != std::string::npos) {
            const auto from = at + marker.size();
            return saved.substr(from, saved.find('"', from) - from);
        }
    }
    return {};
}

TEST(RealProductFacts, EveryPageGivesItsOwnFactsAndNothingOfPricesOrRatings)
{
    if (!fs::is_directory(RealPages)) {
        GTEST_SKIP() << "no saved store pages at " << RealPages;
    }
    for (const RealFacts& page : Pages) {
        SCOPED_TRACE(page.file);
        const ProductFacts facts = facts_of(page.file);
        EXPECT_FALSE(facts.title.empty());
        EXPECT_EQ(facts.brand, page.brand);
        EXPECT_EQ(facts.byline, page.byline);
        const std::string asin = asin_in_file(page.file);
        EXPECT_EQ(asin.size(), 10U);
        EXPECT_EQ(facts.bullets.size(), page.bullets);
        EXPECT_EQ(facts.bullets.empty() ? std::string() : facts.bullets.front(), page.first_bullet);
        EXPECT_EQ(facts.details.size(), page.details);
        EXPECT_EQ(!facts.description.empty(), page.description);
        for (const auto& line : product_facts_lines(facts, 0)) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
            for (const auto word : Forbidden) {
                EXPECT_FALSE(contains(line, word)) << line;
            }
            if (!line.starts_with("pfbyline0=")) {
                for (const auto word : StoreRows) {
                    EXPECT_FALSE(contains(line, word)) << line;
                }
            }
            if (line.starts_with("pfdetail0=") && !contains(line, "ISBN")) {
                EXPECT_FALSE(contains(line, asin)) << line;
            }
        }
        for (const auto& row : facts.details) {
            const auto [label, value] = detail_label_value(row);
            EXPECT_FALSE(label.empty() || value.empty()) << row;
            EXPECT_FALSE(contains(row, "\xE2\x80\x8E") || contains(row, "\xE2\x80\x8F")) << row;
        }
    }
}

// The Spanish page's hidden "make sure this fits" line stands in the bullets' list; a book has no bullets.
TEST(RealProductFacts, HiddenBulletsAreNotTakenAndBooksHaveTheirDescription)
{
    if (!fs::is_directory(RealPages)) {
        GTEST_SKIP() << "no saved store pages at " << RealPages;
    }
    const ProductFacts spanish = facts_of("B-amazon-es-dp-metronomo-2019.html");
    for (const auto& bullet : spanish.bullets) {
        EXPECT_FALSE(contains(bullet, "compatible con tu modelo")) << bullet;
    }
    const ProductFacts book = facts_of("B-amazon-de-dp-book-signed-in-2019.html");
    EXPECT_TRUE(book.bullets.empty());
    EXPECT_TRUE(book.description.starts_with("The action-packed eighth book")) << book.description;
    // 600 characters at most, cut at a whole character.
    const ProductFacts long_one = facts_of("B-amazon-co-jp-dp-book-2020.html");
    std::size_t characters = 0;
    for (const char c : long_one.description) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    EXPECT_EQ(characters, FactsLimits::MaxDescription);
    // The rows that read the rating or the rank are gone; the rows next to them stay.
    EXPECT_EQ(book.details.back(), "ISBN-13: 978-0356510347");
    const ProductFacts wmf = facts_of("B-amazon-ae-dp-wmf-strainer-signed-out-2025.html");
    EXPECT_EQ(wmf.details.back(), "Item Weight: 70 g");
    EXPECT_EQ(wmf.description, "shipped from germany in 6-7 days top quality equipment the set contains 4 items");
}

// The product reader with "Product facts in prompts" on writes the facts of the page it read (the body the
// browser gives, after the SiteStripe click) into product-facts.txt beside details.txt, under the product's
// slot, without loading the page again; off, it writes no such file and details.txt is as ever.
TEST(RealProductFacts, TheReaderWritesThemWithTheSettingOnly)
{
    if (!fs::is_directory(RealPages)) {
        GTEST_SKIP() << "no saved store pages at " << RealPages;
    }
    const std::string link = "https://www.amazon.ae/WMF-Gourmet-Strainer-8-cm/dp/B00008XVAE";
    const std::string body =
        saved_page_body(read_file(RealPages / "B-amazon-ae-dp-wmf-strainer-signed-out-2025.html").value_or(""));
    // Signed in, with the bar's text area, as a run sees the page.
    const std::string page =
        "<textarea class=\"amzn-ss-text-shortlink-textarea\">https://amzn.to/wmf</textarea>" +
        replace_all(body, "nav-progressive-content\">Hello, sign in", "nav-progressive-content\">Hello, Ann");
    std::vector<std::string> details_each_way;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        test::TempFolder app;
        test::FakeClock clock;
        test::FakeForm form{clock};
        ActivityLog log{form};
        test::FakeBrowser browser{&form.flags()};
        test::FakeHttp http;
        PictureDownload pictures{http, "https://m.media-amazon.com"};
        StoreProductReader reader{form, log, browser, pictures, app.path()};
        const GumboTree tree;
        reader.set_product_facts(&tree, [on] { return on; });
        form.set_checked(controls::LimitTitleFirstComma, true);
        browser.serve(link, page);
        const fs::path folder = app / "page-1";
        fs::create_directories(folder);
        ASSERT_TRUE(reader.read_product(2, link, folder));
        details_each_way.push_back(read_file(folder / "details.txt").value_or(""));
        EXPECT_EQ(std::count(browser.visited().begin(), browser.visited().end(), link), 1);
        if (!on) {
            EXPECT_FALSE(fs::exists(folder / "product-facts.txt"));
            continue;
        }
        const auto lines = read_lines(folder / "product-facts.txt");
        ASSERT_TRUE(lines);
        EXPECT_EQ(*lines, product_facts_lines(facts_of("B-amazon-ae-dp-wmf-strainer-signed-out-2025.html"), 2));
        EXPECT_EQ(lines->front(), "pftitle2=WMF Gourmet Strainer 8 cm");
        EXPECT_EQ(parse_product_facts(*lines)[2].brand, "WMF");
        EXPECT_EQ(parse_product_facts(*lines)[2].byline, "Brand: WMF");
    }
    EXPECT_EQ(details_each_way[0], details_each_way[1]);
}

} // namespace
} // namespace qf

namespace qf {
namespace {

// The store's rows and bylines in small pages of the stores' shapes, for what the saved pages do not show:
// each case's markup is the body's, as the browser hands it over.
TEST(ProductFactsRows, TheStoresRowsAndWordsAreLeftOut)
{
    struct Case
    {
        const char* what;
        std::string body;
        const char* brand;
        std::vector<std::string> details;
    };
    auto table = [](const std::string& rows) {
        return "<input type=\"hidden\" name=\"ASIN\" value=\"B0TEST1234\"><div id=\"prodDetails\"><table>" + rows +
               "</table></div>";
    };
    auto row = [](const std::string& label, const std::string& value) {
        return "<tr><th>" + label + "</th><td>" + value + "</td></tr>";
    };
    const Case cases[] = {
        {"the page's number under any label goes, a book's ISBN stays; a help link's text goes with its brackets",
         table(row("Número de producto", "B0TEST1234") + row("ISBN-10", "B0TEST1234") +
               row("Peso", "3 kg (<a href=\"/gp/help/customer/display.html\">Ver tarifas</a>)")),
         "",
         {"ISBN-10: B0TEST1234", "Peso: 3 kg"}},
        {"the brand's row is the brand; Colour and Color are one; a short count stands under two labels",
         "<a id=\"bylineInfo\" href=\"/stores/X\">Besuche den Acme-Store</a>" +
             table(row("Marchio", "Acme") + row("Colour", "Red") + row("Color", "Red") + row("Pezzi", "1") +
                   row("Confezioni", "1")),
         "Acme",
         {"Colour: Red", "Pezzi: 1", "Confezioni: 1"}},
        {"a store's byline in French, without a brand's row",
         "<a id=\"bylineInfo\" href=\"/stores/X\">Visitez la boutique Igloohome</a>",
         "Igloohome",
         {}},
        {"an author's line in Spanish, without the role",
         "<div id=\"bylineInfo\">de <span class=\"author\"><a href=\"/e/1\">Ana Ruiz</a> <span "
         "class=\"contribution\"><span>(Autor)</span></span>, </span><span class=\"author\"><a "
         "href=\"/e/2\">Luis Gil</a> <span class=\"contribution\"><span>(Traductor)</span></span></span></div>",
         "Ana Ruiz, Luis Gil",
         {}},
        {"sellers, shipping and listing dates in the stores' languages",
         table(row("Vendu par", "Amazon EU") + row("Versandgewicht", "2 kg") + row("Verzendgewicht", "2 kg") +
               row("Poids d'exp\xC3\xA9"
                   "dition",
                   "2 kg") +
               row("Date de mise en ligne sur Amazon.fr", "1 mai 2020") +
               row("Satışa Sunulduğu İlk Tarih", "1 Mayıs 2020") + row("Gewicht", "1 kg")),
         "",
         {"Gewicht: 1 kg"}},
    };
    const GumboTree tree;
    for (const Case& c : cases) {
        const ProductFacts facts = facts_from_page(tree.parse("<html><body>" + c.body + "</body></html>"), tree);
        EXPECT_EQ(facts.brand, c.brand) << c.what;
        EXPECT_EQ(facts.details, c.details) << c.what;
    }
}

} // namespace
} // namespace qf
