// Whole pages with the real picture sizes and the real XML check: the shipped template filled from
// realistic texts, a Build Pages run from harvested products and chat replies to the import files,
// and quillforge-inspect rebuilding a page the run wrote.

#include "adapters/iconv/iconv_text_decoder.h"
#include "adapters/qt/qt_picture_size.h"
#include "adapters/qt/qt_xml_check.h"
#include "adapters/qt/qt_xml_reader.h"
#include "core/assembly/page_assembler.h"
#include "core/chat/page_texts.h"
#include "core/chat/web_chat.h"
#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/publish/page_publisher.h"
#include "core/run/activity_log.h"
#include "core/run/build_run.h"
#include "core/run/session_state.h"
#include "core/text/safe_name.h"
#include "core/text/strings.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_chat.h"
#include "fakes/fake_form.h"
#include "support/assembly_page.h"
#include "support/pictures_on_disk.h"
#include "support/temp_folder.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "support/run_inspect.h"
#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <deque>
#include <regex>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Both roots come from the build as string macros, so the tests run from any working directory.
// The template is the one the program ships, which makes a change to it a change to what these
// tests check.
const fs::path ShippedTemplate = fs::path(QUILLFORGE_DATA) / "template-1.xml";
const fs::path ReviewPage = fs::path(QUILLFORGE_FIXTURES) / "assembly" / "review-page";

// Every token the page assembly fills, for five products.
std::vector<std::string> all_tokens()
{
    // These 17 tokens stand for the whole page. The 14 patterns below are repeated for each of
    // five products, which gives 17 + 5 * 14 = 87 tokens. Some end in a dot that is part of the
    // token.
    std::vector<std::string> tokens = {
        "H1-title.",      "H1-paragraph",        "H-2-title.",      "paragraph-1",      "H-3-title.",
        "paragraph-2",    "**QUESTION-BLOCKS**", "**FACTS-TABLE**", "**CHANGEPOSTID**", "**LINKTITLE**",
        "**DOMAINONLY**", "**LINK-TITLE-ONLY**", "**POSTDATE**",    "**POSTDATEGMT**",  "**PUBDATE**",
        "**EXCERPT**",    "**DISCLOSURE**"};
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        for (const char* token :
             {"product-#-make", "Best-summary-#", "product-#-title", "product-#-link", "product-#-click-text",
              "product-#-summary", "image-#-small", "image-#-big", "ww300-#", "hh169-#", "ww522-#", "hh260-#",
              "<!--product-#-->", "<!--/product-#-->"}) {
            // The number sign is the product's place, counted from 1: for k = 3, image-#-small
            // becomes image-3-small. The last two patterns are the comments that mark where a
            // product's block starts and ends, so a filled page must have lost those as well.
            tokens.push_back(replace_all(token, "#", n));
        }
    }
    return tokens;
}

// The text of the first node the XPath finds in an import file, with the WXR namespaces bound;
// nullopt when the document is not well-formed or nothing is found.
std::optional<std::string> xpath_text(const std::string& document, const char* path, int* count = nullptr)
{
    // The parser runs without its recovery option, so a document that is not well-formed gives no
    // tree instead of a repaired one. That makes each lookup a strict check of the whole file too.
    // Nothing is fetched from the network, and the parser's own messages are kept out of the test
    // output.
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "page.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        // This return leaves the caller's count untouched, which is why callers start it at 0.
        return std::nullopt;
    }
    std::optional<std::string> text;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    // XPath does not take prefixes from the document; each one used in a path must be bound here
    // to the address the file declares. A path with an unbound prefix fails to evaluate and gives
    // nullopt, just as a path that finds nothing does, so a test that needs another namespace has
    // to add it here first.
    xmlXPathRegisterNs(context, BAD_CAST "wp", BAD_CAST "http://wordpress.org/export/1.2/");
    xmlXPathRegisterNs(context, BAD_CAST "content", BAD_CAST "http://purl.org/rss/1.0/modules/content/");
    xmlXPathRegisterNs(context, BAD_CAST "excerpt", BAD_CAST "http://wordpress.org/export/1.2/excerpt/");
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path, context);
    if (found != nullptr && found->nodesetval != nullptr && found->nodesetval->nodeNr > 0) {
        // The content comes with CDATA sections and references already resolved, so tests compare
        // the text an importer would see and not its notation. libxml2 allocates this copy, and it
        // has to be released with xmlFree after the string has taken it.
        xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
        text = reinterpret_cast<const char*>(content);
        xmlFree(content);
    }
    if (count != nullptr) {
        *count = found != nullptr && found->nodesetval != nullptr ? found->nodesetval->nodeNr : 0;
    }
    // The result's node set points into the document, so the document is freed last. By now the
    // text is a string of its own. Freeing a null result, as a failed evaluation leaves it, does
    // nothing.
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return text;
}

// Where a page's WordPress block comments do not nest ("<!-- wp:NAME ... -->" opens a block, "<!-- /wp:NAME -->"
// closes the innermost one, "<!-- wp:NAME /-->" stands alone), or a block's attributes are not a JSON object;
// empty when they do.
std::string block_nesting_problem(const std::string& content)
{
    // Group 1 is the slash of a closing comment, 2 the block's name, 3 its attributes with the
    // blank before them, and 4 the slash of a block that stands alone. The attributes must lie on
    // one line, and comments of any other form are passed over.
    static const std::regex comment(R"(<!-- (/?)wp:([a-z][a-z0-9/-]*)( \{[^\n]*?\})? (/?)-->)");
    std::vector<std::string> open;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), comment); it != std::sregex_iterator(); ++it) {
        const std::smatch& block = *it;
        const std::string attributes = block[3].str();
        // The pattern takes a flat object whose keys are letters and whose values are quoted
        // strings or whole numbers, such as {"level":3}. A nested object, a list or a true is
        // reported, so a block that starts to use one needs a wider pattern here.
        if (!attributes.empty() &&
            !std::regex_match(attributes, std::regex(R"( \{("[a-zA-Z]+":("[^"]*"|[0-9]+),?)*\})"))) {
            return "attributes of " + block[2].str() + ":" + attributes;
        }
        if (block[1] == "/") {
            // The stack holds the names of the open blocks with the innermost last. A heading
            // closed by a paragraph's comment returns "closing paragraph inside heading", and a
            // closing comment with no open block returns "inside nothing". The empty stack is
            // tested first, since back() needs an element.
            if (open.empty() || open.back() != block[2]) {
                return "closing " + block[2].str() + " inside " + (open.empty() ? "nothing" : open.back());
            }
            open.pop_back();
        } else if (block[4] != "/") {
            // A block that stands alone is not pushed, because no closing comment will take it off
            // again.
            open.push_back(block[2]);
        }
    }
    return open.empty() ? "" : "unclosed " + open.back();
}

