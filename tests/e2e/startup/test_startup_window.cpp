// Start-up in the real window with the real browser, against a maker site on loopback: the internet and
// version checks, the signed self-update, the updater stage, one copy per folder, and the settings across
// a restart with the API key sealed.

#include "adapters/curl/curl_http.h"
#include "adapters/qt/config_file_key_store.h"
#include "adapters/qt/qt_instance_lock.h"
#include "adapters/qt/qt_process_start.h"
#include "adapters/sodium/sodium_secret_protection.h"
#include "adapters/sodium/sodium_signature_check.h"
#include "adapters/webengine/web_browser.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/settings/addresses.h"
#include "core/settings/preferences.h"
#include "core/startup/browser_slot.h"
#include "core/startup/startup.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"
#include "gui/qt_startup_window.h"
#include "gui/upgrade_window.h"

#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QWebEngineView>

#include <sodium.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Stands both in the page the site serves and in the address list the program checks against, so
// an unchanged MakerSite passes the internet check. The title's closing quote is left off, so the
// page's title="Quillforge home" matches as well.
const std::string Marker = "title=\"Quillforge";

// Standard base64 with padding, used for the public key and the signatures. A 64-byte signature
// gives 88 characters, a 32-byte key 44.
std::string base64(const unsigned char* bytes, std::size_t length)
{
    // The length libsodium gives counts the closing NUL, 89 for a signature, so the buffer has
    // room for what sodium_bin2base64 writes.
    std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
    // Drops that NUL, which would otherwise become part of the served signature and of the key in
    // the addresses.
    text.resize(text.size() - 1);
    return text;
}

// A program that leaves a mark in its working folder when it runs.
std::string marking_program(const std::string& mark)
{
    // The mark goes to $PWD, not to the script's own folder, so a test that finds it in the app
    // folder also knows that the program was started with that working folder.
    return "#!/bin/sh\necho ran > \"$PWD/" + mark + "\"\n";
}

// The maker's web site: the home page with its marker, the version answer, the updater and its signature.
struct MakerSite
{
    // The handlers read the fields below when a request comes in. A test may therefore change them
    // after construction, as long as it does so before Program::start().
    test::LoopbackServer server;
    std::string home = "<html><body><a href=\"/\" " + Marker + " home\">Quillforge</a></body></html>";
    // The same version as the 1.0.48 that Program::start() passes in, so the site offers no
    // upgrade unless a test changes this.
    std::string version = "hello main version-1048+";
    std::string updater = marking_program("updater-ran");
    std::optional<std::string> signature; // nullopt: signed with the maker's key
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES]{};
    bool break_download = false; // the updater's transfer breaks off halfway
    int version_requests = 0;
    std::string version_content_type;

    // Makes a new key pair for each site and registers the four addresses. The handlers capture
    // this, so the object has to stay where it was built.
    MakerSite()
    {
        // sodium_init gives 0 the first time and 1 when the library is already set up, as it is
        // from the second site on; only a negative value is a failure. It has to come before the
        // key pair is made.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(public_key, secret_key);
        server.server().Get("/", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(home, "text/html");
        });
        server.server().Get("/version", [this](const httplib::Request& request, httplib::Response& response) {
            ++version_requests;
            // Kept for the test that checks which content type the version request carries.
            version_content_type = request.get_header_value("Content-Type");
            response.set_content(version, "text/plain");
        });
        server.server().Get("/updater", [this](const httplib::Request&, httplib::Response& response) {
            if (!break_download) {
                response.set_content(updater, "application/octet-stream");
                return;
            }
            // The response announces the full size but delivers only the first half. With the
            // 200040-byte updater of the broken-download test, 100020 bytes arrive before the
            // connection ends, so the client can tell that the transfer is incomplete.
            const std::string half = updater.substr(0, updater.size() / 2);
            response.set_content_provider(updater.size(), "application/octet-stream",
                                          [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // The first call starts at offset 0 and sends the
                                              // half; the next one starts behind it and gives up.
                                              if (offset == 0) {
                                                  sink.write(half.data(), half.size());
                                                  return true;
                                              }
                                              return false; // the connection drops
                                          });
        });
        server.server().Get("/updater.sig", [this](const httplib::Request&, httplib::Response& response) {
            // Signs at request time, so a test that changes updater still gets a matching
            // signature. An empty string counts as set and is served as an empty body, which is
            // how the unsigned case is made.
            response.set_content(signature ? *signature : sign(updater), "application/octet-stream");
        });
    }

    // A detached signature over the exact bytes of content, made with whatever secret_key holds at
    // the time of the call.
    std::string sign(const std::string& content) const
    {
        unsigned char raw[crypto_sign_BYTES];
        crypto_sign_detached(raw, nullptr, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                             secret_key);
        return base64(raw, sizeof raw);
    }

    // Points the addresses the program needs from its maker at this loopback server. The result is
    // a copy, so later changes to the site's keys do not reach a Program that was already given
    // it.
    Addresses addresses() const
    {
        Addresses a;
        a.set("maker-home-page", server.url("/"));
        a.set("maker-home-marker", Marker);
        a.set("version-endpoint", server.url("/version"));
        a.set("updater-address", server.url("/updater"));
        a.set("updater-signature-address", server.url("/updater.sig"));
        // Taken from public_key, which stays the maker's own even when a test overwrites
        // secret_key.
        a.set("maker-public-key", base64(public_key, sizeof public_key));
        return a;
    }
};

