// The page assembly's Qt adapters on real files: picture sizes from QImageReader and the import
// file check on QXmlStreamReader. No application object is made, as in quillforge-inspect.

#include "adapters/qt/qt_picture_composer.h"
#include "adapters/qt/qt_picture_size.h"
#include "adapters/qt/qt_xml_check.h"
#include "adapters/qt/qt_xml_reader.h"
#include "core/assembly/pictures.h"
#include "core/files/line_file.h"
#include "core/publish/page_publisher.h"

#include "fakes/fake_xml_reader.h"
#include "support/page_import.h"
#include "support/pictures_on_disk.h"
#include "support/temp_folder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace qf {
namespace {

// Each case writes a JPEG of the given size and expects fit_picture's "width=height" text. The
// proportions hold: 150 by 100 with a target of 135 gives 219=146, and 146 x 1.5 is 219. A result
// can exceed the picture, as 10 by 10 giving 67=67 shows.
TEST(QtPictureSize, FitsRealPicturesByTheirHeaderSize)
{
    struct Case
    {
        int width;
        int height;
        long long target;
        const char* fitted;
    };
    const Case cases[] = {
        {500, 500, 300, "295=295"}, {500, 500, 135, "127=127"},   {150, 100, 135, "219=146"},
        {400, 300, 300, "400=300"}, {3000, 3000, 135, "364=364"}, {10, 10, 300, "67=67"},
    };
    test::TempFolder folder;
    const QtPictureSize pictures;
    for (const auto& c : cases) {
        const auto file = folder / ("image-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
        ASSERT_TRUE(test::write_jpeg(file, c.width, c.height));
        EXPECT_EQ(fit_picture(pictures, file, c.target), c.fitted) << file;
    }
}

TEST(QtPictureSize, WhatIsNotAPicture)
{
    test::TempFolder folder;
    const QtPictureSize pictures;
    // A PNG saved under a .jpg name is still measured: the downloads are named .jpg whatever they hold.
    QImage png(40, 30, QImage::Format_RGB32);
    png.fill(Qt::white);
    // The format is named because save() would otherwise choose it from the .jpg suffix.
    ASSERT_TRUE(png.save(QString::fromStdString((folder / "image-1.jpg").string()), "PNG"));
    const auto size = pictures.pixel_size(folder / "image-1.jpg");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 40);
    EXPECT_EQ(size->height, 30);

    write_file_atomic(folder / "image-2.jpg", "<html>Robot check</html>");
    write_file_atomic(folder / "image-3.jpg", "");
    // The length is given because the fifth byte is zero: without it the string would end after
    // four bytes.
    write_file_atomic(folder / "image-4.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    // For these and for a file that is not there, the size is empty and fit_picture answers with
    // an empty string instead of failing.
    for (const char* name : {"image-2.jpg", "image-3.jpg", "image-4.jpg", "missing.jpg"}) {
        EXPECT_FALSE(pictures.pixel_size(folder / name)) << name;
        EXPECT_EQ(fit_picture(pictures, folder / name, 135), "") << name;
    }
}

TEST(QtXmlCheck, WellFormedOrTheFirstProblemWithLineAndColumn)
{
    struct Case
    {
        const char* name;
        const char* document;
        bool well_formed;
        long long line;
        // Characters of the line already read when the reader stopped. In "<title>Salt & Pepper"
        // the tag takes 7, "Salt " takes 5 and "&" is the 13th; the problem shows at the blank
        // after it, so 14. A file that breaks off right after a line break gives 0.
        long long column;
    };
    const Case cases[] = {
        {"an import file",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<rss xmlns:wp=\"urn:wp\">\r\n"
         "<wp:post_id>251</wp:post_id>\r\n</rss>\r\n",
         true, 0, 0},
        {"\"&\" and \"<\" inside CDATA", "<rss><c><![CDATA[Salt & <b>Pepper</b>]]></c></rss>", true, 0, 0},
        {"a bare \"&\" in text", "<rss>\n<title>Salt & Pepper</title>\n</rss>", false, 2, 14},
        {"a bare \"<\" in text", "<rss>\n<title>a < b</title>\n</rss>", false, 2, 11},
        {"an undeclared prefix", "<rss>\n<wp:post_id>1</wp:post_id>\n</rss>", false, 2, 12},
        {"a cut file", "<rss>\n<item>\n", false, 3, 0},
        {"an empty page", "", false, 1, 0},
    };
    const QtXmlCheck check;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = check.first_problem(c.document);
        EXPECT_EQ(!problem, c.well_formed);
        if (problem && !c.well_formed) {
            EXPECT_EQ(problem->line, c.line);
            EXPECT_EQ(problem->column, c.column);
            EXPECT_FALSE(problem->message.empty());
        }
    }
}

// Documents at the edges of well-formedness, with the verdict XML gives them: the check's one reader must
// give each the same.
TEST(QtXmlCheck, VerdictsOnTrickyDocuments)
{
    const char* const head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    struct Case
    {
        std::string document;
        bool well_formed;
    };
    // Several verdicts turn on one detail. XML predefines five entities, so &nbsp; is unknown;
    // &#xD800; and &#0; name no XML character; a prefix holds inside the element that declares it,
    // so p:c after </a> is refused; and the declaration must be the very first thing, so two
    // leading blanks spoil it.
    const Case cases[] = {
        {std::string(head) +
             "<rss xmlns:wp=\"urn:wp\" xmlns:content=\"urn:c\"><channel><item><wp:post_id>1</wp:post_id>"
             "<content:encoded><![CDATA[<p>a & b ]] > </p>]]></content:encoded></item></channel></rss>",
         true},
        {std::string(head) + "<rss><a x=\"1\" x=\"2\"/></rss>", false},
        {std::string(head) + "<rss><!-- a -- b --></rss>", false},
        {std::string(head) + "<rss><!-- fine - comment --></rss>", true},
        {std::string(head) + "<rss>text ]]> more</rss>", false},
        {std::string(head) + "<rss>&amp; &lt; &gt; &quot; &apos; &#65; &#x41;</rss>", true},
        {std::string(head) + "<rss>&nbsp;</rss>", false},
        {std::string(head) + "<rss>&#xD800;</rss>", false},
        {std::string(head) + "<rss>&#0;</rss>", false},
        {std::string(head) + "<rss>&#;</rss>", false},
        {std::string(head) + "<rss><a><b></a></b></rss>", false},
        {std::string(head) + "<rss><a x=1/></rss>", false},
        {std::string(head) + "<rss><a x=\"<\"/></rss>", false},
        {std::string(head) + "<rss><a x=\">\" y='single'/></rss>", true},
        {std::string(head) + "<rss/><rss/>", false},
        {std::string(head) + "<rss/>text", false},
        {std::string(head) + "<rss/><!-- after -->\n", true},
        {std::string(head) + "<1a/>", false},
        {std::string(head) + "<rss></rss >", true},
        {std::string(head) + "<rss></ rss>", false},
        {std::string(head) + "<rss><?pi data?></rss>", true},
        {std::string(head) + "<rss><a xmlns:p=\"urn:p\"><p:b/></a><p:c/></rss>", false},
        {std::string(head) + "<rss><p:b xmlns:p=\"urn:p\"/></rss>", true},
        {std::string(head) + "<rss><![CDATA[never closed</rss>", false},
        {std::string(head) + "<rss><![CDATA[]]]]><![CDATA[>]]></rss>", true},
        {std::string(head) + "<rss xmlns:wp=\"\"><wp:a/></rss>", false},
        {std::string(head) + "<rss>\x01</rss>", false},
        {std::string(head) + "<rss>caf\xC3\xA9</rss>", true},
        {std::string(head) + "<rss>\xFF\xFE</rss>", false},
        {"<?xml version=\"1.1\" encoding=\"UTF-8\" ?><rss/>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><rss/>", true},
        {"  <?xml version=\"1.0\" ?><rss/>", false},
        {"<rss>", false},
        {"<!DOCTYPE rss><rss/>", true},
        {"<rss attr=\"a&amp;b\" other=\"&#10;\"/>", true},
        {"<rss attr=\"a&b\"/>", false},
    };
    const QtXmlCheck check;
    for (const auto& c : cases) {
        EXPECT_EQ(!check.first_problem(c.document).has_value(), c.well_formed) << c.document;
    }
}

// The tree the page import support scripts for the fake reader is the tree the real reader gives.
TEST(QtXmlReader, GivesThePageImportTree)
{
    struct Case
    {
        const char* name;
        std::string content;
        // No excerpt and an empty one are separate cases; the file builder and the tree builder
        // get the same value.
        std::optional<std::string> excerpt;
    };
    // Contents are given as they stand inside a CDATA section. A section cannot hold "]]>", so
    // "]]]]><![CDATA[>" ends it after "]]" and opens another that begins with ">"; read together
    // they give "]]>".
    const Case cases[] = {
        {"plain", "<p>Intro</p><img src=\"https://a.example/1-0.jpg\" />", std::nullopt},
        {"a ]]> split over two sections", "<p>a ]]]]><![CDATA[> b</p>", "x ]]]]><![CDATA[> y"},
        {"references stay as written in a section", "Salt &amp; pepper &#150; \"hot\"", "&lt;b&gt;"},
        {"line breaks and letters", "caf\xC3\xA9\n\xE2\x80\x94 \xF0\x9F\x8E\xA7", ""},
        {"empty", "", std::nullopt},
    };
    const QtXmlReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlRead read = reader.read(test::page_import_file(c.content, c.excerpt));
        // The streamed part is evaluated on failure alone, so problem is not dereferenced when the
        // read succeeds and leaves it empty.
        ASSERT_TRUE(read.root) << read.problem->message;
        EXPECT_FALSE(read.problem);
        EXPECT_EQ(*read.root, test::page_import_tree(c.content, c.excerpt));
    }
}

