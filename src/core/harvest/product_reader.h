#pragma once

#include "core/run/run_steps.h"

#include <functional>
#include <string>
#include <string_view>

namespace qf {

class ActivityLog;
class Browser;
class Form;
class HtmlTree;
class PictureDownload;

// The product's path name: the piece of the link between the first "/" from its 10th character on
// and the next "/" (the store's descriptive words); nullopt when either slash is missing.
std::optional<std::string> path_name(std::string_view link);

// The short link in the markup after the SiteStripe click: what follows the bar's text area marker
// up to the next "<", without line breaks; "" when the marker is missing or the area is empty.
std::string short_link(std::string_view markup);

// The product's visible title, the one the page shows above its price (#productTitle, or
// #ebooksProductTitle on an e-book's page), as text: entities decoded, blanks collapsed; nullopt when the
// page has neither or it is empty.
std::optional<std::string> visible_title(std::string_view markup);

// The title steps on the page markup. The title element's text (up to its first "<", cut before its
// first ":") is taken, or else the visible title; either is text, not markup: entities and character
// references decoded, white space collapsed to single blanks (so every value stays one line of the
// details file), before the comma and word limits apply. With the limits on, the visible title is first cut
// before its first ": " (a subtitle), as the title element is at its ":". `title` is nullopt when the page names no
// product.
struct TitleCuts
{
    std::optional<std::string> title;       // the final title (the pdtitle line)
    std::optional<std::string> after_comma; // the 1-pdtitle trace, when that cut happened
    std::optional<std::string> after_words; // the 2-pdtitle trace, when that cut happened
    std::string logged;                     // what "dtitle=" shows
};
// `each_word` runs after every word of the eleven-word walk (the run lets window events through).
TitleCuts cut_title(std::string_view markup, bool limit_first_comma, const std::function<void()>& each_word = {});

// What a product page's markup says about it, before any click.
enum class PageVerdict {
    Fine,
    NotFound,
    Excluded,
};
PageVerdict judge_loading_page(std::string_view markup);

// Reads one product page in the browser into the page's details files and fetches its picture.
class StoreProductReader final : public ProductReader
{
public:
    StoreProductReader(Form& form, ActivityLog& log, Browser& browser, PictureDownload& pictures,
                       std::filesystem::path app_folder);

    bool read_product(int slot, const std::string& link, const std::filesystem::path& page_folder) override;
    std::optional<StoreAsk> store_asks() const override { return m_store_asks; }
    bool failure_may_pass() const override { return m_may_pass; }
    // Waits the seconds set by set_product_page_wait in ticks, looking at Stop Build after each one.
    bool wait_before_product() override;

    // Seconds to wait before each product page, beyond the fixed waits (0: none); read at every product.
    void set_product_page_wait(std::function<int()> seconds) { m_product_page_wait = std::move(seconds); }

    // Whether each product's facts are read from its page (with `parser`, no further page load) into the
    // page's product-facts.txt; read at every product. Without it nothing of the kind is written.
    void set_product_facts(const HtmlTree* parser, std::function<bool()> on)
    {
        m_facts_parser = parser;
        m_product_facts = std::move(on);
    }

    static constexpr int MaxLoadingRounds = 500;

private:
    Form& m_form;
    ActivityLog& m_log;
    Browser& m_browser;
    PictureDownload& m_pictures;
    std::filesystem::path m_app_folder;
    std::optional<StoreAsk> m_store_asks;
    bool m_may_pass = false;
    std::function<int()> m_product_page_wait;
    const HtmlTree* m_facts_parser = nullptr;
    std::function<bool()> m_product_facts;
};

} // namespace qf
