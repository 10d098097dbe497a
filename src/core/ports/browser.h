#pragma once

#include <string>

namespace qf {

// The embedded browser of the main window (left half). All calls run on the window's thread and
// return within a bounded time; none throws. A renderer that dies is reloaded by the adapter and
// the call in progress ends as if the page did not answer.
class Browser
{
public:
    virtual ~Browser() = default;

    // Page zoom of the view (0.4 for the chat and maker pages, 0.5 for store pages).
    virtual void set_zoom(double factor) = 0;
    // Loads `url` and returns when the load has finished or a bounded time has passed; the outcome
    // is not reported, callers read the page afterwards. A bad address loads nothing.
    virtual void navigate(const std::string& url) = 0;
    // Evaluates a script expression in the current page and returns its value as text (UTF-8);
    // "" when the page does not answer within the time-out, the value is null or undefined, or
    // the script throws.
    virtual std::string eval_script(const std::string& expression) = 0;
    // Runs a script in the current page without waiting for a result. Scripts run in call order.
    virtual void run_script(const std::string& script) = 0;
    // Moves the keyboard focus into the page.
    virtual void focus_browser() = 0;
    // Gives the main window (not the page) the keyboard focus.
    virtual void focus_main_window() = 0;
    // Sends one synthetic key press (and release) of `character` to the control that has the
    // keyboard focus, without waiting for it to be handled.
    virtual void send_key(char character) = 0;
};

} // namespace qf
