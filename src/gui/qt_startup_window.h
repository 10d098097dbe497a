#pragma once

#include "core/ports/startup_window.h"

#include <functional>
#include <memory>

namespace qf {

class MainWindow;
class UpgradeWindow;

// The start-up's view of the windows: the main window, Form2 and the screen. The browser comes from
// `make_browser`, which the program's root supplies (the window library knows no browser engine); it
// returns null when the browser could not be bound into picWV.
class QtStartupWindow final : public StartupWindow
{
public:
    QtStartupWindow(MainWindow& window, std::function<Browser*()> make_browser);
    ~QtStartupWindow() override;
    QtStartupWindow(const QtStartupWindow&) = delete;
    QtStartupWindow& operator=(const QtStartupWindow&) = delete;

    void show_main_window() override;
    void hide_main_window() override;
    void set_caption(const std::string& caption) override;
    Browser* create_browser() override;
    ScreenSize screen_size() const override;
    void show_upgrade_window() override;

    // Form2 once shown; null before.
    UpgradeWindow* upgrade_window() const { return m_upgrade.get(); }

private:
    MainWindow& m_window;
    std::function<Browser*()> m_make_browser;
    std::unique_ptr<UpgradeWindow> m_upgrade;
};

} // namespace qf
