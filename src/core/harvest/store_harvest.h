#pragma once

#include "core/harvest/link_list.h"
#include "core/harvest/store_check_wait.h"
#include "core/run/run_steps.h"

namespace qf {

class ActivityLog;
class Browser;
class Form;
class HtmlLinks;

// The best-seller page and the link list: the store login check, the harvest of one best-seller
// page (with the hand-off to the user in a normal run, numbered pages in links-only mode), and
// the link list that the page loop consumes.
class StoreHarvest final : public LinkHarvest
{
public:
    StoreHarvest(Form& form, ActivityLog& log, Browser& browser, const HtmlLinks& parser,
                 std::filesystem::path app_folder);

    void begin_run() override;
    bool check_store_login() override;
    void harvest_links(bool links_only) override;
    bool advance_link_page() override;
    void save_link_table() override;
    std::optional<std::string> take_next_link() override;
    bool hold_link_for_user(StoreAsk ask, const std::string& link) override;
    int robot_checks() const override { return m_store_wait.robot_checks(); }
    std::optional<std::size_t> put_back_first(const std::vector<std::string>& links) override;
    void link_rejected(const std::string& link) override;
    bool put_back_later(const std::string& link, std::size_t after) override;

    int link_page() const { return m_link_page; }
    std::size_t links_harvested() const override { return m_table.links().size() - m_kept_first.size(); }
    const LinkTable& table() const { return m_table; }

    // The links of one best-seller page's markup as the harvest accepts them, in order, the table
    // growing with them. Shared with the diagnostics program.
    static std::vector<std::string> accept_links(const HtmlLinks& parser, std::string_view markup,
                                                 std::string_view store_host, LinkTable& table);

private:
    void wait_for_continue();
    std::string open_best_seller_page(bool links_only);
    void ensure_page_parameter();

    Form& m_form;
    ActivityLog& m_log;
    Browser& m_browser;
    const HtmlLinks& m_parser;
    LinkFiles m_files;
    LinkTable m_table;
    StoreCheckWait m_store_wait;
    int m_link_page = 0;
    // Best-seller pages whose markup this run has read.
    int m_pages_read = 0;
    bool m_list_cleared = false;
    // The links of an unfinished page put back at the start of this run: the list of an earlier run goes,
    // but these stay first in it.
    std::vector<std::string> m_kept_first;
};

} // namespace qf
