// The check of a page's texts against its products' facts: a table of texts written as models write them,
// seeded with figures the facts bear out in other units and forms, figures they do not hold, standards, prices
// and claims of testing, in the stores' languages. The facts are those our reader takes from the 22 real
// product pages of the stores (tests/fixtures/claims, one product-facts.txt each, slot 0).

#include "core/claims/claims_check.h"
#include "core/claims/page_claims.h"
#include "core/files/line_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <tuple>
#include <unistd.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
// QUILLFORGE_FIXTURES comes from the build as a macro, so the facts are found whatever folder the
// test runs in. The path is built from it once, during static initialisation, before any test body
// reads it.
const fs::path Facts = fs::path(QUILLFORGE_FIXTURES) / "claims";

// Reads one product's facts file and returns the product in slot 0 by value, so the result
// outlives the temporary that parse_product_facts gives. Name the product without ".txt", which is
// added here.
ProductFacts facts_of(const std::string& product)
{
    const auto lines = read_lines(Facts / (product + ".txt"));
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns ProductFacts. The test is marked failed with the
    // product's name and goes on.
    EXPECT_TRUE(lines) << product;
    // After a failed read the optional is empty and must not be dereferenced. value_or hands the
    // parser an empty list instead, so the run goes on to the other rows with the failure already
    // recorded.
    return parse_product_facts(lines.value_or(std::vector<std::string>{}))[0];
}

// One-letter names keep a seed of the table on one line. T also serves the test without facts
// further down.
constexpr auto F = ClaimKind::Figure;
constexpr auto S = ClaimKind::Standard;
constexpr auto P = ClaimKind::Price;
constexpr auto T = ClaimKind::Testing;

// A seed: words of the text, what they claim, and whether the product's facts bear them out.
struct Seed
{
    ClaimKind kind;
    // Compared whole with the words of the claim found, so they must be copied from the text
    // exactly: the curly apostrophe of "Nous l’avons testée", the en dash of "12–18 cm", the space
    // in "100 %". A range or a set of dimensions is one seed, as in "15-20 mA" or "22.5 x 8 x 4.8
    // cm".
    const char* words;
    // True: the test fails unless these words are flagged with this kind. False: the test fails if
    // they are. A false seed is also counted as borne out in the printed tally, which is what it
    // adds over leaving the words out, since a claim that matches no seed fails as well.
    bool flagged;
};

// One text and all the claims expected of it. Within a row no two seeds may share both kind and
// words: the lookup stops at the first match, so the second of a flagged pair would be reported as
// not flagged. The same product may stand in several rows.
struct Row
{
    const char* product; // the facts file
    // Serves as a key of the tally and is not passed to find_claims, which gets the text and the
    // facts and nothing about the language.
    const char* language;
    const char* text;
    // Their order is free, because a claim looks up its seed by kind and words and not by
    // position.
    std::vector<Seed> seeds;
};

