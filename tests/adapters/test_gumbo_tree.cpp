/*
 * Parses markup with GumboTree and checks the resulting HtmlDocument, a flat list of nodes linked
 * by parent and child indexes. shape() turns such a document into one line of text and checks the
 * index links on the way, so the table of cases tests structure and links at once. Deep nesting is
 * checked on the node list itself, because shape() calls itself once per level.
 */
#include "adapters/gumbo/gumbo_tree.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

// The document as one line: elements as name[attributes](children), text as "text"; the root first.
std::string shape(const HtmlDocument& document, std::size_t node = 0)
{
    const HtmlNode& n = document.nodes.at(node);
    if (n.is_text()) {
        // Quotes inside the text are not escaped, so a script's own quotes show up between the
        // outer ones.
        return "\"" + n.text + "\"";
    }
    std::string out = n.name;
    if (!n.attributes.empty()) {
        out += "[";
        for (const auto& [key, value] : n.attributes) {
            out += key + "=" + value + ";";
        }
        out += "]";
    }
    out += "(";
    for (const std::size_t child : n.children) {
        EXPECT_EQ(document.nodes.at(child).parent, node);
        EXPECT_GT(child, node) << "children come after their parent, in document order";
        out += shape(document, child);
    }
    return out + ")";
}

TEST(GumboTree, TheDocumentAsABrowserBuildsIt)
{
    const GumboTree tree;
    struct Case
    {
        const char* what;
        const char* markup;
        const char* shape;
    };
    const Case cases[] = {
        {"a body fragment gets its html, head and body; references decoded in text and attributes",
         "<div id=\"a\" class='x y'>M&amp;M&#39;s <b>b</b></div><!-- gone -->",
         "html(head()body(div[id=a;class=x y;](\"M&M's \"b(\"b\"))))"},
        {"unclosed tags are closed where a browser closes them (an item ends a paragraph)", "<p>one<p>two<li>three",
         "html(head()body(p(\"one\")p(\"two\")li(\"three\")))"},
        {"the text of scripts and styles is kept as their text",
         "<script>var iframeContent = \"%3Cp%3E\";</script><style>b{}</style>",
         "html(head(script(\"var iframeContent = \"%3Cp%3E\";\")style(\"b{}\"))body())"},
        {"a title in the head stays there", "<html><head><title>T</title></head><body>B</body></html>",
         "html(head(title(\"T\"))body(\"B\"))"},
        {"an element gumbo does not know keeps its name", "<x-box data-v=1>k</x-box>",
         "html(head()body(x-box[data-v=1;](\"k\")))"},
        {"nothing at all", "", "html(head()body())"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape(tree.parse(c.markup)), c.shape) << c.what;
    }
    const HtmlDocument document = tree.parse("<span id=\"productTitle\">T</span>");
    // html, head, body, the span and its text make five nodes, numbered 0 to 4, so the span is
    // node 3. The assertion ends the test before that fixed index is used on a list of another
    // size.
    ASSERT_EQ(document.nodes.size(), 5u);
    EXPECT_EQ(document.nodes[3].attribute("id"), "productTitle");
    // A missing attribute gives nullopt, which is not the same as an empty value.
    EXPECT_EQ(document.nodes[3].attribute("class"), std::nullopt);
}

// Deeply nested markup is parsed, walked and freed without recursion.
TEST(GumboTree, DeepNestingAndJunk)
{
    const GumboTree tree;
    std::string deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "<div>";
    }
    const HtmlDocument document = tree.parse(deep + "x");
    EXPECT_GT(document.nodes.size(), 20000u);
    // The text stands inside the innermost div, so in document order it is the last node.
    EXPECT_EQ(document.nodes.back().text, "x");
    const std::string junk("\0\xff\xfe<a href=\"/\x80\x81\">\0<<<>>>", 20);
    EXPECT_FALSE(tree.parse(junk).nodes.empty());
}

} // namespace
} // namespace qf
