#pragma once

#include "core/ports/form.h"
#include "fakes/fake_clock.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qf::test {

// The main window for unit tests. Controls are plain values keyed by name, preset to the window's
// defaults; `delay` advances the virtual clock by one tick per tick and lets scripted events run,
// the way the real window lets clicks through during a wait.
class FakeForm final : public Form
{
public:
    struct Dialog
    {
        std::string text;
        bool yes_no = false;
    };

    explicit FakeForm(FakeClock& clock, int tick_ms = 10);

    std::string text(controls::TextBox box) const override;
    void set_text(controls::TextBox box, const std::string& value) override;
    void focus_field(controls::TextBox box) override { m_focused = std::string(box.name); }
    // The name of the text box last given the focus; empty when none was.
    const std::string& focused() const { return m_focused; }
    bool checked(controls::Toggle control) const override;
    void set_checked(controls::Toggle control, bool on) override;
    void set_enabled(controls::CommandButton button, bool enabled) override;
    bool is_enabled(controls::CommandButton button) const override;
    void lock_all_buttons() override { set_all_buttons_enabled(false); }
    void unlock_all_buttons() override { set_all_buttons_enabled(true); }
    void set_continue_highlight(bool green) override { m_continue_green = green; }
    void bring_to_front() override { ++m_brought_to_front; }
    void set_panes_visible(bool visible) override { m_panes_visible = visible; }
    void log_append(const std::string& item) override { m_log.push_back(item); }
    void log_clear() override { m_log.clear(); }
    void log_set_top_index(int index) override { m_top_index = index; }
    void show_progress(const std::string& text, const std::string& whole_text, int per_mille) override
    {
        m_progress.push_back({text, whole_text, per_mille});
    }
    void delay(int ticks) override;
    void do_events() override;
    void message_box(const std::string& text) override;
    bool ask_yes_no(const std::string& text) override;
    void set_timer1_enabled(bool enabled) override
    {
        if (enabled && !m_timer1_enabled) {
            m_timer_ms = 0;
        }
        m_timer1_enabled = enabled;
    }
    void set_timer1_handler(std::function<void()> on_tick) override { m_timer1 = std::move(on_tick); }
    FormFlags& flags() override { return m_flags; }
    void request_quit() override { m_quit = true; }

    // --- scripting and inspection ---
    // Runs `event` when the tick counter reaches `tick` (inside a wait, like a click).
    void at_tick(long tick, std::function<void()> event) { m_scheduled.emplace(tick, std::move(event)); }
    // Runs every time pending events are let through (each tick of a wait, each do_events).
    void on_events(std::function<void()> handler) { m_on_events = std::move(handler); }
    // Answers for the coming Yes/No questions, in order; Yes when none is left.
    void answer_next(bool yes) { m_answers.push_back(yes); }
    // Runs when a message box or question is shown, before it is answered.
    void on_dialog(std::function<void(const Dialog&)> handler) { m_on_dialog = std::move(handler); }

    long ticks() const { return m_ticks; }
    long event_runs() const { return m_event_runs; }
    const std::vector<std::string>& log_items() const { return m_log; }
    // The log's messages without their line numbers.
    std::vector<std::string> log_messages() const;
    int top_index() const { return m_top_index; }
    // Every state the progress bar was given, in order (a negative amount: hidden).
    struct ProgressShown
    {
        std::string text;
        std::string whole_text;
        int per_mille = 0;
    };
    const std::vector<ProgressShown>& progress_shown() const { return m_progress; }
    const std::vector<Dialog>& dialogs() const { return m_dialogs; }
    bool continue_green() const { return m_continue_green; }
    int brought_to_front() const { return m_brought_to_front; }
    bool panes_visible() const { return m_panes_visible; }
    bool timer1_enabled() const { return m_timer1_enabled; }
    // True when every command button is enabled.
    bool all_buttons_enabled() const;

private:
    void set_all_buttons_enabled(bool enabled);
    std::vector<ProgressShown> m_progress;
    void run_events();
    void check_quit() const;

    FakeClock& m_clock;
    int m_tick_ms;
    std::map<std::string, std::string, std::less<>> m_texts;
    std::map<std::string, bool, std::less<>> m_checked;
    std::map<std::string, bool, std::less<>> m_enabled;
    std::vector<std::string> m_log;
    int m_top_index = 0;
    FormFlags m_flags;
    bool m_quit = false;
    bool m_continue_green = false;
    int m_brought_to_front = 0;
    bool m_panes_visible = false;
    bool m_timer1_enabled = false;
    std::function<void()> m_timer1;
    long m_ticks = 0;
    long m_event_runs = 0;
    std::int64_t m_timer_ms = 0;
    std::multimap<long, std::function<void()>> m_scheduled;
    std::function<void()> m_on_events;
    std::deque<bool> m_answers;
    std::vector<Dialog> m_dialogs;
    std::function<void(const Dialog&)> m_on_dialog;
    std::string m_focused;
};

} // namespace qf::test
