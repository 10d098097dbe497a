// The claims check of one whole page: five products with the facts of real product pages, a page of 22 texts
// of the length the chat writes (a 300-word review each, two paragraphs, questions and answers), full of
// figures, standards, prices and claims of testing. The target is under 5 ms of CPU a page.

#include "core/claims/page_claims.h"
#include "core/files/line_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path Facts = std::filesystem::path(QUILLFORGE_FIXTURES) / "claims";

qf::PageFacts page_facts()
{
    const char* products[] = {"ae-dp-wmf-strainer-signed-out-2025", "ca-dp-batteries-2019",
                              "com-dp-sainsmart-relay-2017", "de-dp-whey-protein-signed-in-2019",
                              "ae-dp-screen-protector-signed-in-2025"};
    qf::PageFacts page;
    for (std::size_t slot = 0; slot < page.size(); ++slot) {
        page[slot] = qf::parse_product_facts(
            qf::read_lines(Facts / (std::string(products[slot]) + ".txt")).value_or(std::vector<std::string>{}))[0];
    }
    return page;
}

// About 300 words: figures borne out and not, a range, a list of sizes, a standard, a price and a claim of use.
std::string review(int slot)
{
    std::string text;
    for (int sentence = 0; sentence < 12; ++sentence) {
        text += "Product " + std::to_string(slot + 1) +
                " weighs about 70 g (0.07 kg), measures 4.5 x 3.2 inches "
                "and draws 15-20 mA at 5V; it is rated IP68 and 9H, lasts 40 hours, costs $15.99, and we tested "
                "it for 2 weeks. ";
    }
    return text;
}

std::vector<std::string> output_lines()
{
    std::vector<std::string> lines;
    const std::string page_text = review(0) + "\\n\\n" + review(1);
    for (const char* key : {"H1-title=", "H1-paragraph=", "H-2-title.=", "paragraph-1=", "H-3-title.=", "paragraph-2=",
                            "misc-summary="}) {
        lines.push_back(key + page_text);
        lines.emplace_back();
    }
    for (int slot = 0; slot < 5; ++slot) {
        const std::string n = std::to_string(slot);
        lines.push_back("pshortreview" + n + "=" + review(slot));
        lines.emplace_back();
        lines.push_back("pshorttitle" + n + "=A 70 g strainer, 8 cm");
        lines.emplace_back();
        lines.push_back("ponelinebestfor" + n + "=Best for 5V boards and 36-pack buyers");
        lines.emplace_back();
    }
    return lines;
}

void check_one_page(benchmark::State& state)
{
    const qf::PageFacts facts = page_facts();
    const std::vector<std::string> output = output_lines();
    const std::vector<std::string> details = {"patitle0=a", "patitle1=b", "patitle2=c", "patitle3=d", "patitle4=e"};
    std::size_t claims = 0;
    for (auto _ : state) {
        const qf::PageClaims page = qf::check_page_claims(output, details, facts);
        claims = page.claims.size();
        benchmark::DoNotOptimize(claims);
    }
    state.counters["claims"] = static_cast<double>(claims);
}
BENCHMARK(check_one_page)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