TEST(QtXmlReader, NamesTextsAndProblemsAsTheCheckSeesThem)
{
    const QtXmlReader reader;
    // One document covers several rules. References in attributes are resolved, "\r\n" reaches the
    // text as "\n", and the text of rss joins the pieces around its children: "one\n", "two" and
    // the section's "<three>", with the comment adding nothing.
    const XmlRead read = reader.read("<?xml version=\"1.0\"?>\r\n<rss a=\"x &amp; &quot;y&quot; &#233;\" wp:b='1'>"
                                     "one\r\n<wp:post_name>n&#150;&#x41;&lt;</wp:post_name>two<e/>"
                                     "<!-- no text --><![CDATA[<three>]]></rss>\n");
    ASSERT_TRUE(read.root) << read.problem->message;
    EXPECT_EQ(read.root->name, "rss");
    EXPECT_EQ(read.root->attribute("a"), "x & \"y\" \xC3\xA9");
    // The reader takes this name although wp is not declared, while QtXmlCheck reports an
    // undeclared prefix; the list of refused documents below has no such case.
    EXPECT_EQ(read.root->attribute("wp:b"), "1") << "an undeclared prefix is part of the name";
    EXPECT_EQ(read.root->attribute("c"), "");
    EXPECT_EQ(read.root->text, "one\ntwo<three>");
    ASSERT_EQ(read.root->children.size(), 2u);
    // A reference in XML names its code point: &#150; is the control code there, not a dash.
    EXPECT_EQ(read.root->child("wp:post_name")->text, "n\xC2\x96"
                                                      "A<");
    EXPECT_EQ(read.root->child("e")->text, "");
    // Lookup takes the full name with its prefix; no match gives null.
    EXPECT_EQ(read.root->child("post_name"), nullptr);

    const QtXmlCheck check;
    // Each of these must be refused by the reader and the check alike, at the same line and
    // column.
    for (const std::string bad :
         {"", "<rss>", "<rss>a & b</rss>", "<rss/><rss/>", "<rss>\n<a></b>\n</rss>", "<rss>&nbsp;</rss>", "text"}) {
        const XmlRead refused = reader.read(bad);
        EXPECT_FALSE(refused.root) << bad;
        ASSERT_TRUE(refused.problem) << bad;
        const auto checked = check.first_problem(bad);
        ASSERT_TRUE(checked) << bad;
        EXPECT_EQ(refused.problem->line, checked->line) << bad;
        EXPECT_EQ(refused.problem->column, checked->column) << bad;
        EXPECT_FALSE(refused.problem->message.empty()) << bad;
    }
}

