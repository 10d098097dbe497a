#pragma once

#include "core/publish/page_publisher.h"
#include "core/run/run_steps.h"
#include "core/settings/extra_settings.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qf {

class ActivityLog;
class Form;
class HttpClient;
class XmlReader;

struct PublishingParts
{
    Form& form;
    ActivityLog& log;
    HttpClient& http;
    // Reads a page's import file back.
    const XmlReader& xml;
    // The settings at the moment of publishing (the WordPress dialog may change them between pages).
    std::function<ExtraSettings()> settings;
    // Keeps the first slot ("YYYY-MM-DD HH:MM") that a schedule without one was given at its first post.
    std::function<void(const std::string& first_slot)> keep_schedule_first = {};
    // Makes the wide featured image of a page with copies of its pictures; none: the top pick's picture.
    const PictureComposer* composer = nullptr;
};

// The account the settings name.
WordPressAccount wordpress_account(const ExtraSettings& settings);

// Waits through the window's delay, so that the window stays alive and Quit ends a wait at once.
WaitFor wait_in_window(Form& form);

// The claims of a page's texts that hold it back from going live: those of its claims.txt unless marked
// checked; for a page without claims.txt, those the check finds now. 0 when none.
int claims_holding_page(const std::filesystem::path& page_folder);

// Publishes one page with the settings, logging what it does; a page that fails is left marked unpublished.
// A page with claims to check goes up as a draft whatever the settings say, and stays marked unpublished when
// the settings would have published or scheduled it, so that "Publish pending pages" finishes it once checked.
PublishResult publish_page(const PublishingParts& parts, const std::filesystem::path& page_folder);

// The page steps of a run with "Publish to WordPress after each page": each page, once its import files are
// written, is published. A page that cannot be published stays unpublished and the run goes on. With the
// setting off the steps are the inner ones, untouched.
class PublishingPageAssembly final : public PageAssembly
{
public:
    PublishingPageAssembly(PageAssembly& inner, PublishingParts parts) : m_inner(inner), m(std::move(parts)) {}

    std::optional<std::string> template_problem() const override { return m_inner.template_problem(); }
    void fill_page_template(const std::filesystem::path& page_folder) override
    {
        m_inner.fill_page_template(page_folder);
    }
    void place_pictures(const std::filesystem::path& page_folder,
                        const std::filesystem::path& final_output_folder) override
    {
        m_inner.place_pictures(page_folder, final_output_folder);
    }
    FinishedPage finish_page(int page_number, const std::filesystem::path& page_folder,
                             const std::filesystem::path& final_output_folder) override;

private:
    PageAssembly& m_inner;
    PublishingParts m;
};

struct PendingPagesOutcome
{
    int pending = 0;
    int published = 0;
    // The site, user name or application password is not set: nothing was tried.
    bool no_account = false;
    // Pages tried and not published, and why the first one was not.
    int failed = 0;
    std::string first_failure;
    // Stop Build ended the publishing: the pages not reached (and the one it cut short) stay pending.
    bool stopped = false;
};

// "Publish pending pages": publishes every page at or below `folder` that is marked unpublished, once the
// settings name a whole account, counting the pages in the progress bar; Stop Build (StopRequested) ends it
// between requests and within a tenth of a second of a wait. The log ends with what the user is told.
PendingPagesOutcome publish_pending_pages(const PublishingParts& parts, const std::filesystem::path& folder);

// What the user is told when "Publish pending pages" has run.
std::string pending_pages_message(const PendingPagesOutcome& outcome);

} // namespace qf
