// The AppFolder of a program installed system-wide: which folder it works in, and how the shipped files
// are laid out there at every start without replacing what the user has edited.

#include "app/app_folder.h"
#include "core/files/working_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs choose_app_folder and lay_out_app_folder against real files in a temporary tree that
// imitates a system-wide install. The choice tests vary what is shipped and what lies beside the
// program, then compare the folder to work in and the folder to copy from. The layout tests read
// the copied files back, and a second call on the same target stands for a later start. Each test
// builds its own Installed, so no files pass from one test to the next.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // ASSERT_TRUE needs a void function and on failure leaves only this helper: the calling test
    // runs on, but is marked as failed.
    ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as an empty string, so comparing with a non-empty text also proves that the
// file exists.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A system-wide install: <prefix>/bin/quillforge and <prefix>/share/quillforge with the shipped files.
struct Installed
{
    // Must stay the first member: the paths below are initialised from it in declaration order.
    qf::test::TempFolder root;
    fs::path bin = root / "usr/bin";
    fs::path shared = root / "usr/share/quillforge";
    // Not created by the constructor, so a first layout has to make the home folder as well as the
    // folder in it.
    fs::path home = root / "home/ann";

    Installed()
    {
        fs::create_directories(bin);
        write(shared / qf::files::PageTemplate, "<shipped template/>");
        write(shared / qf::files::DefaultPrefs, "-shipped\r\n");
        write(shared / qf::files::Guide, "<p>guide 2</p>");
        // Lies two folders deep, so a layout that copied only the top level would be noticed.
        write(shared / "docs/images/01-start.png", "picture 2");
    }
};

// The cases fill this by position, so a change in the order of the fields must be repeated in
// every case.
struct ChoiceCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and no duplicates.
    const char* name;
    bool installed;       // the shipped files lie in <prefix>/share/quillforge
    bool template_beside; // the program's own folder holds the page template
    const char* setting;  // QUILLFORGE_APP_FOLDER
    const char* expected; // relative to the temporary root; "bin" is the program's folder
    bool lays_out;
};