// The publisher reads a page file the same through the real reader as through the fake scripted with the
// tree of that file.
TEST(QtXmlReader, APageReadForPublishingAsThroughTheFake)
{
    // Written as it stands in the file, with "]]>" split over two sections; after reading, the
    // content is expected to hold it whole again.
    const std::string content = "<p>a ]]]]><![CDATA[> b</p><img src=\"https://a.example/f/9-0.jpg\" />";
    test::TempFolder page;
    const std::string file = test::page_import_file(content, "Salt & pepper.");
    write_file_atomic(page / "awebpage_to_load.xml", file);
    write_file_atomic(page / "9-0.jpg", "JPEG");
    test::FakeXmlReader fake;
    // The fake finds its tree by the document's text, so the file on disk must hold this same
    // string.
    fake.documents[file] = test::page_import_tree(content, "Salt & pepper.");
    const auto real = read_page_for_publishing(page.path(), QtXmlReader{});
    const auto scripted = read_page_for_publishing(page.path(), fake);
    ASSERT_TRUE(real);
    ASSERT_TRUE(scripted);
    // Pointers to both results, so the real and the scripted read pass through one set of
    // expectations.
    for (const auto* read : {&*real, &*scripted}) {
        EXPECT_EQ(read->title, "Best Pots & Pans");
        EXPECT_EQ(read->content, "<p>a ]]> b</p><img src=\"https://a.example/f/9-0.jpg\" />");
        EXPECT_EQ(read->excerpt, "Salt & pepper.");
        EXPECT_EQ(read->slug, "Best-Pots-&-Pans");
        EXPECT_EQ(read->categories, std::vector<std::string>{"Reviews"});
        EXPECT_EQ(read->tags, std::vector<std::string>{"Kitchen & Home"});
        EXPECT_EQ(read->pictures, std::vector<std::string>{"9-0.jpg"});
    }

    // A bare "&" outside a section: the reason names where the file stops being XML.
    write_file_atomic(page / "awebpage_to_load.xml", "<rss><channel>\n<item><title>Pots & Pans</title>");
    std::string why;
    EXPECT_FALSE(read_page_for_publishing(page.path(), QtXmlReader{}, &why));
    EXPECT_NE(why.find("is not well-formed XML (line 2, column "), std::string::npos) << why;
}

} // namespace
} // namespace qf

