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

TEST(TextTransforms, LineBreaksDivJoinAndTagCut)
{
    EXPECT_EQ(newline_to_br("one\\ntwo\\n"), "one<br>two<br>");
    EXPECT_EQ(newline_to_br("real\nbreak and \\ alone"), "real\nbreak and \\ alone");
    EXPECT_EQ(strip_div_join("a</div></div></div><div class=\"x\">b</div></div></div><div class="), "a\"x\">b");
    EXPECT_EQ(cut_at_first_tag("Title<br>rest"), "Title");
    EXPECT_EQ(cut_at_first_tag("no tag"), "no tag");
    EXPECT_EQ(cut_at_first_tag("One</p><p>Two<b>", true), "One</p><p>Two<b>");
    EXPECT_EQ(cut_at_first_tag("One</p><p>Two", false), "One");
    EXPECT_EQ(cut_at_first_tag("One</p> <p>Two", true), "One");
}

std::string heading(const std::string& text)
{
    return "<!-- wp:heading {\"level\":3} -->\n<h3>" + text + "</h3>\n<!-- /wp:heading -->\n";
}

std::string paragraph(const std::string& text)
{
    return "<!-- wp:paragraph -->\n<p>" + text + "</p>\n<!-- /wp:paragraph -->\n";
}

// The questions-and-answers reply in the forms the chat gives it, each as blocks.
TEST(TextTransforms, QuestionsAndAnswersBecomeHeadingAndParagraphBlocks)
{
    struct Case
    {
        const char* name;
        std::string reply;
        std::string blocks;
    };
    const Case cases[] = {
        {"question and answer on one line, escaped line breaks",
         "Q: Are they safe? A: Yes, very low power.\\nQ: How long do they last? A: Usually 3\xE2\x80\x93"
         "5 years.",
         heading("Are they safe?") + paragraph("Yes, very low power.") + heading("How long do they last?") +
             paragraph("Usually 3\xE2\x80\x93"
                       "5 years.")},
        {"numbered questions in bold, answers on the lines below, an introduction first",
         "Here are four questions about speakers:\\n\\n1. **Is it waterproof?**\\nMost are IPX7.\\nSome are not."
         "\\n\\n2. **Does it pair with two phones?**\\nYes.",
         paragraph("Here are four questions about speakers:") + heading("Is it waterproof?") +
             paragraph("Most are IPX7.<br>Some are not.") + heading("Does it pair with two phones?") +
             paragraph("Yes.")},
        {"long markers with numbers and real line breaks",
         "Question 1: Can I charge it by USB?\r\nAnswer: Yes, USB-C.\nQuestion 2: Is there a case?\nAnswer: No.",
         heading("Can I charge it by USB?") + paragraph("Yes, USB-C.") + heading("Is there a case?") +
             paragraph("No.")},
        {"bold short markers", "**Q1:** Does it float? **A1:** It does.",
         heading("Does it float?") + paragraph("It does.")},
        {"a question without its answer", "Q: Why?", heading("Why?")},
        {"words that only start like a marker are text",
         "Quality matters. A good speaker lasts.\\nAnswer the call with one button. Q.E.D.",
         paragraph("Quality matters. A good speaker lasts.<br>Answer the call with one button. Q.E.D.")},
        {"no question at all: one paragraph with its line breaks", "Just one\\nanswer & more  ",
         paragraph("Just one<br>answer & more")},
        {"empty", "", paragraph("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(question_blocks(c.reply), c.blocks);
    }
}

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
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        tokens += "[product-" + n + "-make product-" + n + "-title product-" + n + "-summary Best-summary-" + n +
                  " product-" + n + "-link]";
    }
    page.write_template(tokens);
    std::vector<std::string> output;
    std::vector<std::string> details;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        output.insert(output.end(), {"pshortreview" + n + "=R" + n, "", "pshorttitle" + n + "=M" + n, "",
                                     "ponelinebestfor" + n + "=B" + n, ""});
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
        page.write_details({"pdtitle0=" + c.title, "pdtitle1="});
        page.assembler.fill_page_template(page.page_folder);
        EXPECT_EQ(page.assembler.page_text(), c.page);
    }
}

