#include "core/publish/publish_steps.h"

#include "core/files/write_failure.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"

namespace qf {

namespace fs = std::filesystem;

namespace {

// Ticks of the window's delay in a second.
constexpr int TicksPerSecond = 100;

} // namespace

WordPressAccount wordpress_account(const ExtraSettings& settings)
{
    return {settings.wordpress_site, settings.wordpress_user, settings.wordpress_password};
}

WaitFor wait_in_window(Form& form)
{
    return [&form](std::chrono::seconds wait) { form.delay(static_cast<int>(wait.count()) * TicksPerSecond); };
}

PublishResult publish_page(const PublishingParts& parts, const fs::path& page_folder)
{
    const ExtraSettings settings = parts.settings();
    const auto log = [&parts](const std::string& line) { parts.log.lp1(line); };
    log("Publishing to WordPress: " + page_folder.string());
    const WordPressAccount account = wordpress_account(settings);
    if (account.site.empty() || account.user.empty() || account.password.empty()) {
        // Marked, so that "Publish pending pages" finishes it once the settings are complete.
        PublishRecord record = read_publish_record(page_folder).value_or(PublishRecord{});
        record.published = false;
        write_publish_record(page_folder, record);
        PublishResult result;
        result.failure = "the site, user name and application password are not all set (Settings, WordPress...)";
        log("Publishing to WordPress failed: " + result.failure);
        return result;
    }
    WordPressClient client(parts.http, account, wait_in_window(parts.form));
    PublishOptions options = publish_options(settings);
    options.first_slot_chosen = [&parts](WallMinute first) {
        if (parts.keep_schedule_first) {
            parts.keep_schedule_first(slot_text(first));
        }
    };
    PagePublisher publisher(client, parts.xml, options, log);
    return publisher.publish(page_folder);
}

FinishedPage PublishingPageAssembly::finish_page(int page_number, const fs::path& page_folder,
                                                 const fs::path& final_output_folder)
{
    FinishedPage finished = m_inner.finish_page(page_number, page_folder, final_output_folder);
    // A page whose import files could not all be written is not built: the run stops on it, nothing is sent.
    if (m.settings().publish_after_each_page && !noted_write_failure()) {
        publish_page(m, page_folder);
    }
    return finished;
}

PendingPagesOutcome publish_pending_pages(const PublishingParts& parts, const fs::path& folder)
{
    PendingPagesOutcome outcome;
    const auto pages = pending_pages(folder);
    outcome.pending = static_cast<int>(pages.size());
    const WordPressAccount account = wordpress_account(parts.settings());
    if (account.site.empty() || account.user.empty() || account.password.empty()) {
        // Every page would fail alike: the pages stay marked as they are.
        outcome.no_account = true;
        parts.log.lp1(pending_pages_message(outcome));
        return outcome;
    }
    parts.log.lp1("Pending pages to publish: " + std::to_string(outcome.pending));
    for (const auto& page : pages) {
        if (publish_page(parts, page).published) {
            ++outcome.published;
        }
    }
    parts.log.lp1(pending_pages_message(outcome));
    return outcome;
}

std::string pending_pages_message(const PendingPagesOutcome& outcome)
{
    if (outcome.no_account) {
        const std::string waiting = outcome.pending == 0 ? std::string("No page is waiting to be published.")
                                    : outcome.pending == 1
                                        ? std::string("1 page is waiting to be published.")
                                        : std::to_string(outcome.pending) + " pages are waiting to be published.";
        return "No WordPress site is set up: choose Settings > WordPress..., fill in the site address, the user "
               "name and the application password, and press OK. " +
               waiting;
    }
    if (outcome.pending == 0) {
        return "No page is waiting to be published: every page marked unpublished has been published (pages "
               "built with publishing off are never marked).";
    }
    return "Published " + std::to_string(outcome.published) + " of " + std::to_string(outcome.pending) +
           " pending pages.";
}

} // namespace qf