// The program's parts as its root wires them, in `app`, with a 1 ms tick. The API key's per-user key lies in
// a key file below `config`.
struct Program
{
    // Members are built in the order they are declared, and many take an earlier one: form needs
    // window, log needs form, preferences needs form, log, protection and app. Keep that order
    // when adding a part. Destruction runs backwards, so web_browser goes before the window, form
    // and log that its options and callbacks use.
    const fs::path app;
    MainWindow window{QString{}};
    QtForm form{window, 1};
    ActivityLog log{form};
    SessionState session{app};
    ConfigFileKeyStore key_file;
    SodiumSecretProtection protection{key_file};
    Preferences preferences{form, log, protection, app};
    BrowserSlot browser;
    // Empty until the start-up window asks for a browser; a start that ends earlier never creates
    // one.
    std::unique_ptr<WebBrowser> web_browser;
    QtStartupWindow startup_window;
    CurlHttp http;
    SodiumSignatureCheck signatures;
    QtProcessStart processes;
    QtInstanceLock lock;
    Addresses addresses;
    // The name the program believes it was started under. Startup takes the updater stage when it
    // is tarn_upgrade_quillforge, so a test sets it before start().
    std::string program_name = "quillforge";
    std::vector<std::string> dialogs;
    bool ended = false;

    // Only wires the parts; nothing is checked, loaded or shown until start(). The browser is left
    // to a function given to startup_window, which builds it on demand inside the window's browser
    // host.
    Program(fs::path folder, const fs::path& config, Addresses maker)
        : app(std::move(folder)), key_file(config / "quillforge"),
          startup_window(window,
                         [this]() -> Browser* {
                             WebBrowserOptions options;
                             options.host = window.browser_host();
                             options.navigate_timeout_ms = 5000;
                             // Lets a wait inside the browser end once the form has been asked to
                             // quit, instead of running to its timeout.
                             options.abort_wait = [this] { return form.quit_requested(); };
                             web_browser = std::make_unique<WebBrowser>(
                                 options, form.flags(), [this](const std::string& line) { log.lp1(line); },
                                 [this](const std::string& text) { dialogs.push_back(text); });
                             // The slot is a fixed member that exists before the browser does, so
                             // it is pointed at the new browser here, before the caller gets it.
                             browser.set_target(web_browser.get());
                             return web_browser.get();
                         }),
          addresses(std::move(maker))
    {
        // Records the text and answers yes at once, so no dialog waits for a user. The browser's
        // own dialogs land in the same list, in the order they come.
        form.set_dialog_answerer([this](const std::string& text, bool) {
            dialogs.push_back(text);
            return true;
        });
        // Quitting only sets a flag, because the test has to go on and look at what is left
        // behind.
        form.set_quit_action([this] { ended = true; });
        form.set_command_handler(controls::SavePrefs, [this] { preferences.save_prefs(); });
    }

