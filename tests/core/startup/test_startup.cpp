#include "core/startup/startup.h"

#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/settings/addresses.h"
#include "core/settings/preferences.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"
#include "support/temp_folder.h"

#include <map>
#include <memory>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string Home = "https://maker.test/";
// The quote after the name is left open on purpose of matching longer titles: the page served
// below has title="Quillforge home" and still contains this text. Upper and lower case count.
const std::string Marker = "title=\"Quillforge";
const std::string VersionUrl = "https://maker.test/version";
const std::string UpdaterUrl = "https://maker.test/updater";
const std::string SignatureUrl = "https://maker.test/updater.sig";
const std::string UpdaterBytes = "#!/bin/sh\necho new version\n";

// Later members are built from earlier ones, so the order of declaration matters. The browser
// works with the form's flags and the window hands out that same browser, so what Startup does to
// it can be read back here.
struct StartupFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    test::FakeWindow window{&browser};
    SessionState session{app.path()};
    test::FakeProtection protection;
    Preferences preferences{form, log, protection, app.path()};
    test::FakeHttp http;
    test::FakeSignatures signatures;
    test::FakeProcesses processes;
    test::FakeLock lock;
    Addresses addresses;
    std::string program_name = "quillforge";

    StartupFixture()
    {
        // The public key has to equal good_key in FakeSignatures, or no signature would be
        // accepted.
        addresses.set("maker-home-page", Home);
        addresses.set("maker-home-marker", Marker);
        addresses.set("version-endpoint", VersionUrl);
        addresses.set("updater-address", UpdaterUrl);
        addresses.set("updater-signature-address", SignatureUrl);
        addresses.set("maker-public-key", "maker-key");
        browser.serve(Home, "<a " + Marker + " home\">Quillforge</a>");
        // The maker site: each address answers what the test has set, within the request's cap as the real
        // client does; an address set to nullopt refuses the connection.
        http.handle([this](const std::string&, const HttpRequest& request) {
            // The table is read at the time of each request, so a test may change site up to the
            // call of run. The handler captures this, so the fixture must stay where it was built.
            const auto found = site.find(request.url);
            HttpResponse response;
            // An address that was never entered is refused just like one set to nullopt. The
            // version address has no entry at first, so a test that wants an answer calls offer.
            if (found == site.end() || !found->second) {
                response.error = "connection refused";
                return response;
            }
            // An oversized answer fails as a whole: received is not set and no part of the body is
            // handed over.
            if (found->second->second.size() > request.max_body_bytes) {
                response.error = "the response is larger than allowed";
                return response;
            }
            response.received = true;
            response.status = found->second->first;
            response.body = found->second->second;
            return response;
        });
    }

    // Status and body per address.
    std::map<std::string, std::optional<std::pair<long, std::string>>> site{
        {UpdaterUrl, std::pair<long, std::string>{200, UpdaterBytes}},
        {SignatureUrl, std::pair<long, std::string>{200, "signed:" + UpdaterBytes}},
    };

    StartupEnd run()
    {
        // Startup is built anew for each run, so changes a test makes to program_name or the
        // addresses beforehand take effect.
        Startup startup(StartupParts{form, log, window, session, preferences, http, signatures, processes, lock,
                                     addresses, "1.0.48", program_name});
        return startup.run();
    }

    void offer(const std::string& answer) { site[VersionUrl] = std::pair<long, std::string>{200, answer}; }

    bool quit_asked()
    {
        // The fake form's request_quit makes the next wait throw.
        try {
            // Pumping events can throw, so the tests make this their last check.
            form.do_events();
        } catch (const QuitRequested&) {
            return true;
        }
        return false;
    }

    fs::path updater() const { return app / ProgramFiles::updater_file(); }
};

