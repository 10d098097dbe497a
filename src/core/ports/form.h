#pragma once

#include "core/ports/controls.h"

#include <functional>
#include <string>

namespace qf {

// Thrown out of a wait (delay, a message box, letting events run) once the user has pressed Quit
// or closed the window. It unwinds the running command to its entry point, which ends the process;
// everything on the way closes its files through RAII, so no half-written file is left behind.
struct QuitRequested
{
};

// The form-wide flags of the main window. Button handlers and browser events write them while an
// operation waits; the operation reads them after its waits. Nothing is locked: one thread.
struct FormFlags
{
    bool stop_requested = false;
    bool continue_pressed = false;
    bool page_loaded = false;
};

// The main window as the logic sees it. Controls are addressed by their handles (core/ports/controls.h),
// one type per kind of control, so only a declared control of the right kind can be named.
class Form
{
public:
    virtual ~Form() = default;

    // Current text of a text box, as the user left it. Never fails.
    virtual std::string text(controls::TextBox box) const = 0;
    virtual void set_text(controls::TextBox box, const std::string& value) = 0;

    // Gives the keyboard focus to a text box (and brings its page of the window into view), so that the
    // user can mend the value a message has just named. A form without focus ignores it.
    virtual void focus_field(controls::TextBox box) { (void)box; }

    // State of a check box or option button.
    virtual bool checked(controls::Toggle control) const = 0;
    virtual void set_checked(controls::Toggle control, bool on) = 0;

    // Enables or disables one command button.
    virtual void set_enabled(controls::CommandButton button, bool enabled) = 0;
    virtual bool is_enabled(controls::CommandButton button) const = 0;
    // Disables (lock) or enables (unlock) every command button of the window, visible or not; no
    // other kind of control is touched, so the settings stay editable while a run holds the lock.
    virtual void lock_all_buttons() = 0;
    virtual void unlock_all_buttons() = 0;
    // Continue (Command9) shown green while a step waits for it; false gives back the system colour.
    virtual void set_continue_highlight(bool green) = 0;
    // Brings the main window to the front (restored when minimised), so that a user working elsewhere
    // sees that the run waits for them. A form without a window ignores it.
    virtual void bring_to_front() {}
    // The prompt and reply panes (Text27, Text26) over the browser.
    virtual void set_panes_visible(bool visible) = 0;

    // The activity log list (List1). The numbering is the logic's (ActivityLog); these only
    // change the list and repaint it at once.
    virtual void log_append(const std::string& item) = 0;
    virtual void log_clear() = 0;
    virtual void log_set_top_index(int index) = 0;

    // The run's progress bar: its short text, the whole text (shown on pointing at it) and how much is
    // done, in thousandths; a negative amount hides it. A form without one ignores it.
    virtual void show_progress(const std::string& text, const std::string& whole_text, int per_mille)
    {
        (void)text;
        (void)whole_text;
        (void)per_mille;
    }

    // Waits `ticks` ticks (10 ms in the program), letting pending window events run after each.
    // 0 returns at once and runs nothing. Throws QuitRequested when Quit was pressed meanwhile.
    virtual void delay(int ticks) = 0;
    // Lets the pending window events run once. Throws QuitRequested like delay.
    virtual void do_events() = 0;

    // Modal message box with one OK button and the application's title. Throws QuitRequested
    // when the program is asked to end while it is open.
    virtual void message_box(const std::string& text) = 0;
    // Modal question with Yes and No; true only for Yes. Throws QuitRequested like message_box.
    virtual bool ask_yes_no(const std::string& text) = 0;

    // The one-second timer Timer1: while enabled, `on_tick` runs once a second inside waits.
    virtual void set_timer1_enabled(bool enabled) = 0;
    virtual void set_timer1_handler(std::function<void()> on_tick) = 0;

    virtual FormFlags& flags() = 0;

    // Asks the running operation to end and the program to close, as the Quit button does.
    virtual void request_quit() = 0;
};

} // namespace qf
