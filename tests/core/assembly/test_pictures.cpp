/*
 * Checks how pictures get into a built page: the size they are scaled to, the stamp in the names
 * of their copies, the tokens filled with their addresses and sizes, and the markup that goes when
 * a picture or its size is not to be had. The smaller tests call the free functions on literal
 * values. The tests of whole pages use test::AssemblyPage, which joins two folders, a form, fake
 * picture sizes and an assembler. They write the template and the page's files first, then call
 * fill_page_template, then place the pictures, and call finish_page last where the finished file
 * is read.
 */
#include "core/assembly/page_template.h"
#include "core/assembly/pictures.h"

#include "support/assembly_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Names a case's source in the trace shown with a failure. The last branch takes whatever is
// neither None nor StoreAddress, so a further enumerator would read "copies" until it gets a
// branch here.
const char* picture_source_name_for_test(PictureSource source)
{
    return source == PictureSource::None ? "none" : source == PictureSource::StoreAddress ? "store" : "copies";
}

// The expected sizes agree with steps of a tenth that keep their fractions, cut off only at the
// end. For 150x100 and a target of 135, three steps up give a height of 133.1, still too low; four
// give 219.6 by 146.41, so 219x146. Cutting the fraction after every step would make the width
// 218.
TEST(FitPicture, SizesFittedToTheTargetHeight)
{
    struct Case
    {
        PixelSize picture;
        long long target;
        PixelSize fitted;
    };
    // Scaling down ends at the first height that is not above the target, scaling up at the first
    // that is not below it. The limit of twenty steps comes before both: 3000 gets no lower than
    // 364 for a target of 135, and 10 no higher than 67 for a target of 300.
    const Case cases[] = {
        {{500, 500}, 300, {295, 295}},   // five steps down, ends just below
        {{500, 500}, 135, {127, 127}},   // thirteen steps
        {{150, 100}, 135, {219, 146}},   // four steps up, ends at or just above
        {{400, 300}, 300, {400, 300}},   // as high as the target: not scaled
        {{3000, 3000}, 135, {364, 364}}, // twenty steps at most
        {{10, 10}, 300, {67, 67}},       // twenty steps up
        {{200, 136}, 135, {180, 122}},   // one step suffices
    };
    for (const auto& c : cases) {
        const PixelSize fitted = fit_to_height(c.picture, c.target);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.picture.width << "x" << c.picture.height << " to " << c.target;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.picture.width << "x" << c.picture.height << " to " << c.target;
    }

    // The fake finds sizes by bare file name although fit_picture is given a path. "broken.jpg"
    // has no entry and so plays the picture that cannot be measured.
    test::FakePictureSize pictures;
    pictures.sizes["a.jpg"] = {150, 100};
    EXPECT_EQ(fit_picture(pictures, "/x/a.jpg", 135), "219=146");
    // No size gives an empty text, not "0=0". The placing tests below count on the difference: the
    // size tokens of such a picture stay unfilled.
    EXPECT_EQ(fit_picture(pictures, "/x/broken.jpg", 135), "");
}

// A half goes to the even neighbour: 134.5 gives 134 and 135.5 gives 136, while rounding halves up
// would turn the first into 135.
TEST(FitPicture, TargetHeightReadAsANumberRoundedHalfToEven)
{
    // The number at the start of the text counts: a blank before it and letters after it do no
    // harm, as in " 300px". A text without a number gives 0.
    const std::pair<const char*, long long> cases[] = {
        {"135", 135}, {"134.5", 134}, {"135.5", 136}, {"135.2", 135}, {" 300px", 300}, {"abc", 0}, {"", 0},
    };
    for (const auto& [text, height] : cases) {
        EXPECT_EQ(target_height(text), height) << text;
    }
}

