// Runs cut off as a power cut, a crash or the desktop's force quit cuts them: the whole program in a process of
// its own against the loopback store, killed (SIGKILL) at a moment chosen across a run's steps, then started
// again in the same folder and run with "Continue build" to the end. After every cut no harvested link is lost
// or listed twice, no post id is handed out twice, every file is whole, and the finished pages are those an
// uncut run makes (dates and the pictures' stamps aside).
//
// The test program is also the program under test: started with --cut-child it runs one Build Pages in the
// window and kills itself at the moment it is given.

#include "e2e/whole_run/whole_run.h"

#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/run_progress.h"
#include "core/text/strings.h"

#include "support/fixture_site.h"
#include "support/temp_folder.h"
#include "support/test_progress.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListWidget>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <regex>
#include <set>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qf::test {
namespace {

namespace fs = std::filesystem;

const std::string Subject = "Bluetooth Speakers";
constexpr int Products = 6;
constexpr int PerPage = 3;
constexpr int Pages = 2;
constexpr const char* ChildFlag = "--cut-child";

std::string self_path;

// Where a run is cut off: at the `occurrence`th log line that starts with `text`, or (`at_page_built`) when
// the run hands a page on as built, after its import files and before current-page.txt records it.
struct CutPoint
{
    const char* name;
    std::string text;
    int occurrence = 1;
    bool at_page_built = false;
};

// ------------------------------------------------------------------------------------------------------------
// The child: one Build Pages in the window, then an ordinary end; or the cut.

struct ChildArgs
{
    fs::path app_folder;
    std::string start_url;
    std::string store_host;
    bool continue_build = false;
    int pages = Pages;
    CutPoint cut;
    bool cut_set = false;
    std::string subject = Subject;
    // A cut inside the `write_nth`th write of files named `write_file`: its temporary file made, partly
    // written, and the program killed before the rename.
    std::string write_file;
    int write_nth = 0;
};

int run_child(const ChildArgs& a)
{
    WholeRun run(a.app_folder, 1);
    if (!run.start()) {
        return 3;
    }
    run.type(controls::AmazonStartUrl, a.start_url);
    run.type(controls::AmazonCountry, a.store_host);
    run.type(controls::GeneralSubject, a.subject);
    run.type(controls::PagesToBuild, std::to_string(a.pages));
    run.type(controls::ProductCount, std::to_string(PerPage));
    run.type(controls::WebsiteDomain, "https://reviews.example.org");
    run.type(controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/2024/05/");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.type(controls::PostIdStart, "250");
    run.tick(controls::ChatGptApi, true);
    run.tick(controls::ContinueBuild, a.continue_build);

    int seen = 0;
    int writes = 0;
    if (!a.write_file.empty()) {
        set_write_refusal([&](const fs::path& file) {
            if (file.filename().string() == a.write_file && ++writes == a.write_nth) {
                // What a kill between the temporary file and its rename leaves: the file as it was, and the
                // new content in part under the temporary name.
                std::FILE* part = std::fopen((file.string() + ".part-0000000000000000-0").c_str(), "wb");
                if (part != nullptr) {
                    std::fputs("<half", part);
                    std::fclose(part);
                }
                ::kill(::getpid(), SIGKILL);
            }
            return std::error_code();
        });
    }
    if (a.cut_set && a.cut.at_page_built) {
        run.program().log().progress().set_page_built_handler([&](const BuiltPage&) {
            if (++seen == a.cut.occurrence) {
                ::kill(::getpid(), SIGKILL);
            }
        });
    } else if (a.cut_set) {
        auto* list = run.window().findChild<QListWidget*>(object_name(controls::ActivityLog));
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                         [&, list](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row) {
                                 const std::string item = list->item(row)->text().toStdString();
                                 const std::string message = item.substr(item.find(' ') + 1);
                                 if (message.starts_with(a.cut.text) && ++seen == a.cut.occurrence) {
                                     ::kill(::getpid(), SIGKILL);
                                 }
                             }
                         });
    }
    run.press(controls::BuildPages);
    return 0;
}

// ------------------------------------------------------------------------------------------------------------
// The parent: starts children and reads what they leave.

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd
{
    bool killed = false;
    int code = -1;
};

// What else a child is told: the subject it types, a write it is cut inside.
struct ChildExtras
{
    std::string subject = Subject;
    std::string write_file;
    int write_nth = 0;
};

