#include "core/run/build_run.h"

#include "core/chat/web_chat.h"

#include "core/files/current_page.h"
#include "core/files/unfinished_page.h"
#include "core/run/activity_log.h"
#include "core/run/log_record.h"
#include "core/run/run_controls.h"
#include "core/run/session_state.h"

#include "core/files/line_file.h"
#include "core/text/number.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The address is the key by which the fake browser serves a page: tests that switch on the free
// chat must serve markup under this same constant, which make_run also passes to the run.
constexpr const char* ChatAddress = "http://127.0.0.1:1/chat";

// The steps of the other parts, scripted: links come from a queue, products are accepted unless
// listed as rejected, and finish_page settles the post id as the import-file step does.
class ScriptedSteps final : public LinkHarvest,
                            public ProductReader,
                            public PageTexts,
                            public PageAssembly,
                            public SettingsSave
{
public:
    // Keeps references, so the form, log and session must outlive this object; RunFixture ensures
    // that by declaring them before it.
    ScriptedSteps(Form& form, ActivityLog& log, SessionState& session) : m_form(form), m_log(log), m_session(session) {}

    // --- script ---
    bool signed_in = true;
    // An entry holding an empty string plays an empty line in the link list, which is a different
    // ending from a queue that has run out, where take_next_link returns nullopt.
    std::deque<std::optional<std::string>> links;
    // A link listed here fails at each read and is reported as not worth retrying, unlike the
    // links in passing_failures, whose count runs down.
    std::set<std::string> rejected;
    // Links whose product page fails for a reason that may pass, and how many times it does.
    std::map<std::string, int> passing_failures;
    // Links the store answers with a robot check or its sign-in (once each), and the user's answer to each
    // wait: true Continue, false Stop Build (Continue when none is left).
    std::map<std::string, StoreAsk> asks;
    // Answers are used from the front, one for each time the store asks, whichever kind of
    // question it was.
    std::deque<bool> user_continues;
    // Lets a test end the run in the text step of a chosen page, after that page's products have
    // been read.
    std::map<int, PageTextsOutcome> outcomes; // by page number, Complete when absent
    // Runs inside harvest_links after the call is recorded, which makes it the place to press Stop
    // or switch a mode off in mid-harvest.
    std::function<void()> on_harvest;
    // The links the harvest reports found; the queued links when unset.
    std::optional<std::size_t> harvested;
    // Called before the read's result is decided and before the product is added to details.txt,
    // so a hook sees the window and the files as they are while the product is being read.
    std::function<void(int slot, const std::string& link)> on_read;
    // Called once the new post id is in the form, so a stop requested here takes effect after a
    // finished page.
    std::function<void(int page)> on_finish;
    // The user's wait before each product; true (waited out) when unset.
    std::function<bool()> on_wait;

    // --- record ---
    std::vector<std::string> calls;
    // Stays 0 until check_store_login succeeds and sets it to 1; the links-only call record shows
    // this number.
    int link_page = 0;
    // Counts the calls of save_link_table, which writes no file here, so a test can tell that the
    // table was saved exactly once.
    int saved_links = 0;
    // One entry for each call of put_back_first, holding the full list it was given, including
    // links that were already queued and so were not added again.
    std::vector<std::vector<std::string>> put_back;
    std::vector<std::string> rejected_seen;

    // Only records the call: its place in the list shows that a run refused earlier, for instance
    // at the post id question, never got this far.
    void begin_run() override { calls.push_back("begin_run"); }
    // When signed_in is false this step itself logs, shows the message and unlocks the buttons
    // before returning false. The exit table expects that message once in the dialogs, so a second
    // message box from the run would fail the case.
    bool check_store_login() override
    {
        calls.push_back("check_store_login");
        if (!signed_in) {
            m_log.lp1("You're not logged in, please log in now");
            m_form.message_box("You're not logged in, please log in now");
            m_form.unlock_all_buttons();
            return false;
        }
        link_page = 1;
        return true;
    }
    void harvest_links(bool links_only) override
    {
        // The best-seller page number goes into the record in links-only mode alone, so a test can
        // check which pages were harvested and in what order.
        calls.push_back(links_only ? "harvest_links links-only " + std::to_string(link_page) : "harvest_links");
        if (on_harvest) {
            on_harvest();
        }
    }
    // Reads the queue's size at the moment of the call, so a test that queues no links gets a
    // count of 0, as if the harvest had found nothing. Setting harvested separates the two: the
    // queue can hold old links while the harvest reports none.
    std::size_t links_harvested() const override { return harvested.value_or(links.size()); }
    // Returns true when the limit is passed, and counts up before comparing. With a limit of 3 and
    // a start at page 1 it gives 2 (go on), 3 (go on), 4 (done), so three pages are harvested.
    bool advance_link_page() override
    {
        ++link_page;
        calls.push_back("advance_link_page");
        return link_page > leading_integer(m_form.text(qf::controls::LinkPageLimit));
    }
    void save_link_table() override
    {
        calls.push_back("save_link_table");
        ++saved_links;
        m_log.lp1("Links saved, links Completed..");
        m_form.message_box("Links saved, links Completed..");
    }
    // The link leaves the queue as soon as it is taken, whether or not its product is accepted
    // later; keeping it needs one of the put-back methods or hold_link_for_user.
    std::optional<std::string> take_next_link() override
    {
        if (links.empty()) {
            return std::nullopt;
        }
        auto link = links.front();
        links.pop_front();
        return link;
    }
    // The link goes back to the front before the answer is looked at, so it is still in the list
    // when the user chooses Stop Build; after Continue the same link is the next one taken.
    bool hold_link_for_user(StoreAsk ask, const std::string& link) override
    {
        calls.push_back(std::string(ask == StoreAsk::RobotCheck ? "robot check " : "sign in ") + link);
        links.push_front(link);
        // Counts robot checks but not sign-in requests, and counts the check even when the user
        // then stops the run. The report reads this number through robot_checks.
        robot_check_count += ask == StoreAsk::RobotCheck ? 1 : 0;
        const bool go_on = user_continues.empty() || user_continues.front();
        if (!user_continues.empty()) {
            user_continues.pop_front();
        }
        return go_on;
    }
    int robot_checks() const override { return robot_check_count; }
    // Returns how many links were really added, which can be fewer than it was given: a link whose
    // text is already in the queue is skipped and keeps its place there.
    std::optional<std::size_t> put_back_first(const std::vector<std::string>& back) override
    {
        std::size_t count = 0;
        // Walks from the last link to the first because each push_front lands before the one
        // pushed earlier. Putting back A, B, C before X pushes C, then B, then A, and the queue
        // reads A, B, C, X.
        for (auto at = back.rbegin(); at != back.rend(); ++at) {
            if (std::find(links.begin(), links.end(), std::optional<std::string>(*at)) == links.end()) {
                links.push_front(*at);
                ++count;
            }
        }
        put_back.push_back(back);
        return count;
    }
    void link_rejected(const std::string& link) override { rejected_seen.push_back(link); }
    // Puts the link behind the next links of the queue, as many as after says. With 1, 2, 3, 4
    // queued, putting 0 back after 2 gives 1, 2, 0, 3, 4.
    bool put_back_later(const std::string& link, std::size_t after) override
    {
        calls.push_back("put_back_later " + link + " " + std::to_string(after));
        // The distance is cut to the queue's length, so asking for a place beyond the end appends
        // the link and the iterator stays in range.
        links.insert(links.begin() + static_cast<std::ptrdiff_t>(std::min(after, links.size())), link);
        return true;
    }
    bool failure_may_pass() const override { return m_may_pass; }
    // False stands for Stop Build pressed during the wait; the run must then end without taking a
    // link.
    bool wait_before_product() override { return on_wait ? on_wait() : true; }
    std::optional<StoreAsk> store_asks() const override { return m_asked; }
    // Decides the outcome in a fixed order: a question from the store comes first, then outright
    // rejection, then a failure that may pass, and otherwise success. A link entered in several
    // script fields therefore meets the store's question first and the other outcomes at later
    // reads.
    bool read_product(int slot, const std::string& link, const fs::path& page_folder) override
    {
        calls.push_back("read_product " + std::to_string(slot) + " " + link);
        if (on_read) {
            on_read(slot, link);
        }
        // Forgets the question of an earlier read, otherwise store_asks would still report it
        // after the link was read again without trouble.
        m_asked.reset();
        if (const auto ask = asks.find(link); ask != asks.end()) {
            m_asked = ask->second;
            // Removing the entry makes the store ask once for this link, so the read after the
            // user's Continue goes through to the normal outcome.
            asks.erase(ask);
            return false;
        }
        m_may_pass = false;
        if (rejected.count(link) != 0) {
            return false;
        }
        if (const auto passing = passing_failures.find(link);
            passing != passing_failures.end() && passing->second > 0) {
            // Counts down to 0 and leaves the entry there. A link scripted with 1 fails at its
            // first read and is accepted at its second; with 2 it fails both times.
            --passing->second;
            m_may_pass = true;
            return false;
        }
        // Only an accepted product writes a line, so details.txt lists the links in the order of
        // the page's slots, with slot 0 as "palinky0=". Tests read this file to learn which link
        // ended up where.
        append_line(page_folder / "details.txt", "palinky" + std::to_string(slot) + "=" + link);
        return true;
    }
    PageTextsOutcome generate_page_texts(const fs::path& page_folder, const std::string& subject) override
    {
        const int page = page_number_of(page_folder);
        calls.push_back("generate_page_texts " + std::to_string(page) + " " + subject);
        const auto found = outcomes.find(page);
        return found == outcomes.end() ? PageTextsOutcome::Complete : found->second;
    }
    void fill_page_template(const fs::path& page_folder) override
    {
        calls.push_back("fill_page_template " + std::to_string(page_number_of(page_folder)));
    }
    void place_pictures(const fs::path& page_folder, const fs::path& final_folder) override
    {
        // Records the name of the output folder and not its path, because the path differs with
        // each temporary app folder.
        calls.push_back("place_pictures " + std::to_string(page_number_of(page_folder)) + " " +
                        final_folder.filename().string());
    }
    // Moves the counter first and then uses it: with the session at 250 the page gets 251. The run
    // must therefore hand over the id before the one it wants the page to have.
    FinishedPage finish_page(int page_number, const fs::path&, const fs::path&) override
    {
        calls.push_back("finish_page " + std::to_string(page_number));
        ++m_session.post_id_counter;
        // The form shows the id just used, not the next free one. A following run in the same
        // window starts from this field, so both places have to agree.
        m_form.set_text(qf::controls::PostIdStart, std::to_string(m_session.post_id_counter));
        finished_ids.push_back(m_session.post_id_counter);
        if (on_finish) {
            on_finish(page_number);
        }
        const auto found = not_well_formed.find(page_number);
        return found == not_well_formed.end() ? FinishedPage{} : FinishedPage{found->second};
    }
    // The files that finish_page reports not well-formed, by page number.
    std::map<int, std::vector<std::string>> not_well_formed;

    // Writes page "0" with the id now in the form, so current-page.txt exists after a run that
    // saved its settings even if that run built no page.
    void save_settings() override
    {
        calls.push_back("save_settings");
        write_lines(m_session.app_folder / "current-page.txt", {"0", m_form.text(qf::controls::PostIdStart)});
    }

    std::vector<long long> finished_ids;

    // Counts by the start of the recorded text. A search for "read_product 1" would also match
    // slot 10, which is why callers that mean one slot keep the space after the number.
    int count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

private:
    // Takes the number after the first dash, so "page-12" gives 12. The folder name must have that
    // form: a name with no digits after the dash makes std::stoi throw and fails the test.
    static int page_number_of(const fs::path& page_folder)
    {
        const std::string name = page_folder.filename().string();
        return std::stoi(name.substr(name.find('-') + 1));
    }

    Form& m_form;
    ActivityLog& m_log;
    SessionState& m_session;
    // Holds the store's question from the latest read and is empty when that read met none; the
    // run asks for it through store_asks.
    std::optional<StoreAsk> m_asked;
    bool m_may_pass = false;
    int robot_check_count = 0;
};