std::vector<std::string> well_formedness_lines(const std::vector<std::string>& messages)
{
    // The page assembly reports a failed XML check in the log and not to the caller, so the tests
    // look there. The prefix has to follow the wording of that log line, since an empty list is
    // what they take as success.
    std::vector<std::string> lines;
    for (const auto& line : messages) {
        if (line.starts_with("Not well-formed XML: ")) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(ShippedTemplate, UsesEveryTokenInAWellFormedImportFile)
{
    const auto text = read_file(ShippedTemplate);
    ASSERT_TRUE(text);
    // A token missing from the template would leave its text out of every page without an error,
    // and the tests that look for leftover tokens could not notice it.
    for (const auto& token : all_tokens()) {
        EXPECT_THAT(*text, HasSubstr(token));
    }
    // The unfilled template must already parse, with its tokens standing in as plain text. One
    // item is expected because one file carries one post.
    int items = 0;
    EXPECT_EQ(xpath_text(*text, "/rss/channel/item/wp:post_type", &items), "post");
    EXPECT_EQ(items, 1);
    EXPECT_EQ(xpath_text(*text, "/rss/channel/wp:wxr_version"), "1.2");
}

// One page assembled with the real picture sizes and XML check, from the shipped template unless a test
// gives another.
struct RealPage
{
    // Members are built in the order they are declared, and each later one takes earlier ones: the
    // form its clock, the log its form, the session the folder, the assembler nearly all of them.
    // Moving one above what it needs would use an object that is not built yet. The fixed time is
    // the source of the expected dates and of the picture name 14122024094712-0.jpg, which is day,
    // month, year and time run together.
    test::FakeClock clock{{2024, 12, 14, 9, 47, 12}};
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::TempFolder app;
    SessionState session{app.path()};
    const QtPictureSize pictures;
    const QtXmlCheck xml_check;
    const IconvTextDecoder decoder;
    PageAssembler assembler{PageAssemblyParts{form, log, clock, session, pictures, xml_check, decoder}};
    const fs::path page = app / "page-1";
    const fs::path final_folder = app / "final-output-folder";

    RealPage()
    {
        test::set_assembly_defaults(form);
        // The counter holds the last number used, so the page built here gets 251.
        session.post_id_counter = 250;
        assembler.set_template_file(ShippedTemplate);
        make_folder(page);
        make_folder(final_folder);
    }

    // The review-page fixture's texts and its first `products` products, with their pictures.
    void copy_review_page(int products) const
    {
        fs::copy_file(ReviewPage / "a-output.txt", page / "a-output.txt");
        std::vector<std::string> details;
        for (const auto& line : read_lines(ReviewPage / "details.txt").value_or(std::vector<std::string>{})) {
            // The first digit in a line is taken as the product's slot, counted from 0, as in
            // pdtitle0. With products = 3 the lines of slots 0, 1 and 2 are kept; a line without a
            // digit belongs to no product and is dropped. Only one digit is read, so this works
            // for slots 0 to 9.
            if (line.find_first_of("0123456789") != std::string::npos &&
                line[line.find_first_of("0123456789")] - '0' < products) {
                details.push_back(line);
            }
        }
        write_lines(page / "details.txt", details);
        for (int n = 0; n < products; ++n) {
            // The heights differ so that the sizes on the page depend on each picture's own shape.
            // Slot 0 is 500 by 400 and is expected at 156 by 125; slot 2 is 500 by 500, the one
            // square picture, and fits the 295 by 295 that a test looks for.
            EXPECT_TRUE(test::write_jpeg(page / ("image-" + std::to_string(n) + ".jpg"), 500, 400 + 50 * n));
        }
    }

    std::optional<std::string> build(int page_number = 1)
    {
        // The steps build on one another: the texts go into the template, then the pictures are
        // placed, then the page is finished. The result is read back from the page folder, so the
        // tests judge the file on disk, and nullopt means that no page was written there.
        assembler.fill_page_template(page);
        assembler.place_pictures(page, final_folder);
        assembler.finish_page(page_number, page, final_folder);
        return read_file(page / "awebpage_to_load.xml");
    }
};

TEST(ShippedTemplate, PageFromRealisticTextsIsWellFormedWithItsPostId)
{
    RealPage real;
    real.copy_review_page(5);
    const auto written = real.build();
    test::FakeForm& form = real.form;
    ASSERT_TRUE(written);
    // Five products fill every slot of the template, so here no token may be left over, the block
    // marks included.
    for (const auto& token : all_tokens()) {
        EXPECT_THAT(*written, Not(HasSubstr(token))) << "every token of five products is filled";
    }
    // The post id is part of the path, so this finds the title only in the item that took the next
    // number, 250 + 1. The count shows that no second item has it.
    int items = 0;
    EXPECT_EQ(xpath_text(*written, "/rss/channel/item[wp:post_id='251']/title", &items),
              "Best Bluetooth Headphones for Every Budget");
    EXPECT_EQ(items, 1);
    // The post's name is its title with hyphens for blanks and its capitals kept, and the link is
    // built from the same name.
    EXPECT_EQ(xpath_text(*written, "//item/wp:post_name"), "Best-Bluetooth-Headphones-for-Every-Budget");
    EXPECT_EQ(xpath_text(*written, "//item/link"),
              "https://www.example.com/Best-Bluetooth-Headphones-for-Every-Budget/");
    const auto content = xpath_text(*written, "//item/content:encoded");
    ASSERT_TRUE(content);
    // The replies' typographic apostrophes, quotes and dashes are kept.
    EXPECT_THAT(*content, HasSubstr("isn\xE2\x80\x99t easy: battery life, comfort & sound all matter.<br><br>We tested "
                                    "dozens of \xE2\x80\x9Cnoise-cancelling\xE2\x80\x9D models"));
    // The content is read after the XML is undone, so a bare ampersand here is what the post's
    // markup holds. In the file itself it stands in a CDATA section.
    EXPECT_THAT(*content, HasSubstr("<strong>Quiet & Clear ANC Earbuds</strong>"));
    EXPECT_THAT(*content, HasSubstr("<h3>3. RunFit Sport \"Pro\" Neckband</h3>"));
    EXPECT_THAT(*content, HasSubstr("src=\"https://www.example.com/wp-content/uploads/2024/04/14122024094712-0.jpg\" "
                                    "width=\"156\" height=\"125\""));
    // The questions and answers, each question a heading block and its answer a paragraph block.
    EXPECT_THAT(*content, HasSubstr("<!-- wp:heading {\"level\":3} -->\n<h3>Are wireless headphones safe?</h3>\n"
                                    "<!-- /wp:heading -->\n<!-- wp:paragraph -->\n<p>Yes, they emit very low "
                                    "power.</p>\n<!-- /wp:paragraph -->"));
    // Each picture of a review with its shortened title as caption, its display size in the block's attributes.
    EXPECT_THAT(*content, HasSubstr("<!-- wp:image {\"width\":295,\"height\":295,"));
    // The import file can be well-formed while the blocks inside its content are not, because to
    // the XML parser they are only text. This check covers that inner layer.
    EXPECT_EQ(block_nesting_problem(*content), "");
    // One title is written in two ways: inside the alt attribute its double quotes must be
    // references, or the first would end the attribute, while the caption is text and keeps them.
    EXPECT_THAT(*content, HasSubstr("alt=\"RunFit Sport &quot;Pro&quot; Neckband\" /></a><figcaption "
                                    "class=\"wp-element-caption\">RunFit Sport \"Pro\" Neckband</figcaption>"));
    EXPECT_THAT(*content, HasSubstr("<p class=\"affiliate-disclosure\"><small>As an Amazon Associate I earn from "
                                    "qualifying purchases.</small></p>"));
    // The excerpt is markup, as the post's content is: its text's "&" written as a reference.
    EXPECT_THAT(xpath_text(*written, "//item/excerpt:encoded").value_or(""),
                HasSubstr("battery life, comfort &amp; sound all matter. We tested dozens of"));
    EXPECT_EQ(xpath_text(*written, "//item/wp:post_date"), "2024-12-14 09:47:12");
    EXPECT_EQ(xpath_text(*written, "//item/wp:post_date_gmt"), "2024-12-14 09:47:12");
    EXPECT_EQ(xpath_text(*written, "//item/pubDate"), "Sat, 14 Dec 2024 09:47:12 +0000");
    EXPECT_THAT(well_formedness_lines(form.log_messages()), ::testing::IsEmpty());
}

// The facts table of three products through the shipped template, with "Product facts in prompts" on:
// the strict reader takes the page, the labels two products share are its columns, every value is escaped
// in the table's markup; off, the page is the page of a folder without facts.
TEST(ShippedTemplate, TheFactsTableUnderThePicksTable)
{
    // Each call assembles a page in a fresh RealPage, so every page starts from the same time,
    // post id and folder content. That is what allows two of them to be compared whole further
    // down.
    auto build = [](bool facts_on, bool with_file) {
        RealPage real;
        real.copy_review_page(3);
        if (with_file) {
            // Colour and Weight are given for products 0 and 1, so they become columns; Size and
            // Material have one product each and do not. The second product lists its labels the
            // other way round, which shows that its cells follow the header and not the file. Its
            // first product's brand and the second's colour hold characters that need escaping.
            write_lines(real.page / "product-facts.txt",
                        {"pftitle0=Sony WH-1000XM5", "pfbrand0=Visit the Sony & <Co> Store", "pfdetail0=Colour: Black",
                         "pfdetail0=Weight: 250 g", "pfdetail0=Size: L", "pftitle1=Bose QC", "pfbrand1=Brand: Bose",
                         "pfdetail1=Weight: 240 g", "pfdetail1=Colour: White \"Arctic\"", "pftitle2=Anker",
                         "pfdetail2=Material: Steel ]]> plated"});
        }
        // The assembler takes a function that returns the options, not the options themselves. The
        // switch is captured by value, so the function does not depend on this call's parameter.
        real.assembler.set_options([facts_on] {
            PageOptions options;
            options.product_facts = facts_on;
            return options;
        });
        auto written = real.build();
        EXPECT_THAT(well_formedness_lines(real.form.log_messages()), ::testing::IsEmpty());
        return written;
    };
    const auto page = build(true, true);
    ASSERT_TRUE(page);
    const auto content = xpath_text(*page, "//item/content:encoded");
    ASSERT_TRUE(content) << "the strict reader takes the page";
    const std::string block = "<!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
                              "review-facts\">";
    const auto start = content->find(block);
    ASSERT_NE(start, std::string::npos);
    const std::string picks_end = "</table></figure>\n<!-- /wp:table -->\n";
    // The backward search finds the last end of a table that starts no later than the facts block.
    // Its position plus its length must be exactly where that block starts, so not even a blank
    // line may come between the two tables.
    EXPECT_EQ(content->rfind(picks_end, start) + picks_end.size(), start) << "right under the picks table";
    const auto table = start + block.size();
    // The 8 is the length of the closing table tag, which is kept in the cut piece. Cutting here
    // keeps the checks below from matching text elsewhere on the page.
    const std::string facts = content->substr(table, content->find("</table>", table) + 8 - table);
    EXPECT_EQ(facts.substr(0, facts.find("<tbody>")),
              "<table><thead><tr><th>Product</th><th>Brand</th><th>Colour</th><th>Weight</th>"
              "</tr></thead>");
    // The cells stand in header order: brand, colour, weight. The brand line is shown as the store
    // gives it, with its words around the name.
    EXPECT_THAT(facts, HasSubstr("<td>Visit the Sony &amp; &lt;Co&gt; Store</td><td>Black</td><td>250 g</td>"));
    EXPECT_THAT(facts, HasSubstr("<td>Brand: Bose</td><td>White &quot;Arctic&quot;</td><td>240 g</td>"));
    // Each name is the product's shortened title, linked with its short link.
    const auto details = read_lines(ReviewPage / "details.txt").value_or(std::vector<std::string>{});
    ASSERT_FALSE(details.empty());
    EXPECT_THAT(facts, HasSubstr("<tr><td><a href=\""));
    EXPECT_THAT(facts, Not(HasSubstr("Size")));
    EXPECT_THAT(facts, Not(HasSubstr("Material")));

    // With the option off, the facts file must make no difference, so the page that has one and
    // the page that has none are compared byte for byte. The last two checks make sure that
    // neither the table nor its unfilled token is left.
    const auto off = build(false, true);
    const auto without = build(false, false);
    ASSERT_TRUE(off && without);
    EXPECT_EQ(*off, *without);
    EXPECT_THAT(*off, Not(HasSubstr("review-facts")));
    EXPECT_THAT(*off, Not(HasSubstr("FACTS-TABLE")));
}

// A page of fewer products than the template's five slots: the blocks of the empty slots are gone, so
// no token reaches the reader.
TEST(ShippedTemplate, PagesOfFewerProductsHoldNoToken)
{
    // One product is the smallest page and three leaves two slots empty; the full five are tested
    // above.
    for (const int products : {1, 3}) {
        SCOPED_TRACE(products);
        RealPage real;
        real.copy_review_page(products);
        const auto written = real.build();
        ASSERT_TRUE(written);
        for (const auto& token : all_tokens()) {
            EXPECT_THAT(*written, Not(HasSubstr(token)));
        }
        const auto content = xpath_text(*written, "//item/content:encoded");
        ASSERT_TRUE(content);
        std::size_t rows = 0;
        // Rows are counted by their opening tags, moving on by one character after each match so
        // that the loop advances. For three products that makes four rows. No facts file is
        // written here, so the rows are those of the picks table alone.
        for (auto at = content->find("<tr>"); at != std::string::npos; at = content->find("<tr>", at + 1)) {
            ++rows;
        }
        EXPECT_EQ(rows, static_cast<std::size_t>(products) + 1) << "the header row and a row a product";
        EXPECT_EQ(block_nesting_problem(*content), "");
        // The first and the last start of a table block are at the same place only when there is
        // no second one.
        EXPECT_EQ(content->find("<!-- wp:table"), content->rfind("<!-- wp:table")) << "one table";
        // The headings of the reviews are numbered from 1, so a page of three must have a heading
        // 3 and no heading 4. The number is searched with its tag, because a bare 4 could stand
        // anywhere in the text.
        EXPECT_EQ(content->find("<h3>" + std::to_string(products + 1) + ". "), std::string::npos);
        EXPECT_THAT(*content, HasSubstr("<h3>" + std::to_string(products) + ". "));
        EXPECT_THAT(well_formedness_lines(real.form.log_messages()), ::testing::IsEmpty());
    }
}

// Today's chat replies and the stores of other countries: dashes, typographic quotes and apostrophes, an
// ellipsis, umlauts, Japanese, Turkish and an emoji outside the basic plane.
const std::string EveryScript = "We tried 40 models \xE2\x80\x94 from $30 to $400 \xE2\x80\x94 so you don\xE2\x80\x99t "
                                "have to: \xE2\x80\x9C"
                                "Kopfh\xC3\xB6rer\xE2\x80\x9D, Gr\xC3\xB6\xC3\x9F"
                                "en, "
                                "5\xE2\x80\x93"
                                "10 hours\xE2\x80\xA6 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
                                "Pa\xC5\x9F"
                                "abah\xC3\xA7"
                                "e \xF0\x9F\x8E\xA7";

// Whatever a reply or a product title holds, the import file reads back exactly that text, every character
// of it, from the shipped template whose texts stand in CDATA sections and from a template that writes its
// content as escaped text.
TEST(ShippedTemplate, TextsReadBackExactlyFromTheImportFile)
{
    // This template has no CDATA section: its markup is written with references, so a text put
    // into it has to be escaped once more than one put into the shipped template. It holds just
    // the title, one heading, one product title and the post id, the places the checks below read.
    const std::string escaped_template =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
        "xmlns:wp=\"http://wordpress.org/export/1.2/\">\n<channel>\n\t<item>\n\t\t<title>H1-title.</title>\n"
        "\t\t<content:encoded>&lt;h2&gt;H-2-title.&lt;/h2&gt;&lt;h3&gt;1. product-1-title&lt;/h3&gt;"
        "</content:encoded>\n\t\t<wp:post_id>**CHANGEPOSTID**</wp:post_id>\n\t</item>\n</channel>\n</rss>\n";
    struct Case
    {
        const char* name;
        std::string text;
        std::string read_back;
    };
    // In each row the text read back equals the text put in; a written reference such as the one
    // in the ampersand row must be neither decoded nor escaped twice. The CDATA row matters
    // because such a section cannot hold its own end mark. In the row with angle brackets the
    // page's title is just the letter a and its blank, since the title stops at the first bracket.
    const Case cases[] = {
        {"plain", "Buds Pro 2 for runners", "Buds Pro 2 for runners"},
        {"the end of a CDATA section", "Its app shows \"]]>\" when an update fails, & that's rare.",
         "Its app shows \"]]>\" when an update fails, & that's rare."},
        {"an ampersand", "Salt & Pepper &amp; more", "Salt & Pepper &amp; more"},
        {"angle brackets", "a < b > c <!-- x --> <![CDATA[", "a < b > c <!-- x --> <![CDATA["},
        {"non-ASCII", "Caf\xC3\xA9 \xE2\x80\x9Cquiet\xE2\x80\x9D]]>", "Caf\xC3\xA9 \xE2\x80\x9Cquiet\xE2\x80\x9D]]>"},
        {"every script", EveryScript, EveryScript},
        {"empty", "", ""},
    };
    for (const bool shipped : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shipped ? "shipped template, " : "escaped template, ") + c.name);
            // Two templates and seven texts make 14 pages, each in a folder of its own, so no text
            // of one case can be found in the next.
            RealPage real;
            if (!shipped) {
                write_file_atomic(real.app / "escaped.xml", escaped_template);
                real.assembler.set_template_file(real.app / "escaped.xml");
            }
            // The first key ends in a dot and the second does not, although both tokens in the
            // template have one. An empty line stands between the records.
            write_lines(real.page / "a-output.txt", {"H-2-title.=" + c.text, "", "H1-title=" + c.text});
            // Slot 0 in this file is product 1 in the template. No picture is written for it, so
            // the page is assembled without one.
            write_lines(real.page / "details.txt", {"pdtitle0=" + c.text, "palinky0=https://amzn.to/x"});
            const auto written = real.build();
            ASSERT_TRUE(written);
            EXPECT_THAT(well_formedness_lines(real.form.log_messages()), ::testing::IsEmpty());
            const auto content = xpath_text(*written, "//item/content:encoded");
            ASSERT_TRUE(content) << "the file is well-formed";
            EXPECT_THAT(*content, HasSubstr("<h2>" + c.read_back + "</h2>"));
            EXPECT_THAT(*content, HasSubstr("<h3>1. " + c.read_back + "</h3>"));
            // The title is cut at its first "<", as titles always are.
            EXPECT_EQ(xpath_text(*written, "//item/title").value_or("none"),
                      c.read_back.substr(0, c.read_back.find('<')));
            // Publishing reads the same texts back.
            std::string why;
            // This reads the page folder with Qt's reader, while the checks above used libxml2.
            // Comparing the two shows that the texts do not depend on one parser. The reason for a
            // failure comes back through the last argument and is shown with the assertion.
            const auto published = read_page_for_publishing(real.page, QtXmlReader{}, &why);
            ASSERT_TRUE(published) << why;
            EXPECT_EQ(published->content, *content);
            EXPECT_EQ(published->title, xpath_text(*written, "//item/title").value_or("none"));
        }
    }
}