ChildEnd start_child(const FixtureSite& site, const fs::path& app, bool continue_build, int pages, const CutPoint* cut,
                     const ChildExtras& extras = {})
{
    std::vector<std::string> args = {self_path,
                                     ChildFlag,
                                     app.string(),
                                     site.best_seller_address(),
                                     site.store_host(),
                                     continue_build ? "continue" : "first",
                                     std::to_string(pages)};
    if (cut != nullptr) {
        args.push_back(cut->at_page_built ? "built" : "log");
        args.push_back(cut->text);
        args.push_back(std::to_string(cut->occurrence));
    }
    args.push_back("--subject=" + extras.subject);
    if (!extras.write_file.empty()) {
        args.push_back("--cut-write=" + std::to_string(extras.write_nth) + ":" + extras.write_file);
    }
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, self_path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "could not start " << self_path;
        return {};
    }
    int status = 0;
    // The child is ours alone: it is waited for (reaped) here, as a desktop reaps a program it killed.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    ChildEnd end;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

std::vector<std::string> lines_of(const fs::path& file)
{
    return read_lines(file).value_or(std::vector<std::string>{});
}

// Whether `text` is well-formed XML; the reader's complaint otherwise.
std::string xml_problem(const std::string& text)
{
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    while (!xml.atEnd()) {
        xml.readNext();
    }
    return xml.hasError() ? xml.errorString().toStdString() + " at line " + std::to_string(xml.lineNumber()) : "";
}

// The post ids of an import file's items, in order.
std::vector<std::string> post_ids(const std::string& text)
{
    std::vector<std::string> ids;
    const std::regex id("<wp:post_id>(?:<!\\[CDATA\\[)?([0-9]+)");
    for (auto at = std::sregex_iterator(text.begin(), text.end(), id); at != std::sregex_iterator(); ++at) {
        ids.push_back((*at)[1]);
    }
    return ids;
}

