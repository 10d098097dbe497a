#pragma once

// The whole outside world of the program on 127.0.0.1, behind one loopback port: the store (best-seller
// pages reached with "&page=N", product pages with their SiteStripe bar and real JPEG pictures, the
// signed-in marker), the chat web application, the completion API and the maker's site. It also lays out
// an AppFolder from the shipped data files with an addresses.txt that points at it.

#include "core/settings/addresses.h"
#include "support/fixture_store.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qf::test {

struct FixtureSiteOptions
{
    // The store's best-seller list: `best_seller_pages` pages of `products_per_page` products each. The
    // plain start address shows page 1; "&page=N" shows page N; a page past the last lists no product.
    int best_seller_pages = 3;
    int products_per_page = 3;
    // False: the store's pages greet a signed-out visitor, and a run ends at its login check.
    bool store_signed_in = true;
    // The title of the product at an index of the list as its pages write it (markup: entities stand as
    // written), given the catalogue's own title. Unset: the catalogue's.
    std::function<std::string(std::size_t index, const std::string& title)> product_title;
    // Pages of the real store saved whole, served as the first products' pages (see FixtureStore::Product).
    std::vector<std::string> saved_product_pages;
    // True: every product page offers a large picture too (data-old-hires), another real JPEG.
    bool large_pictures = false;

    // The completion API's answer to one prompt (called on the server's thread). Unset: "Answer to: "
    // followed by the prompt, so that a filled token names the prompt it came from.
    std::function<std::string(const std::string& prompt)> completion_answer;
    // How long the completion API takes before it answers.
    std::chrono::milliseconds completion_delay{0};
    // The first this many requests to the API (either endpoint) are answered 429 with "Retry-After: 1".
    int busy_answers = 0;

    // The chat web application shows its reply word by word, one word every this many milliseconds.
    int chat_word_interval_ms = 5;
    // Markup put into the chat application's thread before any prompt (a login notice, a limit notice).
    std::string chat_notice;

    // The store's host name as its pages and the window's fields give it (such as "www.amazon.com"), for a
    // browser that maps the name to this site (store_loopback_host()); empty: 127.0.0.1:PORT everywhere.
    std::string store_host_name;

    // The version the maker's site offers, as the plain number without dots; the program under test
    // calls itself ProgramVersion, so the default offers nothing to update.
    std::string offered_version = "1048";
};

class FixtureSite
{
public:
    // The version text to give the program so that the maker's site offers nothing newer by default.
    static constexpr const char* ProgramVersion = "1.0.48";
    // The marker that the maker's home page carries for the internet check.
    static constexpr const char* MakerMarker = "title=\"Quillforge";

    // Starts serving at once; the server stops with the object. The site must outlive every browser page
    // that talks to it only as far as the browser waits for answers.
    explicit FixtureSite(FixtureSiteOptions options = {});

    // The shipped data folder of the source tree (template, default prefs, exclusion phrases, addresses).
    static std::filesystem::path shipped_data_folder();

    // Fills `app_folder` (created when missing) as scripts/run lays out a fresh program folder: every
    // shipped data file, an empty products/ folder, and addresses.txt rewritten to point at this site.
    // False when a file could not be written.
    bool lay_out_app_folder(const std::filesystem::path& app_folder) const;

    // Every address the program reads from addresses.txt, pointing at this site.
    Addresses addresses() const;
    // Writes addresses() into app_folder/addresses.txt as key=value lines.
    bool write_addresses(const std::filesystem::path& app_folder) const;

    // "Amazon Start URL:": the best-seller list's start address (it already carries a query, so that the
    // links-only mode appends "&page=N" to it).
    std::string best_seller_address() const;
    // "Amazon Country:": 127.0.0.1:PORT, or the store's host name when one is given.
    std::string store_host() const { return m_store.host(); }
    // Where the store listens, 127.0.0.1:PORT, whatever host name its pages give.
    std::string store_loopback_host() const { return m_store.loopback_host(); }
    // The chat application's start address (chat-app-address).
    std::string chat_address() const { return m_store.loopback_url("/chat/"); }
    // The store's address (http://127.0.0.1:PORT, or http:// and its host name) followed by `path`.
    std::string url(const std::string& path) const { return m_store.url(path); }

    // Every product of the best-seller list in list order: page 1's first.
    const std::vector<FixtureStore::Product>& products() const { return m_store.products(); }
    // A product's link as the harvest keeps it in the LinkList (the best-seller page's link cut at "/ref=").
    std::string link(std::size_t index) const { return m_store.link(products().at(index)); }
    // The short link that the product page's SiteStripe bar reveals.
    std::string short_link(std::size_t index) const { return m_store.short_link(products().at(index)); }
    // The size in pixels of the product's picture (a real JPEG; sizes differ from product to product).
    std::pair<int, int> picture_size(std::size_t index) const;

    // The prompts the completion API has received, in order (both endpoints; busy answers not counted).
    std::vector<std::string> completion_prompts() const;
    // The best-seller page numbers requested so far, in order (1 for the plain address).
    std::vector<int> best_seller_requests() const;

    FixtureStore& store() { return m_store; }

private:
    void serve_best_sellers();
    void serve_chat();
    void serve_completions();
    void serve_maker();

    FixtureSiteOptions m_options;
    FixtureStore m_store;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_prompts;
    int m_busy_answered = 0;
    std::vector<int> m_page_requests;
};

} // namespace qf::test