// The stamp is the date without its slashes followed by the digits of the time: 14/12/2024 and
// 09:47:12 give 14122024 and 094712. An hour printed without its leading zero makes the stamp a
// digit shorter, so its length is not fixed.
TEST(PictureStamp, FromTheUsersDateAndTimeFormats)
{
    struct Case
    {
        const char* time_pattern; // printf of (hour, minute, second)
        const char* date_pattern; // printf of (day, month, year)
        const char* stamp;
    };
    // The arguments come as day, month, year whatever the pattern, and "%2$d" picks one by
    // position: "%2$d/%1$d/%3$d" prints 12/14/2024. The pattern with dashes takes them in the
    // order given, so the day fills the four-digit place and becomes 0014.
    const Case cases[] = {
        {"%02d:%02d:%02d", "%02d/%02d/%04d", "14122024094712"},
        {"%d:%02d:%02d AM", "%2$d/%1$d/%3$d", "1214202494712"},
        {"%d:%02d:%02d pm", "%2$d/%1$d/%3$d", "1214202494712"},
        {"%02d:%02d:%02d", "%04d-%02d-%02d", "0014-12-2024094712"}, // only "/" is taken out of the date
    };
    for (const auto& c : cases) {
        test::FakeClock clock{{2024, 12, 14, 9, 47, 12}};
        clock.set_formats(c.time_pattern, c.date_pattern);
        EXPECT_EQ(picture_stamp(clock), c.stamp) << c.time_pattern << " " << c.date_pattern;
    }
}

// File numbers start at 0 and token numbers at 1, so image-0.jpg fills the tokens ending in "-1".
// There is no image-2.jpg: the third slot must stay unfilled while image-3.jpg still fills the
// fourth, because later pictures do not move up to close a gap.
TEST(PlacePictures, CopiesAddressesAndSizes)
{
    test::AssemblyPage page;
    std::string tokens;
    // Gives each of the five slots a line with its six tokens. ww300 and hh169 take the width and
    // height fitted to the small height, ww522 and hh260 those fitted to the big one; the numbers
    // in the token names are not the sizes that get placed.
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        tokens += "[image-" + n + "-small image-" + n + "-big ww300-" + n + " hh169-" + n + " ww522-" + n + " hh260-" +
                  n + "]\n";
    }
    page.write_template(tokens);
    page.write_picture("image-0.jpg", "first picture");
    page.write_picture("image-1.jpg", "second picture");
    page.write_picture("image-3.jpg", "fourth picture");
    page.write_picture("notes.txt");
    // The big size of the 150x100 picture takes twelve steps up, to 470x313, and the small size of
    // the 400x300 picture eight steps down, to 172x129.
    page.pictures.sizes = {{"image-0.jpg", {500, 500}}, {"image-1.jpg", {150, 100}}, {"image-3.jpg", {400, 300}}};
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.place_pictures(page.page_folder, page.final_folder);

    const std::string folder = "https://www.example.com/wp-content/uploads/2024/04/";
    // The small and the big token get the same address, since a picture has one copy and only the
    // sizes differ. The number after the stamp is the file's own, counted from 0, not the token's.
    EXPECT_EQ(page.assembler.page_text(), "[" + folder + "14122024094712-0.jpg " + folder +
                                              "14122024094712-0.jpg 127 127 295 295]\n[" + folder +
                                              "14122024094712-1.jpg " + folder +
                                              "14122024094712-1.jpg 219 146 470 313]\n"
                                              "[image-3-small image-3-big ww300-3 hh169-3 ww522-3 hh260-3]\n[" +
                                              folder + "14122024094712-3.jpg " + folder +
                                              "14122024094712-3.jpg 172 129 400 300]\n"
                                              "[image-5-small image-5-big ww300-5 hh169-5 ww522-5 hh260-5]\n");
    EXPECT_EQ(page.form.text(controls::PageText), page.assembler.page_text());

    // Both folders must hold the copy under its stamped name with the bytes of the source: the
    // sizes go into the page's text, and the picture itself is not rescaled.
    for (const auto& [n, bytes] : {std::pair{0, "first picture"}, {1, "second picture"}, {3, "fourth picture"}}) {
        const std::string copy = "14122024094712-" + std::to_string(n) + ".jpg";
        EXPECT_EQ(read_file(page.page_folder / copy), bytes) << copy;
        EXPECT_EQ(read_file(page.final_folder / copy), bytes) << copy;
    }
    EXPECT_FALSE(fs::exists(page.final_folder / "14122024094712-2.jpg"));

    std::vector<std::string> picture_lines;
    for (const auto& line : page.form.log_messages()) {
        // Keeps the lines about pictures and drops whatever else was logged. Their order is part
        // of the check: the file's name, then its small size, then its big one.
        if (line.starts_with("\\") || line.starts_with("Image CheckSize: ")) {
            picture_lines.push_back(line);
        }
    }
    EXPECT_THAT(picture_lines, ElementsAre("\\image-0.jpg", "Image CheckSize: 127=127", "Image CheckSize: 295=295",
                                           "\\image-1.jpg", "Image CheckSize: 219=146", "Image CheckSize: 470=313",
                                           "\\image-3.jpg", "Image CheckSize: 172=129", "Image CheckSize: 400=300"));
}