// A page's import file with what differs from run to run made alike: dates and the pictures' stamps.
std::string without_dates(const std::string& text)
{
    std::string out =
        std::regex_replace(text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"), "DATE");
    out =
        std::regex_replace(out, std::regex("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} \\+0000"), "DATE");
    return std::regex_replace(out, std::regex("[0-9]{6,}-([0-4])\\.jpg"), "STAMP-$1.jpg");
}

// The short links of a page's details.txt, in slot order.
std::vector<std::string> short_links(const fs::path& page_folder)
{
    std::vector<std::string> links;
    for (const auto& line : lines_of(page_folder / "details.txt")) {
        if (line.starts_with("palinky")) {
            links.push_back(line.substr(line.find('=') + 1));
        }
    }
    return links;
}

struct FinishedPage
{
    fs::path numbered_file;
    fs::path page_folder;
    std::vector<std::string> short_links;
    std::string post_id;
    std::string text; // the numbered import file
};

// What every run folder of `app` holds: the finished pages (those with a numbered import file), each file
// checked whole on the way. A page folder's own import file stands only beside its numbered copy, and the
// master file holds exactly the run's finished pages.
std::vector<FinishedPage> finished_pages(const fs::path& app)
{
    std::vector<FinishedPage> pages;
    std::error_code error;
    for (const auto& run : fs::directory_iterator(app / "products", error)) {
        const fs::path final_folder = run.path() / "final-output-folder";
        const fs::path subject_folder = run.path() / replace_all(Subject, " ", "-");
        std::vector<std::string> run_ids;
        for (int page = 1; page <= 5; ++page) {
            const fs::path page_folder = subject_folder / ("page-" + std::to_string(page));
            const fs::path numbered = final_folder / ("awebpage_to_load-" + std::to_string(page) + ".xml");
            const fs::path own = page_folder / "awebpage_to_load.xml";
            for (const auto& line : lines_of(page_folder / "details.txt")) {
                EXPECT_NE(line.find('='), std::string::npos) << "a whole line in " << page_folder << ": " << line;
            }
            EXPECT_EQ(fs::exists(own), fs::exists(numbered)) << page_folder;
            if (!fs::exists(numbered)) {
                continue;
            }
            FinishedPage finished{numbered, page_folder, short_links(page_folder), "",
                                  read_file(numbered).value_or("")};
            EXPECT_EQ(xml_problem(finished.text), "") << numbered;
            EXPECT_EQ(read_file(own), finished.text) << own;
            const auto ids = post_ids(finished.text);
            EXPECT_EQ(ids.size(), 1u) << numbered;
            finished.post_id = ids.empty() ? "" : ids.front();
            run_ids.push_back(finished.post_id);
            pages.push_back(std::move(finished));
        }
        const auto master = read_file(final_folder / "amasterwebpage_to_load.xml");
        if (run_ids.empty()) {
            EXPECT_FALSE(master) << "a master file without a finished page in " << run.path();
            continue;
        }
        EXPECT_TRUE(master) << final_folder;
        if (!master) {
            continue;
        }
        EXPECT_EQ(xml_problem(*master), "") << final_folder / "amasterwebpage_to_load.xml";
        EXPECT_EQ(post_ids(*master), run_ids) << "the master holds every finished page of its run, once";
    }
    return pages;
}

// The links on record in `app`: the link list's and those the record of an unfinished page keeps, unless the
// record names one of the `finished` pages (a cut after its import files, before its record went: the next
// start counts it as built and its links as used).
std::multiset<std::string> kept_links(const fs::path& app, const std::vector<FinishedPage>& finished = {})
{
    std::multiset<std::string> links;
    for (const auto& line : lines_of(app / "amlinks.txt")) {
        EXPECT_FALSE(line.empty()) << "amlinks.txt holds whole lines only";
        links.insert(line);
    }
    std::multiset<std::string> on_record;
    bool page_built = false;
    for (const auto& line : lines_of(app / "unfinished-page.txt")) {
        if (line.starts_with("link=")) {
            on_record.insert(line.substr(5));
        } else if (line.starts_with("numbered-file=")) {
            // The record names the page's files relative to the program's folder.
            const fs::path named =
                fs::path(line.substr(14)).is_absolute() ? fs::path(line.substr(14)) : app / line.substr(14);
            page_built = std::any_of(finished.begin(), finished.end(),
                                     [&named](const FinishedPage& page) { return page.numbered_file == named; });
        }
    }
    if (!page_built) {
        links.insert(on_record.begin(), on_record.end());
    }
    return links;
}

class CutRuns : public ::testing::Test
{
protected:
    FixtureSite m_site{[] {
        FixtureSiteOptions options;
        options.best_seller_pages = 1;
        options.products_per_page = Products;
        return options;
    }()};
};

TEST_F(CutRuns, EveryCutLeavesEveryLinkOnceAndEveryFileWhole)
{
    // The uncut run: the pages every cut-off run must come to.
    TempFolder reference;
    ASSERT_TRUE(m_site.lay_out_app_folder(reference.path()));
    say_progress("the uncut run");
    const auto uncut_start = std::chrono::steady_clock::now();
    const ChildEnd uncut = start_child(m_site, reference.path(), false, Pages, nullptr);
    ASSERT_FALSE(uncut.killed);
    ASSERT_EQ(uncut.code, 0);
    say_progress("the uncut run ended after " + seconds_since(uncut_start));
    std::map<std::vector<std::string>, std::string> expected; // by the page's short links: its import file
    for (const auto& page : finished_pages(reference.path())) {
        expected[page.short_links] = without_dates(page.text);
    }
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(Pages));
    std::vector<std::string> all_short_links;
    std::multiset<std::string> all_links;
    for (int i = 0; i < Products; ++i) {
        all_short_links.push_back(m_site.short_link(static_cast<std::size_t>(i)));
        all_links.insert(m_site.link(static_cast<std::size_t>(i)));
    }
    ASSERT_EQ(lines_of(reference / "current-page.txt"), (std::vector<std::string>{"2", "252"}));

    const CutPoint cuts[] = {
        {"with the best-seller page read", "Saving html file"},
        {"while the harvest logs its links", m_site.link(Products - 1)},
        {"opening the first product", "Link Navigating Amazon Webbrowser...", 1},
        {"capturing the second product's link", "Capture the link..", 2},
        {"with page 1's products read", "Completed building Amazon Links..", 1},
        {"sending page 1's fifth chat request", "tt: ", 5},
        {"with a reply received, not yet stored", "Response: ", 12},
        {"placing page 1's pictures", "Image CheckSize: ", 1},
        {"with page 1's post id given, before its files", "New post id: 251"},
        {"with page 1's files written, before current-page.txt", "", 1, true},
        {"opening page 2's second product", "Link Navigating Amazon Webbrowser...", 5},
        {"sending page 2's last chat request", "tt: ", 32},
        {"with page 2's files written, before current-page.txt", "", 2, true},
    };
    int cut_number = 0;
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        ++cut_number;
        const std::string numbered =
            "cut " + std::to_string(cut_number) + " of " + std::to_string(std::size(cuts)) + ", " + cut.name;
        say_progress(numbered);
        const auto cut_start = std::chrono::steady_clock::now();
        TempFolder app;
        ASSERT_TRUE(m_site.lay_out_app_folder(app.path()));
        const ChildEnd cut_off = start_child(m_site, app.path(), false, Pages, &cut);
        ASSERT_TRUE(cut_off.killed) << "the run came to its end before the cut (exit " << cut_off.code << ")";
        // The killed program's lock stays behind; the next start takes it over (the child would end at once,
        // with exit 3, if it did not).
        EXPECT_TRUE(fs::exists(app / "quillforge.lock"));

        // What the cut left: every file whole, the links on record all or none of the harvest.
        const auto pages_at_cut = finished_pages(app.path());
        std::multiset<std::string> at_cut = kept_links(app.path(), pages_at_cut);
        for (const auto& page : pages_at_cut) {
            for (const auto& link : page.short_links) {
                const auto index = std::find(all_short_links.begin(), all_short_links.end(), link);
                ASSERT_NE(index, all_short_links.end()) << link;
                at_cut.insert(m_site.link(static_cast<std::size_t>(index - all_short_links.begin())));
            }
        }
        const bool harvested = !at_cut.empty();
        EXPECT_TRUE(!harvested || at_cut == all_links) << "a harvested link was lost or listed twice at the cut";
        const auto current = lines_of(app / "current-page.txt");
        if (!current.empty()) {
            EXPECT_EQ(current.size(), 2u);
        }
        const std::size_t listed = lines_of(app / "amlinks.txt").size();
        const std::size_t on_record = kept_links(app.path(), pages_at_cut).size() - listed;
        say_progress(numbered + ": " + std::to_string(pages_at_cut.size()) + " pages finished, " +
                     std::to_string(listed) + " links in amlinks.txt, " + std::to_string(on_record) +
                     " on record of an unfinished page, current-page.txt " +
                     (current.empty() ? std::string("absent") : current.back()));

        // Started again: Continue build to the end of the list.
        const ChildEnd again = start_child(m_site, app.path(), true, Pages + 1, nullptr);
        ASSERT_FALSE(again.killed);
        ASSERT_EQ(again.code, 0);

        const auto pages = finished_pages(app.path());
        std::multiset<std::string> built;
        std::multiset<std::string> ids;
        for (const auto& page : pages) {
            built.insert(page.short_links.begin(), page.short_links.end());
            ids.insert(page.post_id);
            const auto same = expected.find(page.short_links);
            ASSERT_NE(same, expected.end()) << "a page of other products than an uncut run's: " << page.page_folder;
            EXPECT_EQ(without_dates(page.text), same->second) << page.page_folder;
        }
        EXPECT_TRUE(lines_of(app / "amlinks.txt").empty());
        EXPECT_TRUE(kept_links(app.path()).empty()) << "no link is left on record of an unfinished page";
        if (harvested) {
            EXPECT_EQ(built, std::multiset<std::string>(all_short_links.begin(), all_short_links.end()))
                << "every harvested product is in one finished page";
            EXPECT_EQ(ids, (std::multiset<std::string>{"251", "252"})) << "no post id used twice or skipped";
            EXPECT_EQ(lines_of(app / "current-page.txt").back(), "252");
        } else {
            EXPECT_TRUE(pages.empty());
        }
        say_progress(numbered + ", continued: " + std::to_string(pages.size()) + " pages finished, after " +
                     seconds_since(cut_start));
    }
}

