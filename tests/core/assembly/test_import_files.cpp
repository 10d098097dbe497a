/*
 * Checks the last steps of a page, from the filled template to the import files on disk. Most
 * tests set up a page, write its template and texts, call fill_page_template and then finish_page,
 * and read back the files, the log and the session's counter. finish_page relies on the text the
 * fill step left in the assembler, so that order matters. Pages of one run share the session and
 * the final folder, which is how post ids, dates and the master file carry on from page to page.
 * The smaller helpers for joining, dates and free ids are also tested alone with tables of cases.
 */
#include "core/assembly/import_files.h"

#include "core/files/line_file.h"
#include "support/assembly_page.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// The dot belongs to the token: "H1-title." becomes "Page 1" with no dot left. The line ends are
// already CRLF, the form in which the import files are written.
const std::string Template = "<?xml version=\"1.0\"?>\r\n<rss>\r\n<channel>\r\n<item>\r\n"
                             "<title>H1-title.</title><id>**CHANGEPOSTID**</id>\r\n</item>\r\n</channel>\r\n</rss>\r\n";

// A directory iterator gives the names in no fixed order, so the result has to be compared without
// regard to order.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Builds `pages` pages of one run as the run drives them; page p gets the title "Page p".
void build_pages(test::AssemblyPage& page, int pages)
{
    // Starts at 1 because the number becomes part of the numbered file's name. The same page
    // folder serves each page, so its texts must be written anew before the fill, and finish_page
    // comes last because it writes out what the steps before it made.
    for (int p = 1; p <= pages; ++p) {
        page.write_output({"H1-title=Page " + std::to_string(p)});
        page.assembler.fill_page_template(page.page_folder);
        page.assembler.place_pictures(page.page_folder, page.final_folder);
        page.assembler.finish_page(p, page.page_folder, page.final_folder);
    }
}

TEST(FinishPage, ThreePagesFromTwoHundredFifty)
{
    test::AssemblyPage page;
    page.write_template(Template);
    // The counter holds the last id given out, so 250 makes 251 the first page's id.
    page.session.post_id_counter = 250;
    build_pages(page, 3);

    EXPECT_EQ(page.session.post_id_counter, 253);
    // The counter is also written back to the form, where the field then shows the last id used.
    EXPECT_EQ(page.form.text(controls::PostIdStart), "253");
    const auto logged = page.form.log_messages();
    EXPECT_THAT(logged, Contains("New post id: 251"));
    EXPECT_THAT(logged, Contains("New post id: 252"));
    EXPECT_THAT(logged, Contains("New post id: 253"));
    for (int p = 1; p <= 3; ++p) {
        // The title and the id on one line show that each numbered file kept its own page and was
        // not overwritten by a later one.
        const auto numbered = read_file(page.final_folder / ("awebpage_to_load-" + std::to_string(p) + ".xml"));
        ASSERT_TRUE(numbered);
        EXPECT_THAT(*numbered, HasSubstr("<title>Page " + std::to_string(p) + "</title><id>" + std::to_string(250 + p) +
                                         "</id>\r\n"));
    }
    // The page folder has a single import file, which each page replaces; after three pages it
    // equals the third numbered copy.
    EXPECT_EQ(read_file(page.page_folder / "awebpage_to_load.xml"),
              read_file(page.final_folder / "awebpage_to_load-3.xml"));
    // Written under temporary names and renamed: nothing else is left in the folders.
    EXPECT_THAT(names_in(page.final_folder),
                UnorderedElementsAre("awebpage_to_load-1.xml", "awebpage_to_load-2.xml", "awebpage_to_load-3.xml",
                                     "amasterwebpage_to_load.xml"));
    // claims.txt is the check of the page's texts, written before the import files.
    EXPECT_THAT(names_in(page.page_folder), UnorderedElementsAre("a-output.txt", "awebpage_to_load.xml", "claims.txt"));
}

