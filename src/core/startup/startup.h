#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

class ActivityLog;
class Addresses;
class Browser;
class Form;
class HttpClient;
class InstanceLock;
class Preferences;
class ProcessStart;
class SignatureCheck;
class StartupWindow;
struct SessionState;

// The program's file names in the AppFolder. Windows keeps ".exe".
struct ProgramFiles
{
#ifdef _WIN32
    static constexpr const char* Extension = ".exe";
    static constexpr const char* HelperScript = "taskkillweb2.bat";
#else
    static constexpr const char* Extension = "";
    static constexpr const char* HelperScript = "taskkillweb2.sh";
#endif
    static constexpr const char* ProgramName = "quillforge";
    // A program running under this name (without extension) is the updater.
    static constexpr const char* UpdaterName = "tarn_upgrade_quillforge";

    static std::string program_file() { return std::string(ProgramName) + Extension; }
    static std::string updater_file() { return std::string(UpdaterName) + Extension; }
};

// The version that the maker's version answer offers: the text between the first "hello main version-"
// and the next "+"; nullopt when either is missing.
std::optional<std::string> offered_version(std::string_view answer);

// Whether an offered version is newer than the running one: `version_text` ("1.0.48") compares with its
// dots removed (1048), the offered version by its leading number (0 without one), so "1.0.49" reads as 1.
bool is_newer_version(std::string_view version_text, std::string_view offered);

struct StartupParts
{
    Form& form;
    ActivityLog& log;
    StartupWindow& window;
    SessionState& session;
    Preferences& preferences;
    HttpClient& http;
    SignatureCheck& signatures;
    ProcessStart& processes;
    InstanceLock& instance_lock;
    const Addresses& addresses;
    // major.minor.revision of the running program, as the build gives it ("1.0.48").
    std::string version_text;
    // The running program's file name without extension.
    std::string program_name;
};

// How start-up ended. Every outcome but Ready and NoBrowser has asked the form to quit.
enum class StartupEnd {
    Ready,
    NoBrowser,
    SecondInstance,
    NoInternet,
    UpgradeHandedOver,
    UpdaterDone,
};

// Everything from the start of the process until the window waits for the user: the window and the
// browser, one running copy per folder, the settings and the next post id, the internet and version
// checks, and the self-update. Runs on the window's thread as a command of the form; QuitRequested
// from a wait passes through to the caller.
class Startup
{
public:
    explicit Startup(StartupParts parts) : m(std::move(parts)) {}

    StartupEnd run();

    // The browser created during the window load; null before it or when binding failed.
    Browser* browser() const { return m_browser; }

    // Largest updater accepted; a bigger download is abandoned.
    static constexpr std::size_t MaxUpdaterBytes = 256u * 1024u * 1024u;
    // The version answer is a short text; anything longer is not a version answer.
    static constexpr std::size_t MaxVersionAnswerBytes = 64u * 1024u;
    static constexpr std::size_t MaxSignatureBytes = 4096;

private:
    StartupEnd window_load();
    StartupEnd startup_checks();
    bool internet_check();
    bool version_is_newer(const std::string& answer);
    // True when the updater was started; false sends start-up on to its ready state.
    bool upgrade();
    StartupEnd updater_stage();
    void launch_helper_script();
    StartupEnd end_process(StartupEnd end);

    std::filesystem::path app_file(const std::string& name) const;

    StartupParts m;
    Browser* m_browser = nullptr;
};

} // namespace qf