// The parts of a Build Pages run that come before the assembly, scripted: links from a list, each
// product read into details.txt with a real picture, as the harvest leaves them.
class HarvestedProducts final : public LinkHarvest, public ProductReader, public SettingsSave
{
public:
    // The queue is taken from the front, and links that are put back go to the front again, so the
    // order of the list is the order of the products. Its size is what is still to be read, not
    // what the list started with.
    std::deque<std::string> links;

    void begin_run() override {}
    bool check_store_login() override { return true; }
    void harvest_links(bool) override {}
    std::size_t links_harvested() const override { return links.size(); }
    bool advance_link_page() override { return true; }
    void save_link_table() override {}
    std::optional<std::string> take_next_link() override
    {
        if (links.empty()) {
            // An empty list is reported as nullopt, so a run that asks for more products than
            // there are links can see the end.
            return std::nullopt;
        }
        std::string link = links.front();
        links.pop_front();
        return link;
    }
    bool hold_link_for_user(StoreAsk, const std::string&) override { return false; }
    int robot_checks() const override { return 0; }
    std::optional<std::size_t> put_back_first(const std::vector<std::string>& back) override
    {
        // Inserting the range at once keeps its order: putting back a and b before a waiting c
        // gives a, b, c. Pushing them to the front one by one would turn them round.
        links.insert(links.begin(), back.begin(), back.end());
        return back.size();
    }
    void link_rejected(const std::string&) override {}
    bool wait_before_product() override { return true; }
    bool read_product(int slot, const std::string& link, const fs::path& page_folder) override
    {
        const std::string n = std::to_string(slot);
        // The product's name is the end of its address. For slot 4 and a link that ends in
        // Product-Number-4-Headphones, the title becomes "Product Number 4 Headphones & Co", the
        // short link ends in Produc, and the picture is 700 by 400. The added ampersand makes
        // every title one that needs escaping.
        const std::string name = link.substr(link.rfind('/') + 1);
        append_line(page_folder / "details.txt", "patitle" + n + "=" + name);
        append_line(page_folder / "details.txt", "pdtitle" + n + "=" + replace_all(name, "-", " ") + " & Co");
        append_line(page_folder / "details.txt", "palinky" + n + "=https://amzn.to/" + name.substr(0, 6));
        return test::write_jpeg(page_folder / ("image-" + n + ".jpg"), 300 + 100 * slot, 400);
    }
    void save_settings() override {}
};

