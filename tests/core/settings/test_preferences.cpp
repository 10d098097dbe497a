/*
 * Checks how the window's fields travel to prefs.txt and back, and how the key, the reset and the
 * extra settings behave on the way. A save writes 25 lines, each a "-" and a value: 23 text boxes
 * in the order of TextFields, then two choice lines. A load goes by line position, so that order
 * is shared by each test here. The API key is sealed on saving and opened on loading. Most tests
 * use a PrefsFixture, put raw text into its folder or values into its form, call Preferences and
 * compare the form, files, log and dialogs.
 */
#include "core/settings/preferences.h"

#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/text/strings.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Lines 1 to 23 and their text boxes, in file order.
const std::vector<controls::TextBox> TextFields{
    controls::PriceLinkText,     controls::SmallImageHeight,   controls::BigImageHeight,
    controls::PagesToBuild,      controls::CurrentPage,        controls::PostIdStart,
    controls::AmazonCountry,     controls::PromptH1Title,      controls::PromptH1Paragraph,
    controls::PromptH2Title,     controls::PromptParagraph1,   controls::PromptH3Title,
    controls::PromptParagraph2,  controls::PromptMiscSummary,  controls::PromptProductSummary,
    controls::PromptProductMake, controls::PromptBestSummary,  controls::GeneralSubject,
    controls::ProductCount,      controls::AmazonStartUrl,     controls::ApiKey,
    controls::WebsiteDomain,     controls::WebsiteImagesFolder};

// One window with its own folder. The order of the members matters: they are built from top to
// bottom, the form needs the clock, the log needs the form, and prefs needs all of form, log,
// protection and app.
struct PrefsFixture
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeProtection protection;
    Preferences prefs{form, log, protection, app.path()};

    // A missing file gives no lines instead of an error, so a test should check the size before it
    // takes a line by its index.
    std::vector<std::string> file_lines(const char* name = "prefs.txt") const
    {
        return read_lines(app / name).value_or(std::vector<std::string>{});
    }
    // The content goes to the file as given, so each test chooses its own prefixes and line ends.
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    void write_raw(const std::string& content, const char* name = "prefs.txt") const
    {
        ASSERT_TRUE(write_file_atomic(app / name, content));
    }
};

// A file of 25 lines: "-" and "v<line>" for the text lines, then the two choice lines.
std::string full_file(const std::string& line24, const std::string& line25)
{
    // Line n holds "-v" and n, so after a load the box for TextFields[i] shows "v" and i + 1. That
    // makes a shift by one line visible at once.
    std::string content;
    for (int number = 1; number <= 23; ++number) {
        content += "-v" + std::to_string(number) + "\r\n";
    }
    return content + line24 + "\r\n" + line25 + "\r\n";
}

TEST(SettingsSave, WritesEveryFieldAndTheLoadBringsThemBack)
{
    PrefsFixture saved;
    // Each value carries its own index, a dash, an equals sign and a trailing blank, so swapped
    // lines, a cut at a separator and trimming would all show.
    for (std::size_t i = 0; i < TextFields.size(); ++i) {
        saved.form.set_text(TextFields[i], "value " + std::to_string(i) + " with = and -dash ");
    }
    saved.form.set_checked(controls::ChatGptApi, true);
    saved.form.set_checked(controls::ContinueBuild, true);
    // Replaces the loop's value in the sixth box. The text is not a number, and it has to be saved
    // as typed.
    saved.form.set_text(controls::PostIdStart, "250abc");
    // Letters beyond ASCII are kept, in UTF-8.
    saved.form.set_text(controls::GeneralSubject, "Kopfh\xC3\xB6rer");
    // The literal is split after \xA9 because the "c" of "cris" would be read as another hex
    // digit.
    saved.form.set_text(controls::PromptH1Title, "\xC3\xA9"
                                                 "cris un titre sur ");
    saved.prefs.save_settings();

    const auto lines = saved.file_lines();
    // 23 text lines and two choice lines. Being an ASSERT, it also guards the fixed indexes below.
    ASSERT_EQ(lines.size(), 25u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.substr(0, 1), "-");
    }
    EXPECT_EQ(lines[0], "-value 0 with = and -dash ");
    EXPECT_EQ(lines[20], "-SEALED:me: hsad- dna = htiw 02 eulav"); // the key, never in the clear
    EXPECT_EQ(lines[23], "-1");
    EXPECT_EQ(lines[24], "-1");
    EXPECT_EQ(lines[17], "-Kopfh\xC3\xB6rer");
    EXPECT_EQ(lines[7], "-\xC3\xA9"
                        "cris un titre sur ");
    // CR LF on every line, nothing else.
    EXPECT_EQ(read_file(saved.app / "prefs.txt")->find("\n-value 1"),
              read_file(saved.app / "prefs.txt")->find("\r\n") + 1);
    // The first line is 0 although the CurrentPage box held "value 4 ...", so a save starts the
    // record over. The second line is the Post ID box as typed.
    EXPECT_THAT(saved.file_lines("current-page.txt"), ElementsAre("0", "250abc"));

    // A fresh window in the same folder.
    test::FakeClock clock;
    test::FakeForm fresh(clock);
    ActivityLog log(fresh);
    // Uses the protection that sealed the key, and the folder the first window saved to.
    Preferences prefs(fresh, log, saved.protection, saved.app.path());
    prefs.load_at_startup();
    for (std::size_t i = 0; i < TextFields.size(); ++i) {
        if (TextFields[i] == controls::PagesToBuild || TextFields[i] == controls::CurrentPage) {
            continue; // read and skipped at start-up
        }
        EXPECT_EQ(fresh.text(TextFields[i]), saved.form.text(TextFields[i])) << TextFields[i].name;
    }
    // The file holds "value 3 ..." and "value 4 ..." for these two boxes, so 1 and 0 show that the
    // form's defaults were left alone.
    EXPECT_EQ(fresh.text(controls::PagesToBuild), "1");
    EXPECT_EQ(fresh.text(controls::CurrentPage), "0");
    EXPECT_TRUE(fresh.checked(controls::ChatGptApi));
    // The two options exclude each other, so bringing one back must clear the other.
    EXPECT_FALSE(fresh.checked(controls::ChatGptFree));
    EXPECT_TRUE(fresh.checked(controls::ContinueBuild));
}