TEST(FinishPage, MasterFileIsOneDocumentWithTheItemOfEveryPage)
{
    struct Case
    {
        const char* name;
        std::string page_template;
        std::string master;
    };
    // The new item goes right after the master's last closing item tag, on a line of its own, and
    // brings the blanks before its opening tag along. In the second case this gives three items
    // indented by two blanks, with the closing channel and rss tags still on the last item's line.
    // Without a lower-case item tag there is nothing to add, so the master stays the first page.
    // Line feeds come out as CRLF, and a last line without an end gets one.
    const Case cases[] = {
        {"three pages", Template,
         "<?xml version=\"1.0\"?>\r\n<rss>\r\n<channel>\r\n<item>\r\n<title>Page 1</title><id>251</id>\r\n</item>\r\n"
         "<item>\r\n<title>Page 2</title><id>252</id>\r\n</item>\r\n<item>\r\n<title>Page 3</title><id>253</id>\r\n"
         "</item>\r\n</channel>\r\n</rss>\r\n"},
        {"the item closes on the channel's line",
         "<rss><channel>\n  <item><title>H1-title.</title></item></channel></rss>\n",
         "<rss><channel>\r\n  <item><title>Page 1</title></item>\r\n  <item><title>Page 2</title></item>\r\n"
         "  <item><title>Page 3</title></item></channel></rss>\r\n"},
        {"a template without <item>", "<rss><title>H1-title.</title></rss>\n", "<rss><title>Page 1</title></rss>\r\n"},
        {"an item tag in another case is not one", "<rss>\n<ITEM>H1-title.</ITEM>\n</rss>",
         "<rss>\r\n<ITEM>Page 1</ITEM>\r\n</rss>\r\n"},
    };
    // The master grows in the final folder, so each case needs a page of its own to begin without
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssemblyPage page;
        page.write_template(c.page_template);
        page.session.post_id_counter = 250;
        build_pages(page, 3);
        EXPECT_EQ(read_file(page.final_folder / "amasterwebpage_to_load.xml"), c.master);
    }
}