// One window, one app folder and the scripted steps, ready to run.
struct RunFixture
{
    // Members are built in the order they are declared, and later ones use earlier ones: the form
    // needs the clock, the log the form, the browser the form's flags, the session the app path,
    // and the steps the form, log and session. Moving a line up past one it depends on would use
    // an object before it exists.
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    SessionState session{app.path()};
    ScriptedSteps steps{form, log, session};

    RunFixture()
    {
        form.set_checked(qf::controls::ChatGptApi, true); // the completion API: no chat pre-check unless a test asks
        fs::create_directory(app / "products");
    }

    // The numbering goes on across calls, so add_links(2) followed by add_links(5) queues
    // Product-0 to Product-1 and then Product-2 to Product-6. Links have to differ because
    // put_back_first and the script fields tell them apart by their text.
    void add_links(int count, const std::string& prefix = "https://www.amazon.com/Product-")
    {
        for (int i = 0; i < count; ++i) {
            steps.links.push_back(prefix + std::to_string(links_added++) + "/dp/B0EXAMPLE");
        }
    }

    // The same steps object fills five places, one for each interface, so a link taken by the
    // reading part is gone for the harvesting part too. The last argument is the test for the
    // chat's start page, here the real marker search.
    BuildRun make_run()
    {
        return BuildRun(BuildRunParts{form, log, browser, clock, session, steps, steps, steps, steps, steps,
                                      ChatAddress,
                                      [](std::string_view markup) { return find_chat_markers(markup).start_page; }});
    }

    // Makes a fresh BuildRun for one run and copies its folder and name out before that object is
    // gone. If run() throws, as it does on Quit, the copies are not made and run_folder stays
    // empty.
    RunEnd run()
    {
        BuildRun build = make_run();
        const RunEnd end = build.run();
        run_folder = build.run_folder();
        run_name = build.run_name();
        return end;
    }

    std::vector<std::string> dialog_texts() const
    {
        std::vector<std::string> texts;
        for (const auto& dialog : form.dialogs()) {
            texts.push_back(dialog.text);
        }
        return texts;
    }

    // Looks for a log message that is exactly "Completed"; longer lines such as "Completed
    // building page" do not count as the report.
    bool reported() const { return ::testing::Value(form.log_messages(), Contains("Completed")); }

    int links_added = 0;
    fs::path run_folder;
    std::string run_name;
};

// --- the ways a run ends -------------------------------------------------------------------------

struct ExitCase
{
    const char* name;
    // Changes a fixture that is otherwise at its defaults: one page to build, the completion API
    // chosen and no links queued.
    std::function<void(RunFixture&)> arrange;
    RunEnd end;
    std::vector<std::string> log_has; // in this order, among the log's messages
    // None of these messages may appear anywhere in the log, which shows how far the run got
    // before it ended.
    std::vector<std::string> log_lacks;
    std::vector<std::string> dialogs; // every message box and question, in order
    // True when the run ends with its closing report; the test then also expects the current page
    // field to be back at "0".
    bool report;
};

// Lets GoogleTest print a failing case by its name instead of as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ExitCase& c)
{
    return out << c.name;
}

// The window's field starts at 250 and the question names the id the first page will get, hence
// 251.
const std::string Question = "PostId Number in wordpress will start at: 251 is this correct?";
// What the browser's pane holds when the chat application's address cannot be reached.
const std::string ChatErrorPage =
    "<div id=\"main-frame-error\" class=\"interstitial-wrapper\"><div id=\"main-content\"><div class=\"icon "
    "icon-generic\"></div><div id=\"main-message\"><h1><span>This site can’t be reached</span></h1><p>"
    "<span>chatgpt.com</span>’s server IP address could not be found.</p><div class=\"error-code\">"
    "ERR_NAME_NOT_RESOLVED</div></div></div></div>";
// The chat application's start page as a signed-in user sees it.
const std::string ChatStartPage = "<textarea id=\"prompt-textarea\"></textarea><div class=\"suggestions\"><button>"
                                  "<div>Plan a trip</div></button></div>";
// The run's name is the fake clock's time and date without their separators: 10:35:12 on
// 14/12/2023 gives 10351214122023.
const std::string ReportBox = "Completed Built 1 Pages in 10351214122023";
// The report of a run whose only page was not finished: it counts finished pages, not pages begun.
const std::string NoLinksBox =
    "No product links found on the best-seller page, so no page was built. Check that the page loaded in the "
    "browser, that it is a best-seller page (its address goes in \"Amazon Start URL:\"), and that the store "
    "is not asking you to sign in or to prove you are not a robot. amlinks.txt is unchanged.";
const std::string NothingBuiltBox = "Completed Built 0 Pages in 10351214122023";

