#include "core/harvest/product_reader.h"

#include "core/files/line_file.h"
#include "core/files/product_facts.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_facts_reader.h"
#include "core/harvest/store_page.h"
#include "core/ports/browser.h"
#include "core/ports/form.h"
#include "core/ports/page_scripts.h"
#include "core/run/activity_log.h"
#include "core/text/markup.h"
#include "core/text/strings.h"

#include <algorithm>

namespace qf {

namespace {

constexpr std::string_view NotFoundLogo = "<a href=\"/ref=cs_404_logo\">";
constexpr std::string_view ExcludedNotice =
    "display: block;\">This product is one of the Amazon Associates Program Excluded Products. We do not support "
    "direct linking to this product. Please direct customers to another product or the category for this product "
    "instead.";
constexpr std::string_view ShortLinkArea = "class=\"amzn-ss-text-shortlink-textarea\">";

// A value of the details file is one line: a line break inside it would end the record and start a
// line of its own, which the page assembly would then read as a record of any key.
bool is_line_break(char c)
{
    return c == '\r' || c == '\n';
}

std::string key(const char* word, int slot)
{
    return word + std::to_string(slot) + "=";
}

// A title that starts with the store's own name ("Amazon.com: Name : Category") loses it, with
// its ":" and the blanks after it; otherwise every product of the store would be named after it.
bool drop_store_name(std::string& title)
{
    const auto colon = title.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string_view head(title.data(), colon);
    if (head.rfind("Amazon", 0) != 0 || head.find(' ') != std::string_view::npos) {
        return false;
    }
    auto rest = colon + 1;
    while (rest < title.size() && title[rest] == ' ') {
        ++rest;
    }
    title.erase(0, rest);
    return true;
}

// What the store asks of the user when it shows `page` instead of a product.
std::optional<StoreAsk> asked_by(StorePage page)
{
    switch (page) {
    case StorePage::RobotCheck:
        return StoreAsk::RobotCheck;
    case StorePage::SignInPage:
    case StorePage::SignedOut:
        return StoreAsk::SignIn;
    case StorePage::NotFound:
    case StorePage::Ordinary:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> path_name(std::string_view link)
{
    constexpr std::size_t From = 9; // the 10th character
    if (link.size() <= From) {
        return std::nullopt;
    }
    const auto first = link.find('/', From);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto rest = link.substr(first + 1);
    const auto second = rest.find('/');
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, second));
}

std::string short_link(std::string_view markup)
{
    const auto at = markup.find(ShortLinkArea);
    if (at == std::string_view::npos) {
        return {};
    }
    auto text = markup.substr(at + ShortLinkArea.size());
    const auto end = text.find('<');
    if (end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    // An address holds no line break; one in the text area (around the link) is dropped.
    std::string link(text);
    std::erase_if(link, is_line_break);
    return link;
}

namespace {

std::string_view without_blanks_around(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The title element's rule: its text up to the first "<", decoded, then cut before its first ":" (after
// the store's own name, when the title starts with it). `seen` gets what was made of it when it yields
// no title.
std::optional<std::string> title_element_title(std::string_view markup, std::string& seen)
{
    const auto start = markup.find("<title>");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = markup.substr(start + 7);
    const auto end = rest.find('<');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // Text, not markup: "St&uuml;ck" is "Stück" and "M&amp;M's" is "M&M's", and line breaks and runs of
    // blanks are one blank, as the page shows them. A blank before the ":" stays, as the rule has it.
    std::string title = collapse_blanks(decode_html_entities(rest.substr(0, end)));
    if (title.starts_with(' ')) {
        title.erase(0, 1);
    }
    const bool had_store_name = drop_store_name(title);
    const auto colon = title.find(':');
    if (colon != std::string::npos) {
        title.erase(colon);
    } else if (!had_store_name) {
        seen = title;
        return std::nullopt;
    }
    if (without_blanks_around(title).empty()) {
        seen = title;
        return std::nullopt;
    }
    return title;
}

} // namespace

std::optional<std::string> visible_title(std::string_view markup)
{
    for (const std::string_view id : {"productTitle", "ebooksProductTitle"}) {
        if (const auto tag = element_with_id(markup, id)) {
            const std::string text = collapse_blanks(decode_html_entities(text_after(markup, *tag)));
            const std::string_view title = without_blanks_around(text);
            if (!title.empty()) {
                return std::string(title);
            }
        }
    }
    return std::nullopt;
}

TitleCuts cut_title(std::string_view markup, bool limit_first_comma, const std::function<void()>& each_word)
{
    TitleCuts cuts;
    std::string seen;
    // Stores whose page titles hold no ":" (amazon.co.jp: "Amazon | Name | Category"), and the page as the
    // browser holds it, whose title element is not in the body, still name the product: the one the page
    // shows above its price.
    std::optional<std::string> found = title_element_title(markup, seen);
    const bool from_element = found.has_value();
    if (!found) {
        found = visible_title(markup);
    }
    if (!found) {
        cuts.logged = seen;
        return cuts;
    }
    std::string title = std::move(*found);

    if (limit_first_comma && !from_element) {
        // The visible title carries a book's subtitle after ": " ("Tiamat's Wrath: Book 8 of the Expanse"),
        // which the title element's cut at its ":" leaves out: the short title is the same from either.
        // A ":" inside a word ("1:1") is no such mark.
        if (const auto subtitle = title.find(": "); subtitle != std::string::npos && subtitle > 0) {
            title.erase(subtitle);
        }
    }
    if (limit_first_comma) {
        const auto comma = title.find(',');
        if (comma != std::string::npos) {
            title.erase(comma);
            cuts.after_comma = title;
        }
        std::string collected;
        int words = 0;
        std::size_t from = 0;
        for (auto blank = title.find(' ', from); blank != std::string::npos && words <= 10;
             blank = title.find(' ', from)) {
            collected.append(title, from, blank - from + 1);
            ++words;
            from = blank + 1;
            if (each_word) {
                each_word();
            }
        }
        if (words > 10) {
            title = collected;
            cuts.after_words = title;
        }
    }
    cuts.logged = title;
    // A title that the comma cut has left empty (",Brand X: ...") names no product either.
    if (!without_blanks_around(title).empty()) {
        cuts.title = title;
    }
    return cuts;
}

PageVerdict judge_loading_page(std::string_view markup)
{
    if (contains(markup, NotFoundLogo) && contains(markup, NotFoundText)) {
        return PageVerdict::NotFound;
    }
    if (contains(markup, ExcludedNotice)) {
        return PageVerdict::Excluded;
    }
    return PageVerdict::Fine;
}

StoreProductReader::StoreProductReader(Form& form, ActivityLog& log, Browser& browser, PictureDownload& pictures,
                                       std::filesystem::path app_folder)
    : m_form(form), m_log(log), m_browser(browser), m_pictures(pictures), m_app_folder(std::move(app_folder))
{
}

bool StoreProductReader::wait_before_product()
{
    // The user's longer wait between product pages, for a store that asks for robot checks. It can last
    // minutes: Quit ends it within a tick (delay throws), and so does Stop Build.
    const int seconds = m_product_page_wait ? m_product_page_wait() : 0;
    if (seconds > 0) {
        m_log.lp1("Waiting " + std::to_string(seconds) + " s before the next product page");
    }
    for (int tick = 0; tick < seconds * 100; ++tick) {
        if (m_form.flags().stop_requested) {
            return false;
        }
        m_form.delay(1);
    }
    return seconds <= 0 || !m_form.flags().stop_requested;
}

bool StoreProductReader::read_product(int slot, const std::string& link, const std::filesystem::path& page_folder)
{
    const auto details = page_folder / files::Details;
    const auto details_temp = page_folder / files::DetailsTemp;

    m_store_asks.reset();
    m_may_pass = false;
    m_form.set_panes_visible(false);
    m_log.lp1("Link Navigating Amazon Webbrowser...");
    m_form.flags().page_loaded = false;
    m_browser.set_zoom(0.5);
    int rounds = 0;
    m_browser.navigate(link);
    while (!m_form.flags().page_loaded) {
        m_form.delay(10);
        m_log.lp1("Waiting for webpage to complete loading.. 1");
        if (rounds > MaxLoadingRounds) {
            m_form.message_box("Goto linkagain:");
            m_may_pass = true;
            return false;
        }
        const std::string loading = m_browser.eval_script(page_scripts::BodyMarkup);
        write_snapshot(m_app_folder / files::ProductCheckSnapshot, loading);
        switch (judge_loading_page(loading)) {
        case PageVerdict::NotFound:
            m_log.lp1("Bad link 1");
            return false;
        case PageVerdict::Excluded:
            m_log.lp1("Bad link 2");
            return false;
        case PageVerdict::Fine:
            break;
        }
        if ((m_store_asks = asked_by(recognise_store_page(loading)))) {
            return false;
        }
        ++rounds;
    }
    m_form.delay(200);
    m_log.lp1("Saving html file");
    const std::string loaded = m_browser.eval_script(page_scripts::BodyMarkup);
    write_snapshot(m_app_folder / files::ProductSnapshot, loaded);
    if ((m_store_asks = asked_by(recognise_store_page(loaded)))) {
        return false;
    }

    m_log.lp1("Click the link..");
    m_form.delay(200);
    m_browser.run_script(page_scripts::SiteStripeClick);
    m_form.delay(500);

    m_log.lp1("Capture the link..");
    const std::string markup = m_browser.eval_script(page_scripts::BodyMarkup);
    write_snapshot(m_app_folder / files::ProductLinkSnapshot, markup);
    m_log.lp1("Looking for the link...");
    const auto area = markup.find(ShortLinkArea);
    std::string link_text;
    if (area != std::string::npos) {
        // The text area's text up to its end: the page behind it is in the snapshot, not the log.
        const std::size_t text_start = area + ShortLinkArea.size();
        m_log.lp1("alinky: " + markup.substr(text_start, markup.find('<', text_start) - text_start));
        link_text = short_link(markup);
        if (markup.find('<', area + ShortLinkArea.size()) != std::string::npos) {
            m_log.lp1("Amazon link is: " + link_text);
        }
    }
    if (link_text.empty()) {
        const StorePage page = recognise_product_page(markup);
        if ((m_store_asks = asked_by(page))) {
            return false;
        }
        if (page == StorePage::NotFound) {
            m_log.lp1("The store has no page at this link (page not found): " + link);
        }
        m_may_pass = page != StorePage::NotFound;
        m_log.lp1("No link received, Click, try again..");
        m_form.delay(500);
        return false;
    }

    // The title is made before anything of the slot is written: a page that names no product is
    // rejected, as a page without a short link is, and leaves no line behind.
    const TitleCuts cuts =
        cut_title(markup, m_form.checked(controls::LimitTitleFirstComma), [this] { m_form.do_events(); });
    if (!cuts.title) {
        m_log.lp1("dtitle=" + cuts.logged);
        m_log.lp1("No product title on the page, link passed over");
        m_may_pass = true;
        return false;
    }

    // The slot's lines go into the details files together once the slot is read, so that a run cut off in
    // the middle of a product leaves none of its lines rather than some.
    std::vector<std::string> details_lines;
    std::vector<std::string> details_temp_lines;
    if (const auto name = path_name(link)) {
        m_log.lp1("atitle=" + *name);
        details_lines.push_back(key("patitle", slot) + *name);
        if (name->size() < 5) {
            m_form.message_box("DEBUG-atitle smaller than 5");
        }
    }

    if (cuts.after_comma) {
        details_temp_lines.push_back(key("1-pdtitle", slot) + *cuts.after_comma);
    }
    if (cuts.after_words) {
        details_temp_lines.push_back(key("2-pdtitle", slot) + *cuts.after_words);
    }
    details_lines.push_back(key("pdtitle", slot) + *cuts.title);
    details_temp_lines.push_back(key("3-pdtitle", slot) + *cuts.title);
    m_log.lp1("dtitle=" + cuts.logged);

    m_pictures.download_picture(markup, slot, page_folder);
    if (m_facts_parser && m_product_facts && m_product_facts()) {
        // From the markup already read: the page is not loaded again.
        const ProductFacts facts = facts_from_page(m_facts_parser->parse(markup), *m_facts_parser);
        if (!add_lines(page_folder / files::ProductFacts, product_facts_lines(facts, slot))) {
            return note_write_failure(page_folder / files::ProductFacts);
        }
    }
    details_lines.push_back(key("palinky", slot) + link_text);
    // details.txt last: a slot counts as read once its line is there.
    if (!add_lines(details_temp, details_temp_lines)) {
        return note_write_failure(details_temp);
    }
    if (!add_lines(details, details_lines)) {
        return note_write_failure(details);
    }
    return true;
}

} // namespace qf
