// The whole program as the user meets it: the window, the browser and every part of the logic, wired
// together. main() makes one; whole-run tests and the run-cost benchmark make one too, with a shorter
// tick and a folder of their own.

#pragma once

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qf {

class ActivityLog;
class MainWindow;
class QtForm;
struct SessionState;

struct ProgramOptions
{
    // The AppFolder: the program's working files, templates and results.
    std::filesystem::path app_folder;
    // The length of one delay tick: 10 ms in the program.
    int tick_ms = 10;
    // Where the per-user key file lives when no Secret Service answers.
    std::filesystem::path key_folder;
    // False: the per-user key is kept in the key file only, without asking the Secret Service.
    bool use_keyring = true;
    // The browser's persistent profile: app_folder/browser-profile when empty.
    QString profile_folder;
    // major.minor.revision, as the build gives it.
    std::string version_text;
    // The running program's file name without extension.
    std::string program_name = "quillforge";
    // Hands an address (a web page, or a folder as a file:// address) to the desktop; false when nothing took
    // it. Unset: QDesktopServices::openUrl.
    std::function<bool(const std::string& address)> open_on_desktop;
    // The completion requests' connect and stall limits; unset, the client's own (whole-run tests shorten it).
    std::optional<std::chrono::seconds> chat_time_limit;
};

class Program
{
public:
    // Builds the window and the logic; nothing is shown and no check runs until start().
    explicit Program(ProgramOptions options);
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Takes the folder's lock and runs the window's start-up (shown, browser created, settings, checks) once
    // the event loop turns. False, with nothing written to the folder, when another copy runs in the same
    // folder: that copy is asked to bring its window to the front and standard error says so.
    bool start();

    MainWindow& window();
    QtForm& form();
    ActivityLog& log();
    SessionState& session();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace qf