class AppFolderChoiceTest : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(AppFolderChoiceTest, PicksTheFolderTheProgramWorksIn)
{
    const ChoiceCase& c = GetParam();
    Installed install;
    if (!c.installed) {
        fs::remove_all(install.shared);
    }
    if (c.template_beside) {
        write(install.bin / qf::files::PageTemplate, "<own/>");
    }
    const qf::AppFolderChoice choice = qf::choose_app_folder(install.bin, c.setting, install.home);
    // "bin" is a marker and not a path: the program's folder is usr/bin under the root, while
    // "home/ann/Quillforge" is simply appended to the root.
    const fs::path expected = std::string(c.expected) == "bin" ? install.bin : install.root / c.expected;
    EXPECT_EQ(choice.app_folder, expected);
    // An empty shared folder is the sign that nothing is to be laid out.
    EXPECT_EQ(choice.shared_folder, c.lays_out ? install.shared : fs::path{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppFolderChoiceTest,
    testing::Values(ChoiceCase{"InstalledUsesHome", true, false, "", "home/ann/Quillforge", true},
                    ChoiceCase{"OwnFolderWinsOverShippedFiles", true, true, "", "bin", false},
                    ChoiceCase{"OwnFolderIgnoresTheSetting", false, true, "/elsewhere", "bin", false},
                    ChoiceCase{"NothingShippedStaysBesideItself", false, false, "", "bin", false}),
    [](const testing::TestParamInfo<ChoiceCase>& param_info) { return std::string(param_info.param.name); });

// Stands apart from the table because its setting contains the temporary root, known only at run
// time. The blank in the name shows that the setting is taken whole.
TEST(AppFolderChoice, SettingNamesTheFolderOfAnInstalledProgram)
{
    Installed install;
    const fs::path chosen = install.root / "work folder";
    const qf::AppFolderChoice choice = qf::choose_app_folder(install.bin, chosen.string(), install.home);
    EXPECT_EQ(choice.app_folder, chosen);
    EXPECT_EQ(choice.shared_folder, install.shared);
}

TEST(AppFolderLayout, FirstStartCopiesEveryShippedFileAndMakesProducts)
{
    Installed install;
    const fs::path folder = install.home / "Quillforge";
    // The empty string means success; on failure the returned text is shown by the assertion.
    ASSERT_EQ(qf::lay_out_app_folder(install.shared, folder), "");
    EXPECT_EQ(read(folder / qf::files::PageTemplate), "<shipped template/>");
    EXPECT_EQ(read(folder / qf::files::DefaultPrefs), "-shipped\r\n");
    EXPECT_EQ(read(folder / qf::files::Guide), "<p>guide 2</p>");
    EXPECT_EQ(read(folder / "docs/images/01-start.png"), "picture 2");
    EXPECT_TRUE(fs::is_directory(folder / qf::files::ProductsFolder));
}

TEST(AppFolderLayout, LaterStartKeepsTheUsersFilesAndRefreshesTheGuide)
{
    Installed install;
    const fs::path folder = install.home / "Quillforge";
    ASSERT_EQ(qf::lay_out_app_folder(install.shared, folder), "");
    write(folder / qf::files::PageTemplate, "<my template/>");
    write(folder / qf::files::Prefs, "-mine\r\n");
    write(folder / qf::files::ProductsFolder / "run-1/page.txt", "a run");
    fs::remove(folder / qf::files::DefaultPrefs);
    // A newer package: every shipped file changes, the guide to a text of the same size.
    write(install.shared / qf::files::PageTemplate, "<shipped template 2/>");
    // "guide 2" and "guide 3" have the same length, so comparing sizes alone would miss the
    // change.
    write(install.shared / qf::files::Guide, "<p>guide 3</p>");
    // Dates the shipped guide ten seconds after the copy made by the first layout. Without this
    // both could carry nearly the same time, and the test would depend on the clock's resolution
    // or need to wait.
    fs::last_write_time(install.shared / qf::files::Guide,
                        fs::last_write_time(folder / qf::files::Guide) + std::chrono::seconds(10));
    write(install.shared / "docs/images/02-run.png", "picture 3");

    ASSERT_EQ(qf::lay_out_app_folder(install.shared, folder), "");
    EXPECT_EQ(read(folder / qf::files::PageTemplate), "<my template/>");
    EXPECT_EQ(read(folder / qf::files::Prefs), "-mine\r\n");
    EXPECT_EQ(read(folder / qf::files::ProductsFolder / "run-1/page.txt"), "a run");
    EXPECT_EQ(read(folder / qf::files::DefaultPrefs), "-shipped\r\n") << "a removed shipped file comes back";
    EXPECT_EQ(read(folder / qf::files::Guide), "<p>guide 3</p>");
    EXPECT_EQ(read(folder / "docs/images/02-run.png"), "picture 3");
}

TEST(AppFolderLayout, AFolderThatCannotBeMadeIsReportedByName)
{
    Installed install;
    // Writing this file also creates the home folder, so the only obstacle left is the plain file
    // at the target's own path.
    write(install.home / "Quillforge", "a file where the folder belongs");
    const std::string failed = qf::lay_out_app_folder(install.shared, install.home / "Quillforge");
    EXPECT_NE(failed.find((install.home / "Quillforge").string()), std::string::npos) << failed;
}

TEST(AppFolderLayout, AFileThatCannotBeWrittenIsReportedByName)
{
    Installed install;
    const fs::path folder = install.home / "Quillforge";
    ASSERT_EQ(qf::lay_out_app_folder(install.shared, folder), "");
    fs::remove(folder / qf::files::Guide);
    fs::create_directory(folder / qf::files::Guide); // a folder where the guide belongs
    // A folder with contents cannot be deleted by a plain fs::remove, so the layout cannot clear
    // the way for the guide that easily.
    write(folder / qf::files::Guide / "x", "x");
    const std::string failed = qf::lay_out_app_folder(install.shared, folder);
    EXPECT_NE(failed.find(qf::files::Guide), std::string::npos) << failed;
}

} // namespace
