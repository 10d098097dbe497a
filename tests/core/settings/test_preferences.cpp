#include "core/settings/preferences.h"

#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "core/run/activity_log.h"
#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"
#include "support/temp_folder.h"
#include "core/files/line_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Lines 1 to 23 and their text boxes, in file order.
const std::vector<std::string> TextFields{"Text1",  "Text2",  "Text3",  "Text4",  "Text5",  "Text6",
                                          "Text7",  "Text8",  "Text9",  "Text10", "Text11", "Text12",
                                          "Text13", "Text14", "Text15", "Text16", "Text17", "Text22",
                                          "Text20", "Text25", "Text29", "Text30", "Text37"};

struct PrefsFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeProtection protection;
    Preferences prefs{form, log, protection, app.path()};

    std::vector<std::string> file_lines(const char* name = "prefs.txt") const
    {
        return read_lines(app / name).value_or(std::vector<std::string>{});
    }
    void write_raw(const std::string& content, const char* name = "prefs.txt") const
    {
        ASSERT_TRUE(write_file_atomic(app / name, content));
    }
};

// A file of 25 lines: "-" and "v<line>" for the text lines, then the two choice lines.
std::string full_file(const std::string& line24, const std::string& line25)
{
    std::string content;
    for (int number = 1; number <= 23; ++number) {
        content += "-v" + std::to_string(number) + "\r\n";
    }
    return content + line24 + "\r\n" + line25 + "\r\n";
}

TEST(SettingsSave, WritesEveryFieldAndTheLoadBringsThemBack)
{
    PrefsFixture saved;
    for (std::size_t i = 0; i < TextFields.size(); ++i) {
        saved.form.set_text(TextFields[i], "value " + std::to_string(i) + " with = and -dash ");
    }
    saved.form.set_checked("Option1", true);
    saved.form.set_checked("Check1", true);
    saved.form.set_text("Text6", "250abc");
    saved.prefs.save_settings();

    const auto lines = saved.file_lines();
    ASSERT_EQ(lines.size(), 25u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.substr(0, 1), "-");
    }
    EXPECT_EQ(lines[0], "-value 0 with = and -dash ");
    EXPECT_EQ(lines[20], "-SEALED:me: hsad- dna = htiw 02 eulav"); // the key, never in the clear
    EXPECT_EQ(lines[23], "-1");
    EXPECT_EQ(lines[24], "-1");
    // CR LF on every line, nothing else.
    EXPECT_EQ(read_file(saved.app / "prefs.txt")->find("\n-value 1"),
              read_file(saved.app / "prefs.txt")->find("\r\n") + 1);
    EXPECT_THAT(saved.file_lines("current-page.txt"), ElementsAre("0", "250abc"));

    // A fresh window in the same folder.
    test::FakeClock clock;
    test::FakeForm fresh(clock);
    ActivityLog log(fresh);
    Preferences prefs(fresh, log, saved.protection, saved.app.path());
    prefs.load_at_startup();
    for (std::size_t i = 0; i < TextFields.size(); ++i) {
        if (TextFields[i] == "Text4" || TextFields[i] == "Text5") {
            continue; // read and skipped at start-up
        }
        EXPECT_EQ(fresh.text(TextFields[i]), saved.form.text(TextFields[i])) << TextFields[i];
    }
    EXPECT_EQ(fresh.text("Text4"), "1");
    EXPECT_EQ(fresh.text("Text5"), "0");
    EXPECT_TRUE(fresh.checked("Option1"));
    EXPECT_FALSE(fresh.checked("Option2"));
    EXPECT_TRUE(fresh.checked("Check1"));
}

TEST(SettingsSave, ChoiceLinesFollowTheWindow)
{
    PrefsFixture f;
    f.form.set_checked("Option2", true);
    f.form.set_checked("Check1", false);
    f.prefs.save_settings();
    const auto lines = f.file_lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[23], "-2");
    EXPECT_EQ(lines[24], "-0");
    EXPECT_EQ(lines[20], "-"); // no key, nothing to seal
    EXPECT_EQ(f.protection.protects, 0);
}

