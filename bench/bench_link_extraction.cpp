// The extraction of one best-seller page: parse, normalise, filter and de-duplicate its links.
// Target: a 2 MB page in under 500 ms and under 100 MB of memory.

#include "adapters/gumbo/gumbo_links.h"
#include "core/harvest/link_list.h"
#include "core/harvest/store_harvest.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace {

// A best-seller page as the store serves it: navigation, then product cards with their review,
// rating and advert links, long attribute lists and inline scripts, up to `bytes`.
std::string best_seller_page(std::size_t bytes)
{
    std::string page = "<!DOCTYPE html><html><head><title>Best Sellers</title></head><body><div id=\"nav\">";
    // These addresses have no /dp/ part, unlike the product links further down, so the extraction
    // also meets links of another shape.
    for (int i = 0; i < 40; ++i) {
        page += "<a href=\"/gp/navigation/link-" + std::to_string(i) + "?ref_=nav_" + std::to_string(i) +
                "\" class=\"nav-a\">Department " + std::to_string(i) + "</a>";
    }
    page += "</div><ol id=\"zg-ordered-list\">";
    // The size is tested only before a card is added. The last card is always completed and the
    // closing tags come on top, so the page ends slightly longer than `bytes`.
    for (int item = 0; page.size() < bytes; ++item) {
        // Counting up from 1000000 keeps the number at seven digits and gives each card an id of
        // its own: item 12 becomes B01000012.
        const std::string id = "B0" + std::to_string(1000000 + item);
        const std::string path = "/Portable-Bluetooth-Speaker-Waterproof-Wireless-Model-" + std::to_string(item);
        // One card holds four links. The first two lead to the same product path and differ only
        // in their tail (a query against #customerReviews), the third is the review list, and the
        // advert carries a whole store address inside its own path.
        page += "<li class=\"zg-item-immersion\"><span class=\"a-list-item\"><div class=\"a-section a-spacing-none "
                "aok-relative\"><span class=\"zg-badge-text\">#" +
                std::to_string(item + 1) + "</span><a class=\"a-link-normal\" href=\"" + path + "/dp/" + id +
                "/ref=zg_bs_16700224031_" + std::to_string(item) +
                "?_encoding=UTF8&psc=1\"><img alt=\"Speaker\" src=\"https://m.media-amazon.com/images/I/" + id +
                "._AC_UL200_SR200,200_.jpg\" height=\"200\" width=\"200\"><div class=\"p13n-sc-truncate\">Portable "
                "Bluetooth Speaker, Waterproof, 24 Hour Battery</div></a><a href=\"" +
                path + "/dp/" + id + "/ref=zg_bs_" + std::to_string(item) +
                "#customerReviews\">4.5 out of 5 stars</a><a href=\"/product-reviews/" + id +
                "/ref=zg_bs_cr\">12,345</a><a href=\"https://aax-us-east.amazon-adsystem.com/x/c/Qk" + id +
                "/https://www.amazon.com" + path + "-Sponsored/dp/" + id +
                "/ref=sspa\">Sponsored</a><script>P.when('A').execute(function(A){A.state('" + id +
                "',{price:'$29.99'});});</script></div></span></li>\n";
    }
    return page + "</ol></body></html>";
}

// ru_maxrss is the highest resident size the process has reached so far, in kB on Linux. It never
// falls again, so it covers everything done before the call. A failed call leaves the zeroed
// structure and yields 0.
long peak_rss_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void extract_best_seller_page(benchmark::State& state)
{
    // The argument counts megabytes: 2 gives 2 * 1024 * 1024 = 2097152 bytes. The page is built
    // before the loop and so stays out of the timing.
    const std::string page = best_seller_page(static_cast<std::size_t>(state.range(0)) * 1024u * 1024u);
    const qf::GumboLinks parser;
    std::size_t accepted = 0;
    for (auto _ : state) {
        // Each pass gets an empty table, so nothing one pass leaves in it can make the next one
        // cheaper or change its count. Building and destroying it is part of the measured time.
        qf::LinkTable table;
        accepted = qf::StoreHarvest::accept_links(parser, page, "www.amazon.com", table).size();
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["page_MB"] = static_cast<double>(page.size()) / (1024.0 * 1024.0);
    state.counters["accepted_links"] = static_cast<double>(accepted);
    // Read after the loop, this includes the page text itself and the benchmark library, not the
    // extraction alone.
    state.counters["peak_RSS_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

} // namespace

BENCHMARK(extract_best_seller_page)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
