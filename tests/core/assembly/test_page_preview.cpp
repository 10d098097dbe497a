#include "core/assembly/page_preview.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

const std::string Folder = "https://example.com/wp-content/uploads/2024/04/";

// Title and content go in unescaped, so content with "]]>" must arrive already split over two
// sections. The channel has a title of its own before the item's, which catches a reader that
// takes the first title it meets.
std::string import_file(const std::string& title, const std::string& content)
{
    return "<rss><channel><title>Reviews</title>\n<item>\n<title><![CDATA[" + title +
           "]]></title>\n<content:encoded><![CDATA[" + content + "]]></content:encoded>\n</item></channel></rss>\n";
}

TEST(PagePreview, TitleAsHeadingContentWithPicturesFromTheBaseFolder)
{
    const auto preview = page_preview(
        import_file("Best <Bluetooth> Headphones & more",
                    "<p>Intro</p><img src=\"" + Folder + "1035-0.jpg\"><a href=\"https://amzn.to/x\">Check</a>"),
        Folder);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, "Best <Bluetooth> Headphones & more");
    EXPECT_NE(preview->html.find("<h1>Best &lt;Bluetooth&gt; Headphones &amp; more</h1>\n<p>Intro</p>"),
              std::string::npos);
    EXPECT_NE(preview->html.find("<img src=\"1035-0.jpg\">"), std::string::npos);
    EXPECT_NE(preview->html.find("<a href=\"https://amzn.to/x\">"), std::string::npos) << "links stay";
    EXPECT_NE(preview->html.find("default-src 'none'; img-src file: data:"), std::string::npos);
    // The folder must be gone everywhere in the HTML, not just from the picture's address.
    EXPECT_EQ(preview->html.find(Folder), std::string::npos);
}

TEST(PagePreview, ReadsWhatTheImportFileHolds)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::string folder;
        // nullopt means that no preview may come back; otherwise a fragment its HTML must contain.
        std::optional<std::string> content_has;
    };
    const std::vector<Case> cases = {
        {"no item", "<rss><channel><title><![CDATA[x]]></title></channel></rss>", Folder, std::nullopt},
        {"no content", "<rss><item><title><![CDATA[x]]></title></item></rss>", Folder, std::nullopt},
        {"content not closed", "<rss><item><content:encoded><![CDATA[<p>a</p>", Folder, std::nullopt},
        {"a ]]> split in two sections", import_file("t", "a ]]]]><![CDATA[> b"), Folder, "a ]]> b"},
        {"no picture folder keeps the addresses", import_file("t", "<img src=\"" + Folder + "a.jpg\">"), "",
         "<img src=\"" + Folder + "a.jpg\">"},
        {"the channel's title is not the page's", import_file("", "<p>x</p>"), Folder, "<h1></h1>\n<p>x</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = page_preview(c.file, c.folder);
        // An ASSERT, because the dereference of content_has below relies on both being set
        // together.
        ASSERT_EQ(preview.has_value(), c.content_has.has_value());
        if (preview) {
            EXPECT_NE(preview->html.find(*c.content_has), std::string::npos) << preview->html;
        }
    }
}

// A title is text in the preview: markup in it can neither end the title element nor start an element.
TEST(PagePreview, EscapesEveryHtmlSpecialCharacterOfTheTitle)
{
    const auto preview = page_preview(import_file("a&b<c>d\"e'f</title><script>", "<p>x</p>"), Folder);
    ASSERT_TRUE(preview);
    const std::string shown = "a&amp;b&lt;c&gt;d&quot;e'f&lt;/title&gt;&lt;script&gt;";
    EXPECT_NE(preview->html.find("<title>" + shown + "</title>"), std::string::npos) << preview->html;
    EXPECT_NE(preview->html.find("<h1>" + shown + "</h1>"), std::string::npos) << preview->html;
    EXPECT_EQ(preview->html.find("<script"), std::string::npos);
}

} // namespace
} // namespace qf