TEST(WindowLoad, RunsItsStepsInOrderAndEndsReady)
{
    StartupFixture f;
    write_lines(f.app / ProgramFiles::HelperScript, {"exit 0"});
    f.offer("hello main version-1048+");
    EXPECT_EQ(f.run(), StartupEnd::Ready);

    EXPECT_THAT(f.window.events, ElementsAre("show", "create_browser", "show", "caption"));
    EXPECT_EQ(f.window.caption, "Quillforge -- Ver: 1.0.48");
    ASSERT_GE(f.processes.starts.size(), 1u);
#ifdef _WIN32
    // Windows runs the batch file itself.
    EXPECT_EQ(f.processes.starts[0].program, f.app / ProgramFiles::HelperScript);
    EXPECT_TRUE(f.processes.starts[0].arguments.empty());
#else
    EXPECT_EQ(f.processes.starts[0].program, "/bin/sh");
    EXPECT_THAT(f.processes.starts[0].arguments, ElementsAre((f.app / ProgramFiles::HelperScript).string()));
#endif
    EXPECT_EQ(f.processes.starts[0].working_folder, f.app.path());
    EXPECT_THAT(f.lock.names, ElementsAre("quillforge.lock"));
    EXPECT_THAT(f.form.log_messages(),
                ElementsAre("ScreenRes: 1920x1080", "Checking Internet Connecion..", "Checking Version..",
                            "Connected to Internet", "Version remote: 1048", "All good..."));
    EXPECT_EQ(f.browser.zoom(), 0.4);
    EXPECT_THAT(f.browser.visited(), ElementsAre(Home));
    ASSERT_EQ(f.http.calls().size(), 1u);
    const auto& request = f.http.calls()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.request.url, VersionUrl);
    EXPECT_THAT(request.request.headers,
                ElementsAre(std::pair<std::string, std::string>{"Content-Type", "application/x-www-form-urlencoded"}));
    EXPECT_EQ(request.request.body, "");
    EXPECT_TRUE(f.form.all_buttons_enabled());
    EXPECT_FALSE(f.form.panes_visible());
    EXPECT_EQ(f.form.text(controls::PostIdStart), "250") << "no post id recorded: the default stands";
    EXPECT_EQ(f.form.text(controls::CurrentPage), "0");
    EXPECT_EQ(f.session.post_id_counter, 250);
    EXPECT_TRUE(f.form.dialogs().empty());
    // 50 before the window shows, 50 between the check lines, 100 for the home page, 30 after the answer.
    EXPECT_EQ(f.form.ticks(), 230);
    EXPECT_FALSE(f.quit_asked());
}

TEST(WindowLoad, AMissingHelperScriptIsFine)
{
    StartupFixture f;
    f.offer("");
    EXPECT_EQ(f.run(), StartupEnd::Ready);
    // Neither the helper nor an updater is started: there is no script in the folder, and an empty
    // answer offers no version.
    EXPECT_TRUE(f.processes.starts.empty());
}

TEST(WindowLoad, ABrowserThatCannotBeBoundStopsTheLoad)
{
    StartupFixture f;
    test::FakeWindow unbound(nullptr);
    // Built by hand because the fixture's run always passes the window that has a browser. A null
    // browser ends the load before the caption, the lock, the log and the settings.
    Startup startup(StartupParts{f.form, f.log, unbound, f.session, f.preferences, f.http, f.signatures, f.processes,
                                 f.lock, f.addresses, "1.0.48", "quillforge"});
    // The saved line gives the load something to read, so the default text further down shows that
    // the settings were not touched.
    write_lines(f.app / "prefs.txt", {"-saved"});
    EXPECT_EQ(startup.run(), StartupEnd::NoBrowser);
    ASSERT_EQ(f.form.dialogs().size(), 1u);
    EXPECT_EQ(f.form.dialogs()[0].text, "couldn't initialize WebView-Binding");
    EXPECT_TRUE(unbound.caption.empty());
    EXPECT_EQ(f.form.text(controls::PriceLinkText), "Check price here"); // settings not loaded
    EXPECT_TRUE(f.form.log_messages().empty());
    EXPECT_TRUE(f.form.all_buttons_enabled());
    EXPECT_TRUE(f.lock.names.empty());
    EXPECT_FALSE(f.quit_asked());
}

TEST(WindowLoad, ASecondInstanceEndsWithoutAMessage)
{
    StartupFixture f;
    f.lock.free = false;
    write_lines(f.app / "prefs.txt", {"-saved"});
    EXPECT_EQ(f.run(), StartupEnd::SecondInstance);
    // The caption is set before the lock is tried, so it is there even though this instance ends.
    // Settings, log and version request come after the lock and must not have happened.
    EXPECT_EQ(f.window.caption, "Quillforge -- Ver: 1.0.48");
    EXPECT_TRUE(f.form.dialogs().empty());
    EXPECT_TRUE(f.form.log_messages().empty());
    EXPECT_EQ(f.form.text(controls::PriceLinkText), "Check price here");
    EXPECT_TRUE(f.http.calls().empty());
    EXPECT_TRUE(f.quit_asked());
}