// What the store's rules ask of every page, in the template that ships: every link to the store marked as a
// paid link, every picture with its product's text, the disclosure above the first link, the excerpt.
TEST(ShippedTemplate, KeepsTheStoresRules)
{
    const std::string shipped = read_file(std::filesystem::path(QUILLFORGE_DATA) / "template-1.xml").value_or("");
    ASSERT_FALSE(shipped.empty());
    int links = 0;
    for (std::size_t at = shipped.find("href=\"product-"); at != std::string::npos;
         at = shipped.find("href=\"product-", at + 1)) {
        const std::size_t end = shipped.find('>', at);
        EXPECT_NE(shipped.substr(at, end - at).find("rel=\"nofollow sponsored noopener\""), std::string::npos)
            << shipped.substr(at, end - at);
        ++links;
    }
    EXPECT_EQ(links, 20);
    int pictures = 0;
    for (std::size_t at = shipped.find("<img "); at != std::string::npos; at = shipped.find("<img ", at + 1)) {
        const std::string k(1, shipped[shipped.find("src=\"image-", at) + 11]);
        EXPECT_NE(shipped.substr(at, shipped.find('>', at) - at).find("alt=\"product-" + k + "-make\""),
                  std::string::npos);
        ++pictures;
    }
    EXPECT_EQ(pictures, 10);
    EXPECT_LT(shipped.find("**DISCLOSURE**"), shipped.find("href=\"product-1-link"));
    EXPECT_NE(shipped.find("<excerpt:encoded><![CDATA[**EXCERPT**]]></excerpt:encoded>"), std::string::npos);
}

TEST(FillPageTemplate, TheDisclosureOfTheSettingsIsWrittenForItsPlace)
{
    test::AssemblyPage page;
    page.assembler.set_options([] {
        PageOptions options;
        options.disclosure = "We \"earn\" & <more>";
        return options;
    });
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
    marked += "</table>\n<!--product-2--><p>product-2-link</p><!--/product-2-->|\r\n";
    struct Case
    {
        const char* name;
        std::string page_template;
        int products;
        std::string page;
    };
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
    EXPECT_EQ(page.assembler.page_title(), "Best Earbuds");
    const auto logged = page.form.log_messages();
    EXPECT_EQ(logged.front(), "Building the page...");
    // The first four passes log every line they read; the fifth logs none.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "H1-title=Best Earbuds<br>"), 2);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "pdtitle0=T"), 2);

    // The next page: no template any more, and an output file without a title.
    std::filesystem::remove(page.app / "template-1.xml");
    page.write_output({"paragraph-1=Q"});
    page.assembler.fill_page_template(page.page_folder);
    EXPECT_EQ(page.assembler.page_text(), "") << "never the previous page's text";
    EXPECT_EQ(page.assembler.page_title(), "Best Earbuds") << "the title is kept without a new one";
    EXPECT_THAT(page.form.log_messages(), Contains(HasSubstr((page.app / "template-1.xml").string())));
}

} // namespace
} // namespace qf