TEST(SettingsSave, ChoiceLinesFollowTheWindow)
{
    PrefsFixture f;
    f.form.set_checked(controls::ChatGptFree, true);
    f.form.set_checked(controls::ContinueBuild, false);
    f.prefs.save_settings();
    const auto lines = f.file_lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[23], "-2");
    EXPECT_EQ(lines[24], "-0");
    EXPECT_EQ(lines[20], "-"); // no key, nothing to seal
    // The protection is not even called for an empty key, so the line stays a bare "-" instead of
    // a sealed empty text.
    EXPECT_EQ(f.protection.protects, 0);
}

TEST(SettingsSave, AKeyThatCannotBeProtectedIsNotWrittenAtAll)
{
    PrefsFixture f;
    f.form.set_text(controls::ApiKey, "sk-secret-key");
    f.protection.broken = true;
    f.prefs.save_settings();
    // The key's line is still there, only empty. Leaving it out would move the four lines after it
    // up by one, and the load goes by position.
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
    // Each line is searched for its digits anywhere, one digit after the other. For "12" the 1
    // first picks option 1, then the 2 picks option 2, which stays. For "10" the 1 ticks the box
    // and the 0 clears it again. A line with neither digit changes nothing, which is why that case
    // is run from both starting states.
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
        // Ticks one of the two options, so that the state before the load is known and an
        // untouched choice can be told from a loaded one.
        f.form.set_checked(c.api_before ? controls::ChatGptApi : controls::ChatGptFree, true);
        f.form.set_checked(controls::ContinueBuild, c.api_before);
        f.write_raw(full_file(c.line24, c.line25));
        f.prefs.load_at_startup();
        const std::string name = std::string(c.line24) + "/" + c.line25;
        EXPECT_EQ(f.form.checked(controls::ChatGptApi), c.option1) << name;
        EXPECT_EQ(f.form.checked(controls::ChatGptFree), c.option2) << name;
        EXPECT_EQ(f.form.checked(controls::ContinueBuild), c.check1) << name;
    }
}

