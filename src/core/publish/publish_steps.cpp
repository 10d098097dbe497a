/*
 * Sends finished pages to WordPress, either one by one as a run builds them or in one pass over a
 * folder's pages still marked unpublished. Both ways end in publish_page, which takes the settings
 * afresh, makes a client and a publisher for that one page, and turns the post into a draft when
 * the page has claims left to check. The page's publish record links the two: what one attempt
 * leaves marked unpublished, a later pass picks up. A stop request is read from the form's flags
 * between pages, before requests and during waits.
 */
#include "core/publish/publish_steps.h"

#include "core/claims/page_claims.h"
#include "core/files/write_failure.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"

#include <algorithm>

namespace qf {

namespace fs = std::filesystem;

namespace {

// Ticks of the window's delay in a second.
constexpr int TicksPerSecond = 100;

} // namespace

WordPressAccount wordpress_account(const ExtraSettings& settings)
{
    // The values go in as the settings hold them, blanks included; callers test the three for
    // empty before they use the account.
    return {settings.wordpress_site, settings.wordpress_user, settings.wordpress_password};
}

// The returned function holds a reference to `form`, so the form must outlive the client that
// waits with it.
WaitFor wait_in_window(Form& form)
{
    // A tenth of a second at a time, so that Stop Build ends a wait at once.
    return [&form](std::chrono::seconds wait) {
        // A wait of 2 seconds is 200 ticks, spent in 20 delays of 10. The flag is read before each
        // delay, so a stop costs at most the delay under way, and a wait of zero or less makes no
        // delay at all.
        for (long long ticks = wait.count() * TicksPerSecond; ticks > 0 && !form.flags().stop_requested;
             ticks -= TicksPerSecond / 10) {
            form.delay(static_cast<int>(std::min<long long>(ticks, TicksPerSecond / 10)));
        }
    };
}

PublishResult publish_page(const PublishingParts& parts, const fs::path& page_folder)
{
    // One copy serves the whole page, so a change made in the dialog meanwhile cannot mix two
    // accounts or two statuses in one post.
    const ExtraSettings settings = parts.settings();
    const auto log = [&parts](const std::string& line) { parts.log.lp1(line); };
    log("Publishing to WordPress: " + page_folder.string());
    const WordPressAccount account = wordpress_account(settings);
    if (account.site.empty() || account.user.empty() || account.password.empty()) {
        // Marked, so that "Publish pending pages" finishes it once the settings are complete.
        PublishRecord record = read_publish_record(page_folder).value_or(PublishRecord{});
        // Only the flag changes. The post id, media and slot of an earlier publishing stay in the
        // record, so the next attempt updates that post instead of making a second one.
        record.published = false;
        write_publish_record(page_folder, record);
        PublishResult result;
        result.failure = "the site, user name and application password are not all set (Settings, WordPress...)";
        log("Publishing to WordPress failed: " + result.failure);
        return result;
    }
    WordPressClient client(parts.http, account, wait_in_window(parts.form));
    // The waits end on this flag too; giving it to the client as well keeps a cut wait from being
    // followed by another request.
    client.set_stopped([&parts] { return parts.form.flags().stop_requested; });
    PublishOptions options = publish_options(settings);
    const int held = claims_holding_page(page_folder);
    // Must be worked out before the options are overridden below, because afterwards they would
    // read as a plain draft for a held page. A schedule or a slot counts as going live even when
    // the status is Draft.
    const bool goes_live = options.status != PostStatus::Draft || options.schedule || options.at;
    if (held > 0) {
        // Whatever the settings say: nobody has looked at what the facts do not bear out.
        options.status = PostStatus::Draft;
        // Changing the status is not enough: a schedule or a slot given by hand would still put a
        // date on the post.
        options.schedule.reset();
        options.at.reset();
        log("The page has " + std::to_string(held) + (held == 1 ? " claim" : " claims") +
            " to check (claims.txt): it goes to WordPress as a draft until they are marked checked in the pages "
            "built list");
    }
    options.composer = parts.composer;
    // Calling an empty std::function throws, so the optional keeper is tested first. It gets the
    // slot as text, not as a count of minutes.
    options.first_slot_chosen = [&parts](WallMinute first) {
        if (parts.keep_schedule_first) {
            parts.keep_schedule_first(slot_text(first));
        }
    };
    PagePublisher publisher(client, parts.xml, options, log);
    PublishResult result = publisher.publish(page_folder);
    // A page that was meant to be a draft anyway is finished and stays marked published. For a
    // held page only the record is turned back: the result still says published, so callers count
    // it as a success while the page remains pending.
    if (held > 0 && goes_live && result.published) {
        // Still waiting: "Publish pending pages" puts it up as the settings say once it is marked checked.
        if (auto record = read_publish_record(page_folder)) {
            record->published = false;
            if (!write_publish_record(page_folder, *record)) {
                log("Could not save " + (page_folder / "wordpress-post.txt").string());
            }
        }
    }
    return result;
}

int claims_holding_page(const fs::path& page_folder)
{
    // A count of 0 is an answer too and ends here; only an empty optional leads to the fresh
    // check.
    if (const auto marked = claims_to_check(page_folder)) {
        return *marked;
    }
    // A page built before its texts were checked, or whose claims.txt could not be saved: checked now.
    const auto claims = check_page_folder(page_folder);
    return claims ? static_cast<int>(claims->claims.size()) : 0;
}

FinishedPage PublishingPageAssembly::finish_page(int page_number, const fs::path& page_folder,
                                                 const fs::path& final_output_folder)
{
    // The inner step comes first because publishing reads the import files that it writes.
    FinishedPage finished = m_inner.finish_page(page_number, page_folder, final_output_folder);
    // A page whose import files could not all be written is not built: the run stops on it, nothing is sent.
    if (m.settings().publish_after_each_page && !noted_write_failure()) {
        // A failure does not end the run; its reason travels in the finished page, and an empty
        // text there means success.
        const PublishResult result = publish_page(m, page_folder);
        finished.publish_failure = result.published ? std::string() : result.failure;
    }
    return finished;
}

PendingPagesOutcome publish_pending_pages(const PublishingParts& parts, const fs::path& folder)
{
    PendingPagesOutcome outcome;
    // The list is taken once, so a held page that stays pending after its draft went up is not
    // tried again in this pass.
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
    int done = 0;
    for (const auto& page : pages) {
        if (parts.form.flags().stop_requested) {
            outcome.stopped = true;
            break;
        }
        const std::string count = std::to_string(done + 1) + " of " + std::to_string(outcome.pending);
        // The position counts pages already done, in thousandths: while page 3 of 4 is being sent
        // it is 2 * 1000 / 4 = 500.
        parts.form.show_progress("Publishing page " + count, "Publishing pending page " + count + ": " + page.string(),
                                 done * 1000 / std::max(outcome.pending, 1));
        const PublishResult result = publish_page(parts, page);
        ++done;
        if (result.published) {
            ++outcome.published;
        } else if (parts.form.flags().stop_requested) {
            // The page that the stop cut short is not counted as failed, so the closing message
            // has it among those that wait.
            outcome.stopped = true;
            break;
        } else if (++outcome.failed == 1) {
            // The count equals 1 just once, so later failures add to the number but leave the
            // first reason in place.
            outcome.first_failure = result.failure;
        }
    }
    parts.form.show_progress({}, {}, -1);
    parts.log.lp1(pending_pages_message(outcome));
    return outcome;
}

std::string pending_pages_message(const PendingPagesOutcome& outcome)
{
    // Comes before the other cases because nothing was tried here, and counts of published pages
    // would mislead.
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
    std::string message =
        "Published " + std::to_string(outcome.published) + " of " + std::to_string(outcome.pending) + " pending pages.";
    if (outcome.failed > 0) {
        // The reason is set inside a sentence and gets its full stop here, so failure texts should
        // come without one.
        message += " Not published: " + std::to_string(outcome.failed) + (outcome.failed == 1 ? " page" : " pages") +
                   ", the first because " + outcome.first_failure + ".";
    }
    if (outcome.stopped) {
        // With 5 pending, 2 published and 1 failed, 2 pages wait.
        const int left = outcome.pending - outcome.published - outcome.failed;
        message += " Stopped by Stop Build: " + std::to_string(left) + (left == 1 ? " page waits" : " pages wait") +
                   " to be published.";
    }
    return message;
}

} // namespace qf