// A Build Pages run as the program wires it, with the page assembly's real steps and adapters, a
// scripted harvest and a chat whose replies carry "&", typographic quotes and escaped line breaks.
struct PagesRun
{
    // The order of declaration matters here as in RealPage: the form needs the clock, the browser
    // takes a pointer to the form's flags, the texts need the chat, and the assembly comes after
    // everything it is given.
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::TempFolder app;
    SessionState session{app.path()};
    test::FakeBrowser browser{&form.flags()};
    HarvestedProducts harvest;
    test::FakeChat chat;
    ChatPageTexts texts{form, log, chat};
    QtPictureSize pictures;
    QtXmlCheck xml_check;
    IconvTextDecoder decoder;
    PageAssembler assembly{PageAssemblyParts{form, log, clock, session, pictures, xml_check, decoder}};

    PagesRun()
    {
        test::set_assembly_defaults(form);
        form.set_checked(controls::ChatGptApi, true);
        form.set_text(controls::PagesToBuild, "2");
        // No template is set on the assembly, so the file is put into the program folder under the
        // name a run looks for.
        fs::copy_file(ShippedTemplate, app / "template-1.xml");
        make_folder(app / "products");
        // Ten links are two pages of five products, the number set just above. A test that builds
        // more pages has to add links as well.
        for (int i = 0; i < 10; ++i) {
            harvest.links.push_back("https://www.amazon.com/Product-Number-" + std::to_string(i) + "-Headphones");
        }
        // The script writes its reply into the chat's answers at each call, under that call's
        // number. It therefore replaces an answer a test has set beforehand. It captures this
        // object, so a PagesRun must stay where it was built and not be copied or moved. The
        // backslash and the n in the reply are two characters, a line break as the chat escapes
        // it.
        chat.on_ask = [this](int call, const std::string& prompt) {
            chat.answers[call] = "About \xE2\x80\x9C" + prompt + "\xE2\x80\x9D: rich & clear\\nsound.";
        };
    }