// One row for each way a run is expected to end. Five links are enough for the default single page
// and two are not, which is how the rows choose between a built page, an interrupted page and an
// early exit.
std::vector<ExitCase> exit_cases()
{
    return {
        {"free_chat_not_logged_in",
         [](RunFixture& f) {
             f.form.set_checked(qf::controls::ChatGptFree, true);
             // The page loads and offers a log-in, which must lead to the sign-up message and not
             // to the one about a page that does not load.
             f.browser.serve(ChatAddress, "<div class=\"flex justify-center\">Log in</div>");
         },
         RunEnd::ChatNotLoggedIn,
         {},
         {"10351214122023"},
         {"Not logged in to free version of ChatGPT, signup and login.."},
         false},
        {"free_chat_page_did_not_load",
         [](RunFixture& f) {
             f.form.set_checked(qf::controls::ChatGptFree, true);
             f.browser.serve(ChatAddress, ChatErrorPage);
         },
         RunEnd::ChatPageNotLoaded,
         {"The ChatGPT page does not load, please check the connection. Exiting.."},
         {"10351214122023", "Log in detected"},
         {"The ChatGPT page does not load, please check the connection. Exiting.."},
         false},
        {"post_id_not_confirmed",
         [](RunFixture& f) { f.form.answer_next(false); },
         RunEnd::PostIdNotConfirmed,
         {"10351214122023"},
         {"Stop build exited.."},
         {Question, "Enter the starting Post Id Start number first"},
         false},
        {"store_not_logged_in",
         [](RunFixture& f) { f.steps.signed_in = false; },
         RunEnd::StoreNotLoggedIn,
         {"You're not logged in, please log in now"},
         {"Stop build exited.."},
         {Question, "You're not logged in, please log in now"},
         false},
        {"stop_after_harvest",
         [](RunFixture& f) {
             f.add_links(5);
             // The flag goes up during the harvest, so the run should stop at its next checkpoint,
             // before a page is built, although enough links are waiting.
             f.steps.on_harvest = [&f] { f.form.flags().stop_requested = true; };
         },
         RunEnd::Stopped,
         {"Stop build exited.."},
         {"Completed building Amazon Links.."},
         {Question},
         false},
        {"links_only_ending",
         [](RunFixture& f) {
             f.form.set_checked(qf::controls::GetLinksOnly, true);
             // Two best-seller pages are harvested and the run then ends with the table saved; the
             // post id question is missing from the dialogs because no page will use an id.
             f.form.set_text(qf::controls::LinkPageLimit, "2");
         },
         RunEnd::LinksOnlyDone,
         {"Links saved, links Completed.."},
         {"10351214122023"},
         {"Links saved, links Completed.."},
         false},
        {"chat_gave_up",
         [](RunFixture& f) {
             f.add_links(5);
             // The chat failing for good is an ending of its own: it logs which page was lost and
             // does not write the line that marks a run stopped by the user.
             f.steps.outcomes[1] = PageTextsOutcome::ChatGaveUp;
         },
         RunEnd::ChatGaveUp,
         {"Completed building Amazon Links..",
          "The chat gave no texts for page 1: the run has ended, the page was not built"},
         {"Stop build exited..", "Completed building page"},
         {Question},
         false},
        {"texts_stopped",
         [](RunFixture& f) {
             f.add_links(5);
             // The same point in the page as the row above, but ended by the user, so the log must
             // carry the stop line and not the one about the chat.
             f.steps.outcomes[1] = PageTextsOutcome::Stopped;
         },
         RunEnd::Stopped,
         {"Completed building Amazon Links..", "Stop build exited.."},
         {"Completed building page"},
         {Question},
         false},
        {"link_list_used_up",
         [](RunFixture& f) { f.add_links(2); },
         RunEnd::LinksUsedUp,
         {"1 No more links in AMLINKS.TXT ", "Completed"},
         {"Completed building Amazon Links.."},
         {Question, "No more links in AMLINKS.TXT ", NothingBuiltBox},
         true},
        {"empty_link_line",
         [](RunFixture& f) {
             f.add_links(2);
             // The empty line comes after two good links and before five more. The run has to end
             // at it with 0 pages reported, not skip it and fill the page from the links behind
             // it.
             f.steps.links.push_back(std::string());
             f.add_links(5);
         },
         RunEnd::EmptyLinkLine,
         {"Completed"},
         {"1 No more links in AMLINKS.TXT ", "Completed building Amazon Links.."},
         {Question, NothingBuiltBox},
         true},
        {"no_links_on_the_best_seller_page",
         [](RunFixture& f) {
             f.add_links(5); // left over from an earlier run: not used
             // The reported count decides, not the queue: five links are there to be taken, yet
             // the run has to end without building from them and without a closing report.
             f.steps.harvested = 0;
         },
         RunEnd::NoLinksFound,
         {NoLinksBox},
         {"1 No more links in AMLINKS.TXT ", "Completed building Amazon Links..", "Completed"},
         {Question, NoLinksBox},
         false},
        {"all_pages_built",
         [](RunFixture& f) { f.add_links(5); },
         RunEnd::AllPagesBuilt,
         {"10351214122023", "Completed building Amazon Links..", "New page done", "Completed building page",
          "Completed"},
         {"Stop build exited.."},
         {Question, ReportBox},
         true},
    };
}

// The parameter is the table row; the test makes its own RunFixture, so no row sees another row's
// folder, clock or log.
class RunExits : public ::testing::TestWithParam<ExitCase>
{
};

TEST_P(RunExits, LogAndMessagesAndUnlockAsTheExitSays)
{
    const ExitCase& c = GetParam();
    RunFixture f;
    // Set before the row's own arrangement, so a row could replace it. The line it logs marks the
    // moment the page was finished, between the links and the page's closing line.
    f.steps.on_finish = [&f](int) { f.log.lp1("New page done"); };
    c.arrange(f);

    EXPECT_EQ(f.run(), c.end);

    const auto messages = f.form.log_messages();
    auto from = messages.begin();
    // Each search starts just after the previous match, so the expected messages must come in this
    // order while other lines may stand between them. The assertion stops the test before the
    // iterator could be moved past the end.
    for (const auto& expected : c.log_has) {
        from = std::find(from, messages.end(), expected);
        ASSERT_NE(from, messages.end()) << "missing or out of order: " << expected;
        ++from;
    }
    for (const auto& absent : c.log_lacks) {
        EXPECT_THAT(messages, Not(Contains(absent)));
    }
    EXPECT_EQ(f.dialog_texts(), c.dialogs);
    EXPECT_EQ(f.reported(), c.report);
    EXPECT_TRUE(f.form.all_buttons_enabled()) << "every exit unlocks all command buttons";
    if (c.report) {
        EXPECT_EQ(f.form.text(qf::controls::CurrentPage), "0");
    }
}

// The row's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(BuildRun, RunExits, ::testing::ValuesIn(exit_cases()),
                         [](const auto& row) { return std::string(row.param.name); });

// --- the run's course ----------------------------------------------------------------------------

TEST(BuildRun, LocksButtonsAndKeepsStopAndQuitUsableWhileRunning)
{
    RunFixture f;
    f.add_links(5);
    std::map<std::string_view, bool> seen;
    // The buttons have to be looked at from inside a step, because they are enabled again by the
    // time run() returns.
    f.steps.on_read = [&](int, const std::string&) {
        for (const qf::controls::CommandButton button : qf::controls::AllCommandButtons) {
            seen[button.name] = f.form.is_enabled(button);
        }
    };
    f.run();
    // Guards the loop below: indexing the map with a missing name would add a false entry, and a
    // hook that never ran would look like a window of locked buttons.
    ASSERT_EQ(seen.size(), qf::controls::AllCommandButtons.size());
    for (const qf::controls::CommandButton button : qf::controls::AllCommandButtons) {
        EXPECT_EQ(seen[button.name], button == qf::controls::StopBuild || button == qf::controls::Quit) << button.name;
    }
}

TEST(BuildRun, StartClearsFlagsSavesSettingsAndHidesThePanes)
{
    RunFixture f;
    f.add_links(5);
    RunControls controls(f.form, f.log);
    controls.stop_build(); // pressed while no run was going: the run clears it
    controls.continue_build();
    f.form.set_panes_visible(true);

    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    EXPECT_FALSE(f.form.flags().stop_requested);
    EXPECT_FALSE(f.form.flags().continue_pressed);
    EXPECT_FALSE(f.form.panes_visible());
    EXPECT_EQ(f.steps.calls.front(), "begin_run");
    // Settings are saved before the store is contacted, so they are on disk even when the run then
    // ends at the log-in check.
    EXPECT_EQ(f.steps.calls.at(1), "save_settings");
    EXPECT_EQ(f.steps.calls.at(2), "check_store_login");
}

TEST(BuildRun, ReadsEachPageIntoItsFolderAndRecordsIt)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "2");
    f.form.set_text(qf::controls::ProductCount, "2");
    f.add_links(4);
    // A leftover from an earlier run, which the new run has to clear away; the check further down
    // looks for its absence.
    ASSERT_TRUE(write_lines(f.app / "amlinks-temp.txt", {"old"}));

    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    const fs::path page1 = f.run_folder / "Bluetooth-Headphones" / "page-1";
    const fs::path page2 = f.run_folder / "Bluetooth-Headphones" / "page-2";
    EXPECT_EQ(f.run_folder, f.app / "products" / "10351214122023");
    EXPECT_EQ(read_lines(page1 / "details.txt"),
              (std::vector<std::string>{"palinky0=https://www.amazon.com/Product-0/dp/B0EXAMPLE",
                                        "palinky1=https://www.amazon.com/Product-1/dp/B0EXAMPLE"}));
    EXPECT_TRUE(fs::exists(page2 / "details.txt"));
    EXPECT_TRUE(fs::is_directory(f.run_folder / "final-output-folder"));
    EXPECT_FALSE(fs::exists(f.app / "amlinks-temp.txt"));
    // The file holds the last finished page and its post id: page 2, and 250 + 2 = 252.
    EXPECT_EQ(read_file(f.app / "current-page.txt"), "2\r\n252\r\n");
    EXPECT_THAT(f.steps.calls, Contains("place_pictures 2 final-output-folder"));
    // The field counts within a page: four links were read in this run and it shows 2, the last
    // place of the second page.
    EXPECT_EQ(f.form.text(qf::controls::CurrentProductLink), "2");
}