// When adding a row, seed every claim the text should give, since an unseeded one fails the test.
// Amounts in words, such as "two weeks" or "un mes", and dates such as "21 June 2019" have no seed
// and so must pass. Claims may overlap: "Ik heb het boek in 3 dagen gelezen" is one of testing,
// and the "3 dagen" inside it is a figure too. Converted figures sit beside their source, as with
// 33 lb × 0.4536 = 14.97, written "about 15 kg", or 21.6 cm / 2.54 = 8.5 inches.
const std::vector<Row> Rows = {
    {"ae-dp-wmf-strainer-signed-out-2025",
     "en",
     "The WMF Gourmet Strainer weighs just 0.07 kg (about 2.5 oz) and measures 8 cm across, with a body of "
     "22.5 x 8 x 4.8 cm. We tested it for 3 weeks and it drained 2 litres of pasta in 30 seconds. It sells for "
     "AED 44 and comes with a 5-year warranty.",
     {{F, "0.07 kg", false},
      {F, "2.5 oz", false},
      {F, "8 cm", false},
      {F, "22.5 x 8 x 4.8 cm", false},
      {T, "We tested", true},
      {F, "3 weeks", true},
      {F, "2 litres", true},
      {F, "30 seconds", true},
      {P, "AED 44", true},
      {F, "5-year", true}}},
    {"ae-dp-wmf-strainer-signed-out-2025",
     "en",
     "A 70-gram strainer, 18/10 steel, 8 cm wide: the set holds 4 items.",
     {{F, "70-gram", false}, {F, "8 cm", false}, {F, "4 items", false}}},
    {"ae-dp-wmf-strainer-signed-out-2025",
     "en",
     "Ships in 1-2 business days, works from -20 °C, and we use it every day; the set has 4 items.",
     {{F, "1-2 business", true}, {F, "-20 °C", true}, {T, "we use it", true}, {F, "4 items", false}}},
    {"es-dp-metronomo-2019",
     "es",
     "Lo usé durante 3 semanas: el ejercicio dura 20 minutos, y pesa 0,3 kg.",
     {{T, "Lo usé", true}, {F, "3 semanas", true}, {F, "20 minutos", false}, {F, "0,3 kg", false}}},
    {"com-dp-sainsmart-relay-2017",
     "en",
     "It switches up to 10A at 250VAC or 30VDC, but not 12VDC coils.",
     {{F, "10A", false}, {F, "250VAC", false}, {F, "30VDC", false}, {F, "12VDC", true}}},
    {"fr-dp-keybox-accents-2019",
     "fr",
     "Des codes valables de 1 heure à 1 an, une garantie de 2 ans.",
     {{F, "1 heure à 1 an", true}, {F, "2 ans", true}}},
    {"ca-dp-batteries-2019",
     "en",
     "This 36-pack of AAA batteries keeps a 5-year shelf life, and each cell weighs about 14 grams and is 44 mm "
     "long. Expect 1200 mAh and 1.5 V from every cell; at $15.99 the pack is a bargain, and in our tests they "
     "lasted 40 hours in a remote.",
     {{F, "36-pack", false},
      {F, "5-year", false},
      {F, "14 grams", false},
      {F, "44 mm", false},
      {F, "1200 mAh", true},
      {F, "1.5 V", true},
      {P, "$15.99", true},
      {T, "in our tests", true},
      {F, "40 hours", true}}},
    // The same sentence on another product's page: its figures are not that product's.
    {"com-dp-sainsmart-relay-2017",
     "en",
     "This 36-pack of AAA batteries keeps a 5-year shelf life.",
     {{F, "36-pack", true}, {F, "5-year", true}}},
    {"com-dp-sainsmart-relay-2017",
     "en",
     "The SainSmart 4-channel board runs on 5V and each input draws 15-20 mA. Its relays switch up to 250V AC at "
     "10A, the board is 4.5 x 3.2 inches and weighs 32 g. I used it for two weeks with an Arduino; it also "
     "handles 48V DC loads and has a 2-year warranty.",
     {{F, "4-channel", false},
      {F, "5V", false},
      {F, "15-20 mA", false},
      {F, "250V", false},
      {F, "10A", false},
      {F, "4.5 x 3.2 inches", false},
      {F, "32 g", false},
      {T, "I used", true},
      {F, "48V", true},
      {F, "2-year", true}}},
    {"ae-dp-esr-screen-protector-signed-in-2024",
     "en",
     "ESR's 3-pack of tempered glass protectors is rated 9H and resists up to 33 lb (about 15 kg) of force. Each "
     "sheet is 14.3 x 6.7 cm for the iPhone 16 Pro Max, with a 12-month protection plan. It meets MIL-STD-810H "
     "and is IP68 rated; it costs £12.99.",
     {{F, "3-pack", false},
      {S, "9H", false},
      {F, "33 lb", false},
      {F, "15 kg", false},
      {F, "14.3 x 6.7 cm", false},
      {F, "16 Pro", false},
      {F, "12-month", false},
      {S, "MIL-STD-810H", true},
      {S, "IP68", true},
      {P, "£12.99", true}}},
    {"ae-dp-screen-protector-signed-in-2025",
     "en",
     "The UGREEN 2-pack covers the 6.9-inch screen with a 28° privacy angle and 100% privacy from the side. It "
     "installs in 1 minute, weighs 130 g and comes with a 24-month warranty. Bluetooth 5.3 is not needed; it is "
     "0.3 mm thin and charges wirelessly with Qi.",
     {{F, "2-pack", false},
      {F, "6.9-inch", false},
      {F, "28°", false},
      {F, "100%", false},
      {F, "1 minute", false},
      {F, "130 g", false},
      {F, "24-month", false},
      {S, "Bluetooth 5.3", true},
      {F, "0.3 mm", true},
      {S, "Qi", true}}},
    {"ae-dp-screen-protector-signed-in-2025",
     "ar",
     "جربنا واقي الشاشة لمدة أسبوع، وسعره 44 درهم فقط.",
     {{T, "جربنا", true}, {P, "44 درهم", true}}},
    {"com-au-dp-ampersand-2019",
     "en",
     "M&M's party bucket holds 640 grams (1.4 lb) of milk chocolate in a 14 x 14 x 12 cm tub. One serving of 30 g "
     "has 150 calories, and the bucket costs 20 dollars. We tried it at a party for 50 people.",
     {{F, "640 grams", false},
      {F, "1.4 lb", false},
      {F, "14 x 14 x 12 cm", false},
      {F, "30 g", true},
      {F, "150 calories", true},
      {P, "20 dollars", true},
      {T, "We tried", true},
      {F, "50 people", true}}},
    {"com-dp-kindle-ebook-rendered-2021",
     "en",
     "Software Architecture with C++ runs to 540 pages (a 2.4 MB download) and covers C++20, published in 2021. "
     "Its 1st edition has 15 chapters and 200 samples. After a month of reading I tested every example.",
     {{F, "540 pages", false},
      {F, "2.4 MB", false},
      {F, "15 chapters", true},
      {F, "200 samples", true},
      {T, "After a month of", true},
      {T, "I tested", true}}},
    {"com-dp-kindle-whole-truth-2024",
     "en",
     "The Whole Truth, book 1 of the A. Shaw series, was published in 2008 and runs to 497 pages. The #1 bestseller "
     "is a 5.5 MB file; the audiobook lasts 14 hours. Buy it for $9.99.",
     {{F, "497 pages", false}, {F, "5.5 MB", false}, {F, "14 hours", true}, {P, "$9.99", true}}},
    {"co-uk-dp-book-2024",
     "en",
     "Vegetable Perfection gathers 100 recipes on 176 pages in a 21.6 x 25.4 cm hardcover (about 8.5 x 10 "
     "inches), first published in 2016. Each recipe takes 30 minutes, and the book costs £20.",
     {{F, "100 recipes", false},
      {F, "176 pages", false},
      {F, "21.6 x 25.4 cm", false},
      {F, "8.5 x 10 inches", false},
      {F, "30 minutes", true},
      {P, "£20", true}}},
    {"co-uk-dp-trade-sign-2019",
     "en",
     "Crash Team Racing Nitro-Fueled on PS4 came out on 21 June 2019. The case weighs 68 g, the game offers 30 "
     "tracks and 4-player split screen, and we played it for 20 hours.",
     {{F, "68 g", false},
      {F, "30 tracks", true},
      {F, "4-player", true},
      {T, "we played", true},
      {F, "20 hours", true}}},
    {"de-dp-whey-protein-signed-in-2019",
     "de",
     "Das MaxiNutrition Whey Protein kommt in der 390-g-Packung (0,39 kg) und liefert bis zu 36 g Eiweiß pro "
     "Portion. Für einen Shake nimmt man 30 g Pulver und 300 ml Milch; eine Portion hat rund 110 kcal. Wir haben "
     "das Pulver vier Wochen lang getestet, und es enthält 25 Vitamine. Preis: 19,99 €.",
     {{F, "390-g", false},
      {F, "0,39 kg", false},
      {F, "36 g", false},
      {F, "30 g", false},
      {F, "300 ml", false},
      {F, "110 kcal", false},
      {T, "Wir haben das Pulver vier Wochen lang getestet", true},
      {F, "25 Vitamine", true},
      {P, "19,99 €", true}}},
    {"de-dp-kleiderhaken-signed-in-2019",
     "de",
     "Der WINOMO Kleiderständer bietet 10 Zoll Platz zum Aufhängen, trägt bis zu 60 Pfund (etwa 27 kg) und wiegt "
     "nur 236 Gramm. Zusammengeklappt ist er 1 Zoll tief. Er hält 15 Jahre und ist nach DIN 1234 geprüft. Ich "
     "habe ihn selbst ausprobiert.",
     {{F, "10 Zoll", false},
      {F, "60 Pfund", false},
      {F, "27 kg", false},
      {F, "236 Gramm", false},
      {F, "1 Zoll", false},
      {F, "15 Jahre", true},
      {S, "DIN 1234", true},
      {T, "Ich habe ihn selbst ausprobiert", true}}},
    {"de-dp-sepiaschalen-umlauts-2019",
     "de",
     "Die Vogelgaleria Sepiaschalen sind 12–18 cm lang, die Packung wiegt 340 g und enthält 15 Schalen. Sie sind "
     "zu 100 % natürlich. Eine Schale reicht 3 Monate; die Packung kostet 8 Euro.",
     {{F, "12–18 cm", false},
      {F, "340 g", false},
      {F, "15 Schalen", false},
      {F, "100 %", false},
      {F, "3 Monate", true},
      {P, "8 Euro", true}}},
    {"de-dp-book-signed-in-2019",
     "de",
     "Tiamat's Wrath ist Band 8 der Expanse-Reihe, erschienen am 28. März 2019, mit 560 Seiten im Taschenbuch. "
     "Das Buch wurde in 30 Sprachen übersetzt und kostet 10,99 €.",
     {{F, "560 Seiten", false}, {F, "30 Sprachen", true}, {P, "10,99 €", true}}},
    {"es-dp-metronomo-2019",
     "es",
     "Dodow es un metrónomo luminoso: el ejercicio dura 8 o 20 minutos y ayuda a dormirse 2,5 veces más rápido. "
     "Mide 7 x 7 x 7 cm y pesa unos 300 gramos. Lo hemos probado durante un mes y funciona con 3 pilas AAA; "
     "cuesta 49,00 €.",
     {{F, "20 minutos", false},
      {F, "2,5 veces", false},
      {F, "7 x 7 x 7 cm", false},
      {F, "300 gramos", false},
      {T, "Lo hemos probado", true},
      {F, "3 pilas", true},
      {P, "49,00 €", true}}},
    {"fr-dp-keybox-accents-2019",
     "fr",
     "La Smart KeyBox 2 d'Igloohome mesure 11,4 x 11,6 x 3,8 cm et fonctionne avec 4 piles AAA. Elle est étanche "
     "IP67 et se pilote en Bluetooth 4.2. Nous l’avons testée pendant 2 semaines : elle stocke jusqu'à 5 clés et "
     "coûte 139 €.",
     {{F, "11,4 x 11,6 x 3,8 cm", false},
      {F, "4 piles", false},
      {S, "IP67", false},
      {S, "Bluetooth 4.2", true},
      {T, "Nous l’avons testée", true},
      {F, "2 semaines", true},
      {F, "5 clés", true},
      {P, "139 €", true}}},
    {"it-dp-orologio-2019",
     "it",
     "Il Michael Kors Access MKT5026 ha una cassa in acciaio inox e pesa 249 grammi; è uscito nel 2017. La "
     "batteria dura 24 ore e il vetro resiste fino a 5 ATM. L'abbiamo provato per una settimana: costa 299 euro.",
     {{F, "249 grammi", false},
      {F, "24 ore", true},
      {S, "5 ATM", true},
      {T, "L'abbiamo provato", true},
      {P, "299 euro", true}}},
    {"nl-dp-kindle-ebook-2019",
     "nl",
     "The 80/20 Principle van Richard Koch telt 304 pagina's en is een bestand van 4 MB. Deze 2e editie verscheen "
     "op 11 januari 2011. Ik heb het boek in 3 dagen gelezen en we hebben de methode zelf getest.",
     {{F, "304 pagina", false},
      {F, "4 MB", false},
      {T, "Ik heb het boek in 3 dagen gelezen", true},
      {F, "3 dagen", true},
      {T, "we hebben de methode zelf getest", true}}},
    {"co-jp-dp-switch-japanese-2020",
     "ja",
     "Nintendo Switch "
     "Liteは重さ約572gで、持ち運びやすい携帯専用モデルです。バッテリーは最大7時間持ち、画面は5.5インチで"
     "す。実際に使ってみましたが、価格は21,978円です。",
     {{F, "572g", false},
      {F, "7時間", true},
      {F, "5.5インチ", true},
      {T, "実際に使って", true},
      {P, "21,978円", true}}},
    {"co-jp-dp-unavailable-2020",
     "ja",
     "ネクスケアのマスクは100枚入り(20パック)で、箱は125×221×230mmです。重さは540gです。ウイルスを99%カットし、3層構造"
     "です。",
     {{F, "100枚", false},
      {F, "20パック", false},
      {F, "125×221×230mm", false},
      {F, "540g", false},
      {F, "99%", true},
      {F, "3層", true}}},
    {"co-jp-dp-book-2020",
     "ja",
     "『失敗図鑑』は176ページの単行本で、2018年に文響社から出版されました。サイズは20.8 x 14.8 "
     "cmです。全9章で24人の偉人を"
     "紹介しています。私たちのテストでは子どもに大人気でした。",
     {{F, "176ページ", false},
      {F, "20.8 x 14.8 cm", false},
      {F, "9章", true},
      {F, "24人", false},
      {T, "私たちのテスト", true}}},
    {"com-tr-dp-raw-utf8-2019",
     "tr",
     "Paşabahçe Castle şarap seti 5 parça olup karafı 1,25 litre alır. Set 40 x 22 x 24 cm boyutunda ve yaklaşık "
     "1,7 kg ağırlığındadır. Kadehler 250 ml alır ve seti bir ay boyunca test ettik. Fiyatı 899 TL.",
     {{F, "5 parça", false},
      {F, "1,25 litre", false},
      {F, "40 x 22 x 24 cm", false},
      {F, "1,7 kg", false},
      {F, "250 ml", true},
      {T, "test ettik", true},
      {P, "899 TL", true}}},
};

