// The page assembly's Qt adapters on real files: picture sizes from QImageReader and the import
// file check on QXmlStreamReader. No application object is made, as in quillforge-inspect.

#include "adapters/qt/qt_picture_size.h"
#include "adapters/qt/qt_xml_check.h"
#include "core/assembly/pictures.h"
#include "core/files/line_file.h"

#include "support/pictures_on_disk.h"
#include "support/temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace qf {
namespace {

// Each case writes a JPEG of the given pixel size and compares the text fit_picture returns, which
// is width, an equals sign, then height. The target is not a side length: the same 500x500 picture
// gives 295 for target 300 and 127 for target 135. Proportions are kept, so 150x100 becomes
// 219=146. Small pictures grow (10x10 to 67=67) and large ones shrink (3000x3000 to 364=364).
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
        // The name carries only the pixel size, so the two 500x500 cases write to the same path
        // one after the other.
        const auto file = folder / ("image-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
        // A failed write has to end the test here, otherwise the comparison below would blame the
        // fitting for a missing file.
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
    // The explicit "PNG" matters: without a format QImage::save picks one from the suffix and
    // would write a real JPEG here.
    ASSERT_TRUE(png.save(QString::fromStdString((folder / "image-1.jpg").string()), "PNG"));
    const auto size = pictures.pixel_size(folder / "image-1.jpg");
    // Fatal on purpose, because the next lines dereference the optional.
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 40);
    EXPECT_EQ(size->height, 30);

    write_file_atomic(folder / "image-2.jpg", "<html>Robot check</html>");
    write_file_atomic(folder / "image-3.jpg", "");
    // The length of 10 is needed because the bytes contain a NUL; built from the pointer alone the
    // string would stop after four bytes. What is left is the start of a JPEG that ends before any
    // picture size.
    write_file_atomic(folder / "image-4.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    // The last name is never written, so a file that does not exist takes the same path as one
    // that holds no picture.
    for (const char* name : {"image-2.jpg", "image-3.jpg", "image-4.jpg", "missing.jpg"}) {
        EXPECT_FALSE(pictures.pixel_size(folder / name)) << name;
        // Without a size fit_picture gives an empty text, not a default size.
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
        // Read only for documents that are not well formed; the well-formed cases carry 0 here and
        // in the column.
        long long line;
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
        // A wrong verdict is already reported by the line above. This condition keeps the position
        // from being compared when there is no problem to read or when none was expected.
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
        // A std::string, since most documents are put together at run time from the shared
        // declaration and a body.
        std::string document;
        bool well_formed;
    };
    // Several cases come in pairs that differ by one detail. "]]>" is refused in plain text but
    // may be spelled across two CDATA sections, as in "]]]]><![CDATA[>". The prefix p is good on
    // the element that declares it and refused once the declaring element has closed. A blank is
    // allowed in "</rss >" but not in "</ rss>". A comment may follow the root element, while text
    // or a second root may not.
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
        // Only the verdict is compared here, not the position; the document itself is printed to
        // identify the failing case.
        EXPECT_EQ(!check.first_problem(c.document).has_value(), c.well_formed) << c.document;
    }
}

} // namespace
} // namespace qf
