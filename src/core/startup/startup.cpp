#include "core/startup/startup.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/browser.h"
#include "core/ports/form.h"
#include "core/ports/http.h"
#include "core/ports/instance_lock.h"
#include "core/ports/page_scripts.h"
#include "core/ports/process_start.h"
#include "core/ports/signature_check.h"
#include "core/ports/startup_window.h"
#include "core/run/activity_log.h"
#include "core/run/run_controls.h"
#include "core/run/session_state.h"
#include "core/settings/addresses.h"
#include "core/settings/preferences.h"
#include "core/text/number.h"
#include "core/text/strings.h"

#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

constexpr const char* VersionMarker = "hello main version-";
// Written beside the updater while it downloads; renamed into place only once its signature holds.
constexpr const char* DownloadSuffix = ".download";

} // namespace

fs::path Startup::app_file(const std::string& name) const
{
    return m.session.app_folder / name;
}

StartupEnd Startup::run()
{
    const StartupEnd loaded = window_load();
    if (loaded != StartupEnd::Ready) {
        return loaded;
    }
    return startup_checks();
}

// Hands its argument back so that a caller can request the quit and return the outcome in one
// statement. The request does not stop the code here, so callers return straight after it.
StartupEnd Startup::end_process(StartupEnd end)
{
    // The form closes the window and ends the process once this command has returned.
    m.form.request_quit();
    return end;
}

void Startup::launch_helper_script()
{
    const fs::path script = app_file(ProgramFiles::HelperScript);
    // With an error code the lookup does not throw; a path that cannot be examined counts as no
    // script.
    std::error_code ec;
    if (!fs::is_regular_file(script, ec)) {
        return; // the script is the user's own; without it there is nothing to launch
    }
#ifdef _WIN32
    m.processes.start_detached(script, {}, m.session.app_folder);
#else
    // The script is passed to the shell as an argument, so it needs no execute permission of its
    // own.
    m.processes.start_detached("/bin/sh", {script.string()}, m.session.app_folder);
#endif
}

StartupEnd Startup::window_load()
{
    m.form.set_panes_visible(false);
    launch_helper_script();
    m.form.delay(50);
    m.window.show_main_window();

    m_browser = m.window.create_browser();
    if (m_browser == nullptr) {
        m.form.message_box("couldn't initialize WebView-Binding");
        return StartupEnd::NoBrowser;
    }
    m.window.show_main_window();
    m.form.do_events();

    m.window.set_caption("Quillforge -- Ver: " + m.version_text);

    // The lock is named after the running file, so the updater (another file name) can run while the
    // copy that started it is still ending, and the other way round.
    if (!m.instance_lock.acquire(m.session.app_folder, m.program_name + ".lock")) {
        return end_process(StartupEnd::SecondInstance);
    }

    // A cut inside a write (a crash, a power cut) leaves the write's temporary file beside the file it was
    // replacing, whole or not; nothing else removes it. Only this copy of the program writes here now. The
    // products folder holds run / subject / page folders and the run's output folder.
    const std::size_t left =
        remove_part_files(m.session.app_folder) + remove_part_files(m.session.app_folder / files::ProductsFolder, 3);
    m.preferences.load_at_startup();
    if (left > 0) {
        m.log.lp1(std::to_string(left) + (left == 1 ? " temporary file" : " temporary files") +
                  " of an interrupted write removed");
    }

    const ScreenSize screen = m.window.screen_size();
    m.log.lp1("ScreenRes: " + std::to_string(screen.width) + "x" + std::to_string(screen.height));

    apply_recorded_post_id(m.form, m.session);
    // Nothing is being built yet: the page counter shows 0 until a run fills it.
    m.form.set_text(controls::CurrentPage, "0");
    return StartupEnd::Ready;
}

// The buttons locked here are unlocked on the way to Ready alone. The branches that end the
// process leave them locked, so no command can be started from them while the quit is pending.
StartupEnd Startup::startup_checks()
{
    m.form.lock_all_buttons();
    if (m.program_name == ProgramFiles::UpdaterName) {
        return updater_stage();
    }

    m.log.lp1("Checking Internet Connecion..");
    m.form.delay(50);
    m.log.lp1("Checking Version..");

    // The page to open and the text expected on it are needed together. When either is empty the
    // version check is skipped as well, because it sits in the branch reached after a successful
    // internet check.
    const std::string home_page = m.addresses.maker_home_page();
    const std::string marker = m.addresses.maker_home_marker();
    if (home_page.empty() || marker.empty()) {
        m.log.lp1("Internet and version checks skipped: no maker home page is configured");
    } else if (!internet_check()) {
        m.form.message_box("You are not connected to the Internet, Exiting...");
        return end_process(StartupEnd::NoInternet);
    } else {
        m.log.lp1("Connected to Internet");
        const std::string endpoint = m.addresses.version_endpoint();
        if (endpoint.empty()) {
            m.log.lp1("Version check skipped: no version address is configured");
        } else {
            HttpRequest request;
            request.url = endpoint;
            request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
            request.connect_timeout = std::chrono::seconds(15);
            request.stall_timeout = std::chrono::seconds(30);
            request.max_body_bytes = MaxVersionAnswerBytes;
            const HttpResponse answer = m.http.get(request);
            if (!answer.received) {
                m.log.lp1("Version check failed: " + answer.error);
            }
            m.form.delay(30);
            // A request that failed is passed on as empty text, which holds no marker and so
            // offers no version. upgrade() runs only for a newer version, and when it returns
            // false start-up goes on to Ready with the present program.
            if (version_is_newer(answer.received ? answer.body : std::string()) && upgrade()) {
                m.form.delay(100);
                return end_process(StartupEnd::UpgradeHandedOver);
            }
        }
    }

    m.form.unlock_all_buttons();
    m.form.set_enabled(controls::Quit, true);
    m.log.lp1("All good...");
    return StartupEnd::Ready;
}