namespace qf {
namespace {

struct ReplacementStep
{
    const char* token;
    const char* value;
};
struct ReplacementCase
{
    const char* what;
    std::string text;
    std::vector<ReplacementStep> steps;
};

// Runs each case's steps on a page text and on the whole text at once, comparing after every step.
void expect_same_as_whole_text(const std::vector<ReplacementCase>& cases, bool as_xml)
{
    for (const auto& c : cases) {
        PageText page;
        page.assign(c.text);
        std::string expected = c.text;
        for (const auto& step : c.steps) {
            page.replace_token(step.token, step.value, as_xml);
            expected = as_xml ? replace_all_xml(std::move(expected), step.token, step.value)
                              : replace_all(std::move(expected), step.token, step.value);
            ASSERT_EQ(page.text(), expected) << c.what << ", after " << step.token;
        }
    }
}

// The page text fills its tokens in a stretch of the page only; whatever the values, the page must come
// out as replacing every token in the whole text one after the other would make it.
TEST(PageText, SameAsReplacingInTheWholeText)
{
    const std::string far(200000, 'x');
    const std::vector<ReplacementCase> cases = {
        {"tokens near each other",
         "<h1>H1-title.</h1><p>H1-paragraph</p><b>product-1-title</b>",
         {{"H1-title.", "Best"}, {"H1-paragraph", "Text"}, {"product-1-title", "Name"}}},
        {"a value holding a later token",
         "<h1>H1-title.</h1><p>paragraph-1</p>",
         {{"H1-title.", "see paragraph-1 here"}, {"paragraph-1", "P"}}},
        {"a value completing a token with the text beside it",
         "**CHANGE|**LINKTITLE**|",
         {{"**LINKTITLE**", "POSTID**"}, {"**CHANGEPOSTID**", "251"}}},
        {"a value ending a token that starts before it",
         "product-1-ti<x>Answer-1",
         {{"<x>", "?"}, {"Answer-1", "tle"}, {"product-1-title", "Named"}}},
        {"tokens far apart",
         "H1-title." + far + "product-5-title" + far + "**DOMAINONLY**",
         {{"**DOMAINONLY**", "https://example.com"}, {"product-5-title", "Five"}, {"H1-title.", "One"}}},
        {"a token that is no token of a page",
         "alpha beta alpha" + far + "alpha",
         {{"alpha", "gamma"}, {"beta", "alpha"}, {"gamma", ""}}},
        {"an empty value and a value made of the token",
         "image-1-small|image-1-small|ww300-1",
         {{"image-1-small", "image-1-small"}, {"ww300-1", ""}, {"image-1-small", "a.jpg"}}},
        {"overlapping stars", "***CHANGEPOSTID***DOMAINONLY**", {{"**CHANGEPOSTID**", "7"}, {"**DOMAINONLY**", "d"}}},
    };
    expect_same_as_whole_text(cases, false);
}

// The same with values written for their place: the stretch must know whether it starts inside a CDATA
// section or a comment from the text before it, also after it has grown over a marker.
TEST(PageText, ValuesForTheirPlaceSameAsInTheWholeText)
{
    const std::string far(200000, 'x');
    const std::vector<ReplacementCase> cases = {
        {"a section opened far before the stretch",
         "<![CDATA[" + far + "H1-title.]]>product-1-title",
         {{"H1-title.", "a]]>&b"}, {"product-1-title", "a]]>&b"}}},
        {"a section closed far before the stretch",
         "<![CDATA[x]]>" + far + "H1-title.<![CDATA[product-1-title]]>",
         {{"H1-title.", "<&>"}, {"product-1-title", "<]]>>"}}},
        {"a comment before the stretch", "<!--" + far + "<![CDATA[ -->H1-title.", {{"H1-title.", "<"}}},
        {"the stretch grows back into a section's opening",
         far + "<![CDATA[H1-paragraphparagraph-1]]>",
         {{"paragraph-1", "]]>"}, {"H1-paragraph", "&"}}},
        {"the stretch grows back over a section's end",
         far + "<![CDATA[a]]>H1-title.]]>",
         {{"H1-title.", "Answer-1"}, {"Answer-1", "&"}}},
        {"a value that makes a token with the text beside it",
         "<![CDATA[H1-title.-make]]>product-1-make",
         {{"H1-title.", "product-1"}, {"product-1-make", "<&"}}},
        {"a token outside the vocabulary", "<![CDATA[alpha]]>alpha", {{"alpha", "]]><"}}},
        {"an attribute opened far before the stretch",
         "<![CDATA[<img alt=\"" + far + "H1-title.\" title='product-1-title'>H1-title.]]>",
         {{"H1-title.", "6.9\" <x>"}, {"product-1-title", "it's"}}},
    };
    expect_same_as_whole_text(cases, true);
    EXPECT_EQ(
        replace_all_xml("<![CDATA[t]]>t<!--t-->t<![CDATA[t", "t", "]]><&"),
        "<![CDATA[]]]]><![CDATA[><&]]>]]&gt;&lt;&amp;<!--]]&gt;&lt;&amp;-->]]&gt;&lt;&amp;<![CDATA[]]]]><![CDATA[><&");
}

} // namespace
} // namespace qf