TEST(MasterWithPage, AddsThePagesItemBeforeTheMastersClosing)
{
    const std::string page = "<rss>\r\n<item>\r\nB\r\n</item>\r\n</rss>\r\n";
    struct Case
    {
        const char* name;
        // No master and an empty master are different cases: with nullopt the page is taken whole,
        // with an empty text just the part from its item on.
        std::optional<std::string> master;
        std::string page;
        std::string joined;
    };
    // The part taken from a page runs from its first opening item tag to its last closing one, so
    // B and C travel together as one piece. If the item never closes, the part runs to the end of
    // the page, and the master's own closing tags still follow it. If the master has no item,
    // there is no place to insert at, and the part goes to its end.
    const Case cases[] = {
        {"no master yet: the page is the master", std::nullopt, page, page},
        {"one more item", "<rss>\r\n<item>\r\nA\r\n</item>\r\n</rss>\r\n", page,
         "<rss>\r\n<item>\r\nA\r\n</item>\r\n<item>\r\nB\r\n</item>\r\n</rss>\r\n"},
        {"a page of two items adds both", "<rss><item>A</item></rss>", "<rss>\n<item>B</item><item>C</item>\n</rss>",
         "<rss><item>A</item>\r\n<item>B</item><item>C</item></rss>"},
        {"a page without an item adds nothing", "<rss><item>A</item></rss>", "<rss/>", "<rss><item>A</item></rss>"},
        {"a page whose item never closes adds the rest of the page", "<rss><item>A</item></rss>",
         "<rss>\n<item>B</rss>", "<rss><item>A</item>\r\n<item>B</rss></rss>"},
        {"a master without an item gets the page's lines from its item on", "<rss>\r\n</rss>\r\n", page,
         "<rss>\r\n</rss>\r\n<item>\r\nB\r\n</item>\r\n</rss>\r\n"},
        {"an empty master", "", page, "<item>\r\nB\r\n</item>\r\n</rss>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(master_with_page(c.master, c.page), c.joined);
    }
}

TEST(PageDates, WordPressLocalAndUtcAndTheRssDate)
{
    struct Case
    {
        LocalDateTime local;
        // Seconds to add to UTC to get local time, so it is negative west of Greenwich.
        int offset;
        const char* post_date;
        const char* post_date_gmt;
        const char* pub_date;
    };
    // The offsets are chosen to cross a boundary: 01:30 on 1 March less two hours is 23:30 on 29
    // February of a leap year, and 19:00:05 on 31 December plus five hours falls in the next year.
    // The weekday of the RSS date must follow the UTC day, not the local one.
    const Case cases[] = {
        {{2026, 12, 16, 4, 54, 15}, 0, "2026-12-16 04:54:15", "2026-12-16 04:54:15", "Wed, 16 Dec 2026 04:54:15 +0000"},
        {{2024, 3, 1, 1, 30, 0}, 7200, "2024-03-01 01:30:00", "2024-02-29 23:30:00", "Thu, 29 Feb 2024 23:30:00 +0000"},
        {{1999, 12, 31, 19, 0, 5},
         -5 * 3600,
         "1999-12-31 19:00:05",
         "2000-01-01 00:00:05",
         "Sat, 01 Jan 2000 00:00:05 +0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.post_date);
        // seconds_since_1970 reads the local time as if it were UTC, so the offset is taken off to
        // get the real moment. page_dates needs the offset again to get the local date back.
        const PageDates dates = page_dates(seconds_since_1970(c.local) - c.offset, c.offset);
        EXPECT_EQ(dates.post_date, c.post_date);
        EXPECT_EQ(dates.post_date_gmt, c.post_date_gmt);
        EXPECT_EQ(dates.pub_date, c.pub_date);
    }
}

TEST(LatestPostDateGmt, TheLatestWellFormedDateOfTheFile)
{
    struct Case
    {
        const char* name;
        const char* file;
        std::optional<LocalDateTime> latest;
    };
    // In the second case the latest date stands in the middle of the file, so neither the first
    // nor the last one found would do. In the third, a token, a time without seconds and a month
    // 13 are each passed over, which leaves no date at all.
    const Case cases[] = {
        {"no date", "<rss><item/></rss>", std::nullopt},
        {"in CDATA and plain, the latest counts",
         "<wp:post_date_gmt><![CDATA[2026-12-16 04:54:15]]></wp:post_date_gmt>"
         "<wp:post_date_gmt>2026-12-16 04:54:16</wp:post_date_gmt>"
         "<wp:post_date_gmt><![CDATA[2025-01-01 00:00:00]]></wp:post_date_gmt>",
         LocalDateTime{2026, 12, 16, 4, 54, 16}},
        {"a token or a cut date is no date",
         "<wp:post_date_gmt>**POSTDATEGMT**</wp:post_date_gmt><wp:post_date_gmt>2026-12-16 04:54</wp:post_date_gmt>"
         "<wp:post_date_gmt>2026-13-01 00:00:00</wp:post_date_gmt>",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto latest = latest_post_date_gmt(c.file);
        // Stops the test when one side has a date and the other has none, so the expected date
        // below is read only where there is one.
        ASSERT_EQ(latest.has_value(), c.latest.has_value());
        if (latest) {
            EXPECT_EQ(*latest, seconds_since_1970(*c.latest));
        }
    }
}

TEST(FinishPage, PagesOfOneTitleGetDatesOfTheirOwnSecond)
{
    test::AssemblyPage page;
    page.write_template("<item><title>H1-title.</title><d>**POSTDATE**</d><g>**POSTDATEGMT**</g>"
                        "<p>**PUBDATE**</p></item>\n");
    // One hour ahead of UTC, so the local and the GMT date differ in the files and a mix-up of the
    // two would show.
    page.clock.set_utc_offset_seconds(3600);
    std::vector<std::string> dates;
    for (int p = 1; p <= 3; ++p) {
        // The same title each time, because the WordPress importer takes a post with an equal
        // title and date for one it already has. The dates therefore have to differ.
        page.write_output({"H1-title=Best Buds"});
        page.assembler.fill_page_template(page.page_folder);
        page.assembler.finish_page(p, page.page_folder, page.final_folder);
        dates.push_back(read_file(page.final_folder / ("awebpage_to_load-" + std::to_string(p) + ".xml")).value_or(""));
        page.clock.advance_ms(300); // all three within one second of the clock
    }
    // The clock moves on by 300 ms a page, yet the dates move on by a whole second: 12, 13, 14. A
    // page whose second is already taken gets the next one, and the local, GMT and RSS dates move
    // together.
    EXPECT_THAT(dates, ElementsAre("<item><title>Best Buds</title><d>2024-12-14 09:47:12</d><g>2024-12-14 08:47:12</g>"
                                   "<p>Sat, 14 Dec 2024 08:47:12 +0000</p></item>\r\n",
                                   "<item><title>Best Buds</title><d>2024-12-14 09:47:13</d><g>2024-12-14 08:47:13</g>"
                                   "<p>Sat, 14 Dec 2024 08:47:13 +0000</p></item>\r\n",
                                   "<item><title>Best Buds</title><d>2024-12-14 09:47:14</d><g>2024-12-14 08:47:14</g>"
                                   "<p>Sat, 14 Dec 2024 08:47:14 +0000</p></item>\r\n"));
}

TEST(FinishPage, AddressTokensAndEveryCharacterInTheFiles)
{
    test::AssemblyPage page;
    // The tokens stand side by side with a bar between them, so one comparison shows what became
    // of each.
    page.write_template("**CHANGEPOSTID**|**LINKTITLE**|**DOMAINONLY**|**LINK-TITLE-ONLY**|H1-paragraph\n");
    page.write_output({"H1-title=Best Wireless Earbuds, Tested!", "",
                       "H1-paragraph=Caf\xC3\xA9 \xE2\x80\x9Cquiet\xE2\x80\x9D buds \xE2\x80\x94 na\xC3\xAFve & fine"});
    page.form.set_text(controls::PostIdStart, "999"); // the run's counter counts, not the field
    // The next id is 42; had the field counted, it would be 1000.
    page.session.post_id_counter = 41;
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.finish_page(1, page.page_folder, page.final_folder);

    // In the address blanks become hyphens, while the comma and the exclamation mark stay. In the
    // text the ampersand is escaped, and the characters beyond ASCII keep their UTF-8 bytes.
    const std::string expected = "42|https://www.example.com/Best-Wireless-Earbuds,-Tested!|https://www.example.com|"
                                 "Best-Wireless-Earbuds,-Tested!|Caf\xC3\xA9 \xE2\x80\x9Cquiet\xE2\x80\x9D buds "
                                 "\xE2\x80\x94 na\xC3\xAFve &amp; fine\r\n";
    EXPECT_EQ(read_file(page.page_folder / "awebpage_to_load.xml"), expected);
    EXPECT_EQ(read_file(page.final_folder / "awebpage_to_load-1.xml"), expected);
    EXPECT_EQ(page.form.text(controls::PageText), page.assembler.page_text());
    // Takes the two characters of the last CRLF off and puts a line feed back, since the
    // conversion to CRLF happens for the files and not in the text held in memory.
    EXPECT_EQ(page.assembler.page_text(), expected.substr(0, expected.size() - 2) + "\n")
        << "the page keeps its own line ends";
}

// A template saved by an older editor in an 8-bit encoding, declaring it: the pages come out in UTF-8,
// saying so, with the template's own letters read in the encoding it names and the values' kept; the log
// says it once for the session.
TEST(FinishPage, TemplateOfAnotherEncodingIsWrittenAsUtf8)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // would become part of it.
    const std::string Gross8 = "Gr\xF6\xDF"
                               "e";
    const std::string Gross = "Gr\xC3\xB6\xC3\x9F"
                              "e";
    struct Case
    {
        const char* what;
        std::string declaration;
        std::string sign;    // as the template's bytes write it
        std::string gross;   // "Große" as the template's bytes write it
        std::string read;    // the sign as the page has it
        std::string written; // the declaration the page has
        // Whether the log must tell of the conversion. It does so just for the templates that were
        // not UTF-8 already.
        bool told;
    };
    const Case cases[] = {
        // The Western names are read as Windows-1252, as the browsers read them.
        {"ISO-8859-1, double quotes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>", "\x96", Gross8,
         "\xE2\x80\x93", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", true},
        {"windows-1252, single quotes", "<?xml version='1.0' encoding='windows-1252'?>", "\x96", Gross8, "\xE2\x80\x93",
         "<?xml version='1.0' encoding='UTF-8'?>", true},
        // Any other through the system's converter: the euro sign of ISO-8859-15 is no currency sign.
        {"ISO-8859-15", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", "\xA4", Gross8, "\xE2\x82\xAC",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
        {"UTF-8 in lower case stays", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "\xE2\x80\x93", Gross,
         "\xE2\x80\x93", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", false},
        {"no declaration, UTF-8", "", "\xE2\x80\x93", Gross, "\xE2\x80\x93", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::AssemblyPage page;
        page.write_template(c.declaration + "\n<item><title>H1-title.</title><p>" + c.gross + " " + c.sign +
                            " H1-paragraph</p></item>\n");
        // The texts are UTF-8 whatever the template declares, and some of their letters do not
        // exist in the 8-bit encodings. They must reach the page unchanged beside the template's
        // converted letters, without being converted a second time.
        page.write_output({"H1-title=Kopfh\xC3\xB6rer \xE6\x97\xA5\xE6\x9C\xAC", "H1-paragraph=\xE2\x80\x9C"
                                                                                 "Da\xC5\x9F\xE2\x80\x9D"});
        EXPECT_FALSE(page.assembler.template_problem().has_value());
        // Two pages in one session, so that a message logged for each page would be counted twice
        // below.
        for (int p = 1; p <= 2; ++p) {
            page.assembler.fill_page_template(page.page_folder);
            page.assembler.finish_page(p, page.page_folder, page.final_folder);
        }
        EXPECT_EQ(read_file(page.page_folder / "awebpage_to_load.xml"),
                  c.written + "\r\n<item><title>Kopfh\xC3\xB6rer \xE6\x97\xA5\xE6\x9C\xAC</title><p>" + Gross + " " +
                      c.read + " \xE2\x80\x9C" + "Da\xC5\x9F\xE2\x80\x9D</p></item>\r\n");
        const auto messages = page.form.log_messages();
        const auto told = std::count_if(messages.begin(), messages.end(), [](const std::string& line) {
            return line.find("declares the encoding") != std::string::npos;
        });
        EXPECT_EQ(told, c.told ? 1 : 0);
    }
}

// A template that cannot be read as the text it is gives no page: the problem names the file and the first
// line that does not read, or the encoding that cannot be read.
TEST(FinishPage, TemplateThatCannotBeReadIsRefused)
{
    const struct
    {
        const char* what;
        std::string text;
        std::string problem;
    } cases[] = {
        {"no declaration and a Windows-1252 byte on line 3",
         "<rss>\n<item>\n<p>Gro\xDF</p>\n<p>\x96</p></item></rss>\n",
         "template-1.xml is not UTF-8 and names no encoding: line 3 holds bytes that are not UTF-8. Save it as "
         "UTF-8, or name the encoding it is in on its first line, such as <?xml version=\"1.0\" "
         "encoding=\"ISO-8859-15\"?>."},
        {"a UTF-8 sequence cut on line 2", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>\xE2\x80</p>\n",
         "template-1.xml says it is UTF-8, but line 2 holds bytes that are not UTF-8. Save it as UTF-8, or name the "
         "encoding it is in on its first line, such as <?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>."},
        {"an encoding the system cannot read", "<?xml version=\"1.0\" encoding=\"x-no-such-code\"?>\n<p>\xE4</p>\n",
         "template-1.xml names the encoding x-no-such-code, which this system cannot read. Save it as UTF-8, or in "
         "an encoding the system knows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::AssemblyPage page;
        page.write_template(c.text);
        page.write_output({"H1-title=Scales"});
        // An absent problem turns into the empty text here, so a template wrongly accepted shows
        // up as a plain mismatch.
        EXPECT_EQ(page.assembler.template_problem().value_or(""), c.problem);
        // The fill step makes the same check on its own: it logs the problem and leaves the page
        // empty, even if nobody asked for template_problem first.
        page.assembler.fill_page_template(page.page_folder);
        EXPECT_EQ(page.assembler.page_text(), "") << "no page of a template read wrong";
        EXPECT_THAT(page.form.log_messages(), ::testing::Contains(c.problem));
    }
}

TEST(FinishPage, NotWellFormedPageIsLoggedNamedAndStillWritten)
{
    test::AssemblyPage page;
    page.write_template("<rss>\n<item><title>H1-title.</title></item>\n</rss>\n");
    page.write_output({"H1-title=Salt & Pepper"});
    // The page itself is well formed, its ampersand being escaped. The fake check is told to
    // object to a word of the title, so the position it reports is known.
    page.xml_check.bad = "Salt";
    page.session.post_id_counter = 7;
    page.assembler.fill_page_template(page.page_folder);
    const FinishedPage finished = page.assembler.finish_page(1, page.page_folder, page.final_folder);

    const fs::path file = page.page_folder / "awebpage_to_load.xml";
    const fs::path master = page.final_folder / "amasterwebpage_to_load.xml";
    EXPECT_EQ(read_file(file), "<rss>\r\n<item><title>Salt &amp; Pepper</title></item>\r\n</rss>\r\n");
    EXPECT_EQ(read_file(master), read_file(file));
    // The numbered copy is not checked by itself, since it holds the same text as the page's file.
    ASSERT_EQ(page.xml_check.checked.size(), 2u) << "the page and the master";
    std::vector<std::string> problems;
    for (const auto& line : page.form.log_messages()) {
        if (line.starts_with("Not well-formed XML: ")) {
            problems.push_back(line);
        }
    }
    // The item and title tags take 6 and 7 characters, so "Salt" begins at column 14. With one
    // page the master equals the page, hence the same position in both.
    EXPECT_THAT(problems, ElementsAre("Not well-formed XML: " + file.string() + " line 2 column 14: bad character",
                                      "Not well-formed XML: " + master.string() + " line 2 column 14: bad character"));
    // The log gives the full path in the page folder, but the result names the numbered copy in
    // the final folder.
    EXPECT_THAT(finished.not_well_formed, ElementsAre("awebpage_to_load-1.xml", "amasterwebpage_to_load.xml"));

    // A well-formed page logs nothing of the kind.
    test::AssemblyPage clean;
    clean.write_template("<rss/>");
    clean.assembler.fill_page_template(clean.page_folder);
    EXPECT_THAT(clean.assembler.finish_page(1, clean.page_folder, clean.final_folder).not_well_formed,
                ::testing::IsEmpty());
    for (const auto& line : clean.form.log_messages()) {
        EXPECT_FALSE(line.starts_with("Not well-formed XML: ")) << line;
    }
}

TEST(NextPostId, SkipsEveryIdListedInUsedPostIds)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> file; // nullopt: no file
        long long current;
        long long next;
    };
    // Counting goes up from the current id until one is free. With 250 and the list 253, 251, 252,
    // 260, the ids 251 to 253 are taken and 254 is the answer; 260 is never reached. A line
    // without a number must not be read as 0, while a 0 that is written there does count: from -1
    // the next id would be 0, so it becomes 1.
    const Case cases[] = {
        {"no file", std::nullopt, 250, 251},
        {"an empty file", "", 250, 251},
        {"the next id is listed", "251\r\n", 250, 252},
        {"a run of listed ids in any order", "253\r\n251\r\n252\r\n260\r\n", 250, 254},
        {"ids below the counter change nothing", "12\r\n250\r\n", 250, 251},
        {"lines without a number list nothing", "none\r\n\r\n 251 \n", 250, 252},
        {"a listed 0 is an id like any other", "0\n", -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path file = folder / "used-post-ids.txt";
        // Without a text no file is made, which keeps the case of a missing file apart from that
        // of an empty one.
        if (c.file) {
            write_file_atomic(file, *c.file);
        }
        EXPECT_EQ(next_post_id(c.current, file), c.next);
    }
    test::TempFolder folder;
    // A list that cannot be read counts as no list, and the next id is simply one more.
    EXPECT_EQ(next_post_id(250, folder.path()), 251) << "a folder in the file's place cannot be read";
}

TEST(FinishPage, UsedPostIdsBesideTheProgramAreSkippedDuringARun)
{
    test::AssemblyPage page;
    page.write_template(Template);
    // The ids of the three pages become 251, 253 and 255. The counter jumps over the listed ones,
    // so it ends at 255 and not at 253.
    write_lines(page.app / "used-post-ids.txt", {"252", "254"});
    page.session.post_id_counter = 250;
    build_pages(page, 3);
    EXPECT_EQ(page.session.post_id_counter, 255);
    EXPECT_THAT(read_file(page.final_folder / "awebpage_to_load-2.xml").value_or(""), HasSubstr("<id>253</id>"));
}

// Before its import files are written, a page's texts are checked: with the products' facts every figure they
// do not hold is flagged; without them (the setting off) only prices and claims of testing; a page rebuilt is
// checked again, its earlier mark taken away. claims.txt, the log line and the count for the run's report.
TEST(FinishPage, ChecksThePagesTextsAgainstItsProductsFacts)
{
    test::AssemblyPage page;
    page.write_template(Template);
    // No product-facts.txt yet, so the first page is checked without facts. The 70 g and the 2
    // litres then pass unflagged.
    page.write_details({"patitle0=WMF-Gourmet-Strainer-8-cm"});
    const std::vector<std::string> output = {"H1-title=The Strainer", "",
                                             "pshortreview0=A 70 g strainer that holds 2 litres; we tested it for "
                                             "$12.",
                                             ""};
    page.write_output(output);
    write_lines(page.page_folder / "claims-checked.txt", {"an earlier page's mark"});
    page.assembler.fill_page_template(page.page_folder);
    FinishedPage without = page.assembler.finish_page(1, page.page_folder, page.final_folder);
    // One claim a line, as field, kind and words found, parted by tabs. The order is that of the
    // text, where the testing comes before the price.
    EXPECT_EQ(read_file(page.page_folder / "claims.txt"),
              "pshortreview0\ttesting\twe tested\r\npshortreview0\tprice\t$12\r\n");
    EXPECT_FALSE(fs::exists(page.page_folder / "claims-checked.txt"));
    EXPECT_EQ(without.claims_to_check, 2);
    EXPECT_THAT(page.form.log_messages(), Contains("Page 1: 2 claims to check (1 price, 1 claim of testing)"));

    // The facts hold 70 g and 8 cm but no litres, so "2 litres" joins the two claims found before
    // and makes three.
    write_lines(page.page_folder / "product-facts.txt",
                {"pftitle0=WMF Gourmet Strainer 8 cm", "pfdetail0=Item Weight: 70 g", "pfbullet0=Diameter: 8 cm"});
    // The facts were written after the first page was done, so the page is filled again before it
    // is finished. The list of claims is then replaced, not added to.
    page.assembler.fill_page_template(page.page_folder);
    FinishedPage with = page.assembler.finish_page(2, page.page_folder, page.final_folder);
    EXPECT_EQ(read_file(page.page_folder / "claims.txt"),
              "pshortreview0\tfigure\t2 litres\r\npshortreview0\ttesting\twe tested\r\n"
              "pshortreview0\tprice\t$12\r\n");
    EXPECT_EQ(with.claims_to_check, 3);

    // Both figures are covered, 70 g by a detail and 8 cm by a bullet, so both kinds of facts must
    // be searched.
    page.write_output({"H1-title=The Strainer", "", "pshortreview0=A 70 g strainer, 8 cm across.", ""});
    page.assembler.fill_page_template(page.page_folder);
    EXPECT_EQ(page.assembler.finish_page(3, page.page_folder, page.final_folder).claims_to_check, 0);
    // The file is still written when nothing was found. Left out, it would read as no value at
    // all, and the old claims would seem to stand if it were merely left as it was.
    EXPECT_EQ(read_file(page.page_folder / "claims.txt"), "");
    EXPECT_THAT(page.form.log_messages(), Contains("Page 3: no claims to check"));
}

} // namespace
} // namespace qf