    // Runs the whole start-up as a command of the form and hands back how it ended. The result is
    // read as soon as run_command returns, so the start-up has to be finished by then.
    StartupEnd start()
    {
        // 1.0.48 is the running version: it appears in the window title and is what the site's
        // answer is compared with.
        Startup startup(StartupParts{form, log, startup_window, session, preferences, http, signatures, processes, lock,
                                     addresses, "1.0.48", program_name});
        StartupEnd end = StartupEnd::Ready;
        form.run_command([&] { end = startup.run(); });
        return end;
    }

    // The activity log as the window shows it, top to bottom, with the first word of each item cut
    // off so that tests can compare the message alone.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> lines;
        auto* list = window.findChild<QListWidget*>(object_name(controls::ActivityLog));
        for (int i = 0; i < list->count(); ++i) {
            const std::string item = list->item(i)->text().toStdString();
            // An item without a space stays whole: find gives npos, and npos + 1 wraps round to 0.
            lines.push_back(item.substr(item.find(' ') + 1));
        }
        return lines;
    }
};

// Waits (with the window's events running) until `file` exists or a few seconds have passed.
bool appears(const fs::path& file)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(file)) {
            return true;
        }
        // The test holds the window's thread while it waits, so pending events have to be served
        // by hand between two looks.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // One last look, for a file that came during the final sleep.
    return fs::exists(file);
}

// A captive portal answers the request, but with its own page. The start has to judge by the
// marker and not by getting an answer: it stops before the version request, shows one dialog, ends
// the program and never shows the window.
TEST(StartupAgainstTheMakerSite, WithoutTheMarkerTheProgramSaysSoAndEnds)
{
    test::TempFolder app;
    test::TempFolder config;
    MakerSite site;
    site.home = "<html><body><p>A captive portal</p></body></html>";
    Program p(app.path(), config.path(), site.addresses());
    EXPECT_EQ(p.start(), StartupEnd::NoInternet);
    EXPECT_THAT(p.dialogs, ElementsAre("You are not connected to the Internet, Exiting..."));
    EXPECT_EQ(p.messages().back(), "Checking Version..");
    EXPECT_EQ(site.version_requests, 0);
    EXPECT_TRUE(p.ended);
    EXPECT_FALSE(p.window.isVisible());
}

