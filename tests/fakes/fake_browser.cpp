#include "fakes/fake_browser.h"

#include "core/text/saved_page.h"

namespace qf::test {

void FakeBrowser::set_zoom(double factor)
{
    m_zoom = factor;
    m_calls.push_back("zoom " + std::to_string(factor));
}

void FakeBrowser::navigate(const std::string& url)
{
    m_visited.push_back(url);
    m_calls.push_back("navigate " + url);
    const auto page = m_pages.find(url);
    m_current = page == m_pages.end() ? std::string() : page->second;
    // Set last, when the new page's markup can already be read.
    if (m_flags != nullptr) {
        m_flags->page_loaded = true;
    }
}

std::string FakeBrowser::eval_script(const std::string& expression)
{
    m_calls.push_back("eval " + expression);
    if (expression == "document.body.innerHTML") {
        // The body's markup, as the browser gives it: a page served whole has its head and title left out.
        return saved_page_body(m_current);
    }
    return m_eval ? m_eval(expression) : std::string();
}

void FakeBrowser::run_script(const std::string& script)
{
    m_scripts.push_back(script);
    m_calls.push_back("run " + script);
    if (m_on_script) {
        m_on_script(script);
    }
}

} // namespace qf::test
