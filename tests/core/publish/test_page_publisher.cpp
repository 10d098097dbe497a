/*
 * Takes page folders through reading, picture upload and post saving against a WordPress held in
 * memory. write_page_file puts a page file on disk and gives the fake XML reader the matching
 * tree; PagePublisher reads the page and sends requests through WordPressClient, which FakeHttp
 * hands to MemorySite::serve. The publish record in the page folder carries post id, media ids and
 * slot from one publish to the next, so several tests publish the same folder twice and look at
 * what changed. Clock, waits and picture composer are replaced, so schedules and retries run
 * without real time.
 */
#include "core/publish/page_publisher.h"

#include "core/files/line_file.h"
#include "core/publish/featured_picture.h"
#include "fakes/fake_http.h"
#include "fakes/fake_picture_composer.h"
#include "fakes/fake_xml_reader.h"
#include "support/assembly_page.h"
#include "support/page_import.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace qf {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::FakeHttp;
using test::FakeXmlReader;
using test::page_import_file;
using test::page_import_tree;
using test::TempFolder;

// The folder of the picture addresses inside the test pages. After a publish it must be gone from
// the post's content, replaced by the addresses the site gave.
constexpr const char* Folder = "https://old.example/wp-content/uploads/2024/04/";

// The page file of `content` written into `page`, and its tree scripted for the reader.
void write_page_file(const TempFolder& page, FakeXmlReader& xml, const std::string& content,
                     const std::optional<std::string>& excerpt = {})
{
    const std::string file = page_import_file(content, excerpt);
    // The reader looks a tree up by the exact text of the file, so both calls need the same
    // content and excerpt; a file changed afterwards would no longer find its tree.
    xml.documents[file] = page_import_tree(content, excerpt);
    write_file_atomic(page / "awebpage_to_load.xml", file);
}

TEST(PagePublisher, ReadsTheItemOfThePageFile)
{
    TempFolder page;
    FakeXmlReader xml;
    // A reply that held "]]>" is split over two CDATA sections by the assembly.
    const std::string content =
        std::string("<p>a ]]]]><![CDATA[> b</p><img src=\"") + Folder + "161220240947-0.jpg\" />";
    write_page_file(page, xml, content);
    // Three pictures are in the folder, but the content names just the first, so the expected list
    // has one entry.
    for (const char* name : {"161220240947-0.jpg", "161220240947-1.jpg", "image-0.jpg"}) {
        write_file_atomic(page / name, "JPEG");
    }
    const auto read = read_page_for_publishing(page.path(), xml);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Best Pots & Pans");
    // The two CDATA sections are joined again: "]]" from the first and ">" from the second give
    // back "]]>".
    EXPECT_EQ(read->content, std::string("<p>a ]]> b</p><img src=\"") + Folder + "161220240947-0.jpg\" />");
    EXPECT_EQ(read->slug, "Best-Pots-&-Pans");
    EXPECT_EQ(read->categories, std::vector<std::string>{"Reviews"});
    EXPECT_EQ(read->tags, std::vector<std::string>{"Kitchen & Home"});
    // Only the copies the page names: not the download, not a copy of another build.
    EXPECT_EQ(read->pictures, std::vector<std::string>{"161220240947-0.jpg"});
    // A file without an excerpt (a template of before) gives its opening paragraph's text, as markup.
    EXPECT_EQ(read->excerpt, "a ]]&gt; b");

    write_page_file(page, xml, "<p>Opening.</p>", "Salt & pepper, \"ground\".");
    // An excerpt given in the file is passed on as written; the "&" and the quotes are not
    // escaped, unlike the text taken from an opening paragraph above.
    EXPECT_EQ(read_page_for_publishing(page.path(), xml)->excerpt, "Salt & pepper, \"ground\".");
    EXPECT_EQ(xml.read_documents.back(), read_file(page / "awebpage_to_load.xml")) << "the file as it stands";
}