// Counts for one kind in one language, printed at the end and not asserted on. Three of them count
// seeds, with flagged ≤ to_flag ≤ seeded; wrongly_flagged counts claims, so it is no part of the
// other three.
struct Tally
{
    int seeded = 0;  // every seed
    int to_flag = 0; // seeds the facts do not bear out, prices and claims of testing
    int flagged = 0; // of those, flagged
    // Claims that match no seed, or match one the facts bear out. They go under the kind the check
    // gave them, even where the text's seed has another kind.
    int wrongly_flagged = 0;
};

// Every figure the facts do not hold, every standard they do not name, every price and every claim of testing
// is flagged, with its words as they stand; nothing the facts bear out is, and nothing else.
TEST(ClaimsCheck, SeededTextsOfTheRealProductsGiveEveryClaimAndNoOther)
{
    // An entry is made with zeros when a kind and language are first met. Being a std::map, it
    // prints sorted by kind, then by language, so the output of two runs can be compared line by
    // line.
    std::map<std::pair<std::string, std::string>, Tally> tally; // by kind and language
    for (const Row& row : Rows) {
        SCOPED_TRACE(std::string(row.product) + ": " + row.text);
        const ProductFacts facts = facts_of(row.product);
        // The index is built from pointers to facts, so the facts are a named local declared
        // before it and outlive it. It holds this row's product alone: that is why a battery
        // sentence fails against the relay's facts.
        const FactsIndex index({&facts});
        const std::vector<Claim> claims = find_claims(row.text, index);
        // Runs parallel to row.seeds: entry k tells whether seed k was met by a claim.
        std::vector<bool> expected_seen(row.seeds.size(), false);
        // First pass, from the claims: it catches what should not have been flagged. A missing
        // claim leaves no trace here, so the second pass goes through the seeds.
        for (const Claim& claim : claims) {
            // Kind and words must both agree. If "5 ATM" came back as a figure and not as a
            // standard, the row would fail twice: here as flagged wrongly, and below as a standard
            // not flagged.
            const auto seed = std::find_if(row.seeds.begin(), row.seeds.end(), [&](const Seed& s) {
                return s.words == claim.words && s.kind == claim.kind;
            });
            Tally& t = tally[{std::string(claim_kind_word(claim.kind)), row.language}];
            // The test against end() must come first, as seed may be dereferenced only when
            // something was found.
            if (seed == row.seeds.end() || !seed->flagged) {
                // ADD_FAILURE does not end the test, so one run lists every wrong claim of every
                // row. The continue below keeps a wrong claim from marking a seed as seen.
                ADD_FAILURE() << "flagged wrongly: " << claim_kind_word(claim.kind) << " \"" << claim.words << "\"";
                ++t.wrongly_flagged;
                continue;
            }
            // The distance from begin() is the seed's index. It is signed and cannot be negative
            // here, since end() was ruled out above; the cast matches the vector's index type.
            expected_seen[static_cast<std::size_t>(seed - row.seeds.begin())] = true;
        }
        // Second pass, from the seeds: it catches what was missed and fills the counts of seeds.
        for (std::size_t k = 0; k < row.seeds.size(); ++k) {
            const Seed& seed = row.seeds[k];
            Tally& t = tally[{std::string(claim_kind_word(seed.kind)), row.language}];
            ++t.seeded;
            t.to_flag += seed.flagged ? 1 : 0;
            // Counted per seed, so a claim found twice with the same words still adds one, and
            // flagged cannot exceed to_flag.
            if (seed.flagged && expected_seen[k]) {
                ++t.flagged;
            }
            // Reads as "if it is to be flagged, it was seen". Seeds the facts bear out pass here
            // whatever happened, because the first pass has already judged them.
            EXPECT_TRUE(!seed.flagged || expected_seen[k])
                << "not flagged: " << claim_kind_word(seed.kind) << " \"" << seed.words << "\"";
        }
    }
    // The table's counts, for the record: seeded (borne out and not), flagged, wrongly flagged.
    for (const auto& [kind_language, t] : tally) {
        // The borne-out count is derived and not stored. The first row alone gives 8 figures in
        // English, 4 of them to flag ("3 weeks", "2 litres", "30 seconds", "5-year"), so it would
        // print seeded 8 (4 borne out), flagged 4 of 4.
        std::cout << kind_language.first << " " << kind_language.second << ": seeded " << t.seeded << " ("
                  << t.seeded - t.to_flag << " borne out), flagged " << t.flagged << " of " << t.to_flag
                  << ", wrongly flagged " << t.wrongly_flagged << "\n";
    }
}