namespace qf {
namespace {

// The encoded bytes of a picture of one colour.
std::string picture_bytes(int width, int height, Qt::GlobalColor colour, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The bounding box of the pixels near `colour` in `image`.
QRect area_of(const QImage& image, QColor colour)
{
    // Starts as a null rectangle, which united() ignores, so the first matching pixel becomes the
    // box; with no match the box stays null and its width is 0.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // JPEG shifts colours a little, so each channel may be up to 39 off. White stays far
            // outside for both red and blue: its green is 255 against 0.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

// The wide picture on real pictures: a JPEG of the size asked for on white, each picture centred in its column,
// a small one drawn at its own size, a large one made smaller to fit, one that is no picture left out.
TEST(QtPictureComposer, PutsPicturesSideBySideOnWhiteNeverLargerThanTheyAre)
{
    const QtPictureComposer composer;
    const auto made = composer.side_by_side(
        {picture_bytes(200, 100, Qt::red), "not a picture", picture_bytes(2000, 1500, Qt::blue, "JPG")}, 1200, 630);
    ASSERT_TRUE(made);
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(*made), "JPG")) << "a JPEG";
    EXPECT_EQ(image.size(), QSize(1200, 630));
    // The corners and a point near the top between the columns lie outside both pictures. The
    // bound is 245, not 255, because JPEG is not exact.
    for (const QPoint corner : {QPoint(2, 2), QPoint(1197, 2), QPoint(2, 627), QPoint(1197, 627), QPoint(600, 20)}) {
        EXPECT_GT(image.pixelColor(corner).lightness(), 245) << corner.x() << "," << corner.y();
    }
    // Two pictures read: two columns of 600.
    const QRect red = area_of(image, Qt::red);
    // The red picture keeps its 200 by 100 and sits in the middle of the column from 0 to 600, at
    // 300, and of the height, at 630 / 2 = 315. Had the unreadable entry kept a column, there
    // would be three of 400 and the centre would be at 200.
    EXPECT_NEAR(red.width(), 200, 2);
    EXPECT_NEAR(red.height(), 100, 2);
    EXPECT_NEAR(red.center().x(), 300, 2);
    EXPECT_NEAR(red.center().y(), 315, 2);
    const QRect blue = area_of(image, Qt::blue);
    // 2000 by 1500 is 4 to 3, and the column's width is the limit: the picture takes 600 less a
    // margin on each side, three quarters of that in height, and centres at 600 + 300 = 900.
    EXPECT_NEAR(blue.width(), 600 - 2 * QtPictureComposer::Margin, 2);
    EXPECT_NEAR(blue.height(), (600 - 2 * QtPictureComposer::Margin) * 3 / 4, 2);
    EXPECT_NEAR(blue.center().x(), 900, 2);

    // With nothing readable there is no result at all, not a blank white picture.
    EXPECT_FALSE(composer.side_by_side({"not a picture"}, 1200, 630));
    EXPECT_FALSE(composer.side_by_side({}, 1200, 630));
}

} // namespace
} // namespace qf