TEST(PagePublisher, ReplacesOnlyWholePictureAddresses)
{
    // Pairs of local file name and site address. The second address ends in "77-2-1.jpg", a name
    // the site changed, so the match has to be made on the local name.
    const std::vector<std::pair<std::string, std::string>> media = {
        {"77-1.jpg", "http://wp/wp-content/uploads/2026/12/77-1.jpg"},
        {"77-2.jpg", "http://wp/wp-content/uploads/2026/12/77-2-1.jpg"}};
    // The first two inputs are replaced, with either kind of quote and whatever stands before the
    // last slash. The other three stay: "177-1.jpg" contains "77-1.jpg" but has a "1" and not a
    // slash before it, plain text is no address, and "77-1.jpgx" goes on past the name.
    const std::pair<std::string, std::string> cases[] = {
        {"<img src=\"https://a.example/f/77-1.jpg\" />",
         "<img src=\"http://wp/wp-content/uploads/2026/12/77-1.jpg\" />"},
        {"<img src='/77-2.jpg'><img src=\"x/77-2.jpg\">",
         "<img src='http://wp/wp-content/uploads/2026/12/77-2-1.jpg'><img "
         "src=\"http://wp/wp-content/uploads/2026/12/77-2-1.jpg\">"},
        {"<img src=\"https://a.example/f/177-1.jpg\" />", "<img src=\"https://a.example/f/177-1.jpg\" />"},
        {"77-1.jpg as text", "77-1.jpg as text"},
        {"<img src=\"https://a/77-1.jpgx\">", "<img src=\"https://a/77-1.jpgx\">"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(replace_picture_addresses(in, media), out) << in;
    }
}

TEST(PagePublisher, KeepsItsRecordAndFindsPendingPages)
{
    TempFolder run;
    const auto page1 = run / "subject" / "page-1";
    const auto page2 = run / "subject" / "page-2";
    const auto page3 = run / "subject" / "page-3";
    for (const auto& p : {page1, page2, page3}) {
        make_folder(p);
    }
    PublishRecord record;
    record.post_id = 41;
    record.link = "http://wp/?p=41";
    record.media = {{"1-0.jpg", 7, "http://wp/u/1-0.jpg"}, {"1-1.jpg", 8, "http://wp/u/1-1.jpg"}};
    // Page 1 has to be written before the flag changes on the next line, since the same record
    // object then serves page 2 as the published one.
    ASSERT_TRUE(write_publish_record(page1, record));
    record.published = true;
    ASSERT_TRUE(write_publish_record(page2, record));
    // page-3 has no record: built with publishing off, never pending.

    const auto back = read_publish_record(page1);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->published);
    EXPECT_EQ(back->post_id, 41);
    EXPECT_EQ(back->link, "http://wp/?p=41");
    ASSERT_EQ(back->media.size(), 2u);
    EXPECT_EQ(back->media[1].id, 8);
    EXPECT_EQ(back->media[1].url, "http://wp/u/1-1.jpg");
    // The search starts two levels above the page folders and returns page 1 alone: page 2 is
    // published and page 3 has no record.
    EXPECT_EQ(pending_pages(run.path()), std::vector<std::filesystem::path>{page1});
}

// A small WordPress in memory: enough of media, terms and posts for the publisher's flow.
struct MemorySite
{
    FakeHttp http;
    // Holds the body of the latest save as it was sent, so a test can see whether a field was left
    // out or sent with a value of 0.
    std::map<long long, json> posts;
    std::map<long long, std::string> media;
    // Serves both categories and tags. A first publish finds "Reviews" here under id 1 and adds
    // "Kitchen & Home" as a tag, which makes two entries.
    std::map<std::string, long long> categories{{"Reviews", 1}};
    // Media, terms and posts draw from one counter, so an id handed out for one kind cannot turn
    // up as another.
    long long next_id = 100;
    // The number of coming post saves to answer with a 500; each failed save takes one off.
    int failing_post_saves = 0;
    // Kept as JSON because the offset may arrive as a number or as text; the schedule test sends
    // "5.5".
    json gmt_offset = 0;

    MemorySite()
    {
        // The handler holds a pointer to this object, so a MemorySite has to stay where it was
        // built: a copy would bring along a handler that still serves the first one.
        http.handle([this](const std::string& method, const HttpRequest& r) { return serve(method, r); });
    }

    static HttpResponse reply(long status, const json& body)
    {
        HttpResponse response;
        response.received = true;
        response.status = status;
        response.body = body.dump();
        return response;
    }