    RunEnd run()
    {
        // The harvest object is passed three times because it plays three parts: it gives the
        // links, reads the products and saves the settings. The run reaches the two other
        // interfaces through the same queue of links.
        BuildRun build(BuildRunParts{form, log, browser, clock, session, harvest, harvest, texts, assembly, harvest,
                                     "http://127.0.0.1:1/chat",
                                     [](std::string_view markup) { return find_chat_markers(markup).start_page; }});
        const RunEnd end = build.run();
        // The run's folder is known only once it has run, and the object that knows it ends with
        // this function. The path is copied so that page_folder and final_folder can use it;
        // before run() they give no usable path.
        run_folder = build.run_folder();
        return end;
    }

    fs::path page_folder(int page) const
    {
        // The subject is fixed here as the form's default. A test that sets another one has to
        // build its page paths itself from run_folder.
        return run_folder / safe_name_part("Bluetooth Headphones") / ("page-" + std::to_string(page));
    }
    fs::path final_folder() const { return run_folder / "final-output-folder"; }

    fs::path run_folder;
};

using test::inspect;

// The page without its dates, which are those of the moment it was built.
std::string without_dates(const std::string& page)
{
    // A date may stand as plain text or in a CDATA section, and both forms are matched. Only the
    // content goes; the element stays empty, so a page that lacks a date element altogether still
    // differs from one that has it.
    static const std::regex dates("<(pubDate|wp:post_date|wp:post_date_gmt)>[^<]*(<!\\[CDATA\\[[^\\]]*\\]\\]>)?</");
    return std::regex_replace(page, dates, "<$1></");
}