TEST(BuildRun, ProgressFollowsPagesAndSlotsAndTheRunLogHoldsItsLines)
{
    RunFixture f;
    LogRecord record(f.clock, f.app / "quillforge.log");
    // With a record attached, the log's lines also go to a file: the run points it at the run
    // folder's log while it works and back at the program's log afterwards.
    f.log.set_record(&record);
    f.log.progress().attach(f.form, f.clock);
    f.form.set_text(qf::controls::PagesToBuild, "2");
    f.form.set_text(qf::controls::ProductCount, "2");
    f.add_links(4);

    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);

    // What the bar said, without the estimates, each state once.
    std::vector<std::string> said;
    // Cuts the estimate off at ", about" or ", less" and keeps a text only when it differs from
    // the one before. The estimates depend on the clock, while the order of pages and products
    // must be exact.
    for (const auto& shown : f.form.progress_shown()) {
        std::string text = shown.whole_text;
        for (const char* estimate : {", about", ", less"}) {
            if (const auto at = text.find(estimate); at != std::string::npos) {
                text.resize(at);
            }
        }
        if (said.empty() || said.back() != text) {
            said.push_back(text);
        }
    }
    EXPECT_EQ(said, (std::vector<std::string>{"", "Page 1 of 2", "Page 1 of 2, product 1 of 2",
                                              "Page 1 of 2, product 2 of 2", "Page 2 of 2",
                                              "Page 2 of 2, product 1 of 2", "Page 2 of 2, product 2 of 2", ""}));
    EXPECT_EQ(f.form.progress_shown().back().per_mille, -1) << "hidden once the run is over";
    // The last state is the hidden bar, so the one before it is the last text the user saw; it
    // must still carry an estimate that ends in " left".
    const std::string last_said = f.form.progress_shown()[f.form.progress_shown().size() - 2].whole_text;
    EXPECT_TRUE(last_said.starts_with("Page 2 of 2, product 2 of 2, ") && last_said.ends_with(" left")) << last_said;

    // From the run's name on, every line of the window is in run-log.txt, in order, after its time of day.
    const auto& items = f.form.log_items();
    // The comparison starts at the line with the run's name, because run-log.txt lies in the run's
    // folder and holds nothing from before that line. The raw items carry a leading "1 " in front
    // of the text.
    const auto first = std::find(items.begin(), items.end(), "1 10351214122023");
    ASSERT_NE(first, items.end());
    const auto lines = read_lines(f.run_folder / "run-log.txt").value_or(std::vector<std::string>{});
    // Has to be an assertion that ends the test: the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(items.end() - first));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Skips eight characters of time and a space, as in "10:35:12 ", and compares the rest
        // with the window's line.
        EXPECT_EQ(lines[i].substr(9), *(first + static_cast<std::ptrdiff_t>(i)));
        EXPECT_EQ(lines[i][2], ':');
    }
    EXPECT_EQ(record.target(), f.app / "quillforge.log") << "lines after the run go to the program's log";
}

TEST(BuildRun, PageFolderStartsWithoutTheOldDetailsAndOutput)
{
    RunFixture f;
    f.add_links(5);
    // The same run name again (the clock did not move): the page folder already holds files.
    const fs::path page1 = f.app / "products" / "10351214122023" / "Bluetooth-Headphones" / "page-1";
    // The fake clock stands still until the run, so the run's name is known beforehand and the
    // folder it will use can be filled with stale files first.
    fs::create_directories(page1);
    ASSERT_TRUE(write_lines(page1 / "details.txt", {"patitle0=stale"}));
    ASSERT_TRUE(write_lines(page1 / "a-output.txt", {"H1-title=stale"}));
    f.run();
    // The file exists again because the new run wrote its own products to it; what must be gone is
    // the old content.
    EXPECT_THAT(*read_lines(page1 / "details.txt"), Not(Contains("patitle0=stale")));
    EXPECT_FALSE(fs::exists(page1 / "a-output.txt"));
}

TEST(BuildRun, RejectedLinkIsReplacedByTheNextForTheSameSlot)
{
    RunFixture f;
    f.form.set_text(qf::controls::ProductCount, "2");
    f.add_links(4);
    f.steps.rejected = {"https://www.amazon.com/Product-1/dp/B0EXAMPLE"};
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    // Checks that these reads took place without fixing their order among the other calls; slot 1
    // appears twice because it was tried again with the next link.
    EXPECT_THAT(f.steps.calls,
                ::testing::IsSupersetOf({"read_product 0 https://www.amazon.com/Product-0/dp/B0EXAMPLE",
                                         "read_product 1 https://www.amazon.com/Product-1/dp/B0EXAMPLE",
                                         "read_product 1 https://www.amazon.com/Product-2/dp/B0EXAMPLE"}));
    // Of four links, Product-0 and Product-2 fill the page and Product-1 was spent on the
    // rejection, which leaves one.
    EXPECT_EQ(f.steps.links.size(), 1u) << "a rejected link is used up all the same";
    EXPECT_EQ(f.steps.rejected_seen, std::vector<std::string>{"https://www.amazon.com/Product-1/dp/B0EXAMPLE"})
        << "and leaves the record of the unfinished page";
}

// A product page that failed for a reason that may pass (a slow page, no short link, no title) costs no link:
// the link is tried again after the links the page's other places take, once; failing again, it is dropped
// with a line that says so.
TEST(BuildRun, APassingFailureTriesTheLinkOnceMoreAfterThePagesOtherLinks)
{
    // Builds the same text as add_links for a given number, so the expected lists below can name
    // the queued links.
    const auto product = [](int n) { return "https://www.amazon.com/Product-" + std::to_string(n) + "/dp/B0EXAMPLE"; };
    struct Case
    {
        const char* what;
        int fails;                      // times Product-0's page fails
        std::vector<std::string> slots; // the links read into the page's places, in order
        std::vector<std::string> dropped;
    };
    for (const Case& c : {
             Case{"once", 1, {product(1), product(2), product(0)}, {}},
             Case{"twice", 2, {product(1), product(2), product(3)}, {product(0)}},
         }) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.form.set_text(qf::controls::ProductCount, "3");
        f.add_links(5);
        // Product-0 is read first and fails, then goes back behind two links: 1, 2, 0, 3, 4. With
        // one failure the page holds 1, 2, 0. With two, Product-0 fails again at the third place,
        // is dropped, and Product-3 takes that place.
        f.steps.passing_failures[product(0)] = c.fails;
        EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
        EXPECT_EQ(f.steps.count("put_back_later " + product(0) + " 2"), 1) << "put back after the page's 2 others";
        std::vector<std::string> read;
        const fs::path page1 = f.run_folder / "Bluetooth-Headphones" / "page-1";
        for (const auto& line : read_lines(page1 / "details.txt").value_or(std::vector<std::string>{})) {
            read.push_back(line.substr(line.find('=') + 1));
        }
        EXPECT_EQ(read, c.slots);
        EXPECT_EQ(f.steps.rejected_seen, c.dropped);
        // Each failed read costs one more call on top of the three that fill the page: four reads
        // in the first case and five in the second.
        EXPECT_EQ(f.steps.count("read_product"), 3 + c.fails);
        if (!c.dropped.empty()) {
            EXPECT_THAT(f.form.log_messages(),
                        Contains("The product page failed a second time: its link is dropped: " + product(0)));
        }
    }
}

// The record of a page that an earlier run did not finish: its links go back first in the list in every
// mode, once, with the count in the log; the page is then built from them.
TEST(UnfinishedPage, ItsLinksGoBackFirstInEveryMode)
{
    const std::vector<std::string> taken = {"https://www.amazon.com/Taken-A/dp/B0EXAMPLE",
                                            "https://www.amazon.com/Taken-B/dp/B0EXAMPLE",
                                            "https://www.amazon.com/Taken-C/dp/B0EXAMPLE"};
    struct Case
    {
        const char* name;
        bool continue_build;
        bool links_only;
        std::vector<std::string> taken;
        std::string logged; // "" for no line
    };
    const Case cases[] = {
        {"normal", false, false, taken, "3 links of an unfinished page put back first in amlinks.txt"},
        {"continue", true, false, taken, "3 links of an unfinished page put back first in amlinks.txt"},
        {"links only", false, true, taken, "3 links of an unfinished page put back first in amlinks.txt"},
        {"one link", true, false, {taken[1]}, "1 link of an unfinished page put back first in amlinks.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.form.set_checked(qf::controls::ContinueBuild, c.continue_build);
        f.form.set_checked(qf::controls::GetLinksOnly, c.links_only);
        // One best-seller page is enough for the links-only case to end; the other cases do not
        // depend on this limit.
        f.form.set_text(qf::controls::LinkPageLimit, "1");
        f.form.set_text(qf::controls::ProductCount, "3");
        f.add_links(3);
        const UnfinishedPage record(f.app.path());
        // Writes the record as a cut-off run would have left it, before the new run starts and
        // looks for it.
        for (const auto& link : c.taken) {
            ASSERT_TRUE(record.add_link(link));
        }
        f.run();
        // Checks that the links went back exactly once, and also makes the call of front() below
        // valid.
        ASSERT_EQ(f.steps.put_back.size(), 1u);
        EXPECT_EQ(f.steps.put_back.front(), c.taken);
        EXPECT_THAT(f.form.log_messages(), Contains(c.logged));
        EXPECT_FALSE(fs::exists(record.file()));
        if (!c.links_only) {
            EXPECT_EQ(f.steps.count("read_product 0 " + c.taken.front()), 1) << "the page starts with them";
        }
    }

    RunFixture f;
    f.add_links(1);
    f.run();
    EXPECT_TRUE(f.steps.put_back.empty()) << "without a record nothing is put back";
    EXPECT_THAT(f.form.log_messages(), Not(Contains(::testing::HasSubstr("of an unfinished page"))));
}

// "Product no:" is read once for the run: changed during it (0 would build pages without products) it is
// ignored with a line that says so; a run begun in links-only mode checks it before its first page.
TEST(BuildRun, TheProductCountIsReadOnceForTheRun)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "2");
    f.form.set_text(qf::controls::ProductCount, "2");
    f.add_links(5);
    // Sets the field to 0 at each read, so the change is already there when the second page
    // begins; that page must still get its two products.
    f.steps.on_read = [&f](int, const std::string&) { f.form.set_text(qf::controls::ProductCount, "0"); };
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    // Slot 1 is read once on each page. The space after the number keeps other slot numbers out of
    // the count.
    EXPECT_EQ(f.steps.count("read_product 1 "), 2) << "both pages have their 2 products";
    EXPECT_EQ(f.steps.links.size(), 1u);
    EXPECT_THAT(f.form.log_messages(), Contains("Product no: changed to \"0\" during the run: this run goes on with "
                                                "2 products a page; the change counts from the next run"));

    RunFixture links_only;
    links_only.form.set_checked(qf::controls::GetLinksOnly, true);
    links_only.form.set_text(qf::controls::LinkPageLimit, "1");
    links_only.form.set_text(qf::controls::ProductCount, "0");
    links_only.add_links(2);
    // Turning links-only off during the harvest makes the run go on to build pages, so the count
    // of 0, which did not matter for harvesting, has to be refused at that point.
    links_only.steps.on_harvest = [&links_only] { links_only.form.set_checked(qf::controls::GetLinksOnly, false); };
    EXPECT_EQ(links_only.run(), RunEnd::FieldRefused);
    EXPECT_EQ(links_only.steps.count("read_product"), 0);
    EXPECT_EQ(links_only.steps.links.size(), 2u) << "no link is used up";
}