    HttpResponse serve(const std::string& method, const HttpRequest& r)
    {
        // Skips the 11 characters of "rest_route=", so the checks below see the route with any
        // further parameters attached by "&".
        const std::string route = r.url.substr(r.url.find("rest_route=") + 11);
        if (method == "GET" && (route == "/" || route.starts_with("/&"))) {
            return reply(200, {{"name", "Memory"}, {"gmt_offset", gmt_offset}});
        }
        // Answers the question for posts already scheduled, which is how the publisher learns the
        // taken slots. This has to name GET, since saves go to a route with the same beginning.
        if (method == "GET" && route.starts_with("/wp/v2/posts&") && route.find("status=future") != std::string::npos) {
            json list = json::array();
            for (const auto& [id, post] : posts) {
                if (post.value("status", "") == "future") {
                    list.push_back({{"id", id}, {"date", post["date"]}});
                }
            }
            return reply(200, list);
        }
        if (method == "POST" && route == "/wp/v2/media") {
            const long long id = next_id++;
            media[id] = "http://wp/uploads/" + std::to_string(id) + ".jpg";
            return reply(201, {{"id", id}, {"source_url", media[id]}});
        }
        if (method == "GET" && route.starts_with("/wp/v2/media/")) {
            // 13 is the length of "/wp/v2/media/"; the rest is the id. An id that is not in the
            // map gets a 404, as a deleted picture would.
            const long long id = std::stoll(route.substr(13));
            return media.count(id) ? reply(200, {{"id", id}, {"source_url", media[id]}}) : reply(404, json::object());
        }
        if (route.starts_with("/wp/v2/categories") || route.starts_with("/wp/v2/tags")) {
            if (method == "GET") {
                json list = json::array();
                for (const auto& [name, id] : categories) {
                    // The name goes out with its "&" escaped, so the client has to decode it to
                    // recognise the term; otherwise a second publish would create the tag again.
                    list.push_back({{"id", id}, {"name", name == "Kitchen & Home" ? "Kitchen &amp; Home" : name}});
                }
                return reply(200, list);
            }
            const std::string name = json::parse(r.body)["name"];
            categories[name] = next_id++;
            return reply(201, {{"id", categories[name]}, {"name", name}});
        }
        if (method == "POST" && route.starts_with("/wp/v2/posts")) {
            // Comes before an id is drawn or a post stored, so a failed save leaves nothing behind
            // on the site.
            if (failing_post_saves > 0) {
                --failing_post_saves;
                return reply(500, {{"code", "db_error"}, {"message", "database went away"}});
            }
            // "/wp/v2/posts/" is 13 characters long as well: a longer route carries the id of a
            // post to update, a shorter one asks for a new post.
            long long id = route.size() > 13 ? std::stoll(route.substr(13)) : next_id++;
            // An update of an unknown post is refused and not turned into a new one, so making it
            // again is left to the publisher.
            if (route.size() > 13 && !posts.count(id)) {
                return reply(404, {{"code", "rest_post_invalid_id"}});
            }
            // The stored body is replaced as a whole, not merged, so a field missing from an
            // update is missing here too, even if the save before had it.
            posts[id] = json::parse(r.body);
            return reply(route.size() > 13 ? 200 : 201, {{"id", id}, {"link", "http://wp/?p=" + std::to_string(id)}});
        }
        return reply(404, json::object());
    }
};

// A page with five pictures, ready to publish, and the site to receive it. The client refers to
// the site and the publisher to the client and the reader, so the order of the members matters.
struct PublishCase
{
    MemorySite site;
    std::vector<std::chrono::seconds> waits;
    std::vector<std::string> log;
    // The client's wait function records the seconds instead of sleeping, so retries take no time
    // and can be counted.
    WordPressClient client{site.http, {"http://wp", "anna", "pw pw"}, [this](auto s) { waits.push_back(s); }};
    FakeXmlReader xml;
    PagePublisher publisher{client, xml, PostStatus::Pending, [this](const std::string& line) { log.push_back(line); }};
    TempFolder page;

    PublishCase()
    {
        std::string content;
        for (int n = 0; n < 5; ++n) {
            const std::string name = "555-" + std::to_string(n) + ".jpg";
            // The number in the contents, "JPEG0" to "JPEG4", shows a test which file was read.
            write_file_atomic(page / name, "JPEG" + std::to_string(n));
            content += "<img src=\"" + std::string(Folder) + name + "\" />";
        }
        write_page_file(page, xml, content);
    }
};

// A page that cannot be read is not published, and the user is told why.
TEST(PagePublisher, APageFileThatCannotBeReadIsRefusedWithItsReason)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> file; // nullopt: none
        std::optional<XmlElement> tree;  // what the reader gives; nullopt: a problem at line 1, column 1
        // A part of the expected reason; empty means the page is read without a problem.
        std::string why;
    };
    // A well-formed document with a channel but no item; it is expected to give the same reason as
    // a missing file.
    XmlElement no_item;
    no_item.name = "rss";
    no_item.children.push_back(XmlElement{"channel", {}, "", {}});
    // The usual tree under a root named "feed": the item is still to be found, whatever the root
    // is called.
    XmlElement item_inside = page_import_tree("<p>x</p>");
    item_inside.name = "feed";
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, "no page file in "},
        {"not well-formed", "<rss><item>a & b</item></rss>", std::nullopt,
         "awebpage_to_load.xml is not well-formed XML (line 1, column 1: not a document of the test)"},
        {"no item", "<rss><channel></channel></rss>", no_item, "no page file in "},
        {"an item under another root", "<feed>...</feed>", item_inside, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder page;
        FakeXmlReader xml;
        if (c.file) {
            write_file_atomic(page / "awebpage_to_load.xml", *c.file);
            // With no tree stored for this text, the reader reports it as not well-formed, which
            // is how the second case gets its problem.
            if (c.tree) {
                xml.documents[*c.file] = *c.tree;
            }
        }
        std::string why;
        const auto read = read_page_for_publishing(page.path(), xml, &why);
        EXPECT_EQ(read.has_value(), c.why.empty());
        // For the readable case c.why is empty, and a search for empty text succeeds at position
        // 0, so this line checks the failing cases alone.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (read) {
            EXPECT_EQ(read->title, "Best Pots & Pans");
        }

        MemorySite site;
        WordPressClient client{site.http, {"http://wp", "anna", "pw pw"}, [](auto) {}};
        std::vector<std::string> log;
        PagePublisher publisher{client, xml, PostStatus::Draft,
                                [&log](const std::string& line) { log.push_back(line); }};
        // The refused cases go through the publisher as well, to see that the reason reaches the
        // result and the log and that no post is made.
        if (!c.why.empty()) {
            const PublishResult result = publisher.publish(page.path());
            EXPECT_FALSE(result.published);
            EXPECT_NE(result.failure.find(c.why), std::string::npos) << result.failure;
            EXPECT_TRUE(site.posts.empty());
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "Publishing to WordPress failed: " + result.failure);
        }
    }
}