// Every file below `folder` whose name marks the temporary file of a write.
std::vector<fs::path> part_files(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find(".part-") != std::string::npos) {
            found.push_back(it->path());
        }
    }
    return found;
}

// Every line the program logged in `app`: its own log's and every run's.
std::vector<std::string> logged_lines(const fs::path& app)
{
    std::vector<std::string> lines = lines_of(app / "quillforge.log");
    std::error_code error;
    for (const auto& run : fs::directory_iterator(app / "products", error)) {
        const auto logged = lines_of(run.path() / "run-log.txt");
        lines.insert(lines.end(), logged.begin(), logged.end());
    }
    return lines;
}

// A Continue build after a cut runs to the end of the list: every product is then in one finished page, no link
// is left anywhere, and the pages have the ids 251 and 252, each once.
void expect_continued_to_the_end(const FixtureSite& site, const fs::path& app)
{
    const ChildEnd again = start_child(site, app, true, Pages + 1, nullptr);
    ASSERT_FALSE(again.killed);
    ASSERT_EQ(again.code, 0);
    std::multiset<std::string> built;
    std::multiset<std::string> ids;
    for (const auto& page : finished_pages(app)) {
        built.insert(page.short_links.begin(), page.short_links.end());
        ids.insert(page.post_id);
    }
    std::multiset<std::string> all;
    for (int i = 0; i < Products; ++i) {
        all.insert(site.short_link(static_cast<std::size_t>(i)));
    }
    EXPECT_EQ(built, all) << "every harvested product is in one finished page";
    EXPECT_EQ(ids, (std::multiset<std::string>{"251", "252"})) << "no post id used twice or skipped";
    EXPECT_TRUE(lines_of(app / "amlinks.txt").empty());
    EXPECT_TRUE(kept_links(app).empty()) << "no link is left on record of an unfinished page";
    EXPECT_EQ(lines_of(app / "current-page.txt").back(), "252");
}