// A run cut off while it published a page after writing it: the next start says that the page is built and
// waits in "Publish pending pages".
TEST(UnfinishedPage, APageCutOffWhilePublishingIsSaidToWaitForPublishing)
{
    for (const bool publishing : {true, false}) {
        SCOPED_TRACE(publishing ? "cut while publishing" : "not published after each page");
        RunFixture f;
        const fs::path page = f.app / "products" / "run" / "Subject" / "page-1";
        const fs::path final_folder = f.app / "products" / "run" / "final-output-folder";
        fs::create_directories(page);
        fs::create_directories(final_folder);
        // The record below names post id 251, and the run recognises the page as written by
        // finding that id in the files, so the same item is put into the page's file, its numbered
        // copy and the master file.
        const std::string item = "<item><wp:post_id>251</wp:post_id></item>\r\n";
        ASSERT_TRUE(write_file_atomic(page / "awebpage_to_load.xml", item));
        ASSERT_TRUE(write_file_atomic(final_folder / "awebpage_to_load-1.xml", item));
        ASSERT_TRUE(write_file_atomic(final_folder / "amasterwebpage_to_load.xml", item));
        // This file beside the page is the sole difference between the two cases: with it the page
        // was on its way to be published, without it the page is just built.
        if (publishing) {
            ASSERT_TRUE(write_lines(page / "wordpress-post.txt", {"state=unpublished"}));
        }
        ASSERT_TRUE(UnfinishedPage(f.app.path())
                        .mark_writing({1, 251, page / "awebpage_to_load.xml", final_folder / "awebpage_to_load-1.xml",
                                       final_folder / "amasterwebpage_to_load.xml", -1}));
        f.form.set_text(qf::controls::ProductCount, "1");
        f.add_links(1);
        f.run();
        EXPECT_THAT(f.form.log_messages(),
                    Contains("Page 1 (post id 251) of the run that was cut off was written whole: it counts as built"));
        const std::string waits =
            "It was being published when the run was cut off: it waits in \"Publish pending pages\" (Publish menu)";
        const auto logged = f.form.log_messages();
        // Counts the line instead of looking for it, so saying it twice would fail as well.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), waits), publishing ? 1 : 0);
    }
}

// The links of an unfinished page go back to their own subject: a Continue build or a run of the same subject
// puts them back first; a harvest of another subject leaves them in that subject's archive, not in its pages.
TEST(UnfinishedPage, ItsLinksGoBackToTheirOwnSubject)
{
    const std::vector<std::string> taken = {"https://www.amazon.com/Old-Speaker-A/dp/B0EXAMPLE",
                                            "https://www.amazon.com/Old-Speaker-B/dp/B0EXAMPLE"};
    struct Case
    {
        const char* what;
        std::string recorded_subject;
        bool continue_build;
        bool put_back;
    };
    for (const Case& c : {Case{"the same subject", "Bluetooth Headphones", false, true},
                          Case{"another subject, harvested", "Bluetooth Speakers", false, false},
                          Case{"another subject, continued", "Bluetooth Speakers", true, true}}) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.form.set_text(qf::controls::ProductCount, "2");
        f.form.set_checked(qf::controls::ContinueBuild, c.continue_build);
        f.add_links(3);
        const UnfinishedPage record(f.app.path());
        // The record carries the subject it was taken for; whether it matches the form's
        // "Bluetooth Headphones" decides where the links go unless the build is a continued one.
        ASSERT_TRUE(record.begin_page(250, c.recorded_subject, "https://www.amazon.com/best"));
        // One of the two links is already in the archive, so that adding both blindly would leave
        // it there twice.
        ASSERT_TRUE(write_lines(f.app / "amlinksBluetooth-Speakers.txt", {taken[1]}));
        for (const auto& link : taken) {
            ASSERT_TRUE(record.add_link(link));
        }
        f.run();
        EXPECT_EQ(f.steps.put_back.size(), c.put_back ? 1u : 0u);
        EXPECT_EQ(f.steps.count("read_product 0 " + taken[0]), c.put_back ? 1 : 0);
        EXPECT_FALSE(fs::exists(record.file()));
        if (!c.put_back) {
            // Taken-over links are appended behind what the archive already held: link B was
            // there, link A is added after it.
            EXPECT_EQ(read_lines(f.app / "amlinksBluetooth-Speakers.txt"),
                      (std::vector<std::string>{taken[1], taken[0]}))
                << "each link once in its subject's archive";
            // The message counts the links in the record, 2, although just one line was added to
            // the archive.
            EXPECT_THAT(f.form.log_messages(),
                        Contains("2 links of an unfinished page of \"Bluetooth Speakers\" kept in "
                                 "amlinksBluetooth-Speakers.txt, not in this run of \"Bluetooth Headphones\""));
        }
    }
    // The record names the subject and the address of the run that took the links.
    RunFixture f;
    f.form.set_text(qf::controls::ProductCount, "1");
    f.add_links(1);
    f.steps.on_read = [&f](int, const std::string&) {
        // Read from disk in the middle of a page, because the record is removed once the page has
        // been finished.
        const UnfinishedPageRecord page = UnfinishedPage(f.app.path()).read();
        EXPECT_EQ(page.subject, "Bluetooth Headphones");
        EXPECT_EQ(page.start_address, f.form.text(qf::controls::AmazonStartUrl));
    };
    f.run();
}

// A run cut off after the master file took its page but before current-page.txt recorded it: the page counts
// as built, and its post id is not handed out again.
TEST(UnfinishedPage, APageWrittenWholeBeforeTheCutKeepsItsPostId)
{
    RunFixture f;
    f.form.set_text(qf::controls::PostIdStart, "253");
    // Page 3 with id 253 is the last one on record, while the files below already hold page 4 with
    // id 254: the state between the master file and current-page.txt.
    ASSERT_TRUE(write_current_page(f.app.path(), 3, 253));
    const fs::path master = f.app / "master.xml";
    const UnfinishedPage record(f.app.path());
    ASSERT_TRUE(record.add_link("https://www.amazon.com/Built-A/dp/B0EXAMPLE"));
    ASSERT_TRUE(record.mark_writing({4, 254, f.app / "page.xml", f.app / "numbered.xml", master, -1}));
    // The page's own file is absent here; the id in the numbered copy and in the master file is
    // enough for the page to count as built.
    ASSERT_TRUE(write_file_atomic(f.app / "numbered.xml", "<item><wp:post_id>254</wp:post_id></item>\r\n"));
    ASSERT_TRUE(write_file_atomic(master, "<item><wp:post_id>254</wp:post_id></item>\r\n"));
    f.add_links(1);
    f.form.set_text(qf::controls::ProductCount, "1");

    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    // The question must already reckon with the recovered page: 254 is used, so the next id is
    // 255, not 254 as the field's 253 would suggest.
    EXPECT_EQ(f.dialog_texts().front(), "PostId Number in wordpress will start at: 255 is this correct?");
    EXPECT_EQ(f.steps.finished_ids, std::vector<long long>{255});
    EXPECT_TRUE(f.steps.put_back.empty()) << "its links are in the built page";
    EXPECT_FALSE(fs::exists(record.file()));
    EXPECT_EQ(read_current_page(f.app.path()), 255);

    // Continue mode goes on after it as the cut-off run would have: the next page gets the next id.
    RunFixture c;
    ASSERT_TRUE(write_current_page(c.app.path(), 3, 253));
    const UnfinishedPage continued(c.app.path());
    // The same cut in a fresh folder, this time with the page's own file present and the numbered
    // copy absent. The field is left at its default, so the id has to come from the recovered
    // page.
    ASSERT_TRUE(continued.mark_writing({4, 254, c.app / "page.xml", c.app / "numbered.xml", c.app / "m.xml", -1}));
    ASSERT_TRUE(write_file_atomic(c.app / "page.xml", "<item><wp:post_id>254</wp:post_id></item>\r\n"));
    ASSERT_TRUE(write_file_atomic(c.app / "m.xml", "<item><wp:post_id>254</wp:post_id></item>\r\n"));
    c.form.set_checked(qf::controls::ContinueBuild, true);
    c.add_links(1);
    c.form.set_text(qf::controls::ProductCount, "1");
    EXPECT_EQ(c.run(), RunEnd::AllPagesBuilt);
    EXPECT_EQ(c.steps.finished_ids, std::vector<long long>{255});
}