TEST(PagePublisher, PublishesPicturesThenThePostAndUpdatesItTheNextTime)
{
    PublishCase c;
    const PublishResult first = c.publisher.publish(c.page.path());
    ASSERT_TRUE(first.published) << first.failure;
    EXPECT_EQ(c.site.media.size(), 5u);
    ASSERT_EQ(c.site.posts.size(), 1u);
    const json& post = c.site.posts.at(first.post_id);
    EXPECT_EQ(post["title"], "Best Pots & Pans");
    EXPECT_EQ(post["status"], "pending");
    EXPECT_EQ(post["slug"], "Best-Pots-&-Pans");
    EXPECT_EQ(post["categories"], json::array({1}));
    // No composer is given, so there is no wide picture and the first product's copy becomes the
    // featured image.
    EXPECT_EQ(post["featured_media"], read_publish_record(c.page.path())->media_for("555-0.jpg")->id)
        << "the top pick's picture";
    EXPECT_FALSE(post.contains("date")) << "no schedule: no date";
    EXPECT_EQ(post["tags"].size(), 1u);
    // Copied out because the second publish replaces the stored body that the post reference
    // reads.
    const std::string content = post["content"];
    EXPECT_EQ(content.find(Folder), std::string::npos) << content;
    for (const auto& [id, url] : c.site.media) {
        EXPECT_NE(content.find(url), std::string::npos) << url;
    }

    // The record written by the first publish supplies the post id and the media ids, so the
    // second one updates the post and uploads nothing: still five pictures and one post.
    const PublishResult again = c.publisher.publish(c.page.path());
    ASSERT_TRUE(again.published) << again.failure;
    EXPECT_EQ(again.post_id, first.post_id);
    EXPECT_EQ(c.site.media.size(), 5u);
    EXPECT_EQ(c.site.posts.size(), 1u);
    EXPECT_EQ(c.site.categories.size(), 2u); // "Kitchen & Home" found again despite its "&amp;"
}

// The item's comment and ping status reach the post; a value WordPress does not know, or none, leaves the
// site's default.
TEST(PagePublisher, ThePostTakesTheItemsCommentAndPingStatus)
{
    struct Case
    {
        std::optional<std::string> comments;
        std::optional<std::string> pings;
        const char* sent_comments; // "" = not sent
        const char* sent_pings;
    };
    // Spaces around a value are cut off, and the two fields are judged apart: "shut" is dropped
    // for comments while "open" next to it still counts for pings.
    const Case cases[] = {
        {"closed", "closed", "closed", "closed"},
        {" open ", "closed", "open", "closed"},
        {"shut", "open", "", "open"},
        {std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments.value_or("(none)"));
        TempFolder page;
        FakeXmlReader xml;
        const std::string content = "<p>Opening.</p>";
        std::string file = page_import_file(content);
        XmlElement tree = page_import_tree(content);
        // The first child of the root is the channel, and the channel's second child is the item;
        // a change to page_import_tree's order would break this.
        XmlElement& item = tree.children.at(0).children.at(1);
        // Each value goes into the tree and into the file text. The tree is what the publisher
        // gets to read, the text is what the tree is looked up by.
        for (const auto& [name, value] :
             {std::pair{"wp:comment_status", c.comments}, std::pair{"wp:ping_status", c.pings}}) {
            if (value) {
                XmlElement element;
                element.name = name;
                element.text = *value;
                item.children.push_back(element);
                file.insert(file.find("</item>"),
                            std::string("<") + name + "><![CDATA[" + *value + "]]></" + name + ">\r\n");
            }
        }
        // Stored only after the loop, because the key is the finished text with both elements in
        // it.
        xml.documents[file] = tree;
        ASSERT_TRUE(write_file_atomic(page / "awebpage_to_load.xml", file));
        const auto read = read_page_for_publishing(page.path(), xml);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->comment_status, c.sent_comments);
        EXPECT_EQ(read->ping_status, c.sent_pings);

        MemorySite site;
        WordPressClient client(site.http, {"http://wp", "anna", "pw pw"}, [](auto) {});
        PagePublisher publisher(client, xml, PostStatus::Draft, [](const std::string&) {});
        const PublishResult result = publisher.publish(page.path());
        ASSERT_TRUE(result.published) << result.failure;
        const json& post = site.posts.at(result.post_id);
        for (const auto& [key, sent] :
             {std::pair{"comment_status", c.sent_comments}, std::pair{"ping_status", c.sent_pings}}) {
            // An empty expected value means the key must be absent from the request, not sent as
            // an empty string.
            if (*sent == 0) {
                EXPECT_FALSE(post.contains(key)) << key;
            } else {
                EXPECT_EQ(post.value(key, ""), sent) << key;
            }
        }
    }
}