namespace qf {
namespace {

ProductFactsRow row(std::string name, std::string link, std::string brand, std::vector<std::string> details)
{
    return ProductFactsRow{std::move(name), std::move(link), std::move(brand), std::move(details)};
}

TEST(FactsTable, Cases)
{
    const std::string head = "<!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
                             "review-facts\"><table><thead><tr><th>Product</th><th>Brand</th>";
    const std::string link_open =
        "<a href=\"https://amzn.to/a\" rel=\"nofollow sponsored noopener\" target=\"_blank\">";
    struct Case
    {
        const char* what;
        std::array<ProductFactsRow, 5> products;
        std::string table;
    };
    const Case cases[] = {
        {"no facts: nothing", {}, ""},
        {"one product, no shared label",
         {row("Strainer", "https://amzn.to/a", "Brand: WMF", {"Colour: Silver"})},
         head + "</tr></thead><tbody><tr><td>" + link_open +
             "Strainer</a></td><td>Brand: WMF</td></tr></tbody></table></figure>\n<!-- /wp:table -->"},
        {"a label two products share is a column; one that only one has is not; an empty cell for the one without",
         {row("A", "https://amzn.to/a", "Brand: A", {"Farbe: Rot", "Gewicht: 3 g"}),
          row("B", "", "Brand: B", {"Gewicht: 4 g", "Farbe: Blau"}), row("C", "", "Brand: C", {"Größe: L"})},
         head + "<th>Farbe</th><th>Gewicht</th></tr></thead><tbody><tr><td>" + link_open +
             "A</a></td><td>Brand: A</td><td>Rot</td><td>3 g</td></tr><tr><td>B</td><td>Brand: B</td><td>Blau</td>"
             "<td>4 g</td></tr><tr><td>C</td><td>Brand: C</td><td></td><td></td></tr></tbody></table></figure>\n<!-- "
             "/wp:table -->"},
        {"three shared labels at most, in the order they first appear",
         {row("A", "", "", {"L1: a", "L2: b", "L3: c", "L4: d"}),
          row("B", "", "", {"L4: d", "L3: c", "L2: b", "L1: a"})},
         head + "<th>L1</th><th>L2</th><th>L3</th></tr></thead><tbody><tr><td>A</td><td></td><td>a</td><td>b</td>"
                "<td>c</td></tr><tr><td>B</td><td></td><td>a</td><td>b</td><td>c</td></tr></tbody></table></"
                "figure>\n<!-- /wp:table -->"},
        {"every value escaped for HTML",
         {row("M&M's <Bucket>", "https://amzn.to/a?x=\"1\"&y", "Brand: M&M'S <b>", {"Size \"XL\": <5> & more"}),
          row("B", "", "", {"Size \"XL\": 6"})},
         head + "<th>Size &quot;XL&quot;</th></tr></thead><tbody><tr><td><a "
                "href=\"https://amzn.to/a?x=&quot;1&quot;&amp;y\" "
                "rel=\"nofollow sponsored noopener\" target=\"_blank\">M&amp;M's &lt;Bucket&gt;</a></td><td>Brand: "
                "M&amp;M'S "
                "&lt;b&gt;</td><td>&lt;5&gt; &amp; "
                "more</td></tr><tr><td>B</td><td></td><td>6</td></tr></tbody></table></figure>\n<!-- /wp:table -->"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(facts_table(c.products), c.table) << c.what;
    }
}

// The token from the page's files: each name the shortened title as one line (the completion API's escaped
// line breaks are blanks; without a reply, the product's own title), linked with its short link; empty with
// the setting off or without facts. In a CDATA section, as the shipped template has it, the markup goes in as
// it is.
TEST(FactsTable, TheTokenFromThePagesFiles)
{
    auto fill = [](bool on, bool with_facts) {
        test::AssemblyPage page;
        page.assembler.set_options([on] {
            PageOptions options;
            options.product_facts = on;
            return options;
        });
        page.write_template("<![CDATA[<p>before</p>**FACTS-TABLE**<p>after</p>]]>");
        page.write_output({"pshorttitle0=\\n\\nQuiet Buds\\n", ""});
        page.write_details(
            {"pdtitle0=Quiet", "palinky0=https://amzn.to/q", "pdtitle1=Loud", "palinky1=https://amzn.to/l"});
        if (with_facts) {
            write_lines(page.page_folder / "product-facts.txt",
                        {"pftitle0=Quiet Buds Pro", "pfbrand0=Brand: Q", "pftitle1=Loud Box 2", "pfbrand1=Brand: L"});
        }
        page.assembler.fill_page_template(page.page_folder);
        return page.assembler.page_text();
    };
    const std::string link = "\" rel=\"nofollow sponsored noopener\" target=\"_blank\">";
    EXPECT_EQ(
        fill(true, true),
        "<![CDATA[<p>before</p><!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
        "review-facts\"><table><thead><tr><th>Product</th><th>Brand</th>"
        "</tr></thead><tbody><tr><td><a href=\"https://amzn.to/q" +
            link + "Quiet Buds</a></td><td>Brand: Q</td></tr><tr><td><a href=\"https://amzn.to/l" + link +
            "Loud Box 2</a></td><td>Brand: L</td></tr></tbody></table></figure>\n<!-- /wp:table --><p>after</p>]]>");
    EXPECT_EQ(fill(false, true), "<![CDATA[<p>before</p><p>after</p>]]>");
    EXPECT_EQ(fill(true, false), "<![CDATA[<p>before</p><p>after</p>]]>");
}

} // namespace
} // namespace qf
