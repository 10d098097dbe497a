#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qf {

class Clock;
class Form;

// What a run is waiting for, when it is waiting for something other than its own work.
enum class RunWait {
    None,
    Continue,
    ChatLimit,
    RobotCheck, // the store's robot check, to be answered in the browser pane
    SignIn,     // the store signed the user out
};

// A page the run has built: its number, post id and import file, and whether that file is well-formed.
struct BuiltPage
{
    int page = 0;
    long long post_id = 0;
    std::filesystem::path import_file;
    bool well_formed = true;
    std::filesystem::path page_folder; // where its wordpress-post.txt is, once published
};

// How far a build run is, told by the run's steps, and the time left estimated from the run so far. It
// shows itself through the form (the progress bar of the Controls frame) once attached; without a form it
// only keeps count, which is all its callers need to know about it.
//
// A page counts as its product slots (the first 30 %) and then its chat texts (the rest), as those take
// most of a page's minutes. The time left is the time the pages took so far, spread over what is left;
// the waits before the first page (signing in, scrolling the best-seller page) do not count.
class RunProgress
{
public:
    void attach(Form& form, const Clock& clock)
    {
        m_form = &form;
        m_clock = &clock;
    }

    // The page loop begins, over `page_count` pages.
    void start_pages(long long page_count);
    // Links-only mode: best-seller page `page` of `page_count` is being read.
    void link_page_started(long long page, long long page_count);
    void page_started(long long page);
    // Product slot `slot` (from 1) of `slot_count` is being read.
    void product_started(long long slot, long long slot_count);
    // The page's texts begin: `text_count` chat requests at most.
    void texts_started(int text_count);
    // The next text of the page is being asked for.
    void text_started();
    // A page is finished: kept in the run's list of pages, and handed to the page-built handler.
    void page_built(BuiltPage page);
    void set_waiting(RunWait wait);
    // The run is over, whichever way: the bar goes away.
    void finished();

    // Marks a wait for as long as it lives, giving back the wait that was before.
    class Waiting
    {
    public:
        Waiting(RunProgress& progress, RunWait wait) : m_progress(progress), m_before(progress.m_wait)
        {
            m_progress.set_waiting(wait);
        }
        ~Waiting() { m_progress.set_waiting(m_before); }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        RunProgress& m_progress;
        RunWait m_before;
    };

    bool active() const { return m_mode != Mode::Idle; }
    // The pages of the last run that built any, until the next run begins its pages.
    const std::vector<BuiltPage>& built_pages() const { return m_built; }
    // Called as each page is built (the window previews it).
    void set_page_built_handler(std::function<void(const BuiltPage&)> handler) { m_on_page_built = std::move(handler); }
    // "Page 2 of 10, product 3 of 5, about 12 min left", "Page 2 of 10, texts 4 of 22", "Best-seller page 3
    // of 10", with the wait said first while there is one. Empty when no run goes.
    std::string text() const;
    // The same for a small bar: "2/10, 12 min" (page and time left), "Press Continue", "Chat limit wait".
    std::string short_text() const;
    // The part done, 0 to 1.
    double fraction() const;
    // Seconds left, once some of the run's work is done.
    std::optional<std::int64_t> seconds_left() const;

    // "less than a minute left", "about 12 min left", "about 1 h 05 min left".
    static std::string time_left_text(std::int64_t seconds);

    static constexpr double ProductShare = 0.3;

private:
    enum class Mode {
        Idle,
        Pages,
        LinkPages,
    };

    void show();
    std::string wait_text() const;

    Form* m_form = nullptr;
    const Clock* m_clock = nullptr;
    Mode m_mode = Mode::Idle;
    RunWait m_wait = RunWait::None;
    long long m_page_count = 0;
    long long m_page = 0;
    long long m_slot = 0;
    long long m_slot_count = 0;
    int m_text = 0;
    int m_text_count = 0;
    std::int64_t m_start_ms = 0;
    std::vector<BuiltPage> m_built;
    std::function<void(const BuiltPage&)> m_on_page_built;
};

} // namespace qf
