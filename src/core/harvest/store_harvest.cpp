#include "core/harvest/store_harvest.h"

#include "core/files/line_file.h"
#include "core/files/unfinished_page.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/harvest/store_page.h"
#include "core/ports/browser.h"
#include "core/ports/form.h"
#include "core/ports/html_links.h"
#include "core/ports/page_scripts.h"
#include "core/run/activity_log.h"
#include "core/run/build_run.h"
#include "core/text/number.h"
#include "core/text/strings.h"

namespace qf {

StoreHarvest::StoreHarvest(Form& form, ActivityLog& log, Browser& browser, const HtmlLinks& parser,
                           std::filesystem::path app_folder)
    : m_form(form), m_log(log), m_browser(browser), m_parser(parser), m_files{std::move(app_folder)},
      m_store_wait(form, log)
{
}

void StoreHarvest::begin_run()
{
    m_table.clear();
    m_link_page = 0;
    m_pages_read = 0;
    m_list_cleared = false;
    m_kept_first.clear();
    m_store_wait.begin_run();
}

std::optional<std::size_t> StoreHarvest::put_back_first(const std::vector<std::string>& links)
{
    const auto put_back = m_files.put_back_first(links);
    if (put_back) {
        for (const auto& link : links) {
            if (m_table.add(link)) {
                m_kept_first.push_back(link);
            }
        }
    }
    return put_back;
}

void StoreHarvest::link_rejected(const std::string& link)
{
    if (const UnfinishedPage record(m_files.app_folder); !record.drop_link(link)) {
        note_write_failure(record.file());
    }
}

bool StoreHarvest::put_back_later(const std::string& link, std::size_t after)
{
    return m_files.put_back_after(link, after) || note_write_failure(m_files.list());
}

bool StoreHarvest::check_store_login()
{
    m_browser.set_zoom(0.5);
    m_browser.navigate(m_form.text(controls::AmazonStartUrl));
    m_form.delay(50);
    const std::string markup = m_browser.eval_script(page_scripts::BodyMarkup);
    write_snapshot(m_files.app_folder / files::ProductLinkSnapshot, markup);
    // The same rule as for a product page, so that a store in any language is read alike.
    if (greets_signed_out_visitor(markup)) {
        m_log.lp1("You're not logged in, please log in now");
        m_form.message_box("You're not logged in, please log in now");
        m_form.unlock_all_buttons();
        return false;
    }
    m_log.lp1("Log in detected");
    m_link_page = 1;
    return true;
}

void StoreHarvest::ensure_page_parameter()
{
    const std::string start = m_form.text(controls::AmazonStartUrl);
    if (!contains(start, "&page=")) {
        m_form.set_text(controls::AmazonStartUrl, start + "&page=");
    }
}

// Ends at Continue, or at Stop Build: the run then ends without reading the page.
void StoreHarvest::wait_for_continue()
{
    m_form.delay(50);
    m_form.set_enabled(controls::Continue, true);
    m_form.set_continue_highlight(true);
    const RunProgress::Waiting waiting(m_log.progress(), RunWait::Continue);
    m_log.lp1("Scroll the browser screen to load more items...");
    m_log.lp1("Then press Continue");
    while (!m_form.flags().continue_pressed && !m_form.flags().stop_requested) {
        m_form.delay(10);
    }
    m_form.set_enabled(controls::Continue, false);
    m_form.set_continue_highlight(false);
}

std::string StoreHarvest::open_best_seller_page(bool links_only)
{
    m_log.lp1("Navigating Amazon Webbrowser...");
    m_browser.set_zoom(0.5);
    if (links_only) {
        ensure_page_parameter();
        m_browser.navigate(m_form.text(controls::AmazonStartUrl) + std::to_string(m_link_page));
    } else {
        m_browser.navigate(m_form.text(controls::AmazonStartUrl));
        wait_for_continue();
        if (m_form.flags().stop_requested) {
            return {}; // Stop Build during the wait: the page is not read
        }
    }

    m_log.lp1("Saving html file");
    std::string markup = m_browser.eval_script(page_scripts::BodyMarkup);
    write_snapshot(m_files.app_folder / files::BestSellerSnapshot, markup);
    return markup;
}

void StoreHarvest::harvest_links(bool links_only)
{
    std::string markup = open_best_seller_page(links_only);
    if (m_form.flags().stop_requested) {
        return;
    }
    // A robot check or the sign-in page instead of the best-seller page: the user answers it in the browser
    // pane and the same page is opened again; its links are never lost for want of the page.
    for (StorePage page = recognise_store_page(markup); page == StorePage::RobotCheck || page == StorePage::SignInPage;
         page = recognise_store_page(markup)) {
        if (!m_store_wait.wait_for_user(page == StorePage::RobotCheck ? StoreAsk::RobotCheck : StoreAsk::SignIn)) {
            return; // Stop Build: the run ends after this page, as it does after any harvested page
        }
        if (links_only) {
            m_form.delay(500); // the wait between best-seller pages
        }
        markup = open_best_seller_page(links_only);
        if (m_form.flags().stop_requested) {
            return;
        }
    }
    ++m_pages_read;

    const auto accepted = accept_links(m_parser, markup, m_form.text(controls::AmazonCountry), m_table);
    // The list of an earlier run goes only once this run has links to put in its place: a page that did
    // not load or listed no product leaves it as it was.
    // The page's links are added to the list and the archive in one write each, so that a cut leaves each
    // file with all of them or none.
    for (const auto& link : accepted) {
        m_log.lp1(link);
    }
    bool list_saved = true;
    if (!m_list_cleared && !accepted.empty()) {
        // The links of an unfinished page put back at the start stay first.
        std::vector<std::string> lines = m_kept_first;
        lines.insert(lines.end(), accepted.begin(), accepted.end());
        list_saved = write_lines(m_files.list(), lines);
        m_list_cleared = true;
    } else if (!accepted.empty()) {
        list_saved = add_lines(m_files.list(), accepted);
    }
    if (!list_saved) {
        // The run stops on it: pages built from an earlier list would not be this subject's.
        note_write_failure(m_files.list());
    }
    const auto archive = m_files.archive(m_form.text(controls::GeneralSubject));
    const bool archive_saved = accepted.empty() || add_lines(archive, accepted);
    if (!archive_saved) {
        // The links are in the list all the same; the archive is the subject's copy of them.
        m_log.lp1("Could not save " + archive.string() + ": " + write_failure_reason(last_write_error()));
    }
}

std::vector<std::string> StoreHarvest::accept_links(const HtmlLinks& parser, std::string_view markup,
                                                    std::string_view store_host, LinkTable& table)
{
    std::vector<std::string> accepted;
    for (const auto& address : parser.anchor_addresses(markup)) {
        std::string link = normalise_link(address, store_host);
        if (is_product_link(link) && table.add(link)) {
            accepted.push_back(std::move(link));
        }
    }
    return accepted;
}

bool StoreHarvest::advance_link_page()
{
    ensure_page_parameter();
    ++m_link_page;
    m_log.lp1("Grab links only page: " + std::to_string(m_link_page));
    return m_link_page > leading_integer(m_form.text(controls::LinkPageLimit));
}

void StoreHarvest::save_link_table()
{
    if (links_harvested() == 0) {
        // Nothing to put in place of the saved links: they stay for the next run.
        const std::string nothing = "No product links found on the " + std::to_string(m_pages_read) +
                                    " best-seller pages; amlinks.txt is unchanged";
        m_log.lp1(nothing);
        m_form.message_box(nothing);
        m_form.unlock_all_buttons();
        return;
    }
    // Replaced whole: a cut leaves the earlier list or the new one.
    if (write_lines(m_files.list(), m_table.links())) {
        m_log.lp1(std::to_string(m_table.links().size()) + " links saved to amlinks.txt");
        m_log.lp1("Links saved, links Completed..");
        m_form.message_box("Links saved, links Completed.." + robot_checks_line(robot_checks()));
    } else {
        // The links are gone with the run when they cannot be kept: say so instead of reporting them saved.
        const std::string failure =
            "Could not save " + m_files.list().string() + ": " + write_failure_reason(last_write_error());
        m_log.lp1(failure);
        m_form.message_box(failure);
    }
    m_form.unlock_all_buttons();
}

std::optional<std::string> StoreHarvest::take_next_link()
{
    auto link = m_files.take_next_link();
    if (link && !link->empty()) {
        m_store_wait.product_opened();
    }
    return link;
}

bool StoreHarvest::hold_link_for_user(StoreAsk ask, const std::string& link)
{
    // Back first in the list before the wait, so that Quit meanwhile leaves it there too.
    if (!m_files.put_back(link)) {
        // It stays on record, and the run stops on the failure rather than wait for the user.
        return note_write_failure(m_files.list());
    }
    return m_store_wait.wait_for_user(ask);
}

} // namespace qf