TEST(PlacePictures, SettingsAtTheMomentOfUseAndPicturesThatCannotBeRead)
{
    test::AssemblyPage page;
    page.write_template("image-1-small ww300-1=hh169-1 ww522-1=hh260-1 | image-2-big ww300-2=hh169-2");
    page.write_picture("image-0.jpg");
    page.write_picture("image-1.jpg", "not a picture");
    page.pictures.sizes = {{"image-0.jpg", {500, 500}}};
    // The folder's text goes in front of the stamp as it stands, with no slash put between them:
    // "up" and "777" make "up777-0.jpg". A folder setting therefore has to end with its own slash
    // when one is wanted.
    page.form.set_text(controls::WebsiteImagesFolder, "https://cdn.example.com/up");
    // "299.5" is read as 300, which 500 passes after five steps down, at 295. The big height of
    // 1000 is passed after eight steps up, at 1071.
    page.form.set_text(controls::SmallImageHeight, "299.5");
    page.form.set_text(controls::BigImageHeight, "1000");
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.place_pictures_with_stamp(page.page_folder, page.final_folder, "777");

    // A picture that cannot be measured still gets its address; just its size tokens are left in
    // the text.
    EXPECT_EQ(
        page.assembler.page_text(),
        "https://cdn.example.com/up777-0.jpg 295=295 1071=1071 | https://cdn.example.com/up777-1.jpg ww300-2=hh169-2");
    const auto logged = page.form.log_messages();
    // The two lines with nothing after the colon belong to image-1.jpg, one for the small and one
    // for the big size.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Image CheckSize: "), 2);
}