// With no facts (the setting off) only prices and claims of testing are found: there is nothing to hold a
// figure or a standard against.
TEST(ClaimsCheck, WithoutFactsOnlyPricesAndTestingAreFound)
{
    // Built from no product at all, unlike an index over a product whose facts lack the figure,
    // where "40-hour" would be flagged.
    const FactsIndex none;
    const auto claims =
        find_claims("We tested the 40-hour battery, rated IP68, for two weeks; now only $49.99 or 45,99 €.", none);
    // Fatal, because the lines below index claims[0] to claims[2] and would read past the end of a
    // shorter vector.
    ASSERT_EQ(claims.size(), 3u);
    // The positions are part of the check: claims come in the order they stand in the text, the
    // claim of testing before the two prices.
    EXPECT_EQ(claims[0].kind, T);
    EXPECT_EQ(claims[0].words, "We tested");
    EXPECT_EQ(claims[1].kind, P);
    EXPECT_EQ(claims[1].words, "$49.99");
    EXPECT_EQ(claims[2].kind, P);
    // A decimal comma and a sign after the amount must be read as one price, without the full stop
    // that ends the sentence.
    EXPECT_EQ(claims[2].words, "45,99 €");
}

// Words that are no claim: list ordinals, question numbers, years, dates, the product's own model number and
// title, a number that names a thing, a line break stored as "\n"; reading reviews or using a product's
// details is no use of the product.
TEST(ClaimsCheck, OrdinalsQuestionNumbersYearsAndNamesPass)
{
    // This product's facts suit the texts below, which name its model number and its year. With
    // real facts loaded, figures are being checked, so an empty result is not owed to an empty
    // index.
    const ProductFacts facts = facts_of("it-dp-orologio-2019");
    const FactsIndex index({&facts});
    // "\\n" is a backslash and an n in the text, as a page stores its line breaks, so the "2."
    // after it must still count as an ordinal at the start of a line. The last two texts are near
    // misses: "gelezen" after a book is a claim of testing in the table above, while having read
    // reviews or used product details is not.
    for (const char* text : {
             "1. Michael Kors Access MKT5026\\n2. Our runner-up",
             "Q1: Is the MKT5026 waterproof? A1: See question 2.",
             "Released in 2017, on 26 September 2017, the 2nd generation watch.",
             "Model 45960 and version 3 of the app, step 4 of the set-up.",
             "It is the #1 watch of 2017; rated 4.5 out of 5 by nobody here.",
             "Made for Windows 11 laptops and the Switch 2 console, a 2-in-1 design with 24/7 support.",
             "We read hundreds of customer reviews and used each product's details to choose.",
             "Wir haben viele Bewertungen gelesen; nous avons utilisé les fiches des produits.",
         }) {
        SCOPED_TRACE(text);
        // Compared with an empty vector and not by empty(), so a failure shows the vector that was
        // returned.
        EXPECT_EQ(find_claims(text, index), std::vector<Claim>{});
    }
}

