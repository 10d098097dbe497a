// quillforge-inspect as a user runs it: the real program, fixture pages, its output and exit code.

#include "support/run_inspect.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using qf::test::inspect;

// Runs quillforge-inspect on stored pages and folders and compares its exit code and output with
// literal text. Each test hands inspect() one string, the sub-command followed by its options and
// paths, and gets back the code, standard output and standard error. The links and product tests
// read their fixtures in place, through store() or the folder of real pages. The page and claims
// tests first put the files they need into a ScratchFolder and pass its path, so that a run never
// works on the fixtures themselves. Results are expected on standard output, while refusals,
// warnings and echoed input lines are looked for on standard error.
std::string store(const char* name)
{
    return std::string(QUILLFORGE_FIXTURES) + "/store/" + name;
}

// inspect_links keeps one link table for all the files of a run, so a link accepted from one page
// is not printed again for a later one. Passing the same page twice must therefore print exactly
// what passing it once prints.
TEST(InspectLinks, PrintsTheAcceptedLinksInOrderAcrossPages)
{
    const auto once = inspect("links --store-host www.amazon.com " + store("bestseller.html"));
    EXPECT_EQ(once.code, 0);
    EXPECT_EQ(once.out,
              "https://www.amazon.com/Wireless-Portable-Bluetooth-Speaker-Waterproof-Outdoor-Black/dp/B0EXAMPLE1\n"
              "https://www.amazon.com/Rugged-Bluetooth-Speaker-with-Deep-Bass-and-24-Hour-Battery/dp/B0EXAMPLE2\n"
              "https://www.amazon.com/Mini-Bluetooth-Shower-Speaker-with-Suction-Cup-Red/dp/B0EXAMPLE3\n"
              "https://www.amazon.com/Smart-Speaker-with-Alexa-Built-In-and-Room-Filling-Sound-Charcoal/dp/"
              "B0EXAMPLE5\n");
    // The file is named twice in one run on purpose: two separate runs would each start with an
    // empty table and could not show that repeats are dropped.
    const auto twice =
        inspect("links --store-host www.amazon.com " + store("bestseller.html") + " " + store("bestseller.html"));
    EXPECT_EQ(twice.out, once.out) << "the second page repeats every link of the first";
}