TEST(SettingsSave, AKeyThatCannotBeProtectedIsNotWrittenAtAll)
{
    PrefsFixture f;
    f.form.set_text("Text29", "sk-secret-key");
    f.protection.broken = true;
    f.prefs.save_settings();
    EXPECT_EQ(f.file_lines()[20], "-");
    EXPECT_EQ(read_file(f.app / "prefs.txt")->find("sk-secret-key"), std::string::npos);
    EXPECT_THAT(f.form.log_messages(), ElementsAre(HasSubstr("could not be protected")));
}

TEST(ChoiceLines, AreSearchedForTheirDigits)
{
    struct Case
    {
        const char* line24;
        const char* line25;
        bool api_before; // Option1 before the load, Check1 likewise
        bool option1;
        bool option2;
        bool check1;
    };
    const Case cases[] = {
        {"-1", "-1", false, true, false, true},  {"-2", "-0", true, false, true, false},
        {"-0", "-2", true, true, false, true},   // neither digit: both left as they were
        {"-0", "-2", false, false, true, false}, // the same, from the other state
        {"12", "10", false, false, true, false}, // "2" after "1", "0" after "1": the later search wins
        {"x1", "y1", false, true, false, true},  // the prefix character counts too
        {"", "", true, true, false, true},       // empty lines leave them
    };
    for (const auto& c : cases) {
        PrefsFixture f;
        f.form.set_checked(c.api_before ? "Option1" : "Option2", true);
        f.form.set_checked("Check1", c.api_before);
        f.write_raw(full_file(c.line24, c.line25));
        f.prefs.load_at_startup();
        const std::string name = std::string(c.line24) + "/" + c.line25;
        EXPECT_EQ(f.form.checked("Option1"), c.option1) << name;
        EXPECT_EQ(f.form.checked("Option2"), c.option2) << name;
        EXPECT_EQ(f.form.checked("Check1"), c.check1) << name;
    }
}

TEST(LoadAtStartup, ReadsWhatAShortOrOddFileHolds)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const std::string long_value(200000, 'x');
    const Case cases[] = {
        {"three lines",
         "-A\r\n-7\r\n-8\r\n",
         {{"Text1", "A"}, {"Text2", "7"}, {"Text3", "8"}, {"Text7", "www.amazon.com"}}},
        {"empty first line", "\r\n-7\r\n", {{"Text1", ""}, {"Text2", "7"}, {"Text3", "300"}}},
        {"empty file", "", {{"Text1", "Check price here"}, {"Text2", "135"}}},
        {"LF only, any prefix", "*A\n#7\n", {{"Text1", "A"}, {"Text2", "7"}, {"Text3", "300"}}},
        {"last line without end", "-A\r\n-9", {{"Text1", "A"}, {"Text2", "9"}}},
        {"overlong line", "-" + long_value + "\r\n-1\r\n", {{"Text1", long_value}, {"Text2", "1"}}},
        {"binary",
         std::string("-\x01\xff\x00z\r\n-5\r\n", 9),
         {{"Text1", std::string("\x01\xff\x00z", 4)}, {"Text2", "5"}}},
        {"lines 4 and 5 skipped",
         "-a\r\n-b\r\n-c\r\n-99\r\n-98\r\n-77\r\n",
         {{"Text4", "1"}, {"Text5", "0"}, {"Text6", "77"}}},
    };
    for (const auto& c : cases) {
        PrefsFixture f;
        f.write_raw(c.content);
        f.prefs.load_at_startup();
        for (const auto& [control, value] : c.expected) {
            EXPECT_EQ(f.form.text(control), value) << c.name << " " << control;
        }
        EXPECT_TRUE(f.form.dialogs().empty()) << c.name;
    }
}

TEST(LoadAtStartup, WithoutAFileEveryFieldKeepsItsDefault)
{
    PrefsFixture f;
    test::FakeClock clock;
    const test::FakeForm defaults(clock);
    f.prefs.load_at_startup();
    for (const auto& control : TextFields) {
        EXPECT_EQ(f.form.text(control), defaults.text(control)) << control;
    }
    EXPECT_TRUE(f.form.checked("Option2"));
}