TEST(LoadAtStartup, ReadsWhatAShortOrOddFileHolds)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::vector<std::pair<controls::TextBox, std::string>> expected;
    };
    // Far longer than a usual line, to show that a value is not cut and that the line after it is
    // still read as the second.
    const std::string long_value(200000, 'x');
    const Case cases[] = {
        {"three lines",
         "-A\r\n-7\r\n-8\r\n",
         {{controls::PriceLinkText, "A"},
          {controls::SmallImageHeight, "7"},
          {controls::BigImageHeight, "8"},
          {controls::AmazonCountry, "www.amazon.com"}}},
        {"empty first line",
         "\r\n-7\r\n",
         {{controls::PriceLinkText, ""}, {controls::SmallImageHeight, "7"}, {controls::BigImageHeight, "300"}}},
        {"empty file", "", {{controls::PriceLinkText, "Check price here"}, {controls::SmallImageHeight, "135"}}},
        {"LF only, any prefix",
         "*A\n#7\n",
         {{controls::PriceLinkText, "A"}, {controls::SmallImageHeight, "7"}, {controls::BigImageHeight, "300"}}},
        {"last line without end", "-A\r\n-9", {{controls::PriceLinkText, "A"}, {controls::SmallImageHeight, "9"}}},
        {"overlong line",
         "-" + long_value + "\r\n-1\r\n",
         {{controls::PriceLinkText, long_value}, {controls::SmallImageHeight, "1"}}},
        {"binary: bytes that are not UTF-8 read as Windows-1252",
         std::string("-\x01\xff\x00z\r\n-5\r\n", 9),
         {{controls::PriceLinkText, std::string("\x01\xc3\xbf\x00z", 5)}, {controls::SmallImageHeight, "5"}}},
        {"UTF-8 text kept, an 8-bit line read as Windows-1252",
         "-Pr\xC3\xBC"
         "fen\r\n-7\r\n-8\r\n-1\r\n-0\r\n-250\r\n-www.amazon.de\r\n-\xC3\xA9"
         "cris un titre "
         "sur \xE2\x80\x9C\r\n-Kopfh\xF6rer \x96 kabellos\r\n",
         {{controls::PriceLinkText, "Pr\xC3\xBC"
                                    "fen"},
          {controls::PromptH1Title, "\xC3\xA9"
                                    "cris un titre sur \xE2\x80\x9C"},
          {controls::PromptH1Paragraph, "Kopfh\xC3\xB6rer \xE2\x80\x93 kabellos"}}},
        {"lines 4 and 5 skipped",
         "-a\r\n-b\r\n-c\r\n-99\r\n-98\r\n-77\r\n",
         {{controls::PagesToBuild, "1"}, {controls::CurrentPage, "0"}, {controls::PostIdStart, "77"}}},
    };
    for (const auto& c : cases) {
        PrefsFixture f;
        f.write_raw(c.content);
        f.prefs.load_at_startup();
        // Checks the boxes that the row lists; the others are not looked at.
        for (const auto& [control, value] : c.expected) {
            EXPECT_EQ(f.form.text(control), value) << c.name << " " << control.name;
        }
        // However odd the file, loading it at start-up must not stop the user with a dialog.
        EXPECT_TRUE(f.form.dialogs().empty()) << c.name;
    }
}

TEST(LoadAtStartup, WithoutAFileEveryFieldKeepsItsDefault)
{
    PrefsFixture f;
    test::FakeClock clock;
    // A second form that no Preferences has touched, so the defaults are taken from the form
    // itself and not repeated here.
    const test::FakeForm defaults(clock);
    f.prefs.load_at_startup();
    for (const auto& control : TextFields) {
        EXPECT_EQ(f.form.text(control), defaults.text(control)) << control.name;
    }
    EXPECT_TRUE(f.form.checked(controls::ChatGptFree));
}

TEST(ApiKeyLine, ClearSealedForeignAndDamagedValues)
{
    struct Case
    {
        const char* line;
        const char* key;
        bool logged;
    };
    // The seal mark decides how the line is read. Without it the text after the prefix is the key.
    // With it the text must open for this user: "yek-nepo" gives "open-key". If it does not open,
    // the key is left empty and one message is logged. An empty line is simply no key and logs
    // nothing.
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
        EXPECT_EQ(f.form.text(controls::ApiKey), c.key) << c.line;
        EXPECT_EQ(f.form.log_messages().size(), c.logged ? 1u : 0u) << c.line;
        for (const auto& message : f.form.log_messages()) {
            EXPECT_EQ(message.find("yek"), std::string::npos) << "the sealed text must not reach the log";
        }
    }
}

TEST(ApiKeyLine, AClearKeyIsProtectedByTheNextSave)
{
    PrefsFixture f;
    // The position comes from a second, equal copy of the text. "-v21" occurs once in it, and its
    // four characters give way to the key typed openly.
    f.write_raw(full_file("-2", "-0").replace(full_file("-2", "-0").find("-v21"), 4, "-sk-in-the-clear"));
    f.prefs.load_at_startup();
    ASSERT_EQ(f.form.text(controls::ApiKey), "sk-in-the-clear");
    f.prefs.save_settings();
    // The load leaves the key usable in the form, and it is the save that seals it:
    // "sk-in-the-clear" written backwards.
    EXPECT_EQ(f.file_lines()[20], "-SEALED:me:raelc-eht-ni-ks");
}

