#include "core/run/build_run.h"

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/files/unfinished_page.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/ports/browser.h"
#include "core/ports/form.h"
#include "core/ports/page_scripts.h"
#include "core/run/activity_log.h"
#include "core/run/log_record.h"
#include "core/run/run_fields.h"
#include "core/run/run_tally.h"
#include "core/run/session_state.h"
#include "core/text/number.h"
#include "core/text/safe_name.h"
#include "core/text/strings.h"

#include <algorithm>

namespace qf {

namespace fs = std::filesystem;

namespace {

constexpr const char* ChatLoginMarker = "justify-center\">Log in";
constexpr const char* ChatPageDoesNotLoad = "The ChatGPT page does not load, please check the connection. Exiting..";
// Looks at the chat page after the first one, 50 ticks apart.
constexpr int ChatStartPagePolls = 10;
constexpr const char* NoLinksOnBestSellerPage =
    "No product links found on the best-seller page, so no page was built. Check that the page loaded in the "
    "browser, that it is a best-seller page (its address goes in \"Amazon Start URL:\"), and that the store "
    "is not asking you to sign in or to prove you are not a robot. amlinks.txt is unchanged.";

// Removes `folder` when nothing is in it; a folder that holds anything stays.
void remove_if_empty(const std::filesystem::path& folder)
{
    // The error_code overloads keep this from throwing. A folder that does not exist sets `error`
    // in is_empty, so it is left alone as well.
    std::error_code error;
    if (std::filesystem::is_empty(folder, error) && !error) {
        std::filesystem::remove(folder, error);
    }
}

void unlock_all(Form& form)
{
    form.unlock_all_buttons();
}

// Whichever way a run ends, its progress bar goes and the log lines go back to the program's log.
class RunClosing
{
public:
    explicit RunClosing(ActivityLog& log) : m_log(log) {}
    ~RunClosing()
    {
        // A destructor does this so that it also happens when QuitRequested passes through run().
        // Calling end_run without an earlier begin_run only sets the target to the program's log
        // again.
        m_log.progress().finished();
        if (LogRecord* record = m_log.record()) {
            record->end_run();
        }
    }
    RunClosing(const RunClosing&) = delete;
    RunClosing& operator=(const RunClosing&) = delete;

private:
    ActivityLog& m_log;
};

} // namespace

std::string make_run_name(const Clock& clock, const LocalDateTime& when)
{
    std::string name = replace_all(clock.time_text(when), ":", "") + replace_all(clock.short_date_text(when), "/", "");
    name = replace_all(std::move(name), " ", "");
    return safe_name_part(name);
}

std::string robot_checks_line(int checks)
{
    // The empty text lets report() append the result without asking first. One check gives "1
    // robot check", three give "3 robot checks".
    if (checks <= 0) {
        return {};
    }
    return "\n\nThe store asked for " + std::to_string(checks) + (checks == 1 ? " robot check" : " robot checks");
}

RunEnd BuildRun::run()
{
    Form& form = m.form;
    const RunClosing closing(m.log);
    if (const auto problem = settle_run_fields(form)) {
        // Nothing has started: no button was locked, no folder made, no page loaded.
        m.log.lp1(problem->message);
        form.message_box(problem->message);
        form.focus_field(problem->field);
        return RunEnd::FieldRefused;
    }
    if (!form.checked(controls::GetLinksOnly)) {
        // Pages made from a template that cannot be read would use up their links for nothing.
        if (const auto problem = m.assembly.template_problem()) {
            m.log.lp1(*problem);
            form.message_box(*problem);
            return RunEnd::TemplateRefused;
        }
    }
    form.lock_all_buttons();
    form.set_enabled(controls::StopBuild, true);
    form.set_enabled(controls::Quit, true);

    if (form.checked(controls::ChatGptFree)) {
        if (const auto end = check_free_chat()) {
            return *end;
        }
    }

    m_start_time = m.clock.now();
    m_not_well_formed.clear();
    m_tried_again.clear();
    // A failure noted outside a run (a snapshot, the settings) is not this run's.
    take_write_failure();
    m_pages_finished = 0;
    m_tally = {};
    m_start_ms = m.clock.monotonic_ms();

    const SettledPage settled = settle_cut_off_page();

    if (!form.checked(controls::GetLinksOnly)) {
        start_run_folder();
        // The id the first page will get: the field holds the last id handed out.
        const std::string question = "PostId Number in wordpress will start at: " +
                                     std::to_string(leading_integer(form.text(controls::PostIdStart)) + 1) +
                                     " is this correct?";
        if (!form.ask_yes_no(question)) {
            form.message_box("Enter the starting Post Id Start number first");
            unlock_all(form);
            return RunEnd::PostIdNotConfirmed;
        }
    }

    m.harvest.begin_run();
    put_back_unfinished_links(settled);
    if (const auto end = write_failure_exit()) {
        return *end;
    }
    FormFlags& flags = form.flags();
    flags.stop_requested = false;
    m.session.chat_wait_seconds = 0;
    m.session.post_id_counter = leading_integer(form.text(controls::PostIdStart));
    flags.continue_pressed = false;
    form.set_panes_visible(false);

    if (!form.checked(controls::ContinueBuild)) {
        m.settings.save_settings();
    }

    if (!m.harvest.check_store_login()) {
        unlock_all(form);
        return RunEnd::StoreNotLoggedIn;
    }

    RunEnd end{};
    if (!harvest_loop(end)) {
        return end;
    }
    return page_loop();
}

std::optional<RunEnd> BuildRun::check_free_chat()
{
    Form& form = m.form;
    m.browser.set_zoom(0.4);
    m.browser.navigate(m.chat_app_address);
    form.delay(100);
    // The application builds its start page by script: it is given a few seconds to show it. A page that
    // did not load (offline, the browser's error page) never does.
    std::string markup;
    for (int polls = 0;; ++polls) {
        markup = m.browser.eval_script(page_scripts::BodyMarkup);
        if (contains(markup, ChatLoginMarker) || m.chat_start_page(markup) || polls >= ChatStartPagePolls) {
            break;
        }
        form.delay(50);
    }
    write_snapshot(m.session.app_folder / files::ChatLoginSnapshot, markup);
    if (contains(markup, ChatLoginMarker)) {
        form.message_box("Not logged in to free version of ChatGPT, signup and login..");
        unlock_all(form);
        return RunEnd::ChatNotLoggedIn;
    }
    if (!m.chat_start_page(markup)) {
        // A chat that changed its start page looks the same here: its markers can be mended in the file.
        m.log.lp1("The chat page shows none of the start-page markers of chat-markers.txt: it did not load, or "
                  "the application changed its page (saved as " +
                  std::string(files::ChatLoginSnapshot) + ")");
        m.log.lp1(ChatPageDoesNotLoad);
        form.message_box(ChatPageDoesNotLoad);
        unlock_all(form);
        return RunEnd::ChatPageNotLoaded;
    }
    return std::nullopt;
}

// A page that an earlier run did not finish (Quit, Stop Build, a crash, a power cut) is settled before the
// post id question: a page whose import files were all written before the cut counts as built, and its id
// is the last one handed out; a page cut off before that gives its id back.
SettledPage BuildRun::settle_cut_off_page()
{
    SettledPage settled = settle_unfinished_page(m.session.app_folder);
    m_given_back_id = settled.post_id_before;
    if (settled.finished) {
        const PageWriting& page = *settled.finished;
        m.log.lp1("Page " + std::to_string(page.page) + " (post id " + std::to_string(page.post_id) +
                  ") of the run that was cut off was written whole: it counts as built");
        // Publishing after each page marks the page unpublished before it begins: a cut in the middle leaves it
        // so, and only the menu's command publishes it now.
        const auto published = read_lines(page.page_file.parent_path() / files::PublishRecord);
        if (published && std::find(published->begin(), published->end(), "state=unpublished") != published->end()) {
            m.log.lp1("It was being published when the run was cut off: it waits in \"Publish pending pages\" "
                      "(Publish menu)");
        }
        // The cut-off run would have gone on from this id: continue mode does.
        m_given_back_id = settled.finished->post_id;
        if (leading_integer(m.form.text(controls::PostIdStart)) < settled.finished->post_id) {
            m.form.set_text(controls::PostIdStart, std::to_string(settled.finished->post_id));
        }
        // Kept while current-page.txt could not be brought up to the page: the next start tries again, and this
        // run stops on the failure before it hands out an id.
        if (!noted_write_failure()) {
            UnfinishedPage(m.session.app_folder).clear();
        }
    }
    return settled;
}

// The links of a page that did not finish go back first in the link list; the record goes once they are
// there.
void BuildRun::put_back_unfinished_links(const SettledPage& settled)
{
    const UnfinishedPage record(m.session.app_folder);
    if (settled.finished) {
        return;
    }
    if (settled.links.empty()) {
        record.clear();
        return;
    }
    const std::string subject = m.form.text(controls::GeneralSubject);
    if (settled.subject && *settled.subject != subject && !m.form.checked(controls::ContinueBuild)) {
        // A harvest of another subject: the links belong to their own subject's list, not to this run's pages.
        // They go into that subject's archive (those it lacks), from which a run of it can take them again.
        const fs::path archive = m.session.app_folder / files::link_archive(safe_name_part(*settled.subject));
        const auto archived = read_lines(archive).value_or(std::vector<std::string>{});
        std::vector<std::string> missing;
        for (const auto& link : settled.links) {
            if (std::find(archived.begin(), archived.end(), link) == archived.end()) {
                missing.push_back(link);
            }
        }
        if (!missing.empty() && !add_lines(archive, missing)) {
            note_write_failure(archive);
            return;
        }
        if (!record.clear()) {
            note_write_failure(record.file());
            return;
        }
        const auto count = settled.links.size();
        m.log.lp1(std::to_string(count) + (count == 1 ? " link" : " links") + " of an unfinished page of \"" +
                  *settled.subject + "\" kept in " + archive.filename().string() + ", not in this run of \"" + subject +
                  "\"");
        return;
    }
    const auto put_back = m.harvest.put_back_first(settled.links);
    if (!put_back) {
        // The links stay on record; a page begun now would take them into its own record and lose them.
        note_write_failure(m.session.app_folder / files::LinkList);
        return;
    }
    if (!record.clear()) {
        note_write_failure(record.file());
        return;
    }
    if (*put_back > 0) {
        m.log.lp1(std::to_string(*put_back) + (*put_back == 1 ? " link" : " links") +
                  " of an unfinished page put back first in amlinks.txt");
    }
}

void BuildRun::start_run_folder()
{
    m_run_name = make_run_name(m.clock, m.clock.now());
    // The products folder is made when missing: without it no page of the run could be written.
    m_run_folder = m.session.app_folder / files::ProductsFolder / m_run_name;
    if (!make_folder(m_run_folder)) {
        note_write_failure(m_run_folder);
    }
    if (LogRecord* record = m.log.record()) {
        record->begin_run(m_run_folder);
    }
    m.log.lp1(m_run_name);
}

// One round per best-seller page; false when the run has ended inside it (`end` says how).
bool BuildRun::harvest_loop(RunEnd& end)
{
    Form& form = m.form;
    for (long long round = 1;; ++round) {
        if (form.checked(controls::GetLinksOnly)) {
            m.log.progress().link_page_started(round, leading_integer(form.text(controls::LinkPageLimit)));
        }
        if (form.checked(controls::ContinueBuild)) {
            // The recorded id is the last page's: the next page gets it plus one. Without a record the
            // field the user confirmed stands.
            const auto recorded = recorded_post_id(m.session.app_folder);
            if (recorded) {
                m.session.post_id_counter = *recorded;
            }
            // A run cut off in a page goes on as it would have: a page cut off before its import files were
            // written gives its id back (the first page gets the id it had), and after a page written whole
            // but not yet recorded the next page gets the id after it.
            if (m_given_back_id && (!recorded || *m_given_back_id >= *recorded)) {
                m.session.post_id_counter = *m_given_back_id;
            }
            if (recorded || m_given_back_id) {
                form.set_text(controls::PostIdStart, std::to_string(m.session.post_id_counter));
            }
            form.set_text(controls::CurrentPage, "1");
        } else {
            m.harvest.harvest_links(form.checked(controls::GetLinksOnly));
            if (const auto failed = write_failure_exit()) {
                end = *failed;
                return false;
            }
            if (form.flags().stop_requested) {
                end = stop_exit();
                return false;
            }
        }
        if (!form.checked(controls::GetLinksOnly)) {
            if (!form.checked(controls::ContinueBuild) && m.harvest.links_harvested() == 0) {
                // Nothing to build from: the pages would only use up what an earlier run left in the list.
                m.log.lp1(NoLinksOnBestSellerPage);
                form.message_box(NoLinksOnBestSellerPage);
                unlock_all(form);
                end = RunEnd::NoLinksFound;
                return false;
            }
            return true;
        }
        if (m.harvest.advance_link_page()) {
            m.harvest.save_link_table();
            unlock_all(form);
            end = RunEnd::LinksOnlyDone;
            return false;
        }
        form.delay(500);
    }
}

RunEnd BuildRun::page_loop()
{
    Form& form = m.form;
    // "Get Links Only" was on at the click and has been turned off since: the run builds pages
    // after all, and they need a folder of their own rather than one outside the products folder.
    if (m_run_folder.empty()) {
        start_run_folder();
    }
    const fs::path final_output_folder = m_run_folder / files::FinalOutputFolder;
    const long long page_count = leading_integer(form.text(controls::PagesToBuild));
    // Read once for the run, never beyond the template's places. A run begun in links-only mode had the field
    // checked by nobody: it is checked here.
    std::string counted_text = form.text(controls::ProductCount);
    const long long slot_count = std::min<long long>(leading_integer(counted_text), files::ProductSlots);
    if (slot_count < 1) {
        const std::string problem = "Product no: of \"" + counted_text + "\" is not a whole number from 1 to " +
                                    std::to_string(files::ProductSlots) +
                                    ". Type how many products each page shows, such as 5.";
        m.log.lp1(problem);
        form.message_box(problem);
        form.focus_field(controls::ProductCount);
        unlock_all(form);
        return RunEnd::FieldRefused;
    }
    m.log.progress().start_pages(page_count);

    for (int page = 1; page <= page_count; ++page) {
        form.set_text(controls::CurrentPage, std::to_string(page));
        m.log.progress().page_started(page);
        const std::string subject = form.text(controls::GeneralSubject);
        const fs::path subject_folder = m_run_folder / safe_name_part(subject);
        const fs::path page_folder = subject_folder / ("page-" + std::to_string(page));

        if (form.flags().stop_requested) {
            return stop_exit();
        }
        for (const fs::path& folder : {subject_folder, page_folder, final_output_folder}) {
            if (!make_folder(folder)) {
                note_write_failure(folder);
            }
        }
        if (const UnfinishedPage record(m.session.app_folder);
            !record.begin_page(m.session.post_id_counter, subject, form.text(controls::AmazonStartUrl))) {
            note_write_failure(record.file());
        }
        // The page's files of an earlier try go, so that nothing of it is taken for this page's.
        for (const fs::path& file : {page_folder / files::Details, page_folder / files::Output,
                                     page_folder / files::ProductFacts, m.session.app_folder / files::LinkListTemp}) {
            if (!remove_file(file)) {
                note_write_failure(file);
            }
        }
        if (const auto end = write_failure_exit()) {
            return *end;
        }

        // The count is the run's: one typed since (0 would build pages without products) waits for the next.
        if (const std::string typed = form.text(controls::ProductCount); typed != counted_text) {
            counted_text = typed;
            m.log.lp1("Product no: changed to \"" + typed + "\" during the run: this run goes on with " +
                      std::to_string(slot_count) + (slot_count == 1 ? " product" : " products") +
                      " a page; the change counts from the next run");
        }
        for (int slot = 0; slot < slot_count; ++slot) {
            form.set_text(controls::CurrentProductLink, std::to_string(slot + 1));
            m.log.progress().product_started(slot + 1, slot_count);
            for (;;) {
                if (!m.products.wait_before_product()) {
                    return stop_exit();
                }
                const auto link = m.harvest.take_next_link();
                if (const auto end = write_failure_exit()) {
                    return *end;
                }
                if (!link) {
                    m.log.lp1("1 No more links in AMLINKS.TXT ");
                    form.message_box("No more links in AMLINKS.TXT ");
                    form.do_events();
                    if (slot == 0) {
                        remove_page_without_products(page_folder, final_output_folder);
                    }
                    return report(RunEnd::LinksUsedUp);
                }
                if (link->empty()) {
                    form.do_events();
                    if (slot == 0) {
                        remove_page_without_products(page_folder, final_output_folder);
                    }
                    return report(RunEnd::EmptyLinkLine);
                }
                const bool read = m.products.read_product(slot, *link, page_folder);
                if (const auto end = write_failure_exit()) {
                    return *end;
                }
                if (read) {
                    break;
                }
                // The store asked the user to act instead of showing the product: the link waits first in the
                // list and is opened again once the user has answered, or stays there on Stop Build.
                if (const auto ask = m.products.store_asks()) {
                    const bool answered = m.harvest.hold_link_for_user(*ask, *link);
                    if (const auto end = write_failure_exit()) {
                        return *end;
                    }
                    if (!answered) {
                        return stop_exit();
                    }
                    form.delay(50);
                } else if (m.products.failure_may_pass() &&
                           std::find(m_tried_again.begin(), m_tried_again.end(), *link) == m_tried_again.end()) {
                    // A slow page, a bar that did not show its link: the product is not lost for it. It is tried
                    // once more, after the links that the page's other places take.
                    m_tried_again.push_back(*link);
                    m.log.lp1("The product page may come whole later: its link is tried again after the page's "
                              "other links: " +
                              *link);
                    m.harvest.put_back_later(*link, static_cast<std::size_t>(slot_count - slot - 1));
                    if (const auto end = write_failure_exit()) {
                        return *end;
                    }
                } else {
                    if (m.products.failure_may_pass()) {
                        m.log.lp1("The product page failed a second time: its link is dropped: " + *link);
                    }
                    m.harvest.link_rejected(*link);
                    if (const auto end = write_failure_exit()) {
                        return *end;
                    }
                }
            }
            form.delay(50);
            if (form.flags().stop_requested) {
                return stop_exit();
            }
        }
        m.log.lp1("Completed building Amazon Links..");

        const PageTextsOutcome texts = m.texts.generate_page_texts(page_folder, subject);
        // A reply that could not be stored makes no complete page: the run ends here, whatever came after.
        if (const auto end = write_failure_exit()) {
            return *end;
        }
        switch (texts) {
        case PageTextsOutcome::Stopped:
            return stop_exit();
        case PageTextsOutcome::ChatGaveUp:
            return chat_gave_up_exit(page);
        case PageTextsOutcome::Complete:
            break;
        }

        m.assembly.fill_page_template(page_folder);
        m.assembly.place_pictures(page_folder, final_output_folder);
        if (const auto end = write_failure_exit()) {
            return *end;
        }
        FinishedPage finished = m.assembly.finish_page(page, page_folder, final_output_folder);
        if (const auto end = write_failure_exit()) {
            return *end;
        }
        ++m_pages_finished;
        m_tally.add_page(finished);
        const std::string import_name = files::numbered_import(page);
        m.log.progress().page_built({page, m.session.post_id_counter, final_output_folder / import_name,
                                     std::find(finished.not_well_formed.begin(), finished.not_well_formed.end(),
                                               import_name) == finished.not_well_formed.end(),
                                     page_folder});
        for (auto& name : finished.not_well_formed) {
            if (std::find(m_not_well_formed.begin(), m_not_well_formed.end(), name) == m_not_well_formed.end()) {
                m_not_well_formed.push_back(std::move(name));
            }
        }
        if (!write_current_page(m.session.app_folder, page, m.session.post_id_counter)) {
            // The page is built, but its post id is not recorded: the record stays, and the next start, which
            // finds the page in its master file, records the id so that it is not handed out again.
            note_write_failure(m.session.app_folder / files::CurrentPage);
            return *write_failure_exit();
        }
        // The page is written and recorded: its links are used for good.
        if (const UnfinishedPage record(m.session.app_folder); !record.clear()) {
            note_write_failure(record.file());
            return *write_failure_exit();
        }
        m.log.lp1("Completed building page");
    }
    return report(RunEnd::AllPagesBuilt);
}

// A page that ends before its first product was read leaves no folder behind, nor a subject or output
// folder that only it would have filled. The run folder stays with its run log.
void BuildRun::remove_page_without_products(const std::filesystem::path& page_folder,
                                            const std::filesystem::path& final_output_folder)
{
    std::error_code error;
    // The page folder must go first, since the subject folder can only be empty without it. The
    // output folder is made anew for each page, so it is considered only while no page is
    // finished.
    std::filesystem::remove_all(page_folder, error);
    remove_if_empty(page_folder.parent_path());
    if (m_pages_finished == 0) {
        remove_if_empty(final_output_folder);
    }
}

// The chat back-end gave up and has told the user why: the run ends as Stop Build ends it, the page unbuilt,
// and its links go back first in the link list at once, for the next run of any mode.
RunEnd BuildRun::chat_gave_up_exit(int page)
{
    put_back_unfinished_links(settle_unfinished_page(m.session.app_folder));
    std::string line =
        "The chat gave no texts for page " + std::to_string(page) + ": the run has ended, the page was not built";
    if (m_pages_finished > 0) {
        line += " (" + std::to_string(m_pages_finished) + (m_pages_finished == 1 ? " page" : " pages") +
                " built before it in " + m_run_name + ")";
    }
    m.log.lp1(line);
    m.form.delay(50);
    unlock_all(m.form);
    return RunEnd::ChatGaveUp;
}

RunEnd BuildRun::stop_exit()
{
    // The shared way out for a stop in either loop. It shows no message box and no totals;
    // finished pages stay on disk.
    m.log.lp1("Stop build exited..");
    unlock_all(m.form);
    return RunEnd::Stopped;
}

std::optional<RunEnd> BuildRun::write_failure_exit()
{
    if (!noted_write_failure()) {
        return std::nullopt;
    }
    return write_failure_exit(*take_write_failure());
}

RunEnd BuildRun::write_failure_exit(const WriteFailure& failure)
{
    const std::string message = failure.message();
    m.log.lp1(message + " (" + failure.file.string() + ")");
    m.form.message_box(message);
    take_write_failure();
    // The page in progress is settled as the next start would: judged by its files. One whose import files are
    // not all written is not built: the import files it wrote go, its post id is given back, and its links go
    // back first in the list now when the list takes them, otherwise they stay on record for the next run.
    const UnfinishedPage record(m.session.app_folder);
    const SettledPage settled = settle_unfinished_page(m.session.app_folder);
    if (settled.finished) {
        if (!noted_write_failure()) {
            record.clear();
        }
    } else {
        if (settled.post_id_before) {
            m.session.post_id_counter = *settled.post_id_before;
            m.form.set_text(controls::PostIdStart, std::to_string(*settled.post_id_before));
        }
        const auto put_back =
            settled.links.empty() ? std::optional<std::size_t>(0) : m.harvest.put_back_first(settled.links);
        if (put_back && record.clear()) {
            if (!settled.links.empty()) {
                m.log.lp1(std::to_string(settled.links.size()) + (settled.links.size() == 1 ? " link" : " links") +
                          " of the page put back first in amlinks.txt");
            }
        } else {
            m.log.lp1("The page's links stay in " + record.file().string() + " for the next run");
        }
    }
    take_write_failure();
    return report(RunEnd::WriteFailed);
}

RunEnd BuildRun::report(RunEnd end)
{
    Form& form = m.form;
    const double minutes = static_cast<double>(m.clock.monotonic_ms() - m_start_ms) / 1000.0 / 60.0;
    m.log.lp1(plain_number_text(minutes));
    m.log.lp1("Started: " + m.clock.time_text(m_start_time) + "  Finished: " + m.clock.time_text(m.clock.now()));
    m.log.lp1("Completed");
    // The pages whose import files were written, not the page that was in progress.
    std::string message = "Completed Built " + std::to_string(m_pages_finished) + " Pages in " + m_run_name;
    message += robot_checks_line(m.harvest.robot_checks());
    message += closing_lines(m_tally);
    if (!m_not_well_formed.empty()) {
        // The user must know before importing that the importer would drop these files.
        message += "\n\nNot well-formed XML, the importer would drop these files:";
        for (const auto& name : m_not_well_formed) {
            message += "\n" + name;
        }
    }
    form.message_box(message);
    form.set_text(controls::CurrentPage, "0");
    form.delay(50);
    unlock_all(form);
    return end;
}

} // namespace qf