// Judges the connection by what the page contains, not by whether navigation worked: a page
// without the marker, such as a network's sign-in page, counts as no connection. The wait gives
// the page time to load before its body is read.
bool Startup::internet_check()
{
    m_browser->set_zoom(0.4);
    m_browser->navigate(m.addresses.maker_home_page());
    m.form.delay(100);
    const std::string html = m_browser->eval_script(page_scripts::BodyMarkup);
    return contains(html, m.addresses.maker_home_marker());
}

// For "x hello main version-1049+y" the result is "1049". The plus sign is looked for after the
// marker, so an earlier one does not matter. With nothing between the two the result is an empty
// string, not nullopt.
std::optional<std::string> offered_version(std::string_view answer)
{
    const auto start = answer.find(VersionMarker);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = answer.substr(start + std::string_view(VersionMarker).size());
    const auto plus = rest.find('+');
    if (plus == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, plus));
}

// The comparison is strict, so the same version is not an upgrade: against "1.0.48", read as 1048,
// an offered "1049" is newer and "1048" is not.
bool is_newer_version(std::string_view version_text, std::string_view offered)
{
    return leading_number(replace_all(std::string(version_text), ".", "")) < leading_number(offered);
}

bool Startup::version_is_newer(const std::string& answer)
{
    const auto offered = offered_version(answer);
    if (!offered) {
        return false;
    }
    m.log.lp1("Version remote: " + *offered);
    return is_newer_version(m.version_text, *offered);
}

bool Startup::upgrade()
{
    m.log.lp1("Upgrading to latest version, please wait...");
    m.form.delay(200);

    const fs::path updater = app_file(ProgramFiles::updater_file());
    fs::path download = updater;
    // Appends to the file name instead of adding a folder level, so the download lies beside the
    // updater and the later rename stays within one folder.
    download += DownloadSuffix;
    // Both leftovers go before the configuration is looked at, so an updater from an earlier
    // upgrade does not remain when this attempt stops early.
    remove_file(updater);
    remove_file(download);

    const std::string public_key = m.addresses.maker_public_key();
    const std::string updater_address = m.addresses.updater_address();
    if (public_key.empty() || updater_address.empty()) {
        // Without the maker's key nothing downloaded can be trusted, so nothing is started.
        m.log.lp1("Update not started: no maker public key or updater address is configured");
        return false;
    }

    HttpRequest request;
    request.url = updater_address;
    request.max_body_bytes = MaxUpdaterBytes;
    const HttpResponse file = m.http.get(request);
    // Only a whole answer is written, so a transfer that breaks off leaves nothing behind.
    const bool downloaded =
        file.received && file.status == 200 && !file.body.empty() && write_file_atomic(download, file.body);
    m.form.delay(200);
    if (!downloaded) {
        remove_file(download);
        m.log.lp1("Update not started: the updater could not be downloaded");
        return false;
    }

    // A missing address, a failed request or another status leaves this empty without an exit of
    // its own; the verification below decides in those cases too.
    std::string signature;
    if (const std::string signature_address = m.addresses.updater_signature_address(); !signature_address.empty()) {
        HttpRequest signature_request;
        signature_request.url = signature_address;
        signature_request.max_body_bytes = MaxSignatureBytes;
        const HttpResponse answer = m.http.get(signature_request);
        if (answer.received && answer.status == 200) {
            signature = answer.body;
        }
    }
    // The signature is checked on the file as it lies on disk, which is what will run.
    const auto on_disk = read_file(download);
    if (!on_disk || !m.signatures.verify(*on_disk, signature, public_key)) {
        remove_file(download);
        m.log.lp1("Update not started: the updater's signature is missing or not valid");
        return false;
    }

    std::error_code ec;
    // Replaces the mode with 0755 in POSIX terms. This comes before the rename, so the file is
    // already executable when it appears under the updater's name.
    fs::permissions(download,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
    // Both steps report through the same error code, so a failure of either one ends in the same
    // cleanup below.
    if (!ec) {
        fs::rename(download, updater, ec);
    }
    if (ec) {
        remove_file(download);
        m.log.lp1("Update not started: the updater could not be put in place");
        return false;
    }
    if (!m.processes.start_detached(updater, {}, m.session.app_folder)) {
        m.log.lp1("The updater could not be started");
    }
    return true;
}

// Runs in the process that upgrade() started. The updater and the new program are the same
// executable: it copies its own file to the program's name and starts that copy, which then takes
// the normal path because its name differs.
StartupEnd Startup::updater_stage()
{
    m.window.hide_main_window();
    m.window.show_upgrade_window();
    m.form.do_events();

    const fs::path program = app_file(ProgramFiles::program_file());
    const fs::path updater = app_file(ProgramFiles::updater_file());
    remove_file(program);
    m.form.delay(50);
    std::error_code ec;
    // Overwriting is allowed so that the copy can still replace the old program if the removal
    // above left it in place.
    fs::copy_file(updater, program, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        // The copy keeps the updater's mode; the owner must be able to run it whatever that was.
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add, ec);
    }
    m.form.delay(200);
    m.processes.start_detached(program, {}, m.session.app_folder);
    m.form.delay(10);
    return end_process(StartupEnd::UpdaterDone);
}

} // namespace qf