TEST(WindowLoad, TheNextPostIdComesFromCurrentPage)
{
    struct Case
    {
        std::vector<std::string> current_page; // empty: no file
        const char* post_id;
    };
    // Without a number in its line 2 the prefs.txt value stands.
    const Case cases[] = {
        {{}, "999"}, {{"3", "300"}, "300"}, {{"0", " 41 "}, "41"}, {{"7"}, "999"}, {{"0", "x"}, "999"}};
    for (const auto& c : cases) {
        StartupFixture f;
        write_lines(f.app / "prefs.txt", {"-a", "-b", "-c", "-d", "-e", "-999"});
        if (!c.current_page.empty()) {
            write_lines(f.app / "current-page.txt", c.current_page);
        }
        f.offer("");
        f.run();
        EXPECT_EQ(f.form.text(controls::PostIdStart), c.post_id);
        EXPECT_EQ(std::to_string(f.session.post_id_counter), c.post_id);
        EXPECT_EQ(f.form.text(controls::PriceLinkText), "a");
    }
}

// Post ID start is what the user last saw or typed, start after start and Save Prefs after Save Prefs, as long
// as nothing is built.
TEST(WindowLoad, PostIdStartStaysOverStartsAndSavePrefsWithNothingBuilt)
{
    test::TempFolder app;
    test::FakeProtection protection;
    // One start of the program in `app`: the field as start-up leaves it, and its Save Prefs.
    struct Start
    {
        test::FakeClock clock;
        test::FakeForm form{clock};
        ActivityLog log{form};
        test::FakeBrowser browser{&form.flags()};
        test::FakeWindow window{&browser};
        SessionState session;
        Preferences preferences;
        test::FakeHttp http;
        test::FakeSignatures signatures;
        test::FakeProcesses processes;
        test::FakeLock lock;
        const Addresses no_addresses;

        Start(const fs::path& folder, SecretProtection& protection)
            : session{folder}, preferences(form, log, protection, folder)
        {
            Startup startup(StartupParts{form, log, window, session, preferences, http, signatures, processes, lock,
                                         no_addresses, "1.0.48", "quillforge"});
            EXPECT_EQ(startup.run(), StartupEnd::Ready);
        }
    };

    auto first = std::make_unique<Start>(app.path(), protection);
    EXPECT_EQ(first->form.text(controls::PostIdStart), "250") << "the window's default";
    first->form.set_text(controls::PostIdStart, "300");
    first->form.set_text(controls::GeneralSubject, "Garden Tools");
    first->preferences.save_prefs();

    auto second = std::make_unique<Start>(app.path(), protection);
    EXPECT_EQ(second->form.text(controls::PostIdStart), "300");
    EXPECT_EQ(second->session.post_id_counter, 300);
    EXPECT_EQ(second->form.text(controls::GeneralSubject), "Garden Tools");
    second->preferences.save_prefs();

    const Start third(app.path(), protection);
    EXPECT_EQ(third.form.text(controls::PostIdStart), "300");
    EXPECT_EQ(third.session.post_id_counter, 300);
    EXPECT_EQ(third.form.text(controls::PagesToBuild), "1");
    EXPECT_THAT(read_lines(app / "current-page.txt").value_or(std::vector<std::string>{}), ElementsAre("0", "300"))
        << "the file keeps its two lines";
}

TEST(StartupChecks, WithoutTheMarkerTheProgramEnds)
{
    // The connection is judged by the marker in the page, not by whether a page arrived. A proxy's
    // own page therefore fails like an empty one, and so does the right title in lower case.
    for (const char* page : {"<p>Proxy says no</p>", "", "<a title=\"quillforge\">lower case</a>"}) {
        StartupFixture f;
        f.browser.serve(Home, page);
        EXPECT_EQ(f.run(), StartupEnd::NoInternet) << page;
        ASSERT_EQ(f.form.dialogs().size(), 1u);
        EXPECT_EQ(f.form.dialogs()[0].text, "You are not connected to the Internet, Exiting...");
        // The run ends before "Connected to Internet" would be logged, and before the version
        // request.
        EXPECT_EQ(f.form.log_messages().back(), "Checking Version..");
        EXPECT_TRUE(f.http.calls().empty());
        EXPECT_TRUE(f.quit_asked());
    }
}

TEST(StartupChecks, WithoutAHomePageNothingIsChecked)
{
    StartupFixture f;
    // An empty set of addresses has no home page to visit. The version check is skipped along with
    // the internet check, and the start still counts as successful.
    f.addresses = Addresses{};
    EXPECT_EQ(f.run(), StartupEnd::Ready);
    EXPECT_TRUE(f.browser.visited().empty());
    EXPECT_TRUE(f.http.calls().empty());
    EXPECT_THAT(f.form.log_messages(), Contains(HasSubstr("checks skipped")));
    EXPECT_EQ(f.form.log_messages().back(), "All good...");
}