// With copies of the pictures the featured image is the wide picture of the first three products, each from
// its largest picture when the download kept one, else the downloaded picture, else the copy; made once and
// uploaded once. The user's own picture still wins; with the store's addresses or no pictures there is none,
// and the log and the record say why.
TEST(PagePublisher, TheFeaturedImageIsAWidePictureOfTheFirstThreeProducts)
{
    PublishCase c;
    // Sets up one product for each kind of source: product 0 has a downloaded picture, product 1 a
    // largest and a downloaded one, and product 2 just its copy "555-2.jpg".
    write_file_atomic(c.page / "image-0.jpg", "downloaded 0");
    write_file_atomic(c.page / files::largest_picture(1), "largest 1");
    write_file_atomic(c.page / "image-1.jpg", "downloaded 1");
    test::FakePictureComposer composer;
    PublishOptions options;
    // Handing over a composer is what turns the wide picture on; the option is a plain pointer, so
    // the composer must live as long as the publisher.
    options.composer = &composer;
    PagePublisher publisher(c.client, c.xml, options, [&c](const std::string& line) { c.log.push_back(line); });
    const PublishResult first = publisher.publish(c.page.path());
    ASSERT_TRUE(first.published) << first.failure;
    ASSERT_EQ(composer.calls.size(), 1u);
    // One picture per product, in page order: the download for 0, the largest for 1 although a
    // download lies beside it, and the copy "JPEG2" for 2. Products 3 and 4 play no part.
    EXPECT_EQ(composer.calls[0], (std::vector<std::string>{"downloaded 0", "largest 1", "JPEG2"}));
    EXPECT_EQ(read_file(c.page / WideFeaturedPicture), "JPEG 1200x630 downloaded 0 largest 1 JPEG2");
    const auto record = read_publish_record(c.page.path());
    ASSERT_TRUE(record && record->media_for(WideFeaturedPicture));
    EXPECT_EQ(c.site.posts.at(first.post_id)["featured_media"], record->media_for(WideFeaturedPicture)->id);
    // Five copies and the wide picture.
    EXPECT_EQ(c.site.media.size(), 6u);
    EXPECT_EQ(read_file(c.page / "wordpress-post.txt")->find("no-featured-image"), std::string::npos);

    // The wide picture is now in the folder and its media id in the record, so neither the
    // composer nor the upload is used again.
    ASSERT_TRUE(publisher.publish(c.page.path()).published);
    EXPECT_EQ(composer.calls.size(), 1u) << "made once";
    EXPECT_EQ(c.site.media.size(), 6u) << "uploaded once";
    EXPECT_EQ(c.site.posts.at(first.post_id)["featured_media"], record->media_for(WideFeaturedPicture)->id);

    // The user's own picture.
    write_file_atomic(c.page / OwnFeaturedPicture, "own photo");
    ASSERT_TRUE(publisher.publish(c.page.path()).published);
    EXPECT_EQ(c.site.posts.at(first.post_id)["featured_media"],
              read_publish_record(c.page.path())->media_for(OwnFeaturedPicture)->id);
    // Taken away so that the user's picture does not win in the cases below.
    fs::remove(c.page / OwnFeaturedPicture);

    struct Case
    {
        PictureSource source;
        const char* why;
    };
    // These cases reuse the folder, where the wide picture and its media id still exist, so they
    // also show that an earlier picture is not used once the page's picture source rules it out.
    for (const Case& other :
         {Case{PictureSource::StoreAddress,
               "the page shows the store's own picture addresses, and no picture is uploaded to the site"},
          Case{PictureSource::None, "the page has no product pictures"}}) {
        options.pictures = other.source;
        // Emptied per case, so the reason found below was logged by this publish.
        c.log.clear();
        PagePublisher without(c.client, c.xml, options, [&c](const std::string& line) { c.log.push_back(line); });
        ASSERT_TRUE(without.publish(c.page.path()).published);
        // The default makes this pass whether the field was left out or sent as 0; both mean no
        // featured image here.
        EXPECT_EQ(c.site.posts.at(first.post_id).value("featured_media", 0), 0) << other.why;
        EXPECT_NE(std::find(c.log.begin(), c.log.end(), std::string("No featured image: ") + other.why), c.log.end());
        EXPECT_EQ(read_publish_record(c.page.path())->no_featured_image, other.why);
        EXPECT_NE(read_file(c.page / "wordpress-post.txt")->find(std::string("no-featured-image=") + other.why),
                  std::string::npos);
    }
}