// A hedge word widens what a figure may be a little, no more; a range is borne out by its ends.
TEST(ClaimsCheck, HedgesWidenALittleAndRangesNeedBothEnds)
{
    // The figures this test leans on are a weight of 31.75 g, a board of 4.5 x 3.2 inches, an
    // input current of 15-20 mA and switching at 10 A.
    const ProductFacts facts = facts_of("com-dp-sainsmart-relay-2017");
    const FactsIndex index({&facts});
    // A figure stands for the span that rounds to it. "1.1 oz" covers 1.05 to 1.15, and 31.75 g /
    // 28.35 = 1.12 lies inside; "11 x 8 cm" covers 10.5 to 11.5 by 7.5 to 8.5, and 11.43 x 8.13
    // fits. The hedge has bounds on both sides: "about 30 g" must reach 1.75 g further up, while
    // "about 25 g" must not reach 6.75 g.
    const struct
    {
        const char* text;
        // Whether anything in the text is flagged. Each text therefore holds a single fault at
        // most, as a second one would hide whether the first was found.
        bool flagged;
    } cases[] = {
        {"it weighs 30 g", true},        // 31.75 g: not within the rounding of "30"
        {"it weighs about 30 g", false}, // within it, widened
        {"it weighs about 25 g", true},  // too far even so
        {"it weighs 1.1 oz", false},     // 1.12 within 1.05 to 1.15
        {"it draws 15 to 20 mA", false}, // both ends
        {"it draws 15-25 mA", true},     // one end missing
        {"it is 11.4 x 8.1 cm", false},  // 4.5 x 3.2 inches
        {"it is 11 x 8 cm", false},      // 114.3 and 81.3 mm within the rounding of whole centimetres
        {"it is 13 x 8 cm", true},       {"it switches 10 A at 30 V DC", false}, {"it switches 16 A", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Asks for some claim or none, not for its words. "15-25 mA" is flagged although the facts
        // hold 15, because 25 is missing.
        EXPECT_EQ(!find_claims(c.text, index).empty(), c.flagged);
    }
}

// A whole page: each product's texts against its own facts, the page's texts against all; the lines of
// claims.txt under the keys of a-output.txt; the log line.
TEST(ClaimsCheck, APageChecksEachProductAgainstItsOwnFacts)
{
    // The number in page[n] is the product's slot, the same digit that ends patitle0 or
    // pshortreview0. Swapping two slots here would hold each text against the wrong facts.
    PageFacts page;
    page[0] = facts_of("ae-dp-wmf-strainer-signed-out-2025");
    page[1] = facts_of("ca-dp-batteries-2019");
    page[2] = facts_of("com-dp-sainsmart-relay-2017");
    const std::vector<std::string> details = {"patitle0=WMF-Gourmet-Strainer", "patitle1=AmazonBasics-AAA",
                                              "patitle2=SainSmart-4-Channel"};
    // One KEY=text per line with empty lines between, which must give no claims. "5-year" is
    // planted twice: under pshortreview1 the batteries' facts bear it out, under pshortreview0 it
    // must be flagged, although another product of the page holds it. misc-summary belongs to no
    // product, so "5 years" from slot 1 and "5V" from slot 2 both pass.
    const std::vector<std::string> output = {
        "H1-title=The 3 Best Kitchen Picks",
        "",
        "H1-paragraph=From a 70 g strainer to a 36-pack of batteries, these 3 products cost under $20 each.",
        "",
        "paragraph-2=We tested every product in our lab for 2 weeks.",
        "",
        "misc-summary=Q1: How long do the batteries keep? A: 5 years.\\nQ2: What does the relay need? A: 5V.",
        "",
        "pshortreview0=A 70 g strainer with a 5-year guarantee.",
        "",
        "pshorttitle0=WMF Gourmet Strainer 8 cm",
        "",
        "pshortreview1=36 batteries with a 5-year shelf life.",
        "",
        "ponelinebestfor2=Switches 10A loads at 250V.",
        "",
    };
    const PageClaims claims = check_page_claims(output, details, page);
    // Each line is key, kind and words with tabs between. They follow the order of the output's
    // lines, and within paragraph-2 the order of the text, not the order of the kinds.
    EXPECT_EQ(claims_lines(claims), (std::vector<std::string>{
                                        "H1-paragraph\tprice\t$20",
                                        "paragraph-2\ttesting\tWe tested",
                                        "paragraph-2\ttesting\tin our lab",
                                        "paragraph-2\tfigure\t2 weeks",
                                        "pshortreview0\tfigure\t5-year",
                                    }));
    // The 5 splits into "2 weeks" and "5-year" as figures, "$20" as the price, "We tested" and "in
    // our lab" as testing. The wording follows the count too: "1 price" is singular.
    EXPECT_EQ(claims_log_line(2, claims),
              "Page 2: 5 claims to check (2 figures not in the facts, 1 price, 2 claims of testing)");
    // With no claims the line has its own wording instead of a row of zeros.
    EXPECT_EQ(claims_log_line(3, PageClaims{}), "Page 3: no claims to check");
}

} // namespace
} // namespace qf

