/*
 * Pins down, in tables of input and expected output, how text is replaced, lowered, read out of
 * markup, cut to an excerpt, escaped, made into a folder name and split into key and value. The
 * tests call plain functions and share no state, so a new rule is usually a new row. The test of
 * addresses is the one that touches the disk, in a temporary folder of its own.
 */
#include "core/settings/addresses.h"
#include "core/text/html_text.h"
#include "core/text/safe_name.h"
#include "core/text/strings.h"

#include "core/files/line_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanning)
{
    EXPECT_EQ(replace_all("a-b-c", "-", ""), "abc");
    // The search goes on after the text it put in: three letters become two each, six in all. A
    // search that looked at its own output again would find a new match forever.
    EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replace_all("abab", "ab", "b"), "bb");
    EXPECT_EQ(replace_all("none", "x", "y"), "none");
    // An empty search text would match at every position, so it replaces nothing.
    EXPECT_EQ(replace_all("text", "", "y"), "text");
}

// A post's excerpt: the opening paragraph as plain text, cut after the last whole sentence that fits.
// Host names, tag names, header names and encoding names compare in any case; letters beyond ASCII, in
// UTF-8 or in a code page, are no part of such names and stay as they are whatever the C library's locale.
TEST(LowerAscii, OnlyAsciiLettersChange)
{
    // The third row holds the four ASCII characters right beside A to Z and a to z, which a range
    // check off by one would change. In the fourth, C3 84 is a capital umlaut in UTF-8 and the
    // lone C4 the same letter in a one-byte code page; both stay while RGER is lowered.
    const std::pair<std::string, std::string> cases[] = {
        {"WWW.Amazon.DE", "www.amazon.de"},
        {"Content-TYPE: UTF-8", "content-type: utf-8"},
        {"@[`{", "@[`{"},
        {"\xC3\x84RGER \xC4", "\xC3\x84rger \xC4"},
        {"", ""},
    };
    for (const auto& [text, lower] : cases) {
        EXPECT_EQ(lower_ascii(text), lower) << text;
    }
}