// The user's choice of pictures: the store's own addresses (nothing copied for upload) or none at all.
TEST(PlacePictures, TheStoresAddressesOrNoPictures)
{
    // The first address token stands twice, in an attribute inside the CDATA section and as plain
    // XML text behind it, so both places are checked for escaping and for what removal leaves.
    const std::string shop_template =
        "<![CDATA[<p><a href=\"x\"><img src=\"image-1-small\" alt=\"A\" width=\"ww300-1\" "
        "height=\"hh169-1\" /></a><img src=\"image-2-big\" width=\"ww522-2\" /></p>]]>"
        "<t>image-1-small</t>";
    // With the store's addresses the sizes still come from the page's own files: image-0.jpg gives
    // 127, while the second picture has an address but no file, so ww522-2 stays. With None, the
    // token in the t element stays because it is not inside an img element.
    struct Case
    {
        PictureSource source;
        std::string page;
    } cases[] = {
        {PictureSource::StoreAddress,
         "<![CDATA[<p><a href=\"x\"><img src=\"https://m.media-amazon.com/images/I/a.jpg?x=1&amp;y=2\" alt=\"A\" "
         "width=\"127\" height=\"127\" /></a><img src=\"https://m.media-amazon.com/images/I/b.jpg\" width=\"ww522-2\" "
         "/></p>]]><t>https://m.media-amazon.com/images/I/a.jpg?x=1&amp;y=2</t>"},
        // The links and the paragraph that held only pictures go with them.
        {PictureSource::None, "<![CDATA[]]><t>image-1-small</t>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(picture_source_name_for_test(c.source));
        test::AssemblyPage page;
        // The options are handed over as a callable. Holding c by reference is sound here because
        // the page ends with the loop's pass, before the cases do.
        page.assembler.set_options([&c] {
            PageOptions options;
            options.pictures = c.source;
            return options;
        });
        page.write_template(shop_template);
        page.write_picture("image-0.jpg", "first picture");
        page.pictures.sizes = {{"image-0.jpg", {500, 500}}};
        write_lines(page.page_folder / "picture-addresses.txt",
                    {"0=https://m.media-amazon.com/images/I/a.jpg?x=1&y=2",
                     "1=https://m.media-amazon.com/images/I/b.jpg", "7=https://elsewhere.example/c.jpg"});
        page.assembler.fill_page_template(page.page_folder);
        page.assembler.place_pictures_with_stamp(page.page_folder, page.final_folder, "777");
        EXPECT_EQ(page.assembler.page_text(), c.page);
        EXPECT_FALSE(fs::exists(page.page_folder / "777-0.jpg"));
        EXPECT_TRUE(fs::is_empty(page.final_folder)) << "no copy to upload";
    }
}

// With no pictures, what framed a picture and nothing else goes with it: no empty link to the store, no
// empty figure; a link or paragraph with text of its own stays.
TEST(RemovePictureElements, TheFramesLeftEmptyGoToo)
{
    // Removal works outward: the img goes, then a link left with nothing but blanks, then the
    // paragraph or figure around it. An image block follows another rule: its caption does not
    // keep it, but a second picture such as logo.png does. One line break goes with the block, so
    // no blank line is left between its neighbours.
    const struct
    {
        const char* name;
        std::string text;
        std::string without;
    } cases[] = {
        {"a link around the picture",
         "<p>Intro</p><a href=\"product-1-link\" rel=\"nofollow\"><img src=\"image-1-big\" /></a><p>Next</p>",
         "<p>Intro</p><p>Next</p>"},
        {"a link with blanks and a line break around the picture",
         "<a href=\"l\">\r\n  <IMG SRC=\"image-2-small\">\r\n</A>|", "|"},
        {"a paragraph holding only the link", "<p><a href=\"l\"><img src=\"image-3-big\" /></a></p>x", "x"},
        {"a block figure",
         "<figure class=\"wp-block-image\"><a href=\"l\"><img src=\"image-4-big\" alt=\"m\"/></a></figure>", ""},
        {"an image block with its caption goes whole",
         "<p>a</p>\n<!-- wp:image {\"width\":ww522-1} -->\n<figure class=\"wp-block-image\"><a href=\"l\"><img "
         "src=\"image-1-big\" /></a><figcaption class=\"wp-element-caption\">Make</figcaption></figure>\n"
         "<!-- /wp:image -->\n<p>b</p>",
         "<p>a</p>\n<p>b</p>"},
        {"an image block that keeps another picture stays",
         "<!-- wp:image -->\n<figure><img src=\"image-1-big\" /><img src=\"logo.png\" /></figure>\n"
         "<!-- /wp:image -->",
         "<!-- wp:image -->\n<figure><img src=\"logo.png\" /></figure>\n<!-- /wp:image -->"},
        {"a link with its own text stays", "<a href=\"l\"><img src=\"image-1-small\" /> Check price</a>",
         "<a href=\"l\"> Check price</a>"},
        {"a paragraph with text stays", "<p>Look: <img src=\"image-5-big\"></p>", "<p>Look: </p>"},
        {"an element that is no frame stays", "<td><img src=\"image-1-big\"></td>", "<td></td>"},
        {"an abbr is not a link", "<abbr><img src=\"image-1-big\"></abbr>", "<abbr></abbr>"},
        {"another picture stays with its link", "<a href=\"l\"><img src=\"logo.png\"></a>",
         "<a href=\"l\"><img src=\"logo.png\"></a>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remove_picture_elements(c.text), c.without) << c.name;
    }
}

// The shipped template with "none": the page the user imports has no picture and no empty link to the store
// where a picture stood, and every product keeps its links with text.
TEST(PlacePictures, NoneLeavesTheShippedTemplateWithoutEmptyLinks)
{
    test::AssemblyPage page;
    page.assembler.set_options([] {
        PageOptions options;
        options.pictures = PictureSource::None;
        return options;
    });
    page.write_template(read_file(fs::path(QUILLFORGE_DATA) / "template-1.xml").value_or(""));
    std::vector<std::string> output = {"H1-title=Best Scales", "", "H1-paragraph=Why these.", ""};
    std::vector<std::string> details;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        // In the output file a blank line ends each entry, as a value may run over several lines;
        // the details have one line per entry. Product numbers start at 0 in both.
        output.insert(output.end(), {"pshorttitle" + n + "=Make " + n, "", "pshortreview" + n + "=Review " + n, ""});
        details.insert(details.end(), {"pdtitle" + n + "=Title " + n, "palinky" + n + "=https://amzn.to/" + n});
    }
    page.write_output(output);
    page.write_details(details);
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.place_pictures(page.page_folder, page.final_folder);
    page.assembler.finish_page(1, page.page_folder, page.final_folder);
    const std::string built = read_file(page.page_folder / "awebpage_to_load.xml").value_or("");
    // Has to stop the test here: the searches below look for text that must be missing, and an
    // empty page would pass them.
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.find("<img"), std::string::npos);
    EXPECT_EQ(built.find("image-"), std::string::npos);
    // The blank demanded after "<a" keeps longer element names such as abbr from matching.
    const std::regex empty_link(R"(<a\s[^>]*>\s*</a>)");
    EXPECT_FALSE(std::regex_search(built, empty_link)) << built;
    EXPECT_EQ(built.find("wp:image"), std::string::npos) << "no image block without its picture";
    EXPECT_EQ(built.find("figcaption"), std::string::npos) << "no caption under nothing";
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(built.find("https://amzn.to/" + std::to_string(i)), std::string::npos) << "product " << i;
    }
}