TEST(SavePrefs, LocksTheButtonsWhileItSavesAndWaits)
{
    PrefsFixture f;
    bool locked_while_waiting = false;
    // The callback runs while save_prefs lets the form handle its events. It looks for two things
    // at that moment: the button is locked, and prefs.txt already exists, so the writing comes
    // before the wait.
    f.form.on_events(
        [&] { locked_while_waiting = !f.form.is_enabled(controls::BuildPages) && fs::exists(f.app / "prefs.txt"); });
    f.prefs.save_prefs();
    EXPECT_TRUE(locked_while_waiting);
    EXPECT_TRUE(f.form.all_buttons_enabled());
    // The wait is counted in ticks of the fake form, so the test itself does not have to wait.
    EXPECT_EQ(f.form.ticks(), 50);
}

// Save Prefs says in the log what it saved, or, when a file could not be written, only that; the run's own
// settings save says nothing.
TEST(SavePrefs, SaysInTheLogWhatItSavedOrThatItCouldNot)
{
    PrefsFixture saved;
    saved.form.set_text(controls::PostIdStart, "300");
    saved.prefs.save_prefs();
    EXPECT_EQ(saved.form.log_messages(),
              std::vector<std::string>{"Prefs saved in " + (saved.app / "prefs.txt").string() +
                                       ", Post ID start 300 in current-page.txt"});

    PrefsFixture blocked;
    // A folder of that name with something in it stands where the file should go, so the save
    // cannot put its file there.
    fs::create_directories(blocked.app / "prefs.txt" / "in-the-way");
    blocked.prefs.save_prefs();
    ASSERT_EQ(blocked.form.log_messages().size(), 1u);
    EXPECT_EQ(blocked.form.log_messages()[0], "Could not save " + (blocked.app / "prefs.txt").string());
    // The buttons must come back after a failed save as well, or the window would stay locked.
    EXPECT_TRUE(blocked.form.all_buttons_enabled());

    PrefsFixture run_start;
    // The same 25 lines are written as by Save Prefs, but without a message.
    run_start.prefs.save_settings();
    EXPECT_TRUE(run_start.form.log_messages().empty());
    EXPECT_EQ(run_start.file_lines().size(), 25u);
}

TEST(ResetPrefs, FillsAllTwentyFiveFieldsAndAlwaysSaysSo)
{
    {
        PrefsFixture f;
        // The reset reads its own file, "prefs - default.txt", in the same line format as
        // prefs.txt.
        f.write_raw(full_file("-1", "-1"), "prefs - default.txt");
        f.prefs.reset_prefs();
        for (std::size_t i = 0; i < TextFields.size(); ++i) {
            // Appended, not "v" + ...: GCC 12 at -O3 takes that for an overlapping copy.
            const std::string expected = std::string("v").append(std::to_string(i + 1));
            EXPECT_EQ(f.form.text(TextFields[i]), expected) << TextFields[i].name; // 4 and 5 too
        }
        EXPECT_TRUE(f.form.checked(controls::ChatGptApi));
        EXPECT_TRUE(f.form.checked(controls::ContinueBuild));
        // The question comes first and the confirmation last. No answer is set here, and the fake
        // form's own answer lets the reset go ahead.
        ASSERT_EQ(f.form.dialogs().size(), 2u);
        EXPECT_EQ(f.form.dialogs()[0].text, Preferences::ResetQuestion);
        EXPECT_EQ(f.form.dialogs()[1].text, "Prefernces have been reset");
        EXPECT_FALSE(fs::exists(f.app / "prefs.txt")); // writes nothing
    }
    {
        // Without a default file the boxes keep what was typed, yet both dialogs still appear.
        PrefsFixture f;
        f.form.set_text(controls::PriceLinkText, "mine");
        f.prefs.reset_prefs();
        EXPECT_EQ(f.form.text(controls::PriceLinkText), "mine");
        ASSERT_EQ(f.form.dialogs().size(), 2u);
        EXPECT_EQ(f.form.dialogs()[0].text, Preferences::ResetQuestion);
        EXPECT_EQ(f.form.dialogs()[1].text, "Prefernces have been reset");
    }
    {
        PrefsFixture f; // a short default file fills what it has
        f.form.set_text(controls::BigImageHeight, "mine");
        f.write_raw("-a\r\n-b\r\n", "prefs - default.txt");
        f.prefs.reset_prefs();
        EXPECT_EQ(f.form.text(controls::PriceLinkText), "a");
        EXPECT_EQ(f.form.text(controls::SmallImageHeight), "b");
        // The file ends after two lines, so the third box keeps the user's value and is not
        // emptied.
        EXPECT_EQ(f.form.text(controls::BigImageHeight), "mine");
        EXPECT_EQ(f.form.dialogs().size(), 2u);
    }
}

