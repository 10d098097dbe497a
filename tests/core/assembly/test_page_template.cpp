#include "core/assembly/page_template.h"
#include "core/text/strings.h"

#include "support/assembly_page.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Each key's value as it reaches the page: a template, the two files, and what the page must read. The
// template stands in a CDATA section, as a page's content does in an import file, so values go in as they
// are.
TEST(FillPageTemplate, TokenCases)
{
    struct Case
    {
        const char* name;
        std::string page_template;
        std::vector<std::string> output;
        std::vector<std::string> details;
        std::string page;
    };
    const Case cases[] = {
        {"H1 title cut at its first tag, no line breaks",
         "<h1>H1-title.</h1>",
         {"H1-title=Best Buds\\n 2024<br>"},
         {},
         "<h1>Best Buds\\n 2024</h1>"},
        {"H1 paragraph keeps two paragraphs and their later tags",
         "<p>H1-paragraph</p>",
         {"H1-paragraph=One\\nmore.</p><p>Two <b>bold</b>."},
         {},
         "<p>One<br>more.</p><p>Two <b>bold</b>.</p>"},
        {"H1 paragraph cut at another first tag",
         "<p>H1-paragraph</p>",
         {"H1-paragraph=One.<br>Two."},
         {},
         "<p>One.</p>"},
        {"paragraph-1 cut even at a paragraph join",
         "<p>paragraph-1</p>",
         {"paragraph-1=First\\n.</p><p>Second."},
         {},
         "<p>First<br>.</p>"},
        {"paragraph-2 cut at its first tag",
         "<p>paragraph-2</p>",
         {"paragraph-2=Only this<i>not this</i>"},
         {},
         "<p>Only this</p>"},
        {"headings keep their tags and get line breaks",
         "<h2>H-2-title.</h2><h2>H-3-title.</h2>",
         {"H-2-title.=What <em>to</em>\\nlook for", "H-3-title.=How we test"},
         {},
         "<h2>What <em>to</em><br>look for</h2><h2>How we test</h2>"},
        {"product texts by key, numbered from 1 in the page",
         "product-2-make|Best-summary-2|product-2-summary|product-1-make",
         {"pshorttitle1=Buds\\nPro", "ponelinebestfor1=Best for runs", "pshortreview1=Great\\nsound."},
         {},
         "Buds<br>Pro|Best for runs|Great<br>sound.|product-1-make"},
        {"title with line breaks, link without any transform, caption from Text1",
         "product-1-title|<a href=\"product-1-link\">product-1-click-text</a>",
         {},
         {"patitle0=Brand-Buds", "pdtitle0=Brand\\nBuds", "palinky0=https://amzn.to/a\\nb"},
         "Brand<br>Buds|<a href=\"https://amzn.to/a\\nb\">Check price here</a>"},
        {"a product without a link line keeps link and caption",
         "product-2-link product-2-click-text",
         {},
         {"pdtitle1=Two"},
         "product-2-link product-2-click-text"},
        {"the div join is removed before the key is looked for",
         "product-1-summary|product-1-make",
         {"pshortreview0=Good.</div></div></div><div class=", "pshortti</div></div></div><div class=tle0=Short"},
         {},
         "Good.|Short"},
        {"a key twice on one line", "<h1>H1-title.</h1>", {"H1-title=Top H1-title=Picks"}, {}, "<h1>Top Picks</h1>"},
        {"every occurrence is replaced; a second line with the key finds none left",
         "H-2-title. and H-2-title.",
         {"H-2-title.=First", "H-2-title.=Second"},
         {},
         "First and First"},
        {"values inside a CDATA section are inserted as they stand",
         "<title>product-1-title</title>",
         {},
         {"pdtitle0=Salt & Pepper <Mill>"},
         "<title>Salt & Pepper <Mill></title>"},
        {"a value holding a later step's token is filled by that step too",
         "product-1-make",
         {"pshorttitle0=Made by product-1-title"},
         {"pdtitle0=Acme Mill"},
         "Made by Acme Mill"},
        {"the questions and answers fill Answer-1 from misc-summary",
         "<div>Answer-1</div>",
         {"misc-summary=Q1? Yes.\\nQ2? No."},
         {},
         "<div><p>Q1? Yes.<br>Q2? No.</p></div>"},
        {"the questions and answers fill the question blocks from misc-summary, a question-answers entry or not",
         "<div>**QUESTION-BLOCKS**</div>",
         {"misc-summary=Q: Safe? A: Yes.", "question-answers=Other", "Next"},
         {},
         "<div><!-- wp:heading {\"level\":3} -->\n<h3>Safe?</h3>\n<!-- /wp:heading -->\n<!-- wp:paragraph -->\n"
         "<p>Yes.</p>\n<!-- /wp:paragraph -->\n</div>"},
        {"a question-answers entry takes the next line, which is then only a product review",
         "Answer-1|product-1-summary|H-2-title.",
         {"misc-summary=unused", "question-answers=Intro\\n", "pshortreview0=Review H-2-title.=x"},
         {},
         "Intro<br><p>pshortreview0=Review H-2-title.=x</p>|Review H-2-title.=x|H-2-title."},
        {"no a-output.txt or details.txt: every token stays",
         "H1-title. product-1-make product-1-title",
         {},
         {},
         "H1-title. product-1-make product-1-title"},
        {"the excerpt is the opening paragraph as plain text",
         "<e>**EXCERPT**</e><p>H1-paragraph</p>",
         {"H1-paragraph=One &amp; two.\\nThree.</p><p>Four."},
         {},
         "<e>One &amp; two. Three. Four.</e><p>One &amp; two.<br>Three.</p><p>Four.</p>"},
        {"text that looks like markup stays text in the excerpt",
         "<e><![CDATA[**EXCERPT**]]></e>",
         {"H1-paragraph=Keep &lt;script&gt;alert(1)&lt;/script&gt; out."},
         {},
         "<e><![CDATA[Keep &lt;script&gt;alert(1)&lt;/script&gt; out.]]></e>"},
        {"an opening of two paragraphs in a paragraph block becomes two blocks; elsewhere it stays joined",
         "<!-- wp:paragraph -->\n<p>H1-paragraph</p>\n<!-- /wp:paragraph -->\n<div><p>H1-paragraph</p></div>\n"
         "<!-- wp:paragraph {\"className\":\"x\"} -->\n<p class=\"x\">H1-paragraph</p>\n<!-- /wp:paragraph -->",
         {"H1-paragraph=One.</p><p>Two.</p><p>Three."},
         {},
         "<!-- wp:paragraph -->\n<p>One.</p>\n<!-- /wp:paragraph -->\n<!-- wp:paragraph -->\n<p>Two.</p>\n"
         "<!-- /wp:paragraph -->\n<!-- wp:paragraph -->\n<p>Three.</p>\n<!-- /wp:paragraph -->\n"
         "<div><p>One.</p><p>Two.</p><p>Three.</p></div>\n<!-- wp:paragraph {\"className\":\"x\"} -->\n"
         "<p class=\"x\">One.</p><p>Two.</p><p>Three.</p>\n<!-- /wp:paragraph -->"},
        {"a paragraph block's own joined paragraphs stay when the opening is one paragraph",
         "<!-- wp:paragraph -->\n<p>H1-paragraph</p><p>Kept.</p>\n<!-- /wp:paragraph -->",
         {"H1-paragraph=One."},
         {},
         "<!-- wp:paragraph -->\n<p>One.</p><p>Kept.</p>\n<!-- /wp:paragraph -->"},
        {"no opening paragraph: an empty excerpt", "<e>**EXCERPT**</e>", {"H1-title=T"}, {}, "<e></e>"},
        {"the disclosure of the settings' default",
         "<p>**DISCLOSURE**</p>",
         {},
         {},
         "<p>As an Amazon Associate I earn from qualifying purchases.</p>"},
        {"a template without tokens passes unchanged",
         "<rss>\r\n<item>x</item>\r\n</rss>\r\n",
         {"H1-title=T"},
         {"pdtitle0=P"},
         "<rss>\r\n<item>x</item>\r\n</rss>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in_cdata = [](const std::string& text) { return "<![CDATA[" + text + "]]>"; };
        test::AssemblyPage page;
        page.write_template(in_cdata(c.page_template));
        if (!c.output.empty()) {
            page.write_output(c.output);
        }
        if (!c.details.empty()) {
            page.write_details(c.details);
        }
        page.assembler.fill_page_template(page.page_folder);
        EXPECT_EQ(page.assembler.page_text(), in_cdata(c.page));
        EXPECT_EQ(page.form.text(controls::PageText), in_cdata(c.page)) << "the window holds the page text";
    }
}

TEST(FillPageTemplate, ThreeProductsLeaveTheTokensOfProductsFourAndFive)
{
    test::AssemblyPage page;
    std::string tokens;
    // Five groups of tokens, although only three products get values below. The brackets keep the
    // groups apart, so a value that lands in a neighbouring product shows up at once.
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        tokens += "[product-" + n + "-make product-" + n + "-title product-" + n + "-summary Best-summary-" + n +
                  " product-" + n + "-link]";
    }
    page.write_template(tokens);
    std::vector<std::string> output;
    std::vector<std::string> details;
    // Index 0 belongs to product 1, so the first group must read "[M0 T0 R0 B0 L0]".
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        // The empty strings put blank lines between the entries; they must be passed over without
        // shifting a value to another key.
        output.insert(output.end(), {"pshortreview" + n + "=R" + n, "", "pshorttitle" + n + "=M" + n, "",
                                     "ponelinebestfor" + n + "=B" + n, ""});
        // The patitle value contains a hyphen, "P-0", and mustn't appear in the page: the title
        // token takes its text from pdtitle.
        details.insert(details.end(), {"patitle" + n + "=P-" + n, "pdtitle" + n + "=T" + n, "palinky" + n + "=L" + n});
    }
    page.write_output(output);
    page.write_details(details);
    page.assembler.fill_page_template(page.page_folder);
    EXPECT_EQ(page.assembler.page_text(), "[M0 T0 R0 B0 L0][M1 T1 R1 B1 L1][M2 T2 R2 B2 L2]"
                                          "[product-4-make product-4-title product-4-summary Best-summary-4 "
                                          "product-4-link][product-5-make product-5-title product-5-summary "
                                          "Best-summary-5 product-5-link]");
}