// Only the page's own pictures by their exact names: a temporary file that a cut inside a write left
// ("image-1.jpg.part-…") or a file that only has ".jpg" in its name is no picture of the page.
TEST(PlacePictures, ListsThePagesPicturesByTheirExactNamesAndAMissingFolderAsNone)
{
    test::AssemblyPage page;
    for (const char* name : {"image-2.jpg", "a.jpg.txt", "image-0.jpg", "details.txt", "image-1.jpg.part-0123abcd-4",
                             "14122024094712-3.jpg", "14122024094712-3.jpg.part-0123abcd-5", "cover.jpg", "-1.jpg"}) {
        page.write_picture(name);
    }
    make_folder(page.page_folder / "sub.jpg");
    // The names come back sorted, not in the order written, and digits sort before letters.
    // Stamped copies are listed beside the originals; "-1.jpg" is left out because nothing stands
    // before its dash.
    EXPECT_THAT(list_page_pictures(page.page_folder),
                ElementsAre("14122024094712-3.jpg", "image-0.jpg", "image-2.jpg"));
    EXPECT_TRUE(list_page_pictures(page.app / "missing").empty());
}

TEST(PlacePictures, BlockAttributesStayJsonWhenAPictureCannotBeMeasured)
{
    // WordPress re-serialises a post's blocks and drops a block's attributes whole when they are not JSON:
    // the shipped template's size tokens stand bare in the image blocks' attributes.
    test::AssemblyPage page;
    page.write_template(read_file(fs::path(QUILLFORGE_DATA) / "template-1.xml").value_or(""));
    std::vector<std::string> output = {"H1-title=Best Scales", "", "H1-paragraph=Why these.", ""};
    std::vector<std::string> details;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        output.insert(output.end(), {"pshorttitle" + n + "=Make " + n, "", "pshortreview" + n + "=Review " + n, ""});
        details.insert(details.end(), {"pdtitle" + n + "=Title " + n, "palinky" + n + "=https://amzn.to/" + n});
        page.write_picture("image-" + n + ".jpg");
    }
    page.write_output(output);
    page.write_details(details);
    // The first product's picture is measured; the others cannot be read.
    page.pictures.sizes = {{"image-0.jpg", {500, 500}}};
    // Seven steps down from 500 give 239, the first height not above 260. That is the size
    // expected in the first image block.
    page.form.set_text(controls::BigImageHeight, "260");
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.place_pictures(page.page_folder, page.final_folder);
    const std::string built = page.assembler.page_text();

    // Captures a block's name and its attributes. The match runs to a brace directly followed by
    // the end of the comment, so braces nested in the attributes do not cut it short. Blocks
    // without attributes are passed over.
    const std::regex block(R"(<!-- wp:([a-z/-]+) (\{[^\n]*?\}) /?-->)");
    std::vector<nlohmann::json> images;
    int blocks = 0;
    for (std::sregex_iterator it(built.begin(), built.end(), block), end; it != end; ++it) {
        ++blocks;
        // With exceptions turned off, text that is not JSON gives a discarded value. That is no
        // object, so the next check fails and prints the block instead of the test ending in a
        // throw.
        const auto attributes = nlohmann::json::parse((*it)[2].str(), nullptr, false);
        EXPECT_TRUE(attributes.is_object()) << (*it)[0];
        if ((*it)[1] == "image") {
            images.push_back(attributes);
        }
    }
    // There are five image blocks, so a count above five shows that blocks of other kinds were
    // parsed as well.
    EXPECT_GT(blocks, 5);
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[0],
              nlohmann::json::parse(R"({"width":239,"height":239,"sizeSlug":"full","linkDestination":"custom"})"));
    for (std::size_t i = 1; i < images.size(); ++i) {
        EXPECT_EQ(images[i], nlohmann::json::parse(R"({"sizeSlug":"full","linkDestination":"custom"})")) << i;
    }
    // The picture's own unfilled size stays, for the warning that names what is left.
    EXPECT_NE(built.find("width=\"ww522-2\" height=\"hh260-2\""), std::string::npos);
}

TEST(PlacePictures, OnlyBareSizeTokensLeaveABlocksAttributes)
{
    // A dropped member takes one comma with it, the one after it or, at the end of the list, the
    // one before it, so what is left is still JSON. When nothing is left, the empty braces stay.
    const struct
    {
        const char* text;
        const char* mended;
    } cases[] = {
        {R"(<!-- wp:image {"width":ww522-1,"height":hh260-1,"sizeSlug":"full"} -->)",
         R"(<!-- wp:image {"sizeSlug":"full"} -->)"},
        {R"(<!-- wp:image {"id":7, "width": ww300-2 } -->)", R"(<!-- wp:image {"id":7} -->)"},
        {R"(<!-- wp:image {"width":ww522-1} /-->)", R"(<!-- wp:image {} /-->)"},
        // A filled size, a token inside a string and a token outside any block stay as they are.
        {R"(<!-- wp:image {"width":522,"alt":"ww522-1"} -->ww522-1)",
         R"(<!-- wp:image {"width":522,"alt":"ww522-1"} -->ww522-1)"},
        {R"(<img width="ww522-1">)", R"(<img width="ww522-1">)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drop_unfilled_block_sizes(c.text), c.mended) << c.text;
    }
}

} // namespace
} // namespace qf
