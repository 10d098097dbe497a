// The system's character set converter (the C library's iconv) on the encodings templates are saved in,
// and the page made from such a template.

#include "adapters/iconv/iconv_text_decoder.h"
#include "core/files/line_file.h"

#include "fakes/fake_text_decoder.h"
#include "support/assembly_page.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(IconvTextDecoder, ReadsTheNamedEncodingOrSaysWhereItStops)
{
    const struct
    {
        const char* what;
        std::string bytes;
        std::string encoding;
        // False for a name the converter refuses, be it unknown, empty or with an option behind
        // it; utf8 is then nullopt too.
        bool known;
        // Empty input converts to an empty text, while nullopt means that no conversion came
        // about.
        std::optional<std::string> utf8;
        // Counted from 0 and set at the lead byte of the character that fails: in "ab\x81\x20"
        // that is 2, although the byte at 3 is the one that does not fit.
        std::size_t first_bad_byte;
    } cases[] = {
        {"the euro sign of Latin-9", "5 \xA4", "ISO-8859-15", true, "5 \xE2\x82\xAC", 0},
        {"letter case of the name is no matter", "\xBD", "iso-8859-15", true, "\xC5\x93", 0},
        {"Shift_JIS", "<p>\x93\xFA\x96\x7B</p>", "Shift_JIS", true, "<p>\xE6\x97\xA5\xE6\x9C\xAC</p>", 0},
        {"a stateful encoding ends in its first state", "\x1B$B\x46\x7C\x4B\x5C\x1B(B!", "ISO-2022-JP", true,
         "\xE6\x97\xA5\xE6\x9C\xAC!", 0},
        {"KOI8-R", "\xF0\xD2\xC9", "KOI8-R", true, "\xD0\x9F\xD1\x80\xD0\xB8", 0},
        {"nothing to read", "", "Shift_JIS", true, "", 0},
        {"a lead byte without its second byte inside", "ab\x81\x20", "Shift_JIS", true, std::nullopt, 2},
        {"a lead byte cut at the end", "abc\x93", "Shift_JIS", true, std::nullopt, 3},
        {"a name the converter has not", "abc", "x-no-such-code", false, std::nullopt, 0},
        {"a converter option is no name", "abc", "UTF-8//IGNORE", false, std::nullopt, 0},
        {"a blank is no name", "abc", "ISO 8859-15", false, std::nullopt, 0},
        {"an empty name", "abc", "", false, std::nullopt, 0},
    };
    const IconvTextDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText decoded = decoder.to_utf8(c.bytes, c.encoding);
        EXPECT_EQ(decoded.known_encoding, c.known);
        EXPECT_EQ(decoded.utf8, c.utf8);
        // The offset is compared for a known encoding whose text could not be read; the 0 in the
        // other rows is a filler.
        if (c.known && !c.utf8) {
            EXPECT_EQ(decoded.first_bad_byte, c.first_bad_byte);
        }
    }
}

// The unit tests' converter reads ISO-8859-15 as the system's does, every byte of it.
TEST(IconvTextDecoder, TheFakeReadsLatin9AsTheSystemDoes)
{
    std::string every_byte;
    // The counter is an int because an unsigned char never reaches 256 and the loop would not end.
    // Latin-9 has one byte per character, so these 256 bytes, zero included, are its whole table.
    for (int b = 0; b < 256; ++b) {
        every_byte += static_cast<char>(b);
    }
    const IconvTextDecoder real;
    const test::FakeTextDecoder fake;
    EXPECT_EQ(fake.to_utf8(every_byte, "ISO-8859-15").utf8, real.to_utf8(every_byte, "ISO-8859-15").utf8);
    EXPECT_FALSE(real.to_utf8("a", "x-no-such-code").known_encoding);
    EXPECT_FALSE(fake.to_utf8("a", "x-no-such-code").known_encoding);
}

// A Japanese template saved in Shift_JIS, saying so: the page is UTF-8, says so, and shows its letters.
TEST(IconvTextDecoder, AShiftJisTemplateGivesAUtf8Page)
{
    test::AssemblyPage page;
    const IconvTextDecoder decoder;
    // The decoder is the real converter, so the template's bytes go through iconv; the other parts
    // are the test page's.
    PageAssembler assembler{
        PageAssemblyParts{page.form, page.log, page.clock, page.session, page.pictures, page.xml_check, decoder}};
    page.write_template("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<item><title>H1-title.</title>"
                        "<p>\x93\xFA\x96\x7B H1-paragraph</p></item>\n");
    page.write_output({"H1-title=Kopfh\xC3\xB6rer", "H1-paragraph=\xE2\x82\xAC 20"});
    EXPECT_FALSE(assembler.template_problem().has_value());
    assembler.fill_page_template(page.page_folder);
    assembler.finish_page(1, page.page_folder, page.final_folder);
    // The declaration names UTF-8 to match the converted bytes, and the line ends went from \n to
    // \r\n. The dot behind H1-title went with the placeholder, while H1-paragraph is replaced
    // without one.
    EXPECT_EQ(read_file(page.page_folder / "awebpage_to_load.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<item><title>Kopfh\xC3\xB6rer</title>"
              "<p>\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC 20</p></item>\r\n");

    // A stray byte that is not Shift_JIS: refused, naming its line.
    page.write_template("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<item>\n<p>\x93\xFA\x81\x20</p></item>\n");
    EXPECT_EQ(assembler.template_problem().value_or(""),
              "template-1.xml names the encoding Shift_JIS, but line 3 holds bytes that are not Shift_JIS. Save it in "
              "the encoding it names, or as UTF-8.");
}

} // namespace
} // namespace qf
