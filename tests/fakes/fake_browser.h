#pragma once

#include "core/ports/browser.h"
#include "core/ports/form.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qf::test {

// A browser that serves scripted markup: navigating to an address shows the page registered for
// it (an empty body when none is), "document.body.innerHTML" reads its body (a page given whole, head and
// all, gives what stands in its body element, as the browser does), and every call is recorded.
class FakeBrowser final : public Browser
{
public:
    // `flags` (optional) gets page_loaded set at the end of every navigation, as the real one does.
    explicit FakeBrowser(FormFlags* flags = nullptr) : m_flags(flags) {}

    void set_zoom(double factor) override;
    void navigate(const std::string& url) override;
    std::string eval_script(const std::string& expression) override;
    void run_script(const std::string& script) override;
    void focus_browser() override { m_calls.push_back("focus_browser"); }
    void focus_main_window() override { m_calls.push_back("focus_main_window"); }
    void send_key(char character) override { m_calls.push_back(std::string("send_key ") + character); }

    // The markup shown after navigating to `url`.
    void serve(const std::string& url, std::string markup) { m_pages[url] = std::move(markup); }
    // Replaces what the current page shows (a page that changes under a script, say).
    void set_current_markup(std::string markup) { m_current = std::move(markup); }
    // Runs for every script run in the page (a click that changes the page, say).
    void on_script(std::function<void(const std::string&)> handler) { m_on_script = std::move(handler); }
    // Answers for expressions other than the page's markup; "" when it returns nothing.
    void on_eval(std::function<std::string(const std::string&)> answer) { m_eval = std::move(answer); }

    const std::vector<std::string>& visited() const { return m_visited; }
    const std::vector<std::string>& scripts() const { return m_scripts; }
    // Every call in order: "zoom 0.5", "navigate URL", "eval EXPR", "run SCRIPT", "focus_browser", ...
    const std::vector<std::string>& calls() const { return m_calls; }
    double zoom() const { return m_zoom; }

private:
    FormFlags* m_flags;
    std::map<std::string, std::string> m_pages;
    std::string m_current;
    std::function<std::string(const std::string&)> m_eval;
    std::function<void(const std::string&)> m_on_script;
    std::vector<std::string> m_visited;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_calls;
    double m_zoom = 1.0;
};

} // namespace qf::test
