#pragma once

#include "core/files/unfinished_page.h"
#include "core/ports/clock.h"
#include "core/run/run_steps.h"
#include "core/run/run_tally.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class ActivityLog;
struct WriteFailure;
class Browser;
class Form;
struct SessionState;

// How a build run ended.
enum class RunEnd {
    FieldRefused,    // a field the run needs was empty or not as meant: the run did not start, or (the products
                     // per page changed during the run) did not start its next page
    TemplateRefused, // the page template cannot be read as the text it is: the run did not start
    ChatNotLoggedIn,
    ChatPageNotLoaded, // the chat application's start page did not come: offline, or another page
    PostIdNotConfirmed,
    StoreNotLoggedIn,
    NoLinksFound, // the best-seller page gave no product link
    Stopped,
    LinksOnlyDone,
    ChatGaveUp,
    LinksUsedUp,
    EmptyLinkLine,
    AllPagesBuilt,
    WriteFailed, // a working file could not be written: the run stopped and said which and why
};

// The name of a run's folder: the time in the user's time format without ":", then the short date
// without "/", then every blank removed (10:35:12 on 14/12/2023 gives "10351214122023"), made safe
// as a file name.
std::string make_run_name(const Clock& clock, const LocalDateTime& when);

// What a run's closing message box adds when the store asked for robot checks during the run: a blank line
// and "The store asked for N robot checks"; "" for none.
std::string robot_checks_line(int checks);

struct BuildRunParts
{
    Form& form;
    ActivityLog& log;
    Browser& browser;
    const Clock& clock;
    SessionState& session;
    LinkHarvest& harvest;
    ProductReader& products;
    PageTexts& texts;
    PageAssembly& assembly;
    SettingsSave& settings;
    std::string chat_app_address;
    // Whether a page of the chat application is its start page as a signed-in user sees it (the start-page
    // markers of the web chat).
    std::function<bool(std::string_view markup)> chat_start_page;
};

// Build Pages: one whole run from the click to its report. Runs on the window's thread and waits
// only through the form; QuitRequested passes through to the caller.
class BuildRun
{
public:
    explicit BuildRun(BuildRunParts parts) : m(std::move(parts)) {}

    RunEnd run();

    // Filled in while the run goes; kept afterwards for the caller and the tests.
    const std::string& run_name() const { return m_run_name; }
    const std::filesystem::path& run_folder() const { return m_run_folder; }

private:
    bool harvest_loop(RunEnd& end);
    RunEnd page_loop();
    RunEnd report(RunEnd end);
    RunEnd stop_exit();
    RunEnd chat_gave_up_exit(int page);
    // Ends the run when a step noted a file it could not write (the user is told which and why, the page's
    // links go back or stay on record); nullopt when none was noted.
    std::optional<RunEnd> write_failure_exit();
    RunEnd write_failure_exit(const WriteFailure& failure);
    void remove_page_without_products(const std::filesystem::path& page_folder,
                                      const std::filesystem::path& final_output_folder);
    void start_run_folder();
    // ChatGPT Free's check at the start: signed in and loaded, else the end the run takes.
    std::optional<RunEnd> check_free_chat();
    SettledPage settle_cut_off_page();
    void put_back_unfinished_links(const SettledPage& settled);

    BuildRunParts m;
    std::string m_run_name;
    // Import files of this run that a strict XML reader refuses, by name, in the order they were found.
    std::vector<std::string> m_not_well_formed;
    std::filesystem::path m_run_folder;
    // The links whose product page failed for a reason that may pass, put back once this run.
    std::vector<std::string> m_tried_again;
    // Pages of this run whose import files have been written.
    int m_pages_finished = 0;
    // What the pages came to beyond being built (publishing), for the closing message.
    RunTally m_tally;
    // The post id a run cut off in a page would have gone on from (the id before the page it did not finish,
    // or the id of the page it wrote but did not record): continue mode goes on from it.
    std::optional<long long> m_given_back_id;
    LocalDateTime m_start_time;
    std::int64_t m_start_ms = 0;
};

} // namespace qf