TEST(ResetPrefs, AsksFirstAndNeverGoesBelowTheRecordedPostId)
{
    struct Case
    {
        const char* name;
        bool yes;
        // The second line of this file is the Post ID that the pages built so far have reached.
        const char* recorded; // current-page.txt, nullptr for none
        const char* post_id_after;
    };
    // The default file's Post ID start is 250.
    const Case cases[] = {
        {"No changes nothing", false, "1\r\n253\r\n", "mine"},
        {"Yes with pages up to 253", true, "1\r\n253\r\n", "253"},
        {"Yes with an older record", true, "0\r\n120\r\n", "250"},
        {"Yes without a record", true, nullptr, "250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsFixture f;
        f.write_raw(full_file("-1", "-0"), "prefs - default.txt");
        std::string defaults = read_file(f.app / "prefs - default.txt").value_or("");
        defaults = replace_all(defaults, "-v6\r\n", "-250\r\n");
        f.write_raw(defaults, "prefs - default.txt");
        if (c.recorded != nullptr) {
            f.write_raw(c.recorded, "current-page.txt");
        }
        f.form.set_text(controls::PostIdStart, "mine");
        f.form.set_text(controls::GeneralSubject, "Typed");
        // The answer has to be set before the reset, which asks its question during the call.
        f.form.answer_next(c.yes);
        f.prefs.reset_prefs();
        EXPECT_EQ(f.form.text(controls::PostIdStart), c.post_id_after);
        EXPECT_EQ(f.form.text(controls::GeneralSubject), c.yes ? "v18" : "Typed");
        ASSERT_FALSE(f.form.dialogs().empty());
        EXPECT_EQ(f.form.dialogs()[0].text, Preferences::ResetQuestion);
        EXPECT_TRUE(f.form.dialogs()[0].yes_no);
        // After a No there is the question alone, with no confirmation.
        EXPECT_EQ(f.form.dialogs().size(), c.yes ? 2u : 1u);
        // A reset changes the window only. The user's saved file is written by the next save.
        EXPECT_FALSE(fs::exists(f.app / "prefs.txt"));
    }
}

TEST(ExtraSettingsFile, UntouchedSettingsMakeNoFileAndChangedOnesRoundTrip)
{
    PrefsFixture f;
    f.prefs.load_at_startup();
    f.prefs.save_settings();
    // Defaults are not written when no file exists yet, so a user who never changes an extra
    // setting has no settings.txt.
    EXPECT_FALSE(fs::exists(f.app / "settings.txt"));

    ExtraSettings changed;
    changed.api_endpoint = ApiEndpoint::ChatCompletions;
    changed.wordpress_password = "app pass word";
    changed.wordpress_user = "J\xC3\xBCrgen";
    changed.largest_pictures = true;
    // Keeps the new settings in memory; the file is made by the save that follows.
    f.prefs.set_extra_settings(changed);
    f.prefs.save_settings();
    ASSERT_TRUE(fs::exists(f.app / "settings.txt"));
    // The password is sealed on this path as well, not just when write_extra_settings is called
    // directly.
    EXPECT_EQ(read_file(f.app / "settings.txt")->find("app pass word"), std::string::npos);

    PrefsFixture again;
    // Copied before the load, because settings.txt is read at start-up. The other fixture has its
    // own fake protection, which opens the seal just the same.
    fs::copy_file(f.app / "settings.txt", again.app / "settings.txt");
    again.prefs.load_at_startup();
    EXPECT_EQ(again.prefs.extra_settings(), changed);

    // Back to the defaults: the existing file is rewritten, not left with the old values.
    again.prefs.set_extra_settings(ExtraSettings{});
    again.prefs.save_settings();
    // A third window reads the rewritten file, so the check rests on what is on disk and not on
    // what again still holds in memory.
    PrefsFixture third;
    fs::copy_file(again.app / "settings.txt", third.app / "settings.txt");
    third.prefs.load_at_startup();
    EXPECT_EQ(third.prefs.extra_settings(), ExtraSettings{});
}

TEST(ExtraSettingsFile, ProblemsAreLoggedAtStartup)
{
    PrefsFixture f;
    f.write_raw("post-status=later\r\n", "settings.txt");
    f.prefs.load_at_startup();
    // The message must name the setting, so the user can find the line to mend. Its other wording
    // is left open.
    EXPECT_THAT(f.form.log_messages(), testing::Contains(HasSubstr("post-status")));
}

} // namespace
} // namespace qf
