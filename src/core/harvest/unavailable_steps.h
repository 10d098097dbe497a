#pragma once

#include "harvest/run_steps.h"

namespace qf {

class ActivityLog;

// Stand-ins for the steps that this build of the program does not have yet. Each says so in the
// activity log and answers so that the run ends through one of its ordinary exits: the login
// check passes, nothing is harvested, and the first product slot finds no link.
class UnavailableSteps final : public LinkHarvest, public ProductReader, public PageTexts, public PageAssembly,
                               public SettingsSave
{
public:
    explicit UnavailableSteps(ActivityLog& log) : m_log(log) {}

    void begin_run() override {}
    bool check_store_login() override;
    void harvest_links(bool links_only) override;
    bool advance_link_page() override;
    void save_link_table() override;
    std::optional<std::string> take_next_link() override;
    bool read_product(int slot, const std::string& link, const std::filesystem::path& page_folder) override;
    PageTextsOutcome generate_page_texts(const std::filesystem::path& page_folder, const std::string& subject) override;
    void fill_page_template(const std::filesystem::path& page_folder) override;
    void place_pictures(const std::filesystem::path& page_folder, const std::filesystem::path& final_folder) override;
    void finish_page(int page_number, const std::filesystem::path& page_folder,
                     const std::filesystem::path& final_folder) override;
    void save_settings() override;

private:
    void not_available(const char* step);
    ActivityLog& m_log;
};

} // namespace qf