// Pictures that cannot be read give no featured image and say so; a page without picture copies asks nothing.
TEST(PagePublisher, NoWidePictureWithoutReadablePictures)
{
    PublishCase c;
    // Overwrites the five copies after the page file was written: the content still names them,
    // but the composer cannot read them.
    for (int n = 0; n < 5; ++n) {
        write_file_atomic(c.page / ("555-" + std::to_string(n) + ".jpg"), "not a picture");
    }
    test::FakePictureComposer composer;
    PublishOptions options;
    options.composer = &composer;
    PagePublisher publisher(c.client, c.xml, options, [&c](const std::string& line) { c.log.push_back(line); });
    const PublishResult result = publisher.publish(c.page.path());
    ASSERT_TRUE(result.published) << result.failure;
    // The post had no featured image before, so the field is left out altogether, and the publish
    // itself still succeeds.
    EXPECT_FALSE(c.site.posts.at(result.post_id).contains("featured_media"));
    EXPECT_FALSE(fs::exists(c.page / WideFeaturedPicture));
    EXPECT_EQ(read_publish_record(c.page.path())->no_featured_image,
              "the product pictures could not be read as pictures");

    TempFolder empty;
    // The two helpers are called directly here: without picture names there are no sources to
    // offer.
    EXPECT_TRUE(wide_featured_sources(empty.path(), {}).empty());
    std::string why;
    // A name whose file does not exist gives no source either, and the reason differs from the one
    // for unreadable pictures above.
    EXPECT_FALSE(make_wide_featured_picture(empty.path(), {"77-0.jpg"}, composer, why));
    EXPECT_EQ(why, "the page has no product picture to make it from");
}

TEST(PagePublisher, AFailedSaveLeavesThePageUnpublishedAndTheNextTryUploadsNothingTwice)
{
    PublishCase c;
    c.site.failing_post_saves = 4; // more than the client's tries
    const PublishResult failed = c.publisher.publish(c.page.path());
    EXPECT_FALSE(failed.published);
    EXPECT_NE(failed.failure.find("HTTP 500 db_error: database went away"), std::string::npos) << failed.failure;
    // The waits between tries were recorded, not slept; the pictures went up without a failure, so
    // all three belong to the post.
    EXPECT_EQ(c.waits.size(), 3u);
    // The failed publish has already written its record, without the published mark, and that
    // makes the page pending. A page folder given as the starting point is found as itself.
    EXPECT_EQ(pending_pages(c.page.path()), std::vector<std::filesystem::path>{c.page.path()});
    EXPECT_NE(c.log.back().find("Publishing to WordPress failed"), std::string::npos);

    const PublishResult later = c.publisher.publish(c.page.path());
    ASSERT_TRUE(later.published) << later.failure;
    // The media ids were recorded before the post failed, so the second try goes straight on to
    // the post and the count stays at five.
    EXPECT_EQ(c.site.media.size(), 5u);
    EXPECT_TRUE(pending_pages(c.page.path()).empty());
}

// With a schedule the post waits for the next free slot in the site's time, after the posts already
// scheduled there; published again, it keeps its slot.
TEST(PagePublisher, AScheduledPostTakesTheNextFreeSlotAndKeepsIt)
{
    PublishCase c;
    c.site.gmt_offset = "5.5";
    // A post already scheduled at the site, in the site's own time; it takes the slot this page
    // would otherwise get.
    c.site.posts[7] = {{"status", "future"}, {"date", "2026-12-18T09:00:00"}};
    PublishOptions options;
    // The -1 stands for no first slot and the second value is the distance between slots in
    // minutes, here one day.
    options.schedule = PostSchedule{-1, 24 * 60};
    options.utc_now = [] { return *parse_slot("2026-12-16 20:00") * 60; }; // 01:30 on the 17th at the site
    PagePublisher publisher(c.client, c.xml, options, [&c](const std::string& line) { c.log.push_back(line); });
    const PublishResult first = publisher.publish(c.page.path());
    ASSERT_TRUE(first.published) << first.failure;
    // At the site it is the 17th, so the first choice is the next day, the 18th, at 09:00. That is
    // taken, and one interval on gives the 19th.
    EXPECT_EQ(first.slot, "2026-12-19 09:00");
    EXPECT_EQ(c.site.posts.at(first.post_id)["status"], "future");
    EXPECT_EQ(c.site.posts.at(first.post_id)["date"], "2026-12-19T09:00:00");
    EXPECT_EQ(read_publish_record(c.page.path())->slot, "2026-12-19 09:00");

    // The page's own post is now among the scheduled ones. Without the slot in the record it would
    // count as taken and push the post on to the 20th.
    const PublishResult again = publisher.publish(c.page.path());
    ASSERT_TRUE(again.published) << again.failure;
    EXPECT_EQ(again.slot, "2026-12-19 09:00");
    EXPECT_EQ(c.site.posts.at(first.post_id)["date"], "2026-12-19T09:00:00");

    // The schedule's first slot already past: the next one to come.
    PublishCase later;
    // Slots fall at 09:00 and 21:00. This site has offset 0, so it is 20:00 on the 16th, and the
    // next slot is 21:00 that evening.
    options.schedule = PostSchedule{*parse_slot("2026-12-01 09:00"), 12 * 60};
    PagePublisher catching_up(later.client, later.xml, options, [](const std::string&) {});
    EXPECT_EQ(catching_up.publish(later.page.path()).slot, "2026-12-16 21:00");
}