std::string quoted(const fs::path& path)
{
    // The single quotes keep the shell from splitting a path at a blank. The path itself must not
    // hold a single quote, which would end the quoting.
    return "'" + path.string() + "'";
}

TEST(BuildPagesRun, HarvestedProductsAndRepliesBecomeImportFilesAndPictures)
{
    PagesRun r;
    ASSERT_EQ(r.run(), RunEnd::AllPagesBuilt);

    // Two pages from a start value of 250 leave the field at 252, the last id given out. The file
    // below holds the number of the last page and the same id, each on a line of its own.
    EXPECT_EQ(r.form.text(controls::PostIdStart), "252");
    EXPECT_EQ(read_file(r.app / "current-page.txt"), "2\r\n252\r\n");
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const auto written = read_file(r.page_folder(page) / "awebpage_to_load.xml");
        ASSERT_TRUE(written);
        // The final folder's file carries the page number in its name, because every page folder
        // uses the same file name. Comparing the two optionals is enough here, as the first was
        // found to have a value.
        EXPECT_EQ(read_file(r.final_folder() / ("awebpage_to_load-" + std::to_string(page) + ".xml")), written);
        int items = 0;
        EXPECT_TRUE(xpath_text(*written, ("/rss/channel/item[wp:post_id='" + std::to_string(250 + page) + "']").c_str(),
                               &items));
        EXPECT_EQ(items, 1);
        // The last of the page's five products is looked for: number 4 on page 1 and number 9 on
        // page 2. That shows that the second page went on in the list where the first had stopped.
        EXPECT_THAT(*written, HasSubstr("Product Number " + std::to_string(5 * page - 1) + " Headphones & Co"));
    }
    // Five renamed pictures a page, byte for byte the downloads.
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(r.final_folder())) {
        if (entry.path().extension() == ".jpg") {
            ++copies;
            const std::string name = entry.path().filename().string();
            // The renamed pictures keep their slot as the last character before .jpg, five
            // characters from the end. Together with the page folder that holds a file of the same
            // name, it leads back to the download the copy was made from.
            const char n = name[name.size() - 5];
            const bool on_page_1 = fs::exists(r.page_folder(1) / name);
            EXPECT_EQ(read_file(entry.path()),
                      read_file(r.page_folder(on_page_1 ? 1 : 2) / (std::string("image-") + n + ".jpg")));
        }
    }
    EXPECT_EQ(copies, 10);
    const auto master = read_file(r.final_folder() / "amasterwebpage_to_load.xml");
    ASSERT_TRUE(master);
    EXPECT_THAT(*master, HasSubstr("<wp:post_id>251</wp:post_id>"));
    EXPECT_THAT(*master, HasSubstr("<wp:post_id>252</wp:post_id>"));
    EXPECT_THAT(well_formedness_lines(r.form.log_messages()), ::testing::IsEmpty());
    EXPECT_THAT(r.form.log_messages(), Contains("Completed building page"));
}

// The item of each page of the file's only channel, by post id, and each item's post date.
std::vector<std::pair<std::string, std::string>> master_items(const std::string& master)
{
    std::vector<std::pair<std::string, std::string>> items;
    int count = 0;
    // A master that does not parse and one without items both give an empty list here, so the
    // callers' check of the size covers both. The count is set by the same call.
    if (!xpath_text(master, "/rss/channel/item", &count)) {
        return items;
    }
    // XPath counts positions from 1, so the loop does too. A field that is missing becomes an
    // empty string and does not drop the item, which keeps the list as long as the number of
    // items.
    for (int i = 1; i <= count; ++i) {
        const std::string item = "/rss/channel/item[" + std::to_string(i) + "]";
        items.emplace_back(xpath_text(master, (item + "/wp:post_id").c_str()).value_or(""),
                           xpath_text(master, (item + "/wp:post_date").c_str()).value_or(""));
    }
    return items;
}