// Continue mode after a page that was cut off before its import files: the page's id is handed out again
// (rather than skipped), unless current-page.txt has moved past it since.
TEST(UnfinishedPage, ContinueModeHandsTheCutOffPagesIdOutAgain)
{
    struct Case
    {
        const char* name;
        std::optional<long long> before; // the record's id before the cut-off page; nullopt: no record
        long long first_id;
    };
    // Without a record of a cut-off page the next page gets the id after the recorded one, as always.
    for (const Case c : {Case{"cut off after page 1 of 251", 251, 252}, Case{"no record", std::nullopt, 252},
                         Case{"an older record", 240, 252}}) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        ASSERT_TRUE(write_current_page(f.app.path(), 1, 251));
        if (c.before) {
            // Stores the id in force before the cut-off page. 251 means that page was to get 252,
            // which is free again; 240 lies behind the recorded 251 and must not pull the ids
            // back.
            ASSERT_TRUE(UnfinishedPage(f.app.path()).begin_page(*c.before));
        }
        f.form.set_checked(qf::controls::ContinueBuild, true);
        f.form.set_text(qf::controls::PagesToBuild, "2");
        // As start-up shows it: the recorded id.
        f.form.set_text(qf::controls::PostIdStart, "251");
        f.add_links(2);
        f.form.set_text(qf::controls::ProductCount, "1");
        EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
        // Two pages of one product give two ids in a row, 252 and 253, so the id is taken up again
        // once and then counts on normally.
        EXPECT_EQ(f.steps.finished_ids, (std::vector<long long>{c.first_id, c.first_id + 1}));
        // The question names the id the first page gets.
        EXPECT_EQ(f.dialog_texts().front(),
                  "PostId Number in wordpress will start at: " + std::to_string(c.first_id) + " is this correct?");
        EXPECT_FALSE(fs::exists(f.app / "unfinished-page.txt")) << "the last page is written";
    }
}

// Stop Build during the user's wait before a product: the run ends before the link is taken.
TEST(StopBuild, DuringTheWaitBeforeAProductTakesNoLink)
{
    RunFixture f;
    f.add_links(3);
    f.form.set_text(qf::controls::ProductCount, "3");
    int waits = 0;
    // The first wait runs its course and the second is broken off, so one product is read and two
    // of the three links remain.
    f.steps.on_wait = [&] { return ++waits < 2; };
    EXPECT_EQ(f.run(), RunEnd::Stopped);
    EXPECT_EQ(f.steps.count("read_product"), 1);
    EXPECT_EQ(f.steps.links.size(), 2u) << "the second link is still in the list";
    EXPECT_EQ(f.form.log_messages().back(), "Stop build exited..");
}

// The store asks the user to act instead of showing a product: the same link goes back first in the list and
// is read again once the user has answered; Stop Build meanwhile ends the run with the link kept.
TEST(BuildRun, StoreAskingTheUserKeepsTheLinkAndReadsItAgain)
{
    const std::string second = "https://www.amazon.com/Product-1/dp/B0EXAMPLE";
    const std::string third = "https://www.amazon.com/Product-2/dp/B0EXAMPLE";
    // The two kinds of question are handled alike, but only a robot check adds a line to the
    // closing report.
    const struct
    {
        const char* what;
        std::map<std::string, StoreAsk> asks;
        std::deque<bool> continues;
        RunEnd end;
        std::vector<std::string> calls; // from the second product on
        std::vector<std::string> links_left;
        std::string report;
    } cases[] = {
        {"robot check, then Continue",
         {{second, StoreAsk::RobotCheck}},
         {true},
         RunEnd::AllPagesBuilt,
         {"read_product 1 " + second, "robot check " + second, "read_product 1 " + second, "read_product 2 " + third},
         {"https://www.amazon.com/Product-3/dp/B0EXAMPLE"},
         "Completed Built 1 Pages in 10351214122023\n\nThe store asked for 1 robot check"},
        {"signed out, then Continue",
         {{second, StoreAsk::SignIn}},
         {true},
         RunEnd::AllPagesBuilt,
         {"read_product 1 " + second, "sign in " + second, "read_product 1 " + second, "read_product 2 " + third},
         {"https://www.amazon.com/Product-3/dp/B0EXAMPLE"},
         "Completed Built 1 Pages in 10351214122023"},
        {"robot check, then Stop Build",
         {{second, StoreAsk::RobotCheck}},
         {false},
         RunEnd::Stopped,
         {"read_product 1 " + second, "robot check " + second},
         {second, third, "https://www.amazon.com/Product-3/dp/B0EXAMPLE"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.form.set_text(qf::controls::ProductCount, "3");
        f.add_links(4);
        f.steps.asks = c.asks;
        f.steps.user_continues = c.continues;
        EXPECT_EQ(f.run(), c.end);
        // Product-0 is read without trouble, so the comparison begins at the first read of the
        // second link.
        const auto from = std::find(f.steps.calls.begin(), f.steps.calls.end(), "read_product 1 " + second);
        ASSERT_NE(from, f.steps.calls.end());
        std::vector<std::string> calls;
        // Compares as many calls as the row lists, and later ones are ignored; that the stopped
        // run finished no page is checked separately below.
        for (auto call = from; call != f.steps.calls.end() && calls.size() < c.calls.size(); ++call) {
            calls.push_back(*call);
        }
        EXPECT_EQ(calls, c.calls);
        std::vector<std::string> left;
        for (const auto& link : f.steps.links) {
            // Writes a queued end marker as "(end)" so that the lists can be compared as plain
            // text.
            left.push_back(link.value_or("(end)"));
        }
        EXPECT_EQ(left, c.links_left);
        if (c.report.empty()) {
            EXPECT_EQ(f.form.log_messages().back(), "Stop build exited..");
            EXPECT_EQ(f.steps.count("finish_page"), 0);
        } else {
            EXPECT_EQ(f.dialog_texts().back(), c.report);
        }
    }
}

TEST(BuildRun, NoMoreLinksReportCountsTheFinishedPagesOnly)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "3");
    f.form.set_text(qf::controls::ProductCount, "2");
    // Page 1 takes two links and page 2 gets one before the list runs out, so two pages were begun
    // and one was finished.
    f.add_links(3);
    EXPECT_EQ(f.run(), RunEnd::LinksUsedUp);
    EXPECT_EQ(f.dialog_texts().back(), "Completed Built 1 Pages in 10351214122023");
    EXPECT_EQ(f.steps.count("finish_page"), 1);
    EXPECT_EQ(read_file(f.app / "current-page.txt"), "1\r\n251\r\n") << "only page 1 was completed";
    EXPECT_TRUE(fs::exists(f.run_folder / "Bluetooth-Headphones" / "page-2" / "details.txt"))
        << "the interrupted page keeps what it read";
}

TEST(BuildRun, PageThatGotNoProductLeavesNoFolder)
{
    // Whether page 2 got a product decides if its folder stays: with three links it holds one
    // product and is kept, with two it holds nothing and is removed.
    struct Case
    {
        const char* name;
        int links;            // queued for a run of two pages of two products
        bool empty_line_next; // an empty line follows them
        bool page_2_kept;
    };
    const Case cases[] = {
        {"list used up at the start of page 2", 2, false, false},
        {"empty line at the start of page 2", 2, true, false},
        {"list used up inside page 2", 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.form.set_text(qf::controls::PagesToBuild, "2");
        f.form.set_text(qf::controls::ProductCount, "2");
        f.add_links(c.links);
        if (c.empty_line_next) {
            f.steps.links.push_back(std::string());
        }
        f.run();
        const fs::path subject = f.run_folder / "Bluetooth-Headphones";
        EXPECT_TRUE(fs::exists(subject / "page-1" / "details.txt"));
        EXPECT_EQ(fs::exists(subject / "page-2"), c.page_2_kept);
        EXPECT_TRUE(fs::exists(f.run_folder / "final-output-folder"));
    }

    // The run's only page got nothing: the subject and output folders go too; the run log stays.
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "2");
    // Continue mode does no harvest, so the empty list is met at the first product and not by the
    // check on harvested links, which would end the run earlier with another result.
    f.form.set_checked(qf::controls::ContinueBuild, true);
    LogRecord record(f.clock, f.app / "quillforge.log");
    f.log.set_record(&record);
    EXPECT_EQ(f.run(), RunEnd::LinksUsedUp);
    EXPECT_EQ(f.dialog_texts().back(), "Completed Built 0 Pages in 10351214122023");
    EXPECT_FALSE(fs::exists(f.run_folder / "Bluetooth-Headphones"));
    EXPECT_FALSE(fs::exists(f.run_folder / "final-output-folder"));
    EXPECT_TRUE(fs::exists(f.run_folder / "run-log.txt"));
}

TEST(BuildRun, ReportGivesElapsedMinutesAndTimes)
{
    RunFixture f;
    f.form.set_text(qf::controls::ProductCount, "1");
    f.add_links(1);
    // The slot's own wait is 50 ticks (500 ms); the product takes the rest of 752 s.
    f.steps.on_read = [&f](int, const std::string&) { f.clock.advance_ms(752000 - 500); };
    f.run();
    const auto messages = f.form.log_messages();
    const auto minutes = std::find(messages.begin(), messages.end(), "12.5333333333333");
    ASSERT_NE(minutes, messages.end());
    EXPECT_EQ(*(minutes + 1), "Started: 10:35:12  Finished: 10:47:44");
    EXPECT_EQ(*(minutes + 2), "Completed");
}

