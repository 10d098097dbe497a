#pragma once

#include "core/ports/browser.h"

namespace qf {

// The browser as the rest of the program holds it before start-up has created it: every call goes
// to the browser that start-up put in, and does nothing (reads give "") while there is none, which is
// what a browser that could not be bound into the window does.
class BrowserSlot final : public Browser
{
public:
    void set_target(Browser* target) { m_target = target; }
    Browser* target() const { return m_target; }

    void set_zoom(double factor) override
    {
        if (m_target != nullptr) {
            m_target->set_zoom(factor);
        }
    }
    void navigate(const std::string& url) override
    {
        if (m_target != nullptr) {
            m_target->navigate(url);
        }
    }
    std::string eval_script(const std::string& expression) override
    {
        return m_target != nullptr ? m_target->eval_script(expression) : std::string();
    }
    void run_script(const std::string& script) override
    {
        if (m_target != nullptr) {
            m_target->run_script(script);
        }
    }
    void focus_browser() override
    {
        if (m_target != nullptr) {
            m_target->focus_browser();
        }
    }
    void focus_main_window() override
    {
        if (m_target != nullptr) {
            m_target->focus_main_window();
        }
    }
    void send_key(char character) override
    {
        if (m_target != nullptr) {
            m_target->send_key(character);
        }
    }

private:
    Browser* m_target = nullptr;
};

} // namespace qf