// A reply that shows markup-like text ("&lt;script&gt;") gives an excerpt that shows it too: in the import file
// the user imports and in the post the REST request makes, it is never markup.
TEST(PagePublisher, AnExcerptOfEscapedTextStaysTextInTheFileAndThePost)
{
    test::AssemblyPage built;
    // A small template with the placeholders the assembly fills; the excerpt has its own, so its
    // text takes a separate way through the code from the paragraph's.
    built.write_template("<?xml version=\"1.0\"?>\r\n<rss><channel><title>Reviews</title>\r\n<item>\r\n"
                         "<title><![CDATA[H1-title.]]></title>\r\n"
                         "<content:encoded><![CDATA[<p>H1-paragraph</p>]]></content:encoded>\r\n"
                         "<excerpt:encoded><![CDATA[**EXCERPT**]]></excerpt:encoded>\r\n"
                         "<wp:post_name><![CDATA[**LINK-TITLE-ONLY**]]></wp:post_name>\r\n"
                         "</item></channel></rss>\r\n");
    built.write_output(
        {"H1-title=Safe Scales", "", "H1-paragraph=Keep &lt;script&gt;alert(1)&lt;/script&gt; out.", ""});
    // The template has to be filled before finish_page runs; the file read below is the result of
    // both.
    built.assembler.fill_page_template(built.page_folder);
    built.assembler.finish_page(1, built.page_folder, built.final_folder);
    const std::string escaped = "Keep &lt;script&gt;alert(1)&lt;/script&gt; out.";
    EXPECT_NE(read_file(built.page_folder / "awebpage_to_load.xml")
                  .value_or("")
                  .find("<excerpt:encoded><![CDATA[" + escaped + "]]></excerpt:encoded>"),
              std::string::npos);

    // The reader is given the tree of the file as the assembly wrote it: each element's CDATA text.
    const std::string file = read_file(built.page_folder / "awebpage_to_load.xml").value_or("");
    // Returns the text between an element's opening and its first closing mark, or empty text when
    // the element is missing. This works while no value is split over two CDATA sections, as is
    // the case here.
    const auto cdata_of = [&file](const std::string& name) {
        const std::string open = "<" + name + "><![CDATA[";
        const auto from = file.find(open);
        if (from == std::string::npos) {
            return std::string();
        }
        const auto start = from + open.size();
        return file.substr(start, file.find("]]></" + name + ">", start) - start);
    };
    XmlElement item{"item", {}, "", {}};
    for (const char* name : {"title", "content:encoded", "excerpt:encoded", "wp:post_name"}) {
        item.children.push_back(XmlElement{name, {}, cdata_of(name), {}});
    }
    FakeXmlReader xml;
    // Stored under the very text the assembly wrote, so the publisher can read the tree only if it
    // passes that file on unchanged.
    xml.documents[file] = XmlElement{"rss", {}, "", {XmlElement{"channel", {}, "", {item}}}};

    MemorySite site;
    WordPressClient client{site.http, {"http://wp", "anna", "pw pw"}, [](auto) {}};
    PagePublisher publisher{client, xml, PostStatus::Draft, [](const std::string&) {}};
    const PublishResult result = publisher.publish(built.page_folder);
    ASSERT_TRUE(result.published) << result.failure;
    const json& post = site.posts.at(result.post_id);
    // The entities arrive as they were: decoded once on the way, "&lt;script&gt;" would become a
    // real tag in the post.
    EXPECT_EQ(post["excerpt"], escaped);
    EXPECT_EQ(post["content"], "<p>" + escaped + "</p>") << "the page shows the same text";
}