TEST(BuildRun, ThreePagesReportTheRunName)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "3");
    f.add_links(15);
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    EXPECT_EQ(f.dialog_texts().back(), "Completed Built 3 Pages in 10351214122023");
    EXPECT_EQ(f.form.text(qf::controls::CurrentPage), "0");
}

TEST(BuildRun, ReportNamesEveryFileThatIsNotWellFormedOnce)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "3");
    f.add_links(15);
    // The master file is reported by page 2 and again by page 3, but the report must name it once,
    // in the order the files were first seen.
    f.steps.not_well_formed = {{2, {"awebpage_to_load-2.xml", "amasterwebpage_to_load.xml"}},
                               {3, {"amasterwebpage_to_load.xml"}}};
    // The object is kept for a second run because the list of bad files belongs to it; the
    // fixture's run() would make a new one and hide a list that was not cleared.
    BuildRun build = f.make_run();
    EXPECT_EQ(build.run(), RunEnd::AllPagesBuilt);
    EXPECT_EQ(f.dialog_texts().back(), "Completed Built 3 Pages in 10351214122023\n\n"
                                       "Not well-formed XML, the importer would drop these files:\n"
                                       "awebpage_to_load-2.xml\namasterwebpage_to_load.xml");

    // The next run of the same window starts with a clean list.
    f.steps.not_well_formed.clear();
    f.add_links(15);
    EXPECT_EQ(build.run(), RunEnd::AllPagesBuilt);
    // Takes the name from the object, since the waits of the first run have moved the clock on and
    // the second run may have another name.
    EXPECT_EQ(f.dialog_texts().back(), "Completed Built 3 Pages in " + build.run_name());
}

TEST(RunName, FromTheUsersTimeAndDateFormats)
{
    struct Case
    {
        // The patterns get hour, minute, second and day, month, year in that order; the second row
        // swaps day and month by position to give 12/14/2023.
        const char* time_pattern;
        const char* date_pattern;
        LocalDateTime when;
        const char* name;
    };
    const Case cases[] = {
        {"%02d:%02d:%02d", "%02d/%02d/%04d", {2023, 12, 14, 10, 35, 12}, "10351214122023"},
        {"%d:%02d:%02d PM", "%2$d/%1$d/%3$d", {2023, 12, 14, 1, 5, 9}, "10509PM12142023"},
        {"%02d.%02d.%02d", "%02d. %02d. %04d", {2024, 3, 5, 8, 0, 0}, "08.00.0005.03.2024"},
    };
    for (const auto& c : cases) {
        test::FakeClock clock(c.when);
        clock.set_formats(c.time_pattern, c.date_pattern);
        // Colons, slashes and spaces are dropped while dots stay: "1:05:09 PM" with "12/14/2023"
        // becomes 10509PM12142023, and "05. 03. 2024" becomes 05.03.2024.
        EXPECT_EQ(make_run_name(clock, c.when), c.name);
    }
}

TEST(BuildRun, SubjectCannotLeadOutOfTheRunFolder)
{
    RunFixture f;
    f.form.set_text(qf::controls::GeneralSubject, "../../escape");
    f.add_links(5);
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    // The six characters of "../../" each become an underscore, so the subject stays a single
    // folder name inside the run's folder.
    EXPECT_TRUE(fs::is_directory(f.run_folder / "______escape" / "page-1"));
    // These are the places the subject would have reached if its dots and slashes had been taken
    // as a path: two levels up is the app folder, one level up is products.
    EXPECT_FALSE(fs::exists(f.app / "escape"));
    EXPECT_FALSE(fs::exists(f.app / "products" / "escape"));
}

TEST(BuildRun, MissingProductsFolderIsCreated)
{
    RunFixture f;
    // Works because the fixture's products folder is still empty; fs::remove does not delete a
    // folder with content.
    fs::remove(f.app / "products");
    f.add_links(5);
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    EXPECT_TRUE(fs::exists(f.run_folder / "Bluetooth-Headphones" / "page-1" / "details.txt"));
}

TEST(BuildRun, NoToThePostIdQuestionLeavesAnEmptyRunFolder)
{
    RunFixture f;
    f.add_links(5);
    f.form.answer_next(false);
    EXPECT_EQ(f.run(), RunEnd::PostIdNotConfirmed);
    // The run folder is made before the question is asked, so a No leaves it behind without a
    // subject or output folder in it.
    ASSERT_TRUE(fs::is_directory(f.run_folder));
    EXPECT_TRUE(fs::is_empty(f.run_folder));
    EXPECT_THAT(f.browser.visited(), IsEmpty());
    // Not even begin_run is recorded, so the question comes before the first of the scripted
    // steps.
    EXPECT_THAT(f.steps.calls, IsEmpty()) << "nothing is loaded or harvested";
}

TEST(BuildRun, FreeChatPreCheckSavesTheChatPage)
{
    RunFixture f;
    f.form.set_checked(qf::controls::ChatGptFree, true);
    f.browser.serve(ChatAddress, ChatStartPage);
    f.add_links(5);
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    // The zoom is set before the page is loaded, and the order of the two calls is part of what is
    // checked.
    EXPECT_EQ(f.browser.calls().at(0), "zoom 0.400000");
    EXPECT_EQ(f.browser.calls().at(1), std::string("navigate ") + ChatAddress);
    // The page is saved on success as well, as the markup followed by a line end.
    EXPECT_EQ(read_file(f.app / "loggedinfree.html"), ChatStartPage + "\r\n");
}

// The application draws its start page by script: a start page that comes a few seconds late is waited for;
// a page that never shows one (offline) ends the run before anything is made, with the page saved.
TEST(BuildRun, FreeChatPreCheckWaitsForTheStartPageAndStopsWithoutIt)
{
    struct Case
    {
        const char* name;
        std::string first; // the pane just after loading
        // Tick 400 is 4 s after the start at 10 ms a tick, late enough that a single look at the
        // page just after loading would miss it.
        std::string later; // the pane from tick 400 on
        RunEnd end;
    };
    const Case cases[] = {
        {"start page at once", ChatStartPage, ChatStartPage, RunEnd::AllPagesBuilt},
        {"start page drawn late", "<div id=\"__next\"></div>", ChatStartPage, RunEnd::AllPagesBuilt},
        {"browser's error page", ChatErrorPage, ChatErrorPage, RunEnd::ChatPageNotLoaded},
        {"empty page", "", "", RunEnd::ChatPageNotLoaded},
        {"another site's page", "<h1>Welcome to our Wi-Fi</h1><a>Accept</a>", "<h1>Welcome to our Wi-Fi</h1>",
         RunEnd::ChatPageNotLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.form.set_checked(qf::controls::ChatGptFree, true);
        f.browser.serve(ChatAddress, c.first);
        // Scheduled on the form's ticks, so the page changes while the run is waiting for the
        // start page and not before it.
        f.form.at_tick(400, [&f, &c] { f.browser.set_current_markup(c.later); });
        f.add_links(5);
        EXPECT_EQ(f.run(), c.end);
        if (c.end == RunEnd::AllPagesBuilt) {
            continue;
        }
        // The saved markup is the later one, so the file shows the page as it stood when the wait
        // was given up.
        EXPECT_EQ(read_file(f.app / "loggedinfree.html"), c.later + "\r\n");
        EXPECT_THAT(f.form.log_messages(),
                    Contains(::testing::StartsWith("The chat page shows none of the start-page markers")));
        EXPECT_THAT(f.steps.calls, IsEmpty()) << "nothing is harvested";
        // Holds both when the products folder is gone and when it exists with nothing in it.
        EXPECT_FALSE(fs::exists(f.app / "products") && !fs::is_empty(f.app / "products")) << "no run folder";
        EXPECT_TRUE(f.form.all_buttons_enabled());
        // 700 ticks are 7 s, an upper limit for the whole attempt on a page that does not become a
        // start page.
        EXPECT_LE(f.form.ticks(), 700) << "a few seconds at most";
    }
}

// --- Stop Build at each checkpoint ---------------------------------------------------------------

TEST(StopBuild, AtThePageStartKeepsThePageNumber)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "3");
    f.add_links(15);
    f.steps.on_finish = [&f](int page) {
        if (page == 1) {
            f.form.flags().stop_requested = true;
        }
    };
    EXPECT_EQ(f.run(), RunEnd::Stopped);
    // The field already shows the page about to begin, while current-page.txt still names page 1
    // as the last finished one.
    EXPECT_EQ(f.form.text(qf::controls::CurrentPage), "2");
    EXPECT_TRUE(fs::is_directory(f.run_folder / "Bluetooth-Headphones"));
    EXPECT_FALSE(fs::exists(f.run_folder / "Bluetooth-Headphones" / "page-2"));
    EXPECT_EQ(read_file(f.app / "current-page.txt"), "1\r\n251\r\n");
    EXPECT_EQ(f.form.log_messages().back(), "Stop build exited..");
}

