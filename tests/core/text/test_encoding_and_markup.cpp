#include "core/text/encoding.h"
#include "core/text/markup.h"

#include "core/files/line_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(Utf8, WellFormedOrNot)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    // The bad sequences are each wrong for another reason: C0 AF spells "/" (2F) in two bytes
    // where one is enough, ED A0 80 is the surrogate D800, F4 90 80 80 is 110000, one past the
    // last code point, and C3 announces a second byte that never comes.
    const Case cases[] = {
        {"ASCII", "plain text", true},
        {"two, three and four bytes", "K\xC3\xB6pfe \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xA7", true},
        {"Windows-1252 umlaut", "Kopfh\xF6rer", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short at the end", "caf\xC3", false},
        {"lone continuation byte", "\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_utf8(c.bytes), c.utf8) << c.what;
    }
}

TEST(Utf8, EightBitTextIsReadAsWindows1252)
{
    // F6 alone is no UTF-8, so the whole text is taken as Windows-1252: 93 becomes U+201C (E2 80
    // 9C) and 80 becomes U+20AC. The literal is split before "e" because a hex escape takes in
    // every hex digit that follows it.
    EXPECT_EQ(utf8_text("Kopfh\xF6rer \x93Gr\xF6\xDF"
                        "e\x94 \x96 5\x80 \x85"),
              "Kopfh\xC3\xB6rer \xE2\x80\x9CGr\xC3\xB6\xC3\x9F"
              "e\xE2\x80\x9D \xE2\x80\x93 5\xE2\x82\xAC \xE2\x80\xA6");
    const std::string utf8 = "Kopfh\xC3\xB6rer \xE2\x80\x94 \xF0\x9F\x8E\xA7";
    EXPECT_EQ(utf8_text(utf8), utf8) << "UTF-8 stays as it is";

    std::string text;
    // The surrogate is given as a number because a character literal cannot name one. It and code
    // 0 each append U+FFFD (EF BF BD), which is why the expected text ends in that triple twice.
    for (const char32_t code : {U'A', U'\u00DF', U'\u015E', U'\u65E5', U'\U0001F3A7', char32_t{0xD800}, char32_t{0}}) {
        append_utf8(text, code);
    }
    EXPECT_EQ(text, "A\xC3\x9F\xC5\x9E\xE6\x97\xA5\xF0\x9F\x8E\xA7\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A byte of an 8-bit file and the character reference of the same number name the same letter: the
// letters of Windows-1252 (the euro sign, the dashes, the curly quotes), and the control code of that
// number for the five bytes the code page leaves undefined.
TEST(Utf8, BytesAndReferencesOfTheHighControlRangeAgree)
{
    const std::pair<unsigned char, std::string> letters[] = {
        {0x80, "\xE2\x82\xAC"}, {0x81, "\xC2\x81"},     {0x8D, "\xC2\x8D"},     {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"},
        {0x93, "\xE2\x80\x9C"}, {0x96, "\xE2\x80\x93"}, {0x97, "\xE2\x80\x94"}, {0x9D, "\xC2\x9D"}, {0x9F, "\xC5\xB8"},
    };
    for (const auto& [byte, utf8] : letters) {
        EXPECT_EQ(windows_1252_to_utf8(std::string(1, static_cast<char>(byte))), utf8) << int{byte};
    }
    for (unsigned code = 0x80; code < 0xA0; ++code) {
        const std::string byte(1, static_cast<char>(code));
        EXPECT_EQ(decode_html_entities("&#" + std::to_string(code) + ";"), windows_1252_to_utf8(byte)) << code;
    }
    EXPECT_EQ(windows_1252_code(0x41), U'A');
    EXPECT_EQ(windows_1252_code(0xA0), char32_t{0xA0}) << "above the range, the byte is its Latin-1 letter";
}

// A working file saved by an editor in the old code page, or with a byte order mark, keeps its letters.
TEST(Utf8, WorkingFileLinesInEitherEncoding)
{
    test::TempFolder folder;
    // The second line is Windows-1252 and the third UTF-8, so the encoding has to be judged line
    // by line. Judged as a whole, the lone F6 would make the file invalid UTF-8 and the third line
    // would be garbled.
    ASSERT_TRUE(write_file_atomic(folder / "prefs.txt", "\xEF\xBB\xBF-Check price here\r\n-Kopfh\xF6rer\r\n"
                                                        "-Kopfh\xC3\xB6rer \xE6\x97\xA5\xE6\x9C\xAC\r\n"));
    EXPECT_EQ(read_lines(folder / "prefs.txt"),
              (std::vector<std::string>{"-Check price here", "-Kopfh\xC3\xB6rer",
                                        "-Kopfh\xC3\xB6rer \xE6\x97\xA5\xE6\x9C\xAC"}));
}

TEST(HtmlText, EntitiesAndReferencesDecoded)
{
    struct Case
    {
        const char* markup;
        const char* text;
    };
    const Case cases[] = {
        {"15 St&uuml;ck gro&szlig;e Schalen f&uuml;r Schildkr&ouml;ten", "15 St\xC3\xBC"
                                                                         "ck gro\xC3\x9F"
                                                                         "e Schalen "
                                                                         "f\xC3\xBCr Schildkr\xC3\xB6ten"},
        {"M&amp;M&#39;s", "M&M's"},
        {"6.9&#x27;&#x27;", "6.9''"},
        {"Pa&#x15F;abah\xC3\xA7"
         "e &#x15E;arap",
         "Pa\xC5\x9F"
         "abah\xC3\xA7"
         "e \xC5\x9E"
         "arap"},
        {"Vanille &ndash; Crash&trade; &hellip; &euro;", "Vanille \xE2\x80\x93 Crash\xE2\x84\xA2 \xE2\x80\xA6 "
                                                         "\xE2\x82\xAC"},
        {"&#128; and &#150;: Windows-1252 as browsers read them", "\xE2\x82\xAC and \xE2\x80\x93: Windows-1252 as "
                                                                  "browsers read them"},
        {"&#128512; &#x1F3A7;", "\xF0\x9F\x98\x80 \xF0\x9F\x8E\xA7"},
        {"&#0; &#xD800; &#99999999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
        {"&unknown; & alone &; &# &#x; AT&T", "&unknown; & alone &; &# &#x; AT&T"},
        {"&AMP; stays, &Auml; is capital", "&AMP; stays, \xC3\x84 is capital"},
        {"5&nbsp;W", "5\xC2\xA0W"},
        {"&#039; &#0000000000039; &apos;", "' ' '"},
        {"&amp;amp; is decoded once", "&amp; is decoded once"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_html_entities(c.markup), c.text) << c.markup;
    }
}

// One reference read where a reader meets its "&": what it appends and how far it takes the reader.
TEST(HtmlText, OneReferenceAtAPlace)
{
    struct Case
    {
        std::string markup;
        std::size_t at;
        std::size_t taken;
        std::string appended;
    };
    const Case cases[] = {
        {"a&amp;b", 1, 5, "&"},
        {"x&#150;", 1, 6, "\xE2\x80\x93"},
        {"&#x1F3A7;!", 0, 9, "\xF0\x9F\x8E\xA7"},
        {"&ndash;", 0, 7, "\xE2\x80\x93"},
        {"&amp", 0, 0, ""},
        {"&unknown;", 0, 0, ""},
        {"a&amp;", 0, 0, ""},
        {"&amp;", 5, 0, ""},
    };
    for (const auto& c : cases) {
        std::string out = "<";
        EXPECT_EQ(decode_reference_at(c.markup, c.at, out), c.taken) << c.markup;
        EXPECT_EQ(out, "<" + c.appended) << c.markup;
    }
}

TEST(HtmlText, BlanksCollapsedControlsDropped)
{
    // A run of blanks at either end shrinks to one blank and is not trimmed away. The no-break
    // space (C2 A0) counts as a blank too.
    EXPECT_EQ(collapse_blanks("\n   Nintendo\tSwitch \r\n Lite\xC2\xA0\xC2\xA0Turquoise  "),
              " Nintendo Switch Lite Turquoise ");
    EXPECT_EQ(collapse_blanks("a\x01"
                              "b\x7F"
                              "c"),
              "abc");
    // The letter C3 A0 shares its second byte with the no-break space C2 A0, so the pair must be
    // matched and not A0 alone.
    EXPECT_EQ(collapse_blanks("\xC3\xA0 \xE2\x80\x94"), "\xC3\xA0 \xE2\x80\x94") << "other letters untouched";
}

TEST(HtmlText, ElementsFoundByIdReadWhole)
{
    // As the store writes them: a script in onload holds ">" and "<" before the id; the value of another
    // attribute ends in the same words; single quotes, a bare value, entities in values.
    const std::string markup =
        "<div data-id=\"landingImage\">no</div><script>var s = 'id=\"landingImage\"';</script>"
        "<img alt=\"M&amp;M's\" onload=\"if(this.width/this.height > 1.0){a<b}\"\n data-old-hires='' "
        "class=a-dynamic-image id=\"landingImage\" src=\"\nhttps://x/1.jpg\" data-a-dynamic-image=\"{&quot;"
        "https://x/2.jpg&quot;:[1,2]}\">"
        "<span id=\"productTitle\" class=\"a-size-large\">\n  Nintendo Switch Lite \xE3\x82\xBF  </span>";
    // Two decoys stand before the image: data-id ends in "id", and the script holds the same words
    // as text. Neither may be returned.
    const auto image = element_with_id(markup, "landingImage");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name, "img");
    EXPECT_EQ(image->attribute("alt"), "M&M's");
    EXPECT_EQ(image->attribute("onload"), "if(this.width/this.height > 1.0){a<b}");
    // An attribute present without content gives an empty string; one that is absent, as width
    // below, gives nullopt.
    EXPECT_EQ(image->attribute("data-old-hires"), "");
    EXPECT_EQ(image->attribute("class"), "a-dynamic-image");
    EXPECT_EQ(image->attribute("src"), "\nhttps://x/1.jpg");
    EXPECT_EQ(image->attribute("data-a-dynamic-image"), "{\"https://x/2.jpg\":[1,2]}");
    EXPECT_EQ(image->attribute("width"), std::nullopt);

    const auto title = element_with_id(markup, "productTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(text_after(markup, *title), "\n  Nintendo Switch Lite \xE3\x82\xBF  ");

    EXPECT_FALSE(element_with_id(markup, "imgBlkFront"));
    // A tag whose closing ">" never comes is not returned, even though its id was already
    // readable.
    EXPECT_FALSE(element_with_id("<img id=\"landingImage\" src=\"never closed", "landingImage"));
    const auto around = tag_around(markup, markup.find("https://x/1.jpg"));
    ASSERT_TRUE(around);
    EXPECT_EQ(around->attribute("id"), "landingImage");
    EXPECT_FALSE(tag_around(markup, markup.find("no</div>"))) << "text is in no tag";
}

// The one tag reader, on the tags that the store page checks, the web chat's reply and the element finder
// each read their own way before: a ">" inside a quoted value, end tags, self-closing tags, references in
// values, a "<" that is text, and a tag that the markup ends inside.
TEST(HtmlText, TagsReadAtTheirStart)
{
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        std::string markup;
        bool tag;
        std::string name;
        bool closing;
        bool self_closing;
        Attributes attributes;
        std::size_t end;
    };
    const Case cases[] = {
        {"<a data-x=\"1>2\" id=nav href='/ap/signin'>x",
         true,
         "a",
         false,
         false,
         {{"data-x", "1>2"}, {"id", "nav"}, {"href", "/ap/signin"}},
         41},
        {"<a href=\"/dp?a=1&amp;b=2\">", true, "a", false, false, {{"href", "/dp?a=1&b=2"}}, 26},
        {"</P >text", true, "P", true, false, {}, 5},
        {"</div class=\"x\">", true, "div", true, false, {}, 16},
        {"<br/>", true, "br", false, true, {}, 5},
        {"<img src=\"a.jpg\" />", true, "img", false, true, {{"src", "a.jpg"}}, 19},
        {"<input disabled>", true, "input", false, false, {{"disabled", ""}}, 16},
        {"<3 hearts>", false, "", false, false, {}, 0},
        {"< p>", false, "", false, false, {}, 0},
        {"</ p>", false, "", false, false, {}, 0},
        {"<!-- <a href=x> -->", false, "", false, false, {}, 0},
        {"<!DOCTYPE html>", false, "", false, false, {}, 0},
        {"text <a>", false, "", false, false, {}, 0},
        {"<form action=\"/errors/validateCaptcha", false, "", false, false, {}, 0},
        {"<p class=x", false, "", false, false, {}, 0},
        {"</p", false, "", false, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const auto tag = tag_at(c.markup, 0);
        ASSERT_EQ(tag.has_value(), c.tag);
        if (!tag) {
            continue;
        }
        EXPECT_EQ(tag->name, c.name);
        EXPECT_EQ(tag->closing, c.closing);
        EXPECT_EQ(tag->self_closing, c.self_closing);
        EXPECT_EQ(tag->attributes, c.attributes);
        EXPECT_EQ(tag->start, 0u);
        EXPECT_EQ(tag->end, c.end);
    }
    EXPECT_TRUE(starts_tag("<p class=x", 0)) << "a cut tag begins there, though it cannot be read";
    EXPECT_FALSE(starts_tag("a<", 1));

    const std::pair<std::string, std::optional<std::size_t>> comments[] = {
        {"<!-- a > b -->after", 14}, {"<!DOCTYPE html>x", 15}, {"<?xml version=\"1.0\"?>", 21},
        {"<!-- never closed", 17},   {"<p>", std::nullopt},    {"<", std::nullopt},
    };
    for (const auto& [markup, end] : comments) {
        EXPECT_EQ(comment_end(markup, 0), end) << markup;
    }
}

} // namespace
} // namespace qf
