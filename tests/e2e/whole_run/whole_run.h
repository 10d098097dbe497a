#pragma once

// The whole program in a folder of its own against the fixture site, with a user at the window: it types
// into the settings, presses the buttons, scrolls the store page and presses Continue when it turns green,
// and answers the message boxes.

#include "app/program.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"

#include "support/fixture_site.h"

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qf::test {

class WholeRun
{
public:
    // Lays out `app_folder` from the shipped files for `site` (unless `lay_out` is false: a folder an
    // earlier program used) and builds the program with a `tick_ms` tick; nothing starts yet.
    WholeRun(const FixtureSite& site, const std::filesystem::path& app_folder, int tick_ms = 1, bool lay_out = true);
    // The program in a folder laid out already, whose addresses.txt names the site it talks to (a site that may
    // live in another process).
    WholeRun(const std::filesystem::path& app_folder, int tick_ms);
    // The program with options of its own (whole_run_options() changed), in a folder laid out already.
    explicit WholeRun(ProgramOptions options);
    ~WholeRun();

    WholeRun(const WholeRun&) = delete;
    WholeRun& operator=(const WholeRun&) = delete;

    // Starts the program and lets the window run until start-up has logged "All good..." (true) or
    // `timeout` has passed, or start-up ended the program (false).
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    Program& program() { return m_program; }
    MainWindow& window() { return m_program.window(); }
    QtForm& form() { return m_program.form(); }

    // Types `value` into the text box `control`, or ticks / selects the check box or option `control`.
    void type(controls::TextBox control, const std::string& value);
    void tick(controls::Toggle control, bool on);
    // Presses a button as the user does; returns when the command it starts has ended.
    void press(controls::CommandButton button);

    // What the user reads in the activity log: the messages without their line numbers.
    std::vector<std::string> log_messages();
    // The message boxes shown so far, in order.
    const std::vector<std::string>& dialogs() const { return m_dialogs; }

    // The answer to give the next Yes/No questions; Yes when none is queued.
    void answer_next(bool yes) { m_answers.push_back(yes); }
    // When set, the message boxes are real ones, shown modally; `on_box` then answers them (it must close
    // the box). Unset: the boxes are answered without being shown, OK and Yes by default.
    void show_real_boxes(std::function<void()> on_box);

    // Called at every look the user takes at the window (every 20 ms of the event loop while a command
    // runs), after Continue has been handled.
    void on_look(std::function<void()> look) { m_look = std::move(look); }
    // Whether the Continue button was green each time the user found it enabled.
    bool continue_was_green() const { return m_continue_seen && m_continue_always_green; }
    int continue_presses() const { return m_continue_presses; }
    // Off: the user leaves Continue alone (on_look may press it).
    void auto_continue(bool on) { m_auto_continue = on; }

    // Lets the window's events run for about `ms` milliseconds.
    void wait(int ms);

    // The run folder made by the last Build Pages (the newest folder under products/), or empty.
    std::filesystem::path newest_run_folder() const;

private:
    void look();

    std::filesystem::path m_app_folder;
    Program m_program;
    QTimer m_user;
    std::function<void()> m_look;
    std::function<void()> m_on_box;
    std::vector<std::string> m_dialogs;
    std::vector<bool> m_answers;
    bool m_auto_continue = true;
    bool m_building = false;
    bool m_continue_seen = false;
    bool m_continue_always_green = true;
    int m_continue_presses = 0;
};

// ProgramOptions for a program in `app_folder` that keeps its per-user key there, away from the keyring.
ProgramOptions whole_run_options(const std::filesystem::path& app_folder, int tick_ms);

} // namespace qf::test