// One reading of markup as text, in lines (a web chat's reply) or on one line (an excerpt, a caption), on the
// markup that the reply's reader and the excerpt's read their own ways before.
TEST(HtmlText, MarkupReadAsText)
{
    struct Case
    {
        // The same markup is read twice. Where lines has a break between blocks, plain has one
        // blank. They also differ on blanks: two no-break spaces stay two in lines and become one
        // in plain, and runs of blanks inside a pre element survive in lines alone.
        const char* markup;
        const char* lines;
        const char* plain;
    };
    const Case cases[] = {
        {"<p>Good bass.</p><script>track('x < y')</script><p>Light.</p>", "Good bass.\nLight.", "Good bass. Light."},
        {"<style>p{color:red}</style><button>Copy code</button><svg><path/></svg>Kept", "Kept", "Kept"},
        {"<table><tr><th>Model</th><th>Price</th></tr><tr><td>Aria</td><td>$49</td></tr></table>",
         "Model Price\nAria $49", "Model Price Aria $49"},
        {"one<hr>two<blockquote>three</blockquote>four<pre>five</pre>", "one\ntwo\nthree\nfour\nfive",
         "one two three four five"},
        {"x<!-- a > b -->y<!DOCTYPE html>z", "xyz", "xyz"},
        {"5&nbsp;&nbsp;W and 5\xC2\xA0\xC2\xA0W", "5  W and 5  W", "5 W and 5 W"},
        {"<pre>a  b\n  c</pre>d  e", "a  b\n  c\nd e", "a b c d e"},
        {"I <3 it, 1 < 2", "I <3 it, 1 < 2", "I <3 it, 1 < 2"},
        {"<p>Cut off by the save <spa", "Cut off by the save", "Cut off by the save"},
        {"&lt;p&gt; 1 &#150; 2 &ndash; 3 &amp;amp;", "<p> 1 \xE2\x80\x93 2 \xE2\x80\x93 3 &amp;",
         "<p> 1 \xE2\x80\x93 2 \xE2\x80\x93 3 &amp;"},
        {"a<BR>b<P>c</P>", "a\nb\nc", "a b c"},
        {"<ul>\n  <li>First</li>\n  <li>Second</li>\n</ul>", "First\nSecond", "First Second"},
        // A definition's term and its description stand on lines of their own, as a browser shows them.
        {"<dl><dt>Weight</dt><dd>120 g</dd><dt>Size</dt><dd>M</dd></dl>", "Weight\n120 g\nSize\nM",
         "Weight 120 g Size M"},
        {"<a href=\"x>y\">link</a> text", "link text", "link text"},
        {"  \n<p> </p>\n ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html_text_lines(c.markup), c.lines) << c.markup;
        EXPECT_EQ(html_to_plain_text(c.markup), c.plain) << c.markup;
    }
}

TEST(PlainExcerpt, TagsEntitiesAndTheCut)
{
    const std::string sentence = "This scale weighs to the gram. "; // 31 characters with its blank
    // Twelve sentences make 372 characters. Nine take 279 and a tenth would end at 309, so the cut
    // at 300 falls inside the tenth, and the excerpt is nine sentences less their last blank: 9 *
    // 31 - 1 = 278.
    std::string long_text;
    for (int i = 0; i < 12; ++i) {
        long_text += sentence;
    }
    const std::string words(400, 'w');
    std::string accents;
    // With 150 plain letters before them, these 150 letters of two bytes make 300 code points in
    // 450 bytes, which just fit. A limit counted in bytes would cut them.
    for (int i = 0; i < 150; ++i) {
        accents += "\xC3\xA9";
    }
    // Without a sentence end within the limit the cut falls back to the last whole word, and
    // without a blank to exactly 300 characters; both add three dots, while a cut after a sentence
    // adds none. A closing quote belongs to its sentence: 280 letters and the 12 characters after
    // them end at 292.
    struct Case
    {
        const char* name;
        std::string html;
        std::string excerpt;
    } cases[] = {
        {"short text whole", "Light and <b>exact</b>.", "Light and exact."},
        {"line breaks and paragraphs are blanks", "One.<br>Two.</p><p>Three.", "One. Two. Three."},
        {"entities decoded", "Salt &amp; pepper &quot;mill&quot; &#8211; &#x2019;s &nbsp;x",
         "Salt & pepper \"mill\" \xE2\x80\x93 \xE2\x80\x99s x"},
        {"an unknown entity stays", "a &bogus; b &#; c", "a &bogus; b &#; c"},
        {"a lone < stays", "under 5 <10 kg", "under 5 <10 kg"},
        {"blank runs made one", "  a \t\n  b  ", "a b"},
        {"cut after the last whole sentence within 300", long_text, long_text.substr(0, 9 * 31 - 1)},
        {"a sentence ending in a quote", std::string(280, 'a') + " said \"yes.\" and more words follow here",
         std::string(280, 'a') + " said \"yes.\""},
        {"no sentence end: cut after a whole word", "word " + words, "word..."},
        {"no blank at all", words, std::string(300, 'w') + "..."},
        {"300 code points, not bytes", std::string(150, 'a') + accents, std::string(150, 'a') + accents},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain_excerpt(c.html), c.excerpt) << c.name;
    }
}