TEST(BuildPagesRun, MasterFileOfThreePagesIsOneDocumentWithThreeItems)
{
    PagesRun r;
    r.form.set_text(controls::PagesToBuild, "3");
    // Three pages need fifteen products, and the fixture brings ten.
    for (int i = 10; i < 15; ++i) {
        r.harvest.links.push_back("https://www.amazon.com/Product-Number-" + std::to_string(i) + "-Headphones");
    }
    // Every page gets the same title, as the chat often gives: the post dates tell them apart.
    r.chat.on_ask = [&r](int call, const std::string& prompt) {
        // The title prompt is recognised by its first words. Its reply is the same for every page,
        // while all other replies hold the end mark of a CDATA section, an ampersand and a tag,
        // any of which could break the joined file.
        r.chat.answers[call] = prompt.starts_with("write a 4 to 6 word") ? "Best Headphones & More" : "Text ]]> & <b>";
    };
    ASSERT_EQ(r.run(), RunEnd::AllPagesBuilt);

    const auto master = read_file(r.final_folder() / "amasterwebpage_to_load.xml");
    ASSERT_TRUE(master);
    const auto items = master_items(*master);
    // The size is asserted before the items are read by index; with fewer than three the lines
    // below would read past the end.
    ASSERT_EQ(items.size(), 3u) << "one well-formed document";
    EXPECT_EQ(items[0].first, "251");
    EXPECT_EQ(items[1].first, "252");
    EXPECT_EQ(items[2].first, "253");
    EXPECT_NE(items[0].second, items[1].second);
    EXPECT_NE(items[1].second, items[2].second);
    EXPECT_EQ(xpath_text(*master, "/rss/channel/item[3]/title"), "Best Headphones & More");
    EXPECT_EQ(xpath_text(*master, "/rss/channel/wp:wxr_version"), "1.2") << "the first page's head";
    EXPECT_THAT(well_formedness_lines(r.form.log_messages()), ::testing::IsEmpty());
    // The log and the last message shown to the user are checked separately, since a problem with
    // the master could be told in either.
    EXPECT_EQ(r.form.dialogs().back().text.find("Not well-formed"), std::string::npos);
}

// A run of two pages whose replies and product titles hold every kind of character: both pages and the
// master file, read by a strict XML reader, give back each of them exactly.
TEST(BuildPagesRun, EveryCharacterOfRepliesAndTitlesReachesThePagesAndTheMaster)
{
    PagesRun r;
    r.form.set_text(controls::GeneralSubject, "Kopfh\xC3\xB6rer");
    // The fixture's links are dropped first, or they would fill both pages before these are
    // reached.
    r.harvest.links.clear();
    for (int i = 0; i < 10; ++i) {
        // The literal is split before the e because a hexadecimal escape takes in every
        // hexadecimal digit that follows it. Written in one piece, the e would become part of the
        // byte before it.
        r.harvest.links.push_back("https://www.amazon.de/Kopfh\xC3\xB6rer-" + std::to_string(i) +
                                  "-Gr\xC3\xB6\xC3\x9F"
                                  "e-\xE6\x97\xA5\xE6\x9C\xAC");
    }
    r.chat.on_ask = [&r](int call, const std::string&) { r.chat.answers[call] = EveryScript; };
    ASSERT_EQ(r.run(), RunEnd::AllPagesBuilt);

    const fs::path subject_folder = r.run_folder / "Kopfh\xC3\xB6rer";
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const fs::path folder = subject_folder / ("page-" + std::to_string(page));
        // The reply is checked in the text file first. When a later check fails, this tells
        // whether a character was lost on the way into the file or during the assembly.
        EXPECT_THAT(read_file(folder / "a-output.txt").value_or(""), HasSubstr("H1-title=" + EveryScript));
        const auto written = read_file(folder / "awebpage_to_load.xml");
        ASSERT_TRUE(written);
        EXPECT_EQ(xpath_text(*written, "//item/title"), EveryScript);
        const auto content = xpath_text(*written, "//item/content:encoded");
        ASSERT_TRUE(content);
        EXPECT_THAT(*content, HasSubstr("<h2>" + EveryScript + "</h2>"));
        // This is the first product of the page, number 0 on page 1 and 5 on page 2, with the
        // hyphens of its address turned into blanks.
        EXPECT_THAT(*content, HasSubstr("Kopfh\xC3\xB6rer " + std::to_string(5 * page - 5) +
                                        " Gr\xC3\xB6\xC3\x9F"
                                        "e \xE6\x97\xA5\xE6\x9C\xAC & Co"));
        // Blanks are the only characters that change in the post's name; dashes, quotes and the
        // emoji stay.
        EXPECT_EQ(xpath_text(*written, "//item/wp:post_name"), replace_all(EveryScript, " ", "-"));
    }
    const auto master = read_file(r.final_folder() / "amasterwebpage_to_load.xml");
    ASSERT_TRUE(master);
    int items = 0;
    EXPECT_EQ(xpath_text(*master, "/rss/channel/item/title", &items), EveryScript);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(xpath_text(*master, "/rss/channel/item[2]/title"), EveryScript);
    // Product 9 is the last of the list, so finding it in the second item shows that the master's
    // end is whole.
    EXPECT_THAT(xpath_text(*master, "/rss/channel/item[2]/content:encoded").value_or(""),
                HasSubstr("Kopfh\xC3\xB6rer 9 Gr\xC3\xB6\xC3\x9F"
                          "e \xE6\x97\xA5\xE6\x9C\xAC & Co"));
    EXPECT_THAT(well_formedness_lines(r.form.log_messages()), ::testing::IsEmpty());
}

TEST(BuildPagesRun, EndsWithoutAPageAtStopBuildOrTheChatsStopSignal)
{
    {
        PagesRun r;
        // Stop pressed while the second product's shortened title is written.
        r.chat.on_ask = [&r](int call, const std::string&) {
            // The flag is set while call 12 is under way, and calls count from 1. That reply is
            // still stored, as pshorttitle1 shows, and no thirteenth prompt is sent, so a stop
            // takes effect between two prompts and never halfway through a reply. This script sets
            // no answers, so the chat gives its own numbered replies.
            if (call == 12) {
                r.form.flags().stop_requested = true;
            }
        };
        EXPECT_EQ(r.run(), RunEnd::Stopped);
        EXPECT_EQ(r.chat.prompts.size(), 12u);
        EXPECT_THAT(r.form.log_messages(), Contains("Stop build exited.."));
        EXPECT_THAT(read_file(r.page_folder(1) / "a-output.txt").value_or(""), HasSubstr("pshorttitle1=reply 12"));
        EXPECT_FALSE(fs::exists(r.page_folder(1) / "awebpage_to_load.xml"));
    }
    {
        PagesRun r;
        // The fixture's script has to go first, as it would write its own reply over the stop
        // signal set for call 4.
        r.chat.on_ask = nullptr;
        r.chat.answers[4] = ChatStop;
        EXPECT_EQ(r.run(), RunEnd::ChatGaveUp);
        // The log line about a stop belongs to the user's button; a run that the chat ends must
        // not claim it. The texts stored before the fourth reply stay in the folder.
        EXPECT_THAT(r.form.log_messages(), Not(Contains("Stop build exited..")));
        EXPECT_EQ(read_lines(r.page_folder(1) / "a-output.txt").value_or(std::vector<std::string>{}).size(), 6u);
        EXPECT_FALSE(fs::exists(r.page_folder(1) / "awebpage_to_load.xml"));
        // A run that ends early has to give the window back just as a finished one does.
        EXPECT_TRUE(r.form.all_buttons_enabled());
    }
}

