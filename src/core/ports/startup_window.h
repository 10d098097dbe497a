#pragma once

#include <string>

namespace qf {

class Browser;

struct ScreenSize
{
    int width = 0;
    int height = 0;
};

// What start-up does to the windows beyond the form's controls: showing them, the caption, the
// browser, the screen, and the upgrade window Form2.
class StartupWindow
{
public:
    virtual ~StartupWindow() = default;

    virtual void show_main_window() = 0;
    virtual void hide_main_window() = 0;
    virtual void set_caption(const std::string& caption) = 0;
    // Creates the embedded browser and binds it into picWV. Null when it could not be bound; the
    // browser lives until the end of the process.
    virtual Browser* create_browser() = 0;
    // Pixel size of the screen the main window is on.
    virtual ScreenSize screen_size() const = 0;
    // Shows the upgrade window Form2 ("Upgrading to next version, please wait.").
    virtual void show_upgrade_window() = 0;
};

} // namespace qf