TEST(StartupChecks, OnlyANewerOfferedNumberUpgrades)
{
    struct Case
    {
        const char* name;
        std::string answer;
        bool received;
        bool upgrades;
        const char* remote; // the logged offer, or nullptr for none
    };
    // The offer is the text between "hello main version-" and the next "+". It is logged whatever
    // it holds, but only a plain number above 1048 upgrades, so "1.0.49" and "abc" are shown and
    // then ignored. The huge number does not fit in 64 bits and must still count as newer. The ten
    // megabyte answer ends in a valid offer that must not be found, as the handler refuses a body
    // above the request's limit.
    const Case cases[] = {
        {"newer", "<p>hello main version-1049+</p>", true, true, "1049"},
        {"same", "hello main version-1048+", true, false, "1048"},
        {"older", "hello main version-1047+ more", true, false, "1047"},
        {"with dots", "hello main version-1.0.49+", true, false, "1.0.49"},
        {"no plus", "hello main version-1049", true, false, nullptr},
        {"no marker", "version 1049+", true, false, nullptr},
        {"case differs", "Hello Main Version-1049+", true, false, nullptr},
        {"letters", "hello main version-abc+", true, false, "abc"},
        {"empty", "", true, false, nullptr},
        {"huge", "hello main version-99999999999999999999999999999999+", true, true,
         "99999999999999999999999999999999"},
        {"not received", "hello main version-1049+", false, false, nullptr},
        {"ten megabytes", std::string(10u << 20u, 'z') + "hello main version-1049+", true, false, nullptr},
    };
    for (const auto& c : cases) {
        StartupFixture f;
        f.offer(c.answer);
        if (!c.received) {
            // Takes the place of the answer just offered, so the request itself fails.
            f.site[VersionUrl] = std::nullopt;
        }
        const StartupEnd end = f.run();
        EXPECT_EQ(end, c.upgrades ? StartupEnd::UpgradeHandedOver : StartupEnd::Ready) << c.name;
        const auto messages = f.form.log_messages();
        if (c.remote != nullptr) {
            EXPECT_THAT(messages, Contains(std::string("Version remote: ") + c.remote)) << c.name;
        } else {
            EXPECT_THAT(messages, Not(Contains(HasSubstr("Version remote")))) << c.name;
        }
        // These folders hold no helper script, so a single start can only be the updater.
        EXPECT_EQ(f.processes.starts.size(), c.upgrades ? 1u : 0u) << c.name;
        EXPECT_EQ(f.quit_asked(), c.upgrades) << c.name;
    }
}

TEST(Upgrade, AVerifiedUpdaterIsPutInPlaceAndStarted)
{
    StartupFixture f;
    f.offer("hello main version-1049+");
    // An updater from an earlier run already lies at the target and must be replaced, not started.
    write_lines(f.updater(), {"an older updater"});
    EXPECT_EQ(f.run(), StartupEnd::UpgradeHandedOver);

    ASSERT_EQ(f.processes.starts.size(), 1u);
    EXPECT_EQ(f.processes.starts[0].program, f.updater());
    EXPECT_TRUE(f.processes.starts[0].arguments.empty());
    EXPECT_EQ(f.processes.starts[0].working_folder, f.app.path());
    // The permission was read at the moment of the start, so the file must have been made
    // executable before that and not afterwards.
    EXPECT_TRUE(f.processes.starts[0].executable);
    EXPECT_EQ(read_file(f.updater()), UpdaterBytes);
    // The ".download" file beside the updater is only a stopover; it must be gone after an upgrade
    // as well as after a failed one.
    EXPECT_FALSE(fs::exists(f.app / (ProgramFiles::updater_file() + ".download")));
    EXPECT_EQ(f.form.log_messages().back(), "Upgrading to latest version, please wait...");
    // Version, updater and signature are requested in this order, and the updater request carries
    // its own size limit.
    ASSERT_EQ(f.http.calls().size(), 3u);
    EXPECT_EQ(f.http.calls()[1].request.url, UpdaterUrl);
    EXPECT_EQ(f.http.calls()[1].request.max_body_bytes, Startup::MaxUpdaterBytes);
    EXPECT_EQ(f.http.calls()[2].request.url, SignatureUrl);
    // The buttons stay locked, because the program is about to quit in favour of the updater.
    EXPECT_FALSE(f.form.all_buttons_enabled());
    EXPECT_TRUE(f.quit_asked());
}