// Against the running 1.0.48, 1049 is newer and 1048 is equal. The dotted 1.0.49 does not count as
// an upgrade although it looks newer, which fixes the form the answer must have. The answers are
// wrapped in a paragraph tag, so the version has to be found inside other text.
TEST(StartupAgainstTheMakerSite, OnlyANewerVersionIsDownloadedAndStarted)
{
    struct Case
    {
        const char* answer;
        bool upgrades;
    };
    const Case cases[] = {
        {"<p>hello main version-1049+</p>", true},
        {"<p>hello main version-1048+</p>", false},
        {"<p>hello main version-1.0.49+</p>", false},
    };
    for (const auto& c : cases) {
        test::TempFolder app;
        test::TempFolder config;
        MakerSite site;
        site.version = c.answer;
        Program p(app.path(), config.path(), site.addresses());
        const StartupEnd end = p.start();
        EXPECT_EQ(site.version_requests, 1) << c.answer;
        EXPECT_EQ(site.version_content_type, "application/x-www-form-urlencoded") << c.answer;
        EXPECT_THAT(p.messages(), Contains("Connected to Internet")) << c.answer;
        if (c.upgrades) {
            EXPECT_EQ(end, StartupEnd::UpgradeHandedOver) << c.answer;
            // The updater runs as a process of its own and may write its mark after start() has
            // returned, hence the wait.
            EXPECT_TRUE(appears(app / "updater-ran")) << c.answer;
            // The download stays in the app folder under the name that makes the next start an
            // updater stage.
            EXPECT_EQ(read_file(app / "tarn_upgrade_quillforge"), site.updater);
            EXPECT_EQ(p.messages().back(), "Upgrading to latest version, please wait...");
            EXPECT_TRUE(p.ended);
        } else {
            EXPECT_EQ(end, StartupEnd::Ready) << c.answer;
            EXPECT_EQ(p.messages().back(), "All good...") << c.answer;
            EXPECT_FALSE(fs::exists(app / "tarn_upgrade_quillforge")) << c.answer;
            EXPECT_FALSE(p.ended) << c.answer;
            EXPECT_TRUE(p.form.is_enabled(controls::BuildPages));
            EXPECT_EQ(p.window.windowTitle().toStdString(), "Quillforge -- Ver: 1.0.48");
        }
    }
}

// A newer version is on offer in each case, but its signature does not fit. The updater must be
// removed without being run, and the start then goes on as if there had been no upgrade.
TEST(StartupAgainstTheMakerSite, AnUpdaterWithoutTheMakersSignatureIsDeletedNotStarted)
{
    const std::pair<const char*, std::function<void(MakerSite&)>> cases[] = {
        {"unsigned", [](MakerSite& s) { s.signature = ""; }},
        {"signed by someone else",
         [](MakerSite& s) {
             unsigned char other_public[crypto_sign_PUBLICKEYBYTES];
             // Replaces only the secret key. The site now signs correctly with a key that does not
             // belong to the public key in the addresses.
             crypto_sign_keypair(other_public, s.secret_key);
         }},
        {"signature of another file", [](MakerSite& s) { s.signature = s.sign("#!/bin/sh\necho the real one\n"); }},
        {"truncated signature", [](MakerSite& s) { s.signature = s.sign(s.updater).substr(0, 50); }},
    };
    for (const auto& [name, arrange] : cases) {
        test::TempFolder app;
        test::TempFolder config;
        MakerSite site;
        site.version = "hello main version-1049+";
        arrange(site);
        Program p(app.path(), config.path(), site.addresses());
        EXPECT_EQ(p.start(), StartupEnd::Ready) << name;
        const auto messages = p.messages();
        ASSERT_GE(messages.size(), 2u);
        // The refusal comes just before the closing "All good...", so it is the last message but
        // one.
        EXPECT_THAT(messages[messages.size() - 2], HasSubstr("signature")) << name;
        EXPECT_EQ(messages.back(), "All good...") << name;
        EXPECT_FALSE(fs::exists(app / "tarn_upgrade_quillforge")) << name;
        // The name with .download must be gone too, so that no unchecked file is left under either
        // name.
        EXPECT_FALSE(fs::exists(app / "tarn_upgrade_quillforge.download")) << name;
        // A program started by mistake would need a moment to leave its mark; without this pause
        // the next check could pass too early.
        QThread::msleep(300);
        EXPECT_FALSE(fs::exists(app / "updater-ran")) << name;
        EXPECT_FALSE(p.ended) << name;
    }
}