// The featured image follows the page folder: the user's featured.jpg while it is there, the top pick's
// picture once it is deleted, and none when the page has no picture of its own to offer.
TEST(PagePublisher, ADeletedFeaturedPictureStopsBeingTheFeaturedImage)
{
    // The same steps with two outcomes: with copies there is another picture to fall back on,
    // without product pictures there is none.
    for (const PictureSource pictures : {PictureSource::Copies, PictureSource::None}) {
        SCOPED_TRACE(pictures == PictureSource::None ? "no product pictures" : "copies");
        PublishCase c;
        PublishOptions options;
        options.status = PostStatus::Pending;
        options.pictures = pictures;
        PagePublisher publisher(c.client, c.xml, options, [](const std::string&) {});
        write_file_atomic(c.page / "featured.jpg", "OWN");
        const PublishResult first = publisher.publish(c.page.path());
        ASSERT_TRUE(first.published) << first.failure;
        // Kept before the file is deleted, so the last check can tell that the record has moved on
        // to something else.
        const long long own = read_publish_record(c.page.path())->media_for("featured.jpg")->id;
        EXPECT_EQ(c.site.posts.at(first.post_id)["featured_media"], own);

        std::filesystem::remove(c.page / "featured.jpg");
        const PublishResult again = publisher.publish(c.page.path());
        ASSERT_TRUE(again.published) << again.failure;
        const json& post = c.site.posts.at(again.post_id);
        const auto record = read_publish_record(c.page.path());
        if (pictures == PictureSource::Copies) {
            // No composer is set in the options, so the fallback is the first copy and not a wide
            // picture.
            EXPECT_EQ(post["featured_media"], record->media_for("555-0.jpg")->id) << "the top pick's picture";
        } else {
            // The post already had an image, so an explicit 0 is sent; leaving the field out would
            // leave the site's picture in place.
            EXPECT_EQ(post["featured_media"], 0) << "the post is told to drop the picture it had";
        }
        EXPECT_NE(record->featured_media, own);
    }
}

// A schedule saved without a first slot gets one at its first post, and the settings keep it: the posts of
// the days after go on every two days from there instead of from each day's tomorrow.
TEST(PagePublisher, AScheduleWithoutAFirstSlotKeepsTheOneItsFirstPostGot)
{
    ExtraSettings settings;
    settings.schedule_on = true;
    settings.schedule_every = 2;
    settings.schedule_unit = ScheduleUnit::Days;
    MemorySite site;
    WordPressClient client{site.http, {"http://wp", "anna", "pw pw"}, [](auto) {}};
    FakeXmlReader xml;
    // Publishes a new page at the given time and returns its slot. Each call has its own folder
    // and so makes its own post, while the site and the settings are shared and remember the slots
    // given so far.
    const auto publish_on = [&](const char* utc_now) {
        TempFolder page;
        write_page_file(page, xml, "<p>Page.</p>");
        // The options are built anew from the settings on each call, which is how a first slot
        // stored by one call takes effect in the next.
        PublishOptions options = publish_options(settings);
        options.utc_now = [utc_now] { return *parse_slot(utc_now) * 60; };
        // Called with the slot that was picked when the schedule had none; storing it as text is
        // what fixes the rhythm for later posts.
        options.first_slot_chosen = [&settings](WallMinute first) { settings.schedule_first = slot_text(first); };
        PagePublisher publisher(client, xml, options, [](const std::string&) {});
        return publisher.publish(page.path()).slot;
    };
    // The site's offset is 0 and no first slot is set, so the page gets the following day at
    // 09:00.
    EXPECT_EQ(publish_on("2026-12-16 20:00"), "2026-12-17 09:00");
    EXPECT_EQ(settings.schedule_first, "2026-12-17 09:00");
    // An hour later the 17th is taken, so the next slot is two days on, the 19th.
    EXPECT_EQ(publish_on("2026-12-16 21:00"), "2026-12-19 09:00");
    // The next day: the schedule's slots are still every two days from the first.
    EXPECT_EQ(publish_on("2026-12-17 20:00"), "2026-12-21 09:00");
    EXPECT_EQ(settings.schedule_first, "2026-12-17 09:00");

    // A first slot that is set is never replaced.
    bool told = false;
    PublishOptions fixed = publish_options(settings);
    // From the 17th in steps of two days, seven steps lead to the 31st, the first slot after the
    // evening of the 30th.
    fixed.utc_now = [] { return *parse_slot("2026-12-30 20:00") * 60; };
    fixed.first_slot_chosen = [&told](WallMinute) { told = true; };
    TempFolder later;
    write_page_file(later, xml, "<p>Later.</p>");
    EXPECT_EQ(PagePublisher(client, xml, fixed, [](const std::string&) {}).publish(later.path()).slot,
              "2026-12-31 09:00");
    // The settings already hold a first slot, so the callback must stay silent.
    EXPECT_FALSE(told);
}

TEST(PagePublisher, MakesAPostAgainWhenTheSiteLostIt)
{
    PublishCase c;
    const PublishResult first = c.publisher.publish(c.page.path());
    ASSERT_TRUE(first.published);
    // The record in the page folder still names the old post, so the next publish tries to update
    // it and gets a 404.
    c.site.posts.clear();
    const PublishResult again = c.publisher.publish(c.page.path());
    ASSERT_TRUE(again.published) << again.failure;
    // The counter only goes up, so a newly made post cannot come back under the old id.
    EXPECT_NE(again.post_id, first.post_id);
    EXPECT_EQ(c.site.posts.size(), 1u);
}

} // namespace
} // namespace qf