// A kill inside a write, between its temporary file and the rename: the file stays as it was, the temporary
// file goes at the next start, and the run continued from there comes to the uncut run's end.
TEST_F(CutRuns, ACutInsideAWriteLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case
    {
        const char* file;
        int nth;
    };
    // The link list at the second link taken, page 1's second product, its fourth reply, its master file.
    for (const Case& c : {Case{"amlinks.txt", 3}, Case{"details.txt", 2}, Case{"a-output.txt", 4},
                          Case{"amasterwebpage_to_load.xml", 1}}) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.nth));
        TempFolder app;
        ASSERT_TRUE(m_site.lay_out_app_folder(app.path()));
        ChildExtras extras;
        extras.write_file = c.file;
        extras.write_nth = c.nth;
        const ChildEnd cut_off = start_child(m_site, app.path(), false, Pages, nullptr, extras);
        ASSERT_TRUE(cut_off.killed);
        EXPECT_EQ(part_files(app.path()).size(), 1u) << "the cut leaves its temporary file";
        expect_continued_to_the_end(m_site, app.path());
        EXPECT_THAT(lines_of(app / "quillforge.log"),
                    ::testing::Contains(::testing::HasSubstr("1 temporary file of an interrupted write removed")));
        EXPECT_TRUE(part_files(app.path()).empty());
        std::cout << "[ CUT      ] inside a write of " << c.file << " #" << c.nth << ", continued" << std::endl;
    }
}

// After a cut in page 2, a normal Build Pages of another subject: its pages are built from its own harvest,
// and the cut page's links stay with their subject, in its archive.
TEST_F(CutRuns, ACutFollowedByABuildOfAnotherSubject)
{
    TempFolder app;
    ASSERT_TRUE(m_site.lay_out_app_folder(app.path()));
    const CutPoint cut{"opening page 2's second product", "Link Navigating Amazon Webbrowser...", 5};
    ASSERT_TRUE(start_child(m_site, app.path(), false, Pages, &cut).killed);
    ChildExtras other;
    other.subject = "Coffee Grinders";
    const ChildEnd next = start_child(m_site, app.path(), false, 1, nullptr, other);
    ASSERT_FALSE(next.killed);
    ASSERT_EQ(next.code, 0);

    std::vector<std::string> grinders;
    std::error_code error;
    for (const auto& run : fs::directory_iterator(app / "products", error)) {
        const auto links = short_links(run.path() / "Coffee-Grinders" / "page-1");
        grinders.insert(grinders.end(), links.begin(), links.end());
    }
    EXPECT_EQ(grinders, (std::vector<std::string>{m_site.short_link(0), m_site.short_link(1), m_site.short_link(2)}))
        << "the new subject's page is built from its own list, first to last";
    EXPECT_THAT(logged_lines(app.path()),
                ::testing::Contains(::testing::HasSubstr(
                    "2 links of an unfinished page of \"Bluetooth Speakers\" kept in amlinksBluetooth-Speakers.txt")));
    const auto archive = lines_of(app / "amlinksBluetooth-Speakers.txt");
    for (const std::size_t taken : {3u, 4u}) {
        EXPECT_EQ(std::count(archive.begin(), archive.end(), m_site.link(taken)), 1) << m_site.link(taken);
    }
    EXPECT_TRUE(kept_links(app.path()).size() == lines_of(app / "amlinks.txt").size()) << "nothing left on record";
}