// A page folder with product-facts.txt: the rebuilt page has the facts table, as a run with "Product facts in
// prompts" on makes it; the same folder without the file has none.
TEST(InspectPage, TheFactsTableFromTheFolder)
{
    PagesRun r;
    ASSERT_EQ(r.run(), RunEnd::AllPagesBuilt);
    const std::string args =
        "page --page-folder " + quoted(r.page_folder(1)) + " --template " + quoted(ShippedTemplate);
    // The folder is inspected once before the facts file exists, so the table found afterwards can
    // only come from that file.
    EXPECT_THAT(inspect(args).out, Not(HasSubstr("review-facts")));
    write_lines(r.page_folder(1) / "product-facts.txt",
                {"pftitle0=First", "pfbrand0=Brand: A & B", "pfdetail0=Colour: Red", "pftitle1=Second",
                 "pfdetail1=Colour: Blue"});
    const auto rebuilt = inspect(args);
    EXPECT_EQ(rebuilt.code, 0);
    const auto content = xpath_text(rebuilt.out, "//item/content:encoded").value_or("");
    // Two products share Colour, so it is a column. The second has no brand, yet the column is
    // there for the first one's.
    EXPECT_THAT(content, HasSubstr("<th>Product</th><th>Brand</th><th>Colour</th>"));
    EXPECT_THAT(content, HasSubstr("</a></td><td>Brand: A &amp; B</td><td>Red</td></tr>"));
}

TEST(InspectPage, RebuildsThePageTheRunWroteFromTheSameFolder)
{
    PagesRun r;
    ASSERT_EQ(r.run(), RunEnd::AllPagesBuilt);
    const std::string page_template = " --template " + quoted(ShippedTemplate);

    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        // The run's start value was 250; page 2 was built as a first page from 251 would be.
        const auto rebuilt = inspect("page --page-folder " + quoted(r.page_folder(page)) + page_template +
                                     " --post-id " + std::to_string(249 + page));
        EXPECT_EQ(rebuilt.code, 0);
        // A page file that could not be read is replaced by a word that no page equals, so the
        // comparison fails with a clear text.
        EXPECT_EQ(without_dates(rebuilt.out),
                  without_dates(read_file(r.page_folder(page) / "awebpage_to_load.xml").value_or("missing")));
        // This guards the comparison above: if the date pattern matched nothing, both sides would
        // still hold their dates.
        EXPECT_NE(without_dates(rebuilt.out), rebuilt.out) << "the page has its dates";
    }

    // Options take the window's fields; --out writes the file and leaves standard output empty; the
    // page folder is left as it was.
    const auto before = read_file(r.page_folder(1) / "awebpage_to_load.xml").value_or("");
    // With a start value of 250, both 251 and 252 are listed as used, so the rebuilt page must
    // take 253.
    write_lines(r.app / "used.txt", {"251", "252"});
    const fs::path out = r.app / "rebuilt.xml";
    const auto to_file = inspect("page --page-folder " + quoted(r.page_folder(1)) + page_template +
                                 " --post-id 250 --used-post-ids " + quoted(r.app / "used.txt") +
                                 " --domain https://shop.example.org --images-folder https://img.example.org/ "
                                 "--small 100 --big 200 --link-text 'See it' --out " +
                                 quoted(out));
    EXPECT_EQ(to_file.code, 0);
    EXPECT_EQ(to_file.out, "");
    const std::string rebuilt = read_file(out).value_or("");
    EXPECT_THAT(rebuilt, HasSubstr("<wp:post_id>253</wp:post_id>"));
    EXPECT_THAT(rebuilt, HasSubstr("<link><![CDATA[https://shop.example.org/"));
    EXPECT_THAT(rebuilt, HasSubstr("src=\"https://img.example.org/"));
    EXPECT_THAT(rebuilt, HasSubstr("width=\"68\" height=\"91\"")); // 300x400 to 100
    EXPECT_THAT(rebuilt, HasSubstr(">See it</a>"));
    // The sub-command works on a folder that a run wrote, so it must leave that run's own page as
    // it was, even with other options.
    EXPECT_EQ(read_file(r.page_folder(1) / "awebpage_to_load.xml"), before);

    // --master adds each page as a run does: a master of the two rebuilt pages is one document.
    const fs::path master = r.app / "master.xml";
    // The master does not exist before the first round, which creates it; the second round adds to
    // it. The page file beside it is simply written over, since only the master is looked at.
    for (int page = 1; page <= 2; ++page) {
        EXPECT_EQ(inspect("page --page-folder " + quoted(r.page_folder(page)) + page_template + " --post-id " +
                          std::to_string(249 + page) + " --master " + quoted(master) + " --out " +
                          quoted(r.app / "page.xml"))
                      .code,
                  0);
    }
    const auto items = master_items(read_file(master).value_or(""));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "251");
    EXPECT_EQ(items[1].first, "252");
    // The dates are compared as text. That gives the order in time because they run from the year
    // down to the second with a fixed width.
    EXPECT_LT(items[0].second, items[1].second) << "each page added is dated after those in the master";

    // Each sub-command lists its own options.
    const auto help = inspect("page --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, HasSubstr("--master FILE"));
    EXPECT_THAT(help.out, Not(HasSubstr("--store-host")));
    EXPECT_THAT(inspect("links --help").out, HasSubstr("--store-host HOST"));

    // Exit code 2 stands for a call that cannot be carried out: a page folder that is not there, a
    // call without the folder option, and an option without its value.
    EXPECT_EQ(inspect("page --page-folder " + quoted(r.app / "no-such-page")).code, 2);
    EXPECT_EQ(inspect("page --post-id 3").code, 2);
    EXPECT_EQ(inspect("page --page-folder").code, 2);
}

} // namespace
} // namespace qf