TEST(StartupAgainstTheMakerSite, ADownloadThatBreaksOffLeavesNothingBehind)
{
    test::TempFolder app;
    test::TempFolder config;
    MakerSite site;
    site.version = "hello main version-1049+";
    // The 40-byte script is padded to 200040 bytes, so that a large part really arrives before the
    // transfer breaks off.
    site.updater = marking_program("updater-ran") + std::string(200000, '#');
    site.break_download = true;
    Program p(app.path(), config.path(), site.addresses());
    EXPECT_EQ(p.start(), StartupEnd::Ready);
    const auto messages = p.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_THAT(messages[messages.size() - 2], HasSubstr("could not be downloaded"));
    // Looks for the prefix rather than for one name, which covers the finished file as well as
    // partial ones with an ending.
    for (const auto& entry : fs::directory_iterator(app.path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("tarn_upgrade_quillforge", 0), std::string::npos)
            << entry.path();
    }
    EXPECT_FALSE(p.ended);
}

// The second half of an upgrade. The program runs under the upgrade name, copies itself over the
// old quillforge, starts that and ends.
TEST(StartupAgainstTheMakerSite, TheUpdaterReplacesTheProgramAndStartsIt)
{
    test::TempFolder app;
    test::TempFolder config;
    MakerSite site;
    write_lines(app / "quillforge", {"#!/bin/sh", "echo the old program"});
    const std::string next = marking_program("new-program-ran");
    write_file_atomic(app / "tarn_upgrade_quillforge", next);
    // The new program has to be runnable, and writing its text does not by itself make the file
    // executable.
    fs::permissions(app / "tarn_upgrade_quillforge", fs::perms::owner_all);

    Program p(app.path(), config.path(), site.addresses());
    p.program_name = "tarn_upgrade_quillforge";
    EXPECT_EQ(p.start(), StartupEnd::UpdaterDone);
    EXPECT_EQ(read_file(app / "quillforge"), next);
    EXPECT_TRUE(appears(app / "new-program-ran"));
    // This stage does its work without asking for the version, so an updater does not set off
    // another upgrade.
    EXPECT_EQ(site.version_requests, 0);
    ASSERT_NE(p.startup_window.upgrade_window(), nullptr);
    // The user sees the small upgrade window in place of the main one.
    EXPECT_TRUE(p.startup_window.upgrade_window()->isVisible());
    EXPECT_EQ(p.startup_window.upgrade_window()->windowTitle(), QStringLiteral("Quillforge"));
    EXPECT_FALSE(p.window.isVisible());
    EXPECT_TRUE(p.ended);
}

TEST(StartupAgainstTheMakerSite, ASecondCopyInTheSameFolderEndsWithoutAMessage)
{
    test::TempFolder app;
    test::TempFolder config;
    MakerSite site;
    write_lines(app / "prefs.txt", {"-saved link text"});
    // Plays the first copy by holding the folder's lock for the whole test. The file name has to
    // be the one Startup locks, or the two would not meet.
    QtInstanceLock first;
    ASSERT_TRUE(first.acquire(app.path(), "quillforge.lock"));

    Program p(app.path(), config.path(), site.addresses());
    EXPECT_EQ(p.start(), StartupEnd::SecondInstance);
    EXPECT_TRUE(p.dialogs.empty());
    EXPECT_TRUE(p.messages().empty());
    // The title is already set when the lock is found taken, but the saved settings are not
    // loaded: the link text still has its default and not the line from prefs.txt.
    EXPECT_EQ(p.window.windowTitle().toStdString(), "Quillforge -- Ver: 1.0.48");
    EXPECT_EQ(p.form.text(controls::PriceLinkText), "Check price here");
    EXPECT_EQ(site.version_requests, 0);
    EXPECT_TRUE(p.ended);
}

