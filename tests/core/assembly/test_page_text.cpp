#include "core/assembly/page_text.h"
#include "core/text/strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace qf {
namespace {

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

// `item` `count` times, one blank between each two.
std::string repeated(std::string_view item, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text.append(i == 0 ? "" : " ").append(item);
    }
    return text;
}

// Values that hold their own token double the page at every pass, here inside one tag that never closes and
// inside one quoted attribute: every occurrence is written for where it stands, the quote opened before the
// stretch included. Each pass reads the page once: sixteen passes over a page that ends near two
// megabytes take milliseconds (read back from each occurrence to its tag's start, they would take a quarter
// of an hour).
TEST(PageText, ValuesHoldingTheirOwnTokenInsideATagAreWrittenForTheirPlaceAtEveryPass)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string last_value;
        std::string expected; // after the doubling passes and the last value
    };
    constexpr int Passes = 16;
    const std::size_t n = std::size_t{1} << Passes;
    const Case cases[] = {
        {"a tag that never closes", "<p>H1-par<product-1-make product-1-make", "\"6'&",
         "<p>H1-par<" + repeated("\"6'&amp;", 2 * n)},
        {"a single-quoted attribute opened before the first token, and the text after the tag",
         "<img src=\"a.jpg\" alt='It\"s product-1-make'>product-1-make", "6'\"&",
         "<img src=\"a.jpg\" alt='It\"s " + repeated("6&#39;\"&amp;", n) + "'>" + repeated("6'\"&amp;", n)},
    };
    for (const auto& c : cases) {
        PageText page;
        page.assign(c.text);
        std::string whole = c.text;
        for (int pass = 0; pass < Passes; ++pass) {
            page.replace_token("product-1-make", "product-1-make product-1-make", true);
            whole = replace_all_xml(std::move(whole), "product-1-make", "product-1-make product-1-make");
        }
        page.replace_token("product-1-make", c.last_value, true);
        whole = replace_all_xml(std::move(whole), "product-1-make", c.last_value);
        EXPECT_EQ(page.text(), c.expected) << c.what;
        EXPECT_EQ(whole, c.expected) << c.what;
    }
}

} // namespace
} // namespace qf