// Each row is one run of the product sub-command. An accepted page prints its verdict, then the
// name taken from the link, the title, the short link and the picture; a rejected one prints its
// reason alone, since no detail line is written before the last check has passed.
TEST(InspectProduct, VerdictDetailsAndPicture)
{
    struct Case
    {
        const char* arguments;
        const char* page;
        int code;
        const char* out;
    };
    // The first two rows read the same page. By default its title ends before the first comma,
    // "Brand X Wireless Headphones"; with --no-comma-limit it runs on to "Brand X Wireless
    // Headphones, Over Ear, Black " with the space at its end. patitle0 comes from the link and
    // not from the page: a link whose path starts with /dp/ gives "dp".
    const Case cases[] = {
        {"--link https://www.amazon.com/Brand-X-Wireless-Headphones/dp/B0EXAMPLE1", "product-signed-in.html", 0,
         "accepted\npatitle0=Brand-X-Wireless-Headphones\npdtitle0=Brand X Wireless Headphones\n"
         "palinky0=https://amzn.to/3qF0xYz\npicture=https://m.media-amazon.com/images/I/"
         "71mainPicture._AC_SX679_.jpg\n"},
        {"--no-comma-limit --link https://www.amazon.com/dp/B0EXAMPLE1", "product-signed-in.html", 0,
         "accepted\npatitle0=dp\npdtitle0=Brand X Wireless Headphones, Over Ear, Black \n"
         "palinky0=https://amzn.to/3qF0xYz\npicture=https://m.media-amazon.com/images/I/"
         "71mainPicture._AC_SX679_.jpg\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", "product-not-found.html", 3,
         "rejected: page not found\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", "product-excluded.html", 3,
         "rejected: excluded product\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", "product-no-sitestripe.html", 3,
         "rejected: no short link\n"},
        // A store whose titles hold no ":": the visible title, in UTF-8; the picture shown, or the largest.
        {"--link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT", "product-japanese.html", 0,
         "accepted\npatitle0=Nintendo-Switch-Lite\npdtitle0=Nintendo Switch Lite \xE3\x82\xBF\xE3\x83\xBC\xE3\x82"
         "\xB3\xE3\x82\xA4\xE3\x82\xBA\npalinky0=https://amzn.to/3jPnSw1\n"
         "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SX569_.jpg\n"},
        {"--largest-pictures --link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT",
         "product-japanese.html", 0,
         "accepted\npatitle0=Nintendo-Switch-Lite\npdtitle0=Nintendo Switch Lite \xE3\x82\xBF\xE3\x83\xBC\xE3\x82"
         "\xB3\xE3\x82\xA4\xE3\x82\xBA\npalinky0=https://amzn.to/3jPnSw1\n"
         "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SL1000_.jpg\n"},
        {"--link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT", "product-no-title.html", 3,
         "rejected: no title\n"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the page name in
    // the message tells which row it was.
    for (const auto& c : cases) {
        const auto outcome = inspect(std::string("product ") + c.arguments + " " + store(c.page));
        EXPECT_EQ(outcome.code, c.code) << c.page;
        EXPECT_EQ(outcome.out, c.out) << c.page;
    }
}

// What the real store answered instead of a product, from its saved pages: named, with its own exit code.
TEST(InspectProduct, NamesWhatTheRealStoreShowsInstead)
{
    const std::filesystem::path real_pages = QUILLFORGE_REAL_FIXTURES;
    // Where the saved pages are not installed the test is skipped, not failed, so the suite still
    // passes without them.
    if (!std::filesystem::is_directory(real_pages)) {
        GTEST_SKIP() << "the store's saved pages are not at " << real_pages;
    }
    const auto real = [&](const char* name) { return (real_pages / name).string(); };
    struct Case
    {
        const char* arguments;
        // A std::string, unlike the page of the other table: real() returns a temporary string,
        // and a pointer into it would dangle once the row was built.
        std::string page;
        int code;
        const char* out;
    };
    // Exit code 4 is for pages on which the user has to act, and their line has no "rejected:"
    // before it; code 3 is for products turned down. A sign-in page and a product page seen while
    // signed out both print "signed out".
    const Case cases[] = {
        {"--link https://www.amazon.com/Brand-X/dp/1838554599", real("B-amazon-com-robot-check-captcha-2024.html"), 4,
         "robot check\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", real("B-amazon-com-continue-shopping-check-2025.html"),
         4, "robot check\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", real("B-amazon-com-sign-in-2024.html"), 4,
         "signed out\n"},
        {"--link https://www.amazon.ae/WMF-Strainer/dp/B00008XVAE",
         real("B-amazon-ae-dp-wmf-strainer-signed-out-2025.html"), 4, "signed out\n"},
        {"--link https://www.amazon.es/Producto/dp/B0HC1CYC2P", real("B-amazon-es-404-not-found.html"), 3,
         "rejected: page not found\n"},
        {"--link https://www.amazon.com/Brand-X/dp/B0EXAMPLE1", real("B-amazon-404-dogs-2022.html"), 3,
         "rejected: page not found\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = inspect(std::string("product ") + c.arguments + " " + c.page);
        EXPECT_EQ(outcome.code, c.code) << c.page;
        EXPECT_EQ(outcome.out, c.out) << c.page;
    }
}

// The picture setting saved in settings.txt counts as in a run; an option on the command line wins.
TEST(InspectProduct, PictureSettingFromTheSavedSettings)
{
    const std::string page =
        " --link https://www.amazon.co.jp/Nintendo-Switch-Lite/dp/B07XV8VSZT " + store("product-japanese.html");
    const std::string saved = " --settings " + store("settings-largest-pictures.txt");
    // The picture line is the last one of an accepted page, so cutting from "picture=" to the end
    // leaves just that line. Output without one makes substr throw std::out_of_range, which fails
    // the test.
    const auto picture = [](const std::string& out) { return out.substr(out.find("picture=")); };
    // With neither picture option given, the value saved in the settings file decides, here the
    // largest picture.
    EXPECT_EQ(picture(inspect("product" + saved + page).out),
              "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SL1000_.jpg\n");
    // --shown-pictures stores an explicit false, which is different from no option at all: the
    // saved setting is consulted only when neither option was given. The address therefore changes
    // from _AC_SL1000_ to _AC_SX569_ with the same settings file.
    EXPECT_EQ(picture(inspect("product --shown-pictures" + saved + page).out),
              "picture=https://m.media-amazon.com/images/I/51aPnVqWSaL._AC_SX569_.jpg\n");
}

// --facts: the facts lines after the usual ones, for an accepted page and for one rejected as signed out or
// for want of a short link (a page saved with the browser has no affiliate bar). A page saved whole is read
// as its body: the title of its head is not the product's.
TEST(InspectProduct, FactsOfAcceptedAndRejectedPages)
{
    const std::filesystem::path real_pages = QUILLFORGE_REAL_FIXTURES;
    if (!std::filesystem::is_directory(real_pages)) {
        GTEST_SKIP() << "the store's saved pages are not at " << real_pages;
    }
    const auto signed_out = inspect("product --facts --link https://www.amazon.ae/WMF-Strainer/dp/B00008XVAE " +
                                    (real_pages / "B-amazon-ae-dp-wmf-strainer-signed-out-2025.html").string());
    EXPECT_EQ(signed_out.code, 4);
    // Compares everything before the first bullet: the verdict line, then the title, brand and
    // byline facts. If there were no bullet, find would give npos and the whole output would be
    // compared.
    EXPECT_EQ(signed_out.out.substr(0, signed_out.out.find("pfbullet0=")),
              "signed out\npftitle0=WMF Gourmet Strainer 8 cm\npfbrand0=WMF\npfbyline0=Brand: WMF\n");
    EXPECT_NE(signed_out.out.find("pfdetail0=Item Weight: 70 g\n"), std::string::npos);
    // These three checks hold the facts to leaving out the date, the sales rank and the star
    // rating.
    EXPECT_EQ(signed_out.out.find("Date First Available"), std::string::npos);
    EXPECT_EQ(signed_out.out.find("Best Sellers Rank"), std::string::npos);
    EXPECT_EQ(signed_out.out.find("stars"), std::string::npos);

    const std::string kleiderhaken = (real_pages / "B-amazon-de-dp-kleiderhaken-signed-in-2019.html").string();
    const auto no_link = inspect("product --facts --link https://www.amazon.de/W/dp/B01DQDZVCO " + kleiderhaken);
    // The facts do not change the verdict: the code is still that of a rejected page, and the
    // facts follow its line.
    EXPECT_EQ(no_link.code, 3);
    EXPECT_EQ(no_link.out.substr(0, no_link.out.find("pfbullet0=")),
              "rejected: no short link\npftitle0=WINOMO Kleiderhaken Klappbar Wand-Kleiderst\xC3\xA4nder\n"
              "pfbrand0=WINOMO\npfbyline0=WINOMO\n");
    // Without --facts, no facts.
    const auto plain = inspect("product --link https://www.amazon.de/W/dp/B01DQDZVCO " + kleiderhaken);
    EXPECT_EQ(plain.out, "rejected: no short link\n");
}

// Bad usage and unreadable files share exit code 2 and leave standard output empty, so a script
// reading the output never takes an error message for a result.
TEST(Inspect, BadArgumentsAndUnreadableFiles)
{
    // An option that needs a value but comes last, as in "links --store-host", is not matched as
    // that option; it falls through to the check for unknown options and is refused. "links
    // FILE-ONLY" lacks the host and "product FILE" the link. The last two are well formed and fail
    // on reading the file.
    for (const char* arguments :
         {"", "nonsense", "links", "links --store-host", "links FILE-ONLY", "product --link", "product FILE",
          "links --store-host h /no/such/file", "product --link https://www.amazon.com/x/dp/B0 /no/such/file"}) {
        const auto outcome = inspect(arguments);
        EXPECT_EQ(outcome.code, 2) << arguments;
        EXPECT_EQ(outcome.out, "") << arguments;
    }
}

// A folder of its own for one test, removed with what is in it.
struct ScratchFolder
{
    std::filesystem::path path;
    // mkdtemp creates the folder and writes its unique name over the XXXXXX in place, hence the
    // writable string. If it fails, path stays empty.
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillforge-inspect-page-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    // The error_code overload reports a failure instead of throwing, which matters in a
    // destructor: an exception leaving it would end the test program.
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would hold the same path, and whichever object went first would remove the folder
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Line breaks are dropped and a final one adds no empty line, but a blank line in the middle is
// kept as an empty string: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::string ReviewPage = std::string(QUILLFORGE_FIXTURES) + "/assembly/review-page";
// Starts with a space because it is appended straight after the quoted page folder.
const std::string ShippedTemplate = std::string(" --template '") + QUILLFORGE_DATA + "/template-1.xml'";

// A folder that is not a run's page folder is refused with one line that names what it lacks, and no page.
TEST(InspectPage, RefusesAFolderWithoutTheTextsOrTheProductLines)
{
    struct Case
    {
        std::vector<const char*> files;
        const char* says;
    };
    const Case cases[] = {
        {{}, "it has no a-output.txt and no details.txt"},
        {{"a-output.txt"}, "it has no details.txt"},
        {{"details.txt"}, "it has no a-output.txt"},
    };
    for (const Case& c : cases) {
        // A new folder for each row, so that a file copied for one row cannot supply what the next
        // one must lack.
        ScratchFolder folder;
        for (const char* name : c.files) {
            std::filesystem::copy_file(ReviewPage + "/" + name, folder.path / name);
        }
        const auto outcome = inspect("page --page-folder '" + folder.path.string() + "'" + ShippedTemplate);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.out, "");
        const auto err = lines_of(outcome.err);
        // ASSERT, because the checks below read err[0], which does not exist when nothing was
        // printed.
        ASSERT_EQ(err.size(), 1u) << outcome.err;
        EXPECT_NE(err[0].find(folder.path.string() + " is not a page folder: " + c.says + " ("), std::string::npos)
            << err[0];
        EXPECT_NE(err[0].find("products/"), std::string::npos) << "it says where page folders are";
    }
}

// A page folder without its pictures: the page is built, every picture token left in it is named once, and
// each line of the page's files is printed once.
TEST(InspectPage, WarnsForEachPictureTokenLeftAndPrintsEachInputOnce)
{
    ScratchFolder folder;
    for (const char* name : {"a-output.txt", "details.txt"}) {
        std::filesystem::copy_file(ReviewPage + "/" + name, folder.path / name);
    }
    // Nothing is written beside the program: a record of an unfinished page there would be settled by the
    // next run of an installed program.
    const std::filesystem::path record =
        std::filesystem::path(QUILLFORGE_INSPECT).parent_path() / "unfinished-page.txt";
    // Clears a record left by an earlier run; otherwise the check after this run could fail for a
    // file it did not write. A missing file is no error here.
    std::filesystem::remove(record);
    const auto outcome = inspect("page --page-folder '" + folder.path.string() + "'" + ShippedTemplate);
    EXPECT_EQ(outcome.code, 0);
    // A page without its post is not worth checking further, so the test stops here.
    ASSERT_NE(outcome.out.find("<wp:post_id>251</wp:post_id>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(record));
    const auto err = lines_of(outcome.err);

    std::vector<std::string> warned;
    for (const std::string& line : err) {
        const std::string head = "quillforge-inspect: warning: ";
        if (line.rfind(head, 0) == 0) {
            // Keeps the word after the warning's head, up to the next space: "quillforge-inspect:
            // warning: image-1-small is left in the page" gives "image-1-small".
            warned.push_back(line.substr(head.size(), line.find(' ', head.size()) - head.size()));
        }
    }
    // The message counts products from 1 but picture files from 0, so product 1 goes with
    // image-0.jpg.
    EXPECT_NE(std::find(err.begin(), err.end(),
                        "quillforge-inspect: warning: image-1-small is left in the page: no picture for product 1 "
                        "(image-0.jpg in the page folder)"),
              err.end())
        << outcome.err;
    // Every picture token of the shipped page stands in it, and each is warned of once.
    for (int k = 1; k <= 5; ++k) {
        for (const std::string& token :
             {"image-" + std::to_string(k) + "-small", "ww300-" + std::to_string(k), "hh169-" + std::to_string(k)}) {
            EXPECT_NE(outcome.out.find(token), std::string::npos) << token;
            EXPECT_EQ(std::count(warned.begin(), warned.end(), token), 1) << token;
        }
    }
    // The other direction: a warning must name something that really stands in the page.
    for (const std::string& token : warned) {
        EXPECT_NE(outcome.out.find(token), std::string::npos) << token << " is not in the page";
    }
    // The input lines are echoed on standard error, apart from the page on standard output. Whole
    // lines are compared, so a longer line that merely contains one of these does not count.
    for (const char* input : {"pdtitle0=Brand X Over-Ear Headphones, 60H Playtime", "palinky4=https://amzn.to/3Ab4xYz",
                              "ponelinebestfor2=Best for runners", "pshorttitle3=Kidz Safe Headphones 85dB"}) {
        EXPECT_EQ(std::count(err.begin(), err.end(), input), 1) << input << "\n" << outcome.err;
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), ""), 0) << "no empty lines";
}

} // namespace

namespace {

// Sorted because directory_iterator gives entries in no set order, and two listings of an
// unchanged folder must compare equal.
std::vector<std::string> folder_listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// claims: the lines of claims.txt from a page folder's texts and facts, writing nothing; 1 when something is
// flagged, 0 when nothing is, 2 for a folder it cannot read.
TEST(InspectClaims, PrintsTheFlagsAndTellsByItsExitCode)
{
    ScratchFolder folder;
    const std::filesystem::path facts = std::string(QUILLFORGE_FIXTURES) + "/claims/ca-dp-batteries-2019.txt";
    std::filesystem::copy_file(facts, folder.path / "product-facts.txt");
    {
        // The inner block closes both streams, which writes their buffers out, before the program
        // reads the files.
        std::ofstream details(folder.path / "details.txt", std::ios::binary);
        details << "patitle0=AmazonBasics-AAA-Performance-Alkaline-Batteries\r\n";
        std::ofstream output(folder.path / "a-output.txt", std::ios::binary);
        output << "H1-title=Best AAA Batteries\r\n\r\npshortreview0=A 36-pack with a 5-year shelf life and 1200 "
                  "mAh a cell; we tested them, $15.99.\r\n\r\n";
    }
    // Taken once all the input files are there, so any name added later comes from the program.
    const auto before = folder_listing(folder.path);
    const auto flagged = inspect("claims --page-folder '" + folder.path.string() + "'");
    EXPECT_EQ(flagged.code, 1) << flagged.err;
    // Each line holds the text's key, the kind of claim and the words found, separated by tabs.
    // "36-pack" and "5-year shelf life" stand in the same sentence and are not flagged; 1200 mAh
    // is.
    EXPECT_EQ(flagged.out, "pshortreview0\tfigure\t1200 mAh\npshortreview0\ttesting\twe tested\n"
                           "pshortreview0\tprice\t$15.99\n");
    EXPECT_EQ(folder_listing(folder.path), before);

    {
        // Opening the file again empties it, so the flagged sentence is gone and the same facts
        // are checked against the new text alone.
        std::ofstream output(folder.path / "a-output.txt", std::ios::binary);
        output << "pshortreview0=A 36-pack with a 5-year shelf life, 44 mm long.\r\n\r\n";
    }
    const auto clean = inspect("claims --page-folder '" + folder.path.string() + "'");
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_EQ(clean.out, "");

    // A folder that does not exist and a missing --page-folder both give 2, which keeps them apart
    // from 1, the code for flagged claims.
    EXPECT_EQ(inspect("claims --page-folder '" + (folder.path / "missing").string() + "'").code, 2);
    EXPECT_EQ(inspect("claims").code, 2);
}

} // namespace