// A cut with page 1's import files written, before current-page.txt: then the run's folder removed, or the
// program's folder moved. What is on disk decides: a removed page is not built (its links and its id come
// back), a moved one is.
TEST_F(CutRuns, ACutPageIsJudgedByWhatIsOnDiskAfterItsFolderIsRemovedOrMoved)
{
    const CutPoint cut{"with page 1's files written, before current-page.txt", "", 1, true};
    {
        SCOPED_TRACE("the run's folder removed");
        TempFolder app;
        ASSERT_TRUE(m_site.lay_out_app_folder(app.path()));
        ASSERT_TRUE(start_child(m_site, app.path(), false, Pages, &cut).killed);
        std::error_code error;
        for (const auto& run : fs::directory_iterator(app / "products", error)) {
            fs::remove_all(run.path(), error);
        }
        expect_continued_to_the_end(m_site, app.path());
    }
    {
        SCOPED_TRACE("the program's folder moved");
        TempFolder root;
        ASSERT_TRUE(m_site.lay_out_app_folder(root / "before"));
        ASSERT_TRUE(start_child(m_site, root / "before", false, Pages, &cut).killed);
        fs::rename(root / "before", root / "after");
        expect_continued_to_the_end(m_site, root / "after");
        EXPECT_THAT(lines_of(root / "after" / "quillforge.log"),
                    ::testing::Contains(::testing::HasSubstr("Page 1 (post id 251) of the run that was cut off")));
    }
}

// A cut while the page is published after it was written: the next start says that it waits in "Publish
// pending pages", and the run goes on from the page after it.
TEST_F(CutRuns, ACutWhilePublishing)
{
    TempFolder app;
    ASSERT_TRUE(m_site.lay_out_app_folder(app.path()));
    ASSERT_TRUE(write_lines(app / "settings.txt", {"publish-after-each-page=1"}));
    // No site is set up: the page is marked unpublished and the cut comes as publishing ends.
    const CutPoint cut{"publishing page 1", "Publishing to WordPress failed: ", 1};
    ASSERT_TRUE(start_child(m_site, app.path(), false, Pages, &cut).killed);
    expect_continued_to_the_end(m_site, app.path());
    EXPECT_THAT(lines_of(app / "quillforge.log"),
                ::testing::Contains(::testing::HasSubstr("it waits in \"Publish pending pages\"")));
}

} // namespace
} // namespace qf::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    qf::test::self_path = std::filesystem::canonical("/proc/self/exe").string();
    // A child never runs the tests itself (it would start children of its own): with the flag, whatever else.
    if (argc >= 2 && std::string(argv[1]) == qf::test::ChildFlag) {
        if (argc < 7) {
            return 2;
        }
        // The steps the test names are its own: a child's program says nothing to the watcher's file.
        qunsetenv("QUILLFORGE_TEST_PROGRESS");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quillforge"));
        qf::test::ChildArgs a;
        a.app_folder = argv[2];
        a.start_url = argv[3];
        a.store_host = argv[4];
        a.continue_build = std::string(argv[5]) == "continue";
        a.pages = std::stoi(argv[6]);
        int next = 7;
        a.cut_set = argc >= 10 && (std::string(argv[7]) == "built" || std::string(argv[7]) == "log");
        if (a.cut_set) {
            a.cut.at_page_built = std::string(argv[7]) == "built";
            a.cut.text = argv[8];
            a.cut.occurrence = std::stoi(argv[9]);
            next = 10;
        }
        for (; next < argc; ++next) {
            const std::string option = argv[next];
            if (option.starts_with("--subject=")) {
                a.subject = option.substr(10);
            } else if (option.starts_with("--cut-write=")) {
                const std::string value = option.substr(12);
                a.write_nth = std::stoi(value.substr(0, value.find(':')));
                a.write_file = value.substr(value.find(':') + 1);
            } else {
                return 2;
            }
        }
        return qf::test::run_child(a);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