TEST(Upgrade, AnythingButAValidSignatureStartsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(StartupFixture&)> arrange;
        const char* logged;
    };
    const Case cases[] = {
        {"wrong signature", [](StartupFixture& f) { f.site[SignatureUrl]->second = "signed:something else"; },
         "signature"},
        {"truncated signature", [](StartupFixture& f) { f.site[SignatureUrl]->second = "signed:#!/bin"; }, "signature"},
        {"signature missing", [](StartupFixture& f) { f.site[SignatureUrl]->first = 404; }, "signature"},
        {"no signature address", [](StartupFixture& f) { f.addresses.set("updater-signature-address", ""); },
         "signature"},
        {"another key", [](StartupFixture& f) { f.addresses.set("maker-public-key", "someone-else"); }, "signature"},
        {"no public key", [](StartupFixture& f) { f.addresses.set("maker-public-key", ""); }, "public key"},
        {"no updater address", [](StartupFixture& f) { f.addresses.set("updater-address", ""); }, "updater address"},
        {"download refused", [](StartupFixture& f) { f.site[UpdaterUrl] = std::nullopt; }, "could not be downloaded"},
        {"download not found",
         [](StartupFixture& f) { f.site[UpdaterUrl] = std::pair<long, std::string>{404, "<p>not found</p>"}; },
         "could not be downloaded"},
    };
    for (const auto& c : cases) {
        StartupFixture f;
        f.offer("hello main version-1049+");
        write_lines(f.updater(), {"left from before"});
        c.arrange(f);
        EXPECT_EQ(f.run(), StartupEnd::Ready) << c.name;
        EXPECT_TRUE(f.processes.starts.empty()) << c.name;
        EXPECT_FALSE(fs::exists(f.updater())) << c.name;
        EXPECT_FALSE(fs::exists(f.app / (ProgramFiles::updater_file() + ".download"))) << c.name;
        const auto messages = f.form.log_messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_THAT(messages[messages.size() - 2], HasSubstr(c.logged)) << c.name;
        EXPECT_EQ(messages.back(), "All good...") << c.name;
        EXPECT_TRUE(f.form.all_buttons_enabled()) << c.name;
        EXPECT_FALSE(f.quit_asked()) << c.name;
    }
}

TEST(UpdaterStage, ReplacesTheProgramAndStartsIt)
{
    StartupFixture f;
    // This name alone switches Startup to the updater's work: it puts the updater's bytes in place
    // of the program file and starts that file.
    f.program_name = "tarn_upgrade_quillforge";
    write_lines(f.app / ProgramFiles::program_file(), {"old program"});
    write_file_atomic(f.updater(), UpdaterBytes);
    // The replaced program is expected to be executable when it is started, so the updater file is
    // given that permission first.
    fs::permissions(f.updater(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);

    EXPECT_EQ(f.run(), StartupEnd::UpdaterDone);
    EXPECT_EQ(read_file(f.app / ProgramFiles::program_file()), UpdaterBytes);
    ASSERT_EQ(f.processes.starts.size(), 1u);
    EXPECT_EQ(f.processes.starts[0].program, f.app / ProgramFiles::program_file());
    EXPECT_TRUE(f.processes.starts[0].executable);
    EXPECT_EQ(f.processes.starts[0].working_folder, f.app.path());
    // After the usual first four steps the main window is hidden and the upgrade window takes its
    // place.
    EXPECT_THAT(f.window.events, ElementsAre("show", "create_browser", "show", "caption", "hide", "show Form2"));
    // The name differs from "quillforge.lock", so the updater and the main program do not compete
    // for one lock.
    EXPECT_THAT(f.lock.names, ElementsAre("tarn_upgrade_quillforge.lock"));
    // Never the internet check or the version request.
    EXPECT_TRUE(f.browser.visited().empty());
    EXPECT_TRUE(f.http.calls().empty());
    EXPECT_THAT(f.form.log_messages(), ElementsAre("ScreenRes: 1920x1080"));
    EXPECT_TRUE(f.quit_asked());
}

TEST(UpdaterStage, TheNameMustMatchExactly)
{
    StartupFixture f;
    // Only the capitals differ, and that is enough for an ordinary start with the usual checks and
    // no upgrade window.
    f.program_name = "Tarn_Upgrade_Quillforge";
    f.offer("");
    EXPECT_EQ(f.run(), StartupEnd::Ready);
    EXPECT_THAT(f.window.events, Not(Contains("show Form2")));
}

} // namespace
} // namespace qf