// A value reads back exactly from the XML wherever its token stands: inside a CDATA section "]]>" closes
// the section and opens a new one; in text, attributes and comments "&", "<" and ">" become entities.
TEST(FillPageTemplate, ValuesAreWrittenForTheirPlaceInTheXml)
{
    struct Case
    {
        const char* name;
        std::string page_template;
        std::string title; // pdtitle0=
        std::string page;
    };
    // For a value with "]]>" in CDATA, the first section ends after "]]" and the next one starts
    // with ">", so a parser that joins both gets the three characters back. Inside a quoted HTML
    // attribute in CDATA no split is needed, because ">" becomes an entity there and "]]>" turns
    // into "]]&gt;". Only the quote that encloses the attribute is escaped in HTML content:
    // between single quotes, It's "x" becomes It&#39;s "x".
    const Case cases[] = {
        {"plain text in CDATA", "<t><![CDATA[product-1-title]]></t>", "Buds Pro 2", "<t><![CDATA[Buds Pro 2]]></t>"},
        {"the end of a CDATA section in a value", "<t><![CDATA[product-1-title]]></t>", "shows \"]]>\" & more",
         "<t><![CDATA[shows \"]]]]><![CDATA[>\" & more]]></t>"},
        {"markup in text", "<t>product-1-title</t>", "Salt & Pepper <Mill> ]]>",
         "<t>Salt &amp; Pepper &lt;Mill&gt; ]]&gt;</t>"},
        {"an attribute", "<a title=\"product-1-title\"/>", "A&B", "<a title=\"A&amp;B\"/>"},
        {"after a CDATA section has closed", "<a><![CDATA[x]]></a><b>product-1-title</b>", "<i>",
         "<a><![CDATA[x]]></a><b>&lt;i&gt;</b>"},
        {"a comment's CDATA-like text opens no section", "<!-- <![CDATA[ --><b>product-1-title</b>", "&",
         "<!-- <![CDATA[ --><b>&amp;</b>"},
        {"in a comment", "<!-- product-1-title -->", "a->b", "<!-- a-&gt;b -->"},
        {"one token in both kinds of place", "<![CDATA[product-1-title]]>|product-1-title", "<b>&",
         "<![CDATA[<b>&]]>|&lt;b&gt;&amp;"},
        {"non-ASCII and empty values", "<![CDATA[product-1-title]]>product-2-title", "Caf\xC3\xA9",
         "<![CDATA[Caf\xC3\xA9]]>"},
        {"an HTML attribute of the content", "<![CDATA[<img src=\"a.jpg\" alt=\"product-1-title\" />]]>",
         "6.9\" Screen <b> & ]]>", "<![CDATA[<img src=\"a.jpg\" alt=\"6.9&quot; Screen &lt;b&gt; &amp; ]]&gt;\" />]]>"},
        {"a single-quoted attribute", "<![CDATA[<a title='product-1-title'>product-1-title</a>]]>", "It's \"x\"",
         "<![CDATA[<a title='It&#39;s \"x\"'>It's \"x\"</a>]]>"},
        {"between tags the content keeps its markup", "<![CDATA[<b class=\"x\">product-1-title</b>]]>", "<i>\"</i>",
         "<![CDATA[<b class=\"x\"><i>\"</i></b>]]>"},
        {"an attribute's quote closed before the token", "<![CDATA[<img alt=\"x\" product-1-title>]]>", "a\"b",
         "<![CDATA[<img alt=\"x\" a\"b>]]>"},
        {"an XML attribute", "<guid isPermaLink=\"product-1-title\">x</guid>", "\"<&>",
         "<guid isPermaLink=\"&quot;&lt;&amp;&gt;\">x</guid>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssemblyPage page;
        page.write_template(c.page_template);
        // The empty pdtitle1 is deliberate input: a key with nothing after "=" replaces
        // product-2-title with nothing, whereas a key without a line would leave the token
        // standing.
        page.write_details({"pdtitle0=" + c.title, "pdtitle1="});
        page.assembler.fill_page_template(page.page_folder);
        EXPECT_EQ(page.assembler.page_text(), c.page);
    }
}

// What the store's rules ask of every page, in the template that ships: every link to the store marked as a
// paid link, every picture with its product's text, the disclosure above the first link, the excerpt.
TEST(ShippedTemplate, KeepsTheStoresRules)
{
    // A template that can't be read becomes an empty string, and the ASSERT then stops the test
    // before the scans below run on nothing.
    const std::string shipped = read_file(std::filesystem::path(QUILLFORGE_DATA) / "template-1.xml").value_or("");
    ASSERT_FALSE(shipped.empty());
    int links = 0;
    for (std::size_t at = shipped.find("href=\"product-"); at != std::string::npos;
         at = shipped.find("href=\"product-", at + 1)) {
        // The piece examined runs from href to the end of the tag, so rel must follow href in the
        // template; a rel placed before it wouldn't be found.
        const std::size_t end = shipped.find('>', at);
        EXPECT_NE(shipped.substr(at, end - at).find("rel=\"nofollow sponsored noopener\""), std::string::npos)
            << shipped.substr(at, end - at);
        ++links;
    }
    // The exact count keeps the loop from passing because it found no links. Adding or removing a
    // product link in the template means changing this number.
    EXPECT_EQ(links, 20);
    int pictures = 0;
    for (std::size_t at = shipped.find("<img "); at != std::string::npos; at = shipped.find("<img ", at + 1)) {
        // The text src="image- is 11 characters long, so at + 11 is the product's digit: for
        // image-1-small, k is "1" and the alt text must be product-1-make. One character is taken,
        // which holds for product numbers up to 9.
        const std::string k(1, shipped[shipped.find("src=\"image-", at) + 11]);
        EXPECT_NE(shipped.substr(at, shipped.find('>', at) - at).find("alt=\"product-" + k + "-make\""),
                  std::string::npos);
        ++pictures;
    }
    EXPECT_EQ(pictures, 10);
    // Compares positions in the file. A missing disclosure gives npos, the largest possible value,
    // so that fails here as well.
    EXPECT_LT(shipped.find("**DISCLOSURE**"), shipped.find("href=\"product-1-link"));
    EXPECT_NE(shipped.find("<excerpt:encoded><![CDATA[**EXCERPT**]]></excerpt:encoded>"), std::string::npos);
}

TEST(FillPageTemplate, TheDisclosureOfTheSettingsIsWrittenForItsPlace)
{
    test::AssemblyPage page;
    // The options are set before the fill, which reads the disclosure from them. The lambda is
    // called on the spot, so one field changes and the others keep their defaults.
    page.assembler.set_options([] {
        PageOptions options;
        options.disclosure = "We \"earn\" & <more>";
        return options;
    });
    // One token in three places must give three spellings of the same value: quotes and markup
    // escaped in the attribute, nothing escaped between tags in CDATA, and "&", "<" and ">" but
    // not the quotes escaped in plain XML text.
    page.write_template("<![CDATA[<p title=\"**DISCLOSURE**\">**DISCLOSURE**</p>]]>**DISCLOSURE**");
    page.assembler.fill_page_template(page.page_folder);
    EXPECT_EQ(page.assembler.page_text(), "<![CDATA[<p title=\"We &quot;earn&quot; &amp; &lt;more&gt;\">We \"earn\" & "
                                          "<more></p>]]>We \"earn\" &amp; &lt;more&gt;");
}

// The shipped template marks each product's blocks; a product that is not on the page leaves nothing of
// its blocks, and the marks of the others go.
TEST(FillPageTemplate, ProductBlocksOfProductsNotOnThePageAreRemoved)
{
    std::string marked = "<table>\n";
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        marked += "<!--product-" + n + "-->\n<tr><td>product-" + n + "-title</td></tr>\n<!--/product-" + n + "-->\n";
    }
    // Product 2 gets a second block, this time within a line. It shows that a product can have
    // several blocks and that the "|" and the line end outside the marks stay when the block goes.
    marked += "</table>\n<!--product-2--><p>product-2-link</p><!--/product-2-->|\r\n";
    struct Case
    {
        const char* name;
        std::string page_template;
        // How many products the details file lists, counted from product 1; 0 means that no file
        // is written.
        int products;
        std::string page;
    };
    // A mark alone on its line takes that whole line with it, blanks and CR LF included, so no
    // empty lines remain in the table; a mark inside a line takes just itself. With one product,
    // blocks 2 to 5 vanish and the last line shrinks to "|". Without marks there is nothing to
    // remove, and product-4-title stays as a token. A mark without its partner must not swallow
    // the text after it, so "x product-5-title" survives although product 5 isn't on the page.
    const Case cases[] = {
        {"five of five", marked, 5,
         "<table>\n<tr><td>T1</td></tr>\n<tr><td>T2</td></tr>\n<tr><td>T3</td></tr>\n<tr><td>T4</td></tr>\n"
         "<tr><td>T5</td></tr>\n</table>\n<p>L2</p>|\r\n"},
        {"three of five", marked, 3,
         "<table>\n<tr><td>T1</td></tr>\n<tr><td>T2</td></tr>\n<tr><td>T3</td></tr>\n</table>\n<p>L2</p>|\r\n"},
        {"one of five", marked, 1, "<table>\n<tr><td>T1</td></tr>\n</table>\n|\r\n"},
        {"no details file at all", marked, 0, "<table>\n</table>\n|\r\n"},
        {"a template without marks keeps every block", "[product-1-title][product-4-title]", 1,
         "[T1][product-4-title]"},
        {"marks on lines of their own with CR LF and blanks",
         "a\r\n  <!--product-4-->\t\r\nproduct-4-title\r\n"
         "<!--/product-4-->\r\nb\r\n",
         3, "a\r\nb\r\n"},
        {"a mark without its partner goes alone", "<!--product-5-->x product-5-title|<!--/product-1-->y", 1,
         "x product-5-title|y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssemblyPage page;
        page.write_template(c.page_template);
        std::vector<std::string> details;
        for (int i = 0; i < c.products; ++i) {
            const std::string n = std::to_string(i);
            // The key counts from 0 and the value from 1, so T1 belongs to product-1-title and the
            // expected pages can be read without shifting numbers.
            details.insert(details.end(), {"pdtitle" + n + "=T" + std::to_string(i + 1),
                                           "palinky" + n + "=L" + std::to_string(i + 1)});
        }
        if (!details.empty()) {
            page.write_details(details);
        }
        page.assembler.fill_page_template(page.page_folder);
        EXPECT_EQ(page.assembler.page_text(), c.page);
    }
}

TEST(FillPageTemplate, PageTitleLogAndAnUnreadableTemplate)
{
    test::AssemblyPage page;
    page.write_template("<h1>H1-title.</h1>");
    page.write_output({"H1-title=Best Earbuds<br>", "", "paragraph-1=P"});
    page.write_details({"pdtitle0=T"});
    page.assembler.fill_page_template(page.page_folder);
    // The title is kept without the tag, cut in the same way as the heading in the page.
    EXPECT_EQ(page.assembler.page_title(), "Best Earbuds");
    const auto logged = page.form.log_messages();
    EXPECT_EQ(logged.front(), "Building the page...");
    // The first four passes log every line they read; the fifth logs none.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "H1-title=Best Earbuds<br>"), 2);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "pdtitle0=T"), 2);

    // The next page: no template any more, and an output file without a title.
    std::filesystem::remove(page.app / "template-1.xml");
    page.write_output({"paragraph-1=Q"});
    // The same assembler runs again and still holds the first page's text and title. The failed
    // read must clear the text, or the old page could be taken for the new one, while the title
    // remains.
    page.assembler.fill_page_template(page.page_folder);
    EXPECT_EQ(page.assembler.page_text(), "") << "never the previous page's text";
    EXPECT_EQ(page.assembler.page_title(), "Best Earbuds") << "the title is kept without a new one";
    // The log must name the template's full path, so that a user can see which file couldn't be
    // read.
    EXPECT_THAT(page.form.log_messages(), Contains(HasSubstr((page.app / "template-1.xml").string())));
}

} // namespace
} // namespace qf