TEST(StartupAgainstTheMakerSite, SettingsAndTheSealedKeySurviveARestart)
{
    test::TempFolder app;
    test::TempFolder config;
    MakerSite site;
    const std::string key = "sk-proj-E2E-never-in-the-clear-42";
    {
        Program p(app.path(), config.path(), site.addresses());
        ASSERT_EQ(p.start(), StartupEnd::Ready);
        EXPECT_EQ(p.form.text(controls::PostIdStart), "250") << "no post id recorded: the window's default";
        EXPECT_EQ(p.form.text(controls::CurrentPage), "0");
        EXPECT_EQ(p.messages().front().rfind("ScreenRes: ", 0), 0u);
        p.form.set_text(controls::ApiKey, key);
        p.form.set_text(controls::PostIdStart, "250");
        p.form.set_text(controls::GeneralSubject, "Garden Tools");
        p.form.set_text(controls::PagesToBuild, "7");
        p.form.set_checked(controls::ChatGptApi, true);
        p.window.findChild<QPushButton*>(object_name(controls::SavePrefs))->click();
    }
    {
        Program p(app.path(), config.path(), site.addresses());
        ASSERT_EQ(p.start(), StartupEnd::Ready);
        EXPECT_EQ(p.form.text(controls::PostIdStart), "250") << "as saved: nothing was built";
        EXPECT_EQ(p.form.text(controls::ApiKey), key);
        EXPECT_EQ(p.form.text(controls::GeneralSubject), "Garden Tools");
        EXPECT_EQ(p.form.text(controls::PagesToBuild), "1");
        EXPECT_TRUE(p.form.checked(controls::ChatGptApi));
        EXPECT_THAT(p.messages(), Not(Contains(HasSubstr(key))));
    }
    struct stat info{};
    ASSERT_EQ(::stat((config / "quillforge" / "prefs-key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nowhere on disk in the clear: prefs.txt, current-page.txt, the browser profile, the key file.
    for (const auto& root : {app.path(), config.path()}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                const auto content = read_file(entry.path());
                EXPECT_TRUE(content && content->find(key) == std::string::npos) << entry.path();
            }
        }
    }
    const auto prefs = read_lines(app / "prefs.txt");
    ASSERT_TRUE(prefs && prefs->size() == 25u);
    EXPECT_EQ((*prefs)[20].rfind(std::string("-") + SodiumSecretProtection::Mark, 0), 0u);
}

TEST(StartupAgainstTheMakerSite, CurrentPageGivesTheNextPostId)
{
    test::TempFolder app;
    test::TempFolder config;
    MakerSite site;
    write_lines(app / "current-page.txt", {"4", "300"});
    write_lines(app / "prefs.txt", {"-a", "-b", "-c", "-d", "-e", "-77"});
    Program p(app.path(), config.path(), site.addresses());
    ASSERT_EQ(p.start(), StartupEnd::Ready);
    EXPECT_EQ(p.form.text(controls::PostIdStart), "300");
    EXPECT_EQ(p.session.post_id_counter, 300);
}

TEST(ResetPrefsInTheWindow, TheShippedDefaultsAreTheWindowsOwn)
{
    test::TempFolder app;
    test::TempFolder config;
    fs::copy_file(fs::path(QUILLFORGE_DATA) / "prefs - default.txt", app / "prefs - default.txt");
    MainWindow pristine{QString{}};
    Program p(app.path(), config.path(), Addresses{});
    for (const controls::TextBox field : PrefsTextLines) {
        p.form.set_text(field, "changed");
    }
    p.form.set_checked(controls::ChatGptApi, true);
    p.form.set_checked(controls::ContinueBuild, true);
    p.form.run_command([&] { p.preferences.reset_prefs(); });
    QtForm pristine_form(pristine);
    for (const controls::TextBox field : PrefsTextLines) {
        EXPECT_EQ(p.form.text(field), pristine_form.text(field)) << field.name;
    }
    EXPECT_TRUE(p.form.checked(controls::ChatGptFree));
    EXPECT_FALSE(p.form.checked(controls::ContinueBuild));
    EXPECT_THAT(p.dialogs, ElementsAre(Preferences::ResetQuestion, "Prefernces have been reset"));
    EXPECT_FALSE(fs::exists(app / "prefs.txt"));
}

} // namespace
} // namespace qf