TEST(StopBuild, PressedDuringAProductWaitStopsAfterThatSlot)
{
    RunFixture f;
    f.add_links(5);
    RunControls controls(f.form, f.log);
    // Stop is pressed (by the scheduled click) during the wait that follows the second product.
    f.steps.on_read = [&](int slot, const std::string&) {
        if (slot == 1) {
            // Ten ticks ahead falls inside the 50-tick wait that follows the product, so the click
            // arrives while the run is waiting and not while a step is working.
            f.form.at_tick(f.form.ticks() + 10, [&controls] { controls.stop_build(); });
        }
    };
    EXPECT_EQ(f.run(), RunEnd::Stopped);
    EXPECT_EQ(f.steps.count("read_product"), 2);
    // The stop takes effect before the third product, so the page is incomplete and its texts are
    // not asked for.
    EXPECT_EQ(f.steps.count("generate_page_texts"), 0);
    const auto messages = f.form.log_messages();
    EXPECT_EQ(messages.back(), "Stop build exited..");
    EXPECT_THAT(messages, Contains("STOP BUILD HAS BEEN PRESSED.."));
    EXPECT_TRUE(f.form.all_buttons_enabled());
}

// --- post ids ------------------------------------------------------------------------------------

TEST(PostIds, ThreePagesThenASecondRunThenARestart)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "3");
    f.add_links(15);
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    EXPECT_EQ(f.steps.finished_ids, (std::vector<long long>{251, 252, 253}));
    EXPECT_EQ(read_file(f.app / "current-page.txt"), "3\r\n253\r\n");
    EXPECT_EQ(f.form.text(qf::controls::PostIdStart), "253");

    // A second run in the same session starts from the field as it stands.
    RunFixture same_session;
    fs::copy_file(f.app / "current-page.txt", same_session.app / "current-page.txt");
    // The new fixture has its own window at the default id, so the field is copied over to stand
    // for the window that stayed open.
    same_session.form.set_text(qf::controls::PostIdStart, f.form.text(qf::controls::PostIdStart));
    same_session.add_links(5);
    EXPECT_EQ(same_session.run(), RunEnd::AllPagesBuilt);
    EXPECT_EQ(same_session.steps.finished_ids, (std::vector<long long>{254}));

    // After a restart the window shows the recorded id as it was, and the run's page gets the next one:
    // no id is passed over.
    RunFixture restarted;
    fs::copy_file(f.app / "current-page.txt", restarted.app / "current-page.txt");
    // Does what start-up does with the recorded id: the field shows 253 itself, and the step up to
    // 254 comes when the page is finished. Adding one here as well would pass over an id.
    apply_recorded_post_id(restarted.form, restarted.session);
    EXPECT_EQ(restarted.form.text(qf::controls::PostIdStart), "253");
    restarted.add_links(5);
    EXPECT_EQ(restarted.run(), RunEnd::AllPagesBuilt);
    EXPECT_EQ(restarted.steps.finished_ids, (std::vector<long long>{254}));
}

TEST(PostIds, ARunThatBuiltNothingMovesNothing)
{
    RunFixture f;
    f.form.set_text(qf::controls::PostIdStart, "300");
    EXPECT_EQ(f.run(), RunEnd::NoLinksFound);
    EXPECT_EQ(f.form.text(qf::controls::PostIdStart), "300");

    RunFixture restarted;
    // The file exists although nothing was built, because saving the settings at the start of the
    // run wrote it with page 0 and id 300.
    fs::copy_file(f.app / "current-page.txt", restarted.app / "current-page.txt");
    apply_recorded_post_id(restarted.form, restarted.session);
    EXPECT_EQ(restarted.form.text(qf::controls::PostIdStart), "300");
    restarted.add_links(5);
    EXPECT_EQ(restarted.run(), RunEnd::AllPagesBuilt);
    // The id rises by one for the page built now and not for the run before it, which built none.
    EXPECT_EQ(restarted.steps.finished_ids, (std::vector<long long>{301}));
}

// --- continue and links-only modes ---------------------------------------------------------------

TEST(ContinueMode, TakesThePostIdFromCurrentPageAndHarvestsNothing)
{
    // In the first row the record's 300 wins over the field's 250 and the page gets 301; in the
    // second there is no record and 250 leads to 251.
    struct Case
    {
        const char* current_page; // nullptr: no file
        long long first_id;
    };
    // Without a record the field the user confirmed (250) stands.
    for (const Case c : {Case{"2\r\n300\r\n", 301}, Case{nullptr, 251}}) {
        RunFixture f;
        if (c.current_page != nullptr) {
            ASSERT_TRUE(write_file_atomic(f.app / "current-page.txt", c.current_page));
        }
        f.form.set_checked(qf::controls::ContinueBuild, true);
        f.add_links(5);
        std::string shown_before_first_page;
        f.steps.on_read = [&](int slot, const std::string&) {
            // Keeps the first value seen at slot 0, before finish_page overwrites the field with
            // the page's new id.
            if (slot == 0 && shown_before_first_page.empty()) {
                shown_before_first_page = f.form.text(qf::controls::PostIdStart);
            }
        };

        EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
        EXPECT_EQ(f.dialog_texts().front(), Question) << "the question shows the field as it was at the click";
        EXPECT_EQ(f.steps.count("harvest_links"), 0);
        EXPECT_EQ(f.steps.count("save_settings"), 0);
        // The run puts the recorded id into the field before the first page, so the field shows
        // 300, one less than the id the page will get.
        EXPECT_EQ(shown_before_first_page, std::to_string(c.first_id - 1));
        EXPECT_EQ(f.steps.finished_ids, (std::vector<long long>{c.first_id}));
    }
}

TEST(LinksOnlyMode, HarvestsEachPageWithoutFolderOrQuestion)
{
    RunFixture f;
    f.form.set_checked(qf::controls::GetLinksOnly, true);
    f.form.set_text(qf::controls::LinkPageLimit, "3");
    EXPECT_EQ(f.run(), RunEnd::LinksOnlyDone);
    // Pins the whole course: the link page is advanced after the last harvest too, since that call
    // is what tells the run that the limit has been passed.
    EXPECT_EQ(f.steps.calls,
              (std::vector<std::string>{"begin_run", "save_settings", "check_store_login", "harvest_links links-only 1",
                                        "advance_link_page", "harvest_links links-only 2", "advance_link_page",
                                        "harvest_links links-only 3", "advance_link_page", "save_link_table"}));
    EXPECT_TRUE(fs::is_empty(f.app / "products"));
    // Three pages have two gaps between them, 2 x 500 ticks, so there is no wait after the last
    // page.
    EXPECT_EQ(f.form.ticks(), 1000) << "500 ticks between best-seller pages";
    EXPECT_THAT(f.dialog_texts(), ElementsAre("Links saved, links Completed.."));
}

TEST(LinksOnlyMode, WithContinueReadsCurrentPageInsteadOfHarvesting)
{
    RunFixture f;
    f.form.set_checked(qf::controls::GetLinksOnly, true);
    f.form.set_checked(qf::controls::ContinueBuild, true);
    f.form.set_text(qf::controls::LinkPageLimit, "2");
    ASSERT_TRUE(write_file_atomic(f.app / "current-page.txt", "1\r\n40\r\n"));
    EXPECT_EQ(f.run(), RunEnd::LinksOnlyDone);
    EXPECT_EQ(f.steps.count("harvest_links"), 0);
    EXPECT_EQ(f.steps.count("save_settings"), 0);
    // The link table is saved even though this run harvested nothing.
    EXPECT_EQ(f.steps.saved_links, 1);
    // The recorded id is shown as it is, 40 and not 41, because no page was finished to use up the
    // next one.
    EXPECT_EQ(f.form.text(qf::controls::PostIdStart), "40");
    EXPECT_TRUE(fs::is_empty(f.app / "products"));
}

TEST(LinksOnlyMode, TurnedOffDuringTheHarvestBuildsPagesInARunFolder)
{
    RunFixture f;
    f.form.set_checked(qf::controls::GetLinksOnly, true);
    f.add_links(5);
    // The run began without a run folder, as links-only mode needs none, so it has to make one
    // once it turns to building pages.
    f.steps.on_harvest = [&f] { f.form.set_checked(qf::controls::GetLinksOnly, false); };
    EXPECT_EQ(f.run(), RunEnd::AllPagesBuilt);
    EXPECT_FALSE(f.run_folder.empty());
    EXPECT_TRUE(fs::exists(f.run_folder / "Bluetooth-Headphones" / "page-1" / "details.txt"));
}

// --- Quit ----------------------------------------------------------------------------------------

TEST(BuildRun, QuitDuringAWaitUnwindsTheRun)
{
    RunFixture f;
    f.form.set_text(qf::controls::PagesToBuild, "2");
    f.add_links(10);
    f.steps.on_read = [&](int slot, const std::string&) {
        if (slot == 2) {
            // One tick ahead puts the quit inside the wait after the third product, where the
            // form's waiting throws and ends the run from within.
            f.form.at_tick(f.form.ticks() + 1, [&f] { f.form.request_quit(); });
        }
    };
    // The exception has to reach the caller instead of turning into a RunEnd; the fixture's
    // run_folder is not set afterwards, so the checks below use the app folder.
    EXPECT_THROW(f.run(), QuitRequested);
    EXPECT_EQ(f.steps.count("read_product"), 3);
    EXPECT_FALSE(fs::exists(f.app / "current-page.txt.part"));
}

} // namespace
} // namespace qf