TEST(ApiKeyLine, ClearSealedForeignAndDamagedValues)
{
    struct Case
    {
        const char* line;
        const char* key;
        bool logged;
    };
    const Case cases[] = {
        {"-sk-clear-key", "sk-clear-key", false},   // an older file: taken as the key itself
        {"-SEALED:me:yek-nepo", "open-key", false}, // sealed for this user
        {"-SEALED:someone:yek-nepo", "", true},     // another user's file
        {"-SEALED:", "", true},                     // damaged
        {"-", "", false},
    };
    for (const auto& c : cases) {
        PrefsFixture f;
        std::string content;
        for (int number = 1; number <= 20; ++number) {
            content += "-v\r\n";
        }
        f.write_raw(content + c.line + "\r\n");
        f.prefs.load_at_startup();
        EXPECT_EQ(f.form.text("Text29"), c.key) << c.line;
        EXPECT_EQ(f.form.log_messages().size(), c.logged ? 1u : 0u) << c.line;
        for (const auto& message : f.form.log_messages()) {
            EXPECT_EQ(message.find("yek"), std::string::npos) << "the sealed text must not reach the log";
        }
    }
}

TEST(ApiKeyLine, AClearKeyIsProtectedByTheNextSave)
{
    PrefsFixture f;
    f.write_raw(full_file("-2", "-0").replace(full_file("-2", "-0").find("-v21"), 4, "-sk-in-the-clear"));
    f.prefs.load_at_startup();
    ASSERT_EQ(f.form.text("Text29"), "sk-in-the-clear");
    f.prefs.save_settings();
    EXPECT_EQ(f.file_lines()[20], "-SEALED:me:raelc-eht-ni-ks");
}

TEST(SavePrefs, LocksTheButtonsWhileItSavesAndWaits)
{
    PrefsFixture f;
    bool locked_while_waiting = false;
    f.form.on_events([&] { locked_while_waiting = !f.form.is_enabled("Command2") && fs::exists(f.app / "prefs.txt"); });
    f.prefs.save_prefs();
    EXPECT_TRUE(locked_while_waiting);
    EXPECT_TRUE(f.form.all_buttons_enabled());
    EXPECT_EQ(f.form.ticks(), 50);
}

TEST(ResetPrefs, FillsAllTwentyFiveFieldsAndAlwaysSaysSo)
{
    {
        PrefsFixture f;
        f.write_raw(full_file("-1", "-1"), "prefs - default.txt");
        f.prefs.reset_prefs();
        for (std::size_t i = 0; i < TextFields.size(); ++i) {
            // Appended, not "v" + ...: GCC 12 at -O3 takes that for an overlapping copy.
            const std::string expected = std::string("v").append(std::to_string(i + 1));
            EXPECT_EQ(f.form.text(TextFields[i]), expected) << TextFields[i]; // 4 and 5 too
        }
        EXPECT_TRUE(f.form.checked("Option1"));
        EXPECT_TRUE(f.form.checked("Check1"));
        ASSERT_EQ(f.form.dialogs().size(), 1u);
        EXPECT_EQ(f.form.dialogs()[0].text, "Prefernces have been reset");
        EXPECT_FALSE(fs::exists(f.app / "prefs.txt")); // writes nothing
    }
    {
        PrefsFixture f;
        f.form.set_text("Text1", "mine");
        f.prefs.reset_prefs();
        EXPECT_EQ(f.form.text("Text1"), "mine");
        ASSERT_EQ(f.form.dialogs().size(), 1u);
        EXPECT_EQ(f.form.dialogs()[0].text, "Prefernces have been reset");
    }
    {
        PrefsFixture f; // a short default file fills what it has
        f.form.set_text("Text3", "mine");
        f.write_raw("-a\r\n-b\r\n", "prefs - default.txt");
        f.prefs.reset_prefs();
        EXPECT_EQ(f.form.text("Text1"), "a");
        EXPECT_EQ(f.form.text("Text2"), "b");
        EXPECT_EQ(f.form.text("Text3"), "mine");
        EXPECT_EQ(f.form.dialogs().size(), 1u);
    }
}

} // namespace
} // namespace qf