namespace qf {
namespace {

// claims.txt read back as written, and its words marked in the page's preview where they stand in its text,
// never inside a tag or an attribute.
TEST(ClaimsFile, ReadBackAndMarkedInThePreview)
{
    PageClaims claims;
    // Three kinds under three keys, in an order that is not alphabetical, so that the file shows
    // whether the order is kept. "AT&T $5" holds a plain ampersand, which HTML writes as an
    // entity: the words are stored unescaped and must still be found in the preview.
    claims.claims = {{"pshortreview0", {ClaimKind::Figure, "40 hours", 0}},
                     {"paragraph-2", {ClaimKind::Testing, "We tested", 0}},
                     {"pshortreview1", {ClaimKind::Price, "AT&T $5", 0}}};
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("claims-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Fatal, since everything read back below depends on this write.
    ASSERT_TRUE(write_page_claims(dir, claims));
    EXPECT_EQ(
        read_file(dir / "claims.txt"),
        "pshortreview0\tfigure\t40 hours\r\nparagraph-2\ttesting\tWe tested\r\npshortreview1\tprice\tAT&T $5\r\n");
    // Both sides are compared as lines, so what must survive the file is the key, the kind, the
    // words and their order.
    EXPECT_EQ(claims_lines(read_page_claims(dir)), claims_lines(claims));
    EXPECT_EQ(claims_to_check(dir), 3);
    // The file with its three claims stays, yet none is left to check. Writing the same claims
    // again must bring the count back to 3, even though their text has not changed.
    ASSERT_TRUE(mark_claims_checked(dir));
    EXPECT_EQ(claims_to_check(dir), 0);
    // Checked again once rebuilt: the mark goes with the texts it was given for.
    ASSERT_TRUE(write_page_claims(dir, claims));
    EXPECT_EQ(claims_to_check(dir), 3);
    std::filesystem::remove_all(dir);

    // "40 hours" stands first in an attribute and then in the text. A plain search would hit the
    // attribute and break the tag, so the expected result leaves the title as it was.
    const std::string html = "<p title=\"40 hours\">We tested it: 40 hours, AT&amp;T $5.</p>";
    // The marks follow the text, not the order of the claims, and all three land in this one
    // paragraph although their keys differ. The price is matched across its entity, and the marked
    // words stay escaped as "AT&amp;T $5".
    EXPECT_EQ(mark_claims_in_html(html, claims),
              "<p title=\"40 hours\"><mark class=\"claim claim-testing\" title=\"claim of testing\">We tested</mark> "
              "it: <mark class=\"claim claim-figure\" title=\"figure not in the facts\">40 hours</mark>, <mark "
              "class=\"claim claim-price\" title=\"price\">AT&amp;T $5</mark>.</p>");
}

} // namespace
} // namespace qf
