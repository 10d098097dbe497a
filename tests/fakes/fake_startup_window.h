/*
 * Stands in for the main window by writing most calls, in order, into `events`, so a test can
 * check their sequence. The last caption is kept apart in `caption`, because its event holds only
 * the word "caption".
 */
#pragma once

#include "core/ports/startup_window.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

class FakeWindow final : public StartupWindow
{
public:
    // The caller keeps ownership: the pointer is never deleted here, and every create_browser()
    // call hands out the same one.
    explicit FakeWindow(Browser* browser) : m_browser(browser) {}

    void show_main_window() override { events.push_back("show"); }
    void hide_main_window() override { events.push_back("hide"); }
    void set_caption(const std::string& text) override
    {
        caption = text;
        events.push_back("caption");
    }
    Browser* create_browser() override
    {
        events.push_back("create_browser");
        return m_browser;
    }
    ScreenSize screen_size() const override { return {1920, 1080}; }
    void show_upgrade_window() override { events.push_back("show Form2"); }

    std::string caption;
    std::vector<std::string> events;

private:
    Browser* m_browser;
};

} // namespace qf::test