// The excerpt a post takes is markup: what the page shows as text stays text in it.
TEST(ExcerptMarkup, TextThatLooksLikeMarkupStaysText)
{
    const struct
    {
        const char* name;
        std::string html;
        std::string excerpt;
    } cases[] = {
        {"escaped tags", "Keep &lt;script&gt;alert(1)&lt;/script&gt; out.",
         "Keep &lt;script&gt;alert(1)&lt;/script&gt; out."},
        {"real tags go, escaped ones stay", "<b>Bold</b> &lt;b&gt;", "Bold &lt;b&gt;"},
        {"an ampersand", "Salt &amp; pepper", "Salt &amp; pepper"},
        {"a reference to a less-than sign", "a &#60;b&#x3E;", "a &lt;b&gt;"},
        {"quotes stay as they are", "A 12&quot; &#39;Pro&#39; screen", "A 12\" 'Pro' screen"},
        {"a lone <", "under 5 <10 kg", "under 5 &lt;10 kg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excerpt_markup(c.html), c.excerpt) << c.name;
    }
    // The cut is made on the text, not on its references.
    std::string lesser;
    // Each reference is four characters of markup but one of text. Two words of a hundred signs
    // and their blank are 201 characters and a third would make 302. Counted as markup, the first
    // word alone would be 400.
    for (int i = 0; i < 100; ++i) {
        lesser += "&lt;";
    }
    EXPECT_EQ(excerpt_markup(lesser + " " + lesser + " " + lesser + " " + lesser, 300), lesser + " " + lesser + "...")
        << "two whole words of a hundred '<' fit in 300 characters";
}

TEST(AttributeValue, QuotesAndMarkupCannotEndTheAttribute)
{
    EXPECT_EQ(attribute_value("6.9\" Screen <b> & 'x'"), "6.9&quot; Screen &lt;b&gt; &amp; 'x'");
    // The second argument names the quote that surrounds the value, and only that kind is escaped;
    // without it the double quote is meant.
    EXPECT_EQ(attribute_value("It's \"x\"", '\''), "It&#39;s \"x\"");
    EXPECT_EQ(attribute_value("]]>"), "]]&gt;");
    EXPECT_EQ(escaped_text("6.9\" <b> & 'x' ]]>"), "6.9\" &lt;b&gt; &amp; 'x' ]]&gt;") << "text keeps its quotes";
}

struct SafeNameCase
{
    const char* subject;
    const char* name;
};

TEST(SafeNamePart, KeepsNamesInsideTheirFolder)
{
    // Two dots become two underscores and a slash one, so the third row has 2 + 1 + 2 + 1 = 6 of
    // them before its letters. Three dots give two underscores and the dot left over. A dot inside
    // a name, as in v1.2, stays, and each blank becomes a hyphen of its own.
    const SafeNameCase cases[] = {
        {"Bluetooth Headphones", "Bluetooth-Headphones"},
        {"Smart  TV", "Smart--TV"},
        {"../../etc", "______etc"},
        {"..", "__"},
        {".", "_"},
        {"...", "__."},
        {"a/b\\c", "a_b_c"},
        {"Q: what? <best> \"deal\" | *", "Q_-what_-_best_-_deal_-_-_"},
        {"tab\there", "tab_here"},
        {"v1.2 cables", "v1.2-cables"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_name_part(c.subject), c.name) << c.subject;
    }
}

TEST(Records, KeyEndsAtTheFirstEquals)
{
    // Titles can hold equals signs, so only the first one parts key from value. An empty value is
    // still a record, unlike a line without the sign.
    auto record = parse_record("pdtitle0=A = B");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->key, "pdtitle0");
    EXPECT_EQ(record->value, "A = B");
    EXPECT_FALSE(parse_record("no equals sign"));
    auto empty = parse_record("key=");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value, "");
}

TEST(Addresses, MissingFileKeyOrEmptyValueGiveTheDefaults)
{
    test::TempFolder folder;
    EXPECT_EQ(Addresses::load(folder / "absent.txt").chat_app_address(), "https://chatgpt.com/");

    // Mixed line ends, blanks around a key and its value, and a line that is no record must not
    // disturb the records beside them. A key with an empty value counts as if it were missing.
    ASSERT_TRUE(write_file_atomic(folder / "addresses.txt", "chat-app-address=http://127.0.0.1:8080/chat\r\n"
                                                            "product-image-host=\r\n"
                                                            "# not a record\n"
                                                            " completion-api-host = http://127.0.0.1:9 \n"));
    const auto addresses = Addresses::load(folder / "addresses.txt");
    EXPECT_EQ(addresses.chat_app_address(), "http://127.0.0.1:8080/chat");
    EXPECT_EQ(addresses.product_image_host(), "https://m.media-amazon.com");
    EXPECT_EQ(addresses.completion_api_host(), "http://127.0.0.1:9");
    EXPECT_EQ(addresses.maker_public_key(), "");
}

} // namespace
} // namespace qf
