// Publishing against a real WordPress (Debian's), started by the test program itself.
#include "adapters/curl/curl_http.h"
#include "adapters/qt/qt_xml_reader.h"
#include "core/assembly/import_files.h"
#include "core/publish/page_publisher.h"
#include "core/text/strings.h"
#include "support/built_page.h"
#include "support/loopback_server.h"
#include "support/run_inspect.h"
#include "support/wordpress_site.h"

#include <QXmlStreamReader>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gumbo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace qf {
namespace {

using json = nlohmann::json;
using test::AssemblyPage;
using test::LoopbackServer;
using test::wordpress_site;

// HTTP that can break the site in the middle: while `broken`, saving a post answers 503 with a body that
// echoes the credentials it was sent, as a careless proxy might.
class BreakableHttp final : public HttpClient
{
public:
    // Reads go to the real site even while `broken` is set, so counting and reading back keep
    // working between a failed save and the next try.
    HttpResponse get(const HttpRequest& request) override { return m_http.get(request); }
    HttpResponse post(const HttpRequest& request) override
    {
        // The text also occurs in the route of an existing post, such as
        // rest_route=/wp/v2/posts/12, so updates fail as well as new posts. The media route does
        // not contain it: pictures are still uploaded while the site is broken, and the page fails
        // at its last step with its uploads already done.
        if (broken && request.url.find("rest_route=/wp/v2/posts") != std::string::npos) {
            std::string echoed;
            for (const auto& [name, value] : request.headers) {
                echoed += name + ": " + value + "; ";
            }
            // The first raw string ends after "Sent: " and the second adds the closing quote and
            // brace, so the client gets a JSON error object. Its code "busy" is what the test
            // expects in the failure text, while the message carries the credentials and must not
            // be passed on.
            return HttpResponse{true,
                                503,
                                R"({"code":"busy","message":"Sent: )" + echoed + " " + wordpress_site().password +
                                    R"("})",
                                {},
                                {}};
        }
        return m_http.post(request);
    }
    // Tests switch this between two publishes to play a site that fails and then recovers; it is
    // read afresh on every post.
    bool broken = false;

private:
    CurlHttp m_http;
};

// An item of an import file as a strict XML reader gives it back.
struct ImportItem
{
    // The reader below appends to these fields piece by piece, so an element that is absent from
    // the file and one that is empty both leave an empty string.
    std::string title;
    std::string content;
    std::string post_name;
    std::string status;
    std::string type;
};

// The function keeps the names of the open elements in `path`, adds an item when rss/channel/item
// opens, and then files character data under the name of the innermost element. Items come back in
// the order of the file, which callers use to pair them with pages and with imported post ids.
std::vector<ImportItem> import_items(const std::string& file)
{
    std::vector<ImportItem> items;
    QXmlStreamReader xml(QByteArray::fromStdString(file));
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path.append(xml.qualifiedName().toString());
            // The whole path is compared, so an element called item at another depth starts
            // nothing.
            if (path.join('/') == QStringLiteral("rss/channel/item")) {
                items.emplace_back();
            }
        } else if (xml.isEndElement()) {
            path.removeLast();
        } else if (xml.isCharacters() && !items.empty() && path.size() == 4) {
            // A path of four names is rss, channel, item and one child, so text is taken directly
            // inside a child of an item. The channel's own title stands at depth three and is
            // passed over, as are the blanks between an item's children. Names are compared with
            // their prefix, as the file spells it.
            const QString& element = path.back();
            const std::string text = xml.text().toString().toStdString();
            ImportItem& item = items.back();
            if (element == QStringLiteral("title")) {
                // Text is appended, not assigned, because the reader may report one element's
                // content in several tokens, for instance when it is split over two CDATA
                // sections. Assigning would keep the last piece alone.
                item.title += text;
            } else if (element == QStringLiteral("content:encoded")) {
                item.content += text;
            } else if (element == QStringLiteral("wp:post_name")) {
                item.post_name += text;
            } else if (element == QStringLiteral("wp:status")) {
                item.status += text;
            } else if (element == QStringLiteral("wp:post_type")) {
                item.type += text;
            }
        }
    }
    // The loop also ends when the XML is malformed, since atEnd() is true after an error. Without
    // this check a broken file would look like a short one; an empty string is an error too, and
    // gives no items.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return items;
}

// What a PHP script of tests/support says when run on the test's site with one argument; a failure when it
// does not end well.
std::string php_on_site(const char* script, const std::string& argument)
{
    // WP_ROOT is set for this one command and tells the script where the site lies. The quotes
    // hold a path with blanks together, and 2>&1 mixes PHP's error output into the returned text,
    // so a failure can show it. Callers must therefore expect lines that are not results.
    const std::string command = "WP_ROOT='" + wordpress_site().root + "' php '" + QUILLFORGE_TESTS_SOURCE +
                                "/support/" + script + "' '" + argument + "' 2>&1";
    std::string said;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A null pipe means that the shell itself could not be started. A missing php command is
    // noticed later: the shell then ends with a code other than zero, which the pclose check
    // reports.
    if (pipe == nullptr) {
        ADD_FAILURE() << "php did not start";
        return said;
    }
    // A line longer than the buffer comes in several pieces, which are joined again as they are
    // appended, so the buffer's size sets no limit on the output.
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        said += line;
    }
    // pclose waits for the script and gives its exit status. It has to come after the output is
    // read to its end, because a script with much to say would otherwise block on a full pipe.
    EXPECT_EQ(::pclose(pipe), 0) << said;
    return said;
}

// The items imported into the test's site as its importer imports them (tests/support/wordpress_import.php):
// the new posts' ids, in order.
std::vector<long> import_into_site(const std::vector<ImportItem>& items, const std::filesystem::path& folder)
{
    json list = json::array();
    for (const ImportItem& item : items) {
        list.push_back({{"title", item.title},
                        {"content", item.content},
                        {"post_name", item.post_name},
                        {"status", item.status},
                        {"type", item.type}});
    }
    const auto file = folder / "items.json";
    // The texts travel in a JSON file and the script gets the file's path, so quotes, line breaks
    // and letters beyond ASCII never pass through the shell's command line.
    EXPECT_TRUE(write_file_atomic(file, list.dump()));
    std::vector<long> ids;
    std::istringstream said(php_on_site("wordpress_import.php", file.string()));
    for (std::string line; std::getline(said, line);) {
        // strtol gives 0 for a line that does not begin with a number, so a PHP notice or an empty
        // line among the output is skipped, while "57" becomes id 57. Callers compare the number
        // of ids with the number of items, which shows a post that was not made.
        const long id = std::strtol(line.c_str(), nullptr, 10);
        if (id > 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The blocks WordPress's block parser finds in a post (tests/support/wordpress_blocks.php): one line a block,
// indented two blanks a level, its name and attributes.
std::vector<std::string> blocks_of_post(long long id)
{
    // Lines are kept with their leading blanks, because the indentation is the sole sign of how
    // deep a block is nested. A caller that wants the name trims its own copy.
    std::vector<std::string> blocks;
    std::istringstream said(php_on_site("wordpress_blocks.php", std::to_string(id)));
    for (std::string line; std::getline(said, line);) {
        blocks.push_back(line);
    }
    return blocks;
}

// An HTML page as a browser parses it, element by element in document order.
struct HtmlElement
{
    GumboTag tag;
    std::map<std::string, std::string> attributes;
    std::string text; // all the text inside it
    int parent;       // index of the parent element, -1 for the root
    // The attribute is split at white space and whole names are compared. A search within the text
    // would not do: "wp-block-button__link" contains "wp-block-button", and a link would then pass
    // for the wrapper around it.
    bool has_class(const std::string& name) const
    {
        const auto found = attributes.find("class");
        if (found == attributes.end()) {
            return false;
        }
        std::istringstream classes(found->second);
        for (std::string one; classes >> one;) {
            if (one == name) {
                return true;
            }
        }
        return false;
    }
};

// An element is added before its children are visited, so a parent's index is always lower than
// its child's and the descendants of an element follow it without a gap. The search for captions
// and the search for an answer after its question both depend on that order.
std::vector<HtmlElement> html_elements(const std::string& html)
{
    std::vector<HtmlElement> elements;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    // A lambda cannot call itself by name, so it is handed to itself as `self`; the return type is
    // written out because the recursive call needs it before the body is complete. The returned
    // string is the text of the whole subtree, which the parent adds to its own.
    const auto walk = [&elements](const auto& self, const GumboNode* node, int parent) -> std::string {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            return node->v.text.text;
        }
        // Comments and other kinds of node add neither an element nor text.
        if (node->type != GUMBO_NODE_ELEMENT) {
            return {};
        }
        // The position is kept, not a reference, because visiting the children adds to the vector
        // and may move its storage. A reference taken here could dangle by the time the text is
        // stored.
        const int at = static_cast<int>(elements.size());
        elements.push_back({node->v.element.tag, {}, {}, parent});
        for (unsigned i = 0; i < node->v.element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(node->v.element.attributes.data[i]);
            elements[static_cast<std::size_t>(at)].attributes[attribute->name] = attribute->value;
        }
        std::string text;
        for (unsigned i = 0; i < node->v.element.children.length; ++i) {
            text += self(self, static_cast<const GumboNode*>(node->v.element.children.data[i]), at);
        }
        elements[static_cast<std::size_t>(at)].text = text;
        return text;
    };
    walk(walk, output->root, -1);
    // The nodes belong to the parser's output, so it is released after the walk. Names, values and
    // texts have been copied into strings by then, and the returned elements do not point into it.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return elements;
}

// The IMG elements of an HTML text as a browser parses them: each one's attributes by name.
std::vector<std::map<std::string, std::string>> images_in(const std::string& html)
{
    std::vector<std::map<std::string, std::string>> images;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    // A stack of nodes still to visit takes the place of recursion here. The callers index the
    // result, so pictures have to come out in document order.
    std::vector<const GumboNode*> nodes{output->root};
    while (!nodes.empty()) {
        const GumboNode* node = nodes.back();
        nodes.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        if (node->v.element.tag == GUMBO_TAG_IMG) {
            auto& image = images.emplace_back();
            for (unsigned i = 0; i < node->v.element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(node->v.element.attributes.data[i]);
                image[attribute->name] = attribute->value;
            }
        }
        // Children are pushed last to first, so that the first one is popped next: of three
        // children, 2, 1 and 0 are pushed and 0 is visited first. The counter runs from the length
        // down to 1 and the index is one less, since an unsigned counter can never fall below zero
        // to end the loop.
        for (unsigned i = node->v.element.children.length; i > 0; --i) {
            nodes.push_back(static_cast<const GumboNode*>(node->v.element.children.data[i - 1]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return images;
}

// Every test gets a new fixture, so `log` starts empty, but the site is shared and keeps what
// earlier tests put there. That is why tests compare totals with a count taken beforehand instead
// of expecting fixed numbers, and why they use page titles of their own.
class RealWordPress : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a site that did not start is
    // reported once with its reason, not as a series of failed requests.
    void SetUp() override { ASSERT_TRUE(wordpress_site().started) << wordpress_site().failure; }

    WordPressAccount account() const
    {
        return {wordpress_site().address, wordpress_site().user, wordpress_site().password};
    }

    // The default query asks for the editing view, because WordPress gives the "raw" texts, as
    // stored, in that view alone and to a logged-in user. A body that is not JSON gives a
    // discarded value instead of an exception; the failed status is recorded before that.
    json read(const std::string& route, const std::string& query = "context=edit")
    {
        WordPressClient client(http, account(), {});
        const RestAnswer answer = client.get(route, query);
        EXPECT_TRUE(answer.ok()) << route << ": " << client.reason(answer);
        return json::parse(answer.body, nullptr, false);
    }

    // How many items of a kind the site holds, whatever their status.
    long total(const std::string& route)
    {
        WordPressClient client(http, account(), {});
        // WordPress lists published posts unless told otherwise, so drafts and scheduled posts
        // would be missing from the count without status=any. The total comes from a header, not
        // from the length of the list, since the list holds one page of results.
        const RestAnswer answer = client.get(route, route == "/wp/v2/posts" ? "status=any&context=edit" : "");
        for (const auto& [name, value] : answer.headers) {
            // Header names do not depend on case, and servers send this one in either spelling.
            if (name == "X-WP-Total" || name == "x-wp-total") {
                return std::stol(value);
            }
        }
        ADD_FAILURE() << "no X-WP-Total from " << route;
        return -1;
    }

    CurlHttp http;
    const QtXmlReader xml;
    // The publishers of these tests write their messages here; the test of the failing site
    // searches them for the password.
    std::vector<std::string> log;
};

TEST_F(RealWordPress, TestConnectionSaysWhoWeAreOrWhyNot)
{
    LoopbackServer not_wordpress;
    not_wordpress.page("/", "<html><body>A shop, no blog</body></html>");
    LoopbackServer stalling;
    stalling.stalled("/");
    // The address has to be one that was really served and is so no longer. The server lives
    // inside the block below and its address outlasts it, so a connection there finds nobody
    // listening.
    std::string gone_site;
    {
        const LoopbackServer gone;
        gone_site = gone.url("");
    }

    struct Case
    {
        const char* name;
        WordPressAccount account;
        bool connected;
        std::string message_part;
    } cases[] = {
        {"right password", account(), true, "Connected to Sound Picks as editor-in-chief"},
        {"wrong password",
         {wordpress_site().address, wordpress_site().user, "aaaa bbbb cccc dddd eeee ffff"},
         false,
         "The site refused the user name or the application password"},
        {"login password refused",
         {wordpress_site().address, "nobody", wordpress_site().password},
         false,
         "The site refused the user name or the application password"},
        {"no WordPress there",
         {not_wordpress.url(""), "editor-in-chief", "x"},
         false,
         "The site at " + not_wordpress.url("") + " answered, but it is not WordPress"},
        {"stalled", {stalling.url(""), "editor-in-chief", "x"}, false, "it did not answer in time"},
        {"nobody there",
         {gone_site, "editor-in-chief", "Zq9v Zq9v Zq9v Zq9v Zq9v Zq9v"},
         false,
         "Cannot reach the site at " + gone_site + ": "},
        {"not a web address",
         {"https://my kitchen blog", "editor-in-chief", "Zq9v Zq9v Zq9v Zq9v Zq9v Zq9v"},
         false,
         "The site address \"https://my kitchen blog\" is not a web address"},
    };
    // The default limits would make the cases that cannot succeed slow. One second is enough to
    // call the stalled server silent, and with no waits allowed the check does not pause for
    // another try.
    WordPressClient::Limits quick;
    quick.stall_timeout = std::chrono::seconds(1);
    quick.most_waits = 0;
    // The checks in this loop are not fatal, so a wrong message in one case does not hide the
    // others, and the stalled server is released at the end in any event.
    for (const auto& c : cases) {
        WordPressClient client(http, c.account, {}, quick);
        const ConnectionCheck check = check_connection(client);
        EXPECT_EQ(check.connected, c.connected) << c.name << ": " << check.message;
        EXPECT_NE(check.message.find(c.message_part), std::string::npos) << c.name << ": " << check.message;
        // For the cases whose password is "x" this means that the message may not contain that
        // letter at all. A new wording of these messages with an x in it would fail here without
        // leaking anything.
        EXPECT_EQ(check.message.find(c.account.password), std::string::npos) << c.name;
        EXPECT_EQ(check.message.find("URL"), std::string::npos) << c.name << ": no transfer library's words";
        EXPECT_EQ(check.message.find("HTTP "), std::string::npos) << c.name;
    }
    stalling.release_stalled();
}

TEST_F(RealWordPress, PublishesABuiltPageWithItsPicturesAndUpdatesItWithoutDuplicates)
{
    AssemblyPage page;
    test::build_page(page, "Best Kitchen Scales Tested");
    const long media_before = total("/wp/v2/media");
    const long posts_before = total("/wp/v2/posts");

    WordPressClient client(http, account(), {});
    PagePublisher publisher(client, xml, PostStatus::Draft, [this](const std::string& line) { log.push_back(line); });
    const PublishResult first = publisher.publish(page.page_folder);
    ASSERT_TRUE(first.published) << first.failure;
    EXPECT_FALSE(first.link.empty());

    const json post = read("/wp/v2/posts/" + std::to_string(first.post_id));
    EXPECT_EQ(post["title"]["raw"], "Best Kitchen Scales Tested");
    EXPECT_EQ(post["status"], "draft");
    EXPECT_EQ(post["slug"], "best-kitchen-scales-tested");
    // The post must be filed under a category that exists once: had the publisher made a second
    // one with the same name, the search would return two.
    const json categories = read("/wp/v2/categories", "search=Reviews");
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(post["categories"], json::array({categories[0]["id"]}));

    const std::string content = post["content"]["raw"];
    // The page file names its pictures by an upload address on an example site. None of these may
    // be left in the post, where the addresses of the uploaded media take their place.
    EXPECT_EQ(content.find("www.example.com/wp-content/uploads/2024/04"), std::string::npos);
    const auto record = read_publish_record(page.page_folder);
    ASSERT_TRUE(record && record->published);
    ASSERT_EQ(record->media.size(), 5u);
    // The file's last four characters, the length of ".jpg", are left out when its name is looked
    // for in the address. WordPress puts a number before the extension when a name is taken, so
    // picture.jpg may be stored as picture-1.jpg.
    for (const auto& m : record->media) {
        const json media = read("/wp/v2/media/" + std::to_string(m.id));
        EXPECT_EQ(media["source_url"], m.url);
        EXPECT_NE(content.find("src=\"" + m.url + "\""), std::string::npos) << m.url;
        // Uploaded under its stamped name.
        EXPECT_NE(m.url.find(m.file.substr(0, m.file.size() - 4)), std::string::npos) << m.url;
    }
    EXPECT_EQ(total("/wp/v2/media"), media_before + 5);
    EXPECT_EQ(total("/wp/v2/posts"), posts_before + 1);

    // Publishing again with an edited title: the same post, updated; no new media, no new post.
    page.write_output({"H1-title=Best Kitchen Scales, Retested"});
    // The old title is 26 characters long, and its first occurrence in the page file is replaced.
    // The output file above got a slightly different title, with a comma; the post is expected to
    // read back without the comma, so the title is taken from the page file.
    auto file = read_file(page.page_folder / "awebpage_to_load.xml").value();
    file.replace(file.find("Best Kitchen Scales Tested"), 26, "Best Kitchen Scales Retested");
    write_file_atomic(page.page_folder / "awebpage_to_load.xml", file);
    const PublishResult again = publisher.publish(page.page_folder);
    ASSERT_TRUE(again.published) << again.failure;
    // The id must come from the record of the first publish, since a title that has changed could
    // not lead back to the post.
    EXPECT_EQ(again.post_id, first.post_id);
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(first.post_id))["title"]["raw"], "Best Kitchen Scales Retested");
    EXPECT_EQ(total("/wp/v2/media"), media_before + 5);
    EXPECT_EQ(total("/wp/v2/posts"), posts_before + 1);
}

TEST_F(RealWordPress, APostCarriesItsFeaturedImagePictureTextsExcerptAndDisclosure)
{
    AssemblyPage page;
    // The opening paragraph shows a tag as text: the excerpt shows it too, and never runs it.
    test::build_page(page, "Best Tablets For Reading", "Why these five &lt;script&gt; stays text.", "Product ",
                     "Tablet 6.9\" Screen & Case");
    WordPressClient client(http, account(), {});
    PagePublisher publisher(client, xml, PostStatus::Draft, [this](const std::string& line) { log.push_back(line); });
    const PublishResult first = publisher.publish(page.page_folder);
    ASSERT_TRUE(first.published) << first.failure;

    const json post = read("/wp/v2/posts/" + std::to_string(first.post_id));
    const auto record = read_publish_record(page.page_folder);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->media.size(), 5u);
    // Media ids are sorted by product number, so the checks below do not depend on the order of
    // the uploads. Reading with at() makes a missing product an exception that fails the test,
    // where [] would quietly add an id of 0.
    std::map<int, long long> media_of_product;
    for (const auto& m : record->media) {
        media_of_product[picture_product(m.file)] = m.id;
    }
    EXPECT_EQ(post["featured_media"], media_of_product.at(0));
    EXPECT_EQ(record->featured_media, media_of_product.at(0));
    std::printf("[read-back] post %lld featured_media=%s excerpt=%s\n", first.post_id,
                post["featured_media"].dump().c_str(), post["excerpt"]["raw"].dump().c_str());
    for (int n = 0; n < 5; ++n) {
        const json media = read("/wp/v2/media/" + std::to_string(media_of_product.at(n)));
        // The first product has the awkward name given to build_page, with a quote and an
        // ampersand; the others have the plain names "Make 1" to "Make 4". Both must arrive in the
        // media fields as text, without HTML escapes.
        const std::string make = n == 0 ? "Tablet 6.9\" Screen & Case" : "Make " + std::to_string(n);
        EXPECT_EQ(media["alt_text"], make) << n;
        EXPECT_EQ(media["title"]["raw"], make) << n;
        EXPECT_EQ(media["caption"]["raw"], "Product " + std::to_string(n) + " title") << n;
        std::printf("[read-back] media %s alt_text=%s title=%s caption=%s\n", media["id"].dump().c_str(),
                    media["alt_text"].dump().c_str(), media["title"]["raw"].dump().c_str(),
                    media["caption"]["raw"].dump().c_str());
    }
    EXPECT_EQ(post["excerpt"]["raw"], "Why these five &lt;script&gt; stays text.");
    const std::string rendered_excerpt = post["excerpt"]["rendered"];
    EXPECT_EQ(rendered_excerpt.find("<script"), std::string::npos) << rendered_excerpt;
    EXPECT_NE(rendered_excerpt.find("&lt;script&gt;"), std::string::npos) << rendered_excerpt;

    // The disclosure stands above the first product link, in the post as in the page.
    const std::string content = post["content"]["raw"];
    const std::string disclosure = "As an Amazon Associate I earn from qualifying purchases.";
    const auto said = content.find(disclosure);
    ASSERT_NE(said, std::string::npos);
    EXPECT_LT(said, content.find("https://amzn.to/"));
    EXPECT_NE(read_file(page.page_folder / "awebpage_to_load.xml")->find(disclosure), std::string::npos);

    // The rendered page as a browser reads it: ten pictures, each with its product's text and nothing more,
    // the quote of the first title kept inside its attribute.
    const auto images = images_in(post["content"]["rendered"]);
    ASSERT_EQ(images.size(), 10u);
    const std::set<std::string> known{"src",   "alt",    "width", "height",        "loading", "decoding",
                                      "class", "srcset", "sizes", "fetchpriority", "style"};
    // If the quote in the first product's name were not escaped, the alt text would end after 6.9
    // and the parser would read the rest as attributes of their own, named "screen", "&" and
    // "case". They are not in the list, so the damage shows here. The list has room for what
    // WordPress adds when it renders a picture, such as srcset and loading.
    for (const auto& image : images) {
        for (const auto& [name, value] : image) {
            EXPECT_TRUE(known.contains(name)) << "stray attribute " << name << "=" << value;
        }
    }
    EXPECT_EQ(images[0].at("alt"), "Tablet 6.9\" Screen & Case");
    EXPECT_EQ(images[1].at("alt"), "Make 1");

    // Publishing again carries edited product texts to the same media items.
    auto output = read_lines(page.page_folder / "a-output.txt").value();
    // std::replace compares whole lines, so the entry must read exactly like this. Were it spelt
    // otherwise, nothing would change and the alt text expected below would not appear.
    std::replace(output.begin(), output.end(), std::string("pshorttitle1=Make 1"), std::string("pshorttitle1=Mill"));
    write_lines(page.page_folder / "a-output.txt", output);
    const long media_before = total("/wp/v2/media");
    ASSERT_TRUE(publisher.publish(page.page_folder).published);
    EXPECT_EQ(read("/wp/v2/media/" + std::to_string(media_of_product.at(1)))["alt_text"], "Mill");
    EXPECT_EQ(total("/wp/v2/media"), media_before);
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(first.post_id))["featured_media"], media_of_product.at(0));
}

// A page of the shipped template reaches WordPress in its blocks, imported as the importer imports it and
// published over the REST API: WordPress's block parser finds headings, paragraphs, one table, a picture and
// a button for each product and no text outside a block, so the editor shows each piece as a block of its
// own; the page a reader is served has a button for each product, a table with a header row, and each
// product's picture with its shortened title as caption.
TEST_F(RealWordPress, TheShippedTemplatesPageArrivesInBlocksWithButtonsAHeadedTableAndCaptions)
{
    AssemblyPage page;
    // The pictures' sizes as build_page writes them (320 + 40 n by 240 pixels), as the real measurement gives.
    for (int n = 0; n < 5; ++n) {
        page.pictures.sizes["image-" + std::to_string(n) + ".jpg"] = {320 + 40 * n, 240};
    }
    // An opening of two paragraphs, as the web chat gives it.
    test::build_page(page, "Best Camping Lanterns", "Light for the tent.</p><p>And for the trail.");
    // The questions and answers as the completion API writes them, and the page built again with them.
    auto output = read_lines(page.page_folder / "a-output.txt").value();
    // The doubled backslash writes a backslash and the letter n into the file, not a line break.
    // The file is read line by line, one entry to a line, so a real break would cut the answer in
    // two.
    std::replace(output.begin(), output.end(), std::string("misc-summary=Questions? Answers."),
                 std::string("misc-summary=Q: How long does one charge last? A: About 20 hours.\\nQ: Is it "
                             "waterproof? A: It takes rain, not a swim."));
    write_lines(page.page_folder / "a-output.txt", output);
    // build_page has already filled the page once with the old questions. Filling the template,
    // placing the pictures and finishing the page are run again in this order, so that the page
    // file holds the new ones before it is read below.
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.place_pictures(page.page_folder, page.final_folder);
    page.assembler.finish_page(1, page.page_folder, page.final_folder);
    const auto items = import_items(read_file(page.page_folder / "awebpage_to_load.xml").value_or(""));
    ASSERT_EQ(items.size(), 1u);
    const std::vector<long> imported = import_into_site(items, page.app.path());
    ASSERT_EQ(imported.size(), 1u);
    WordPressClient client(http, account(), {});
    PagePublisher publisher(client, xml, PostStatus::Publish, [this](const std::string& line) { log.push_back(line); });
    const PublishResult published = publisher.publish(page.page_folder);
    ASSERT_TRUE(published.published) << published.failure;

    // The same page now exists twice on the site, once through the import and once through the
    // REST API, and both posts must pass the same checks. The cast gives the two ids one type,
    // which the braced list needs.
    for (const long long id : {static_cast<long long>(imported[0]), published.post_id}) {
        SCOPED_TRACE("post " + std::to_string(id));
        std::map<std::string, int> blocks;
        for (const std::string& line : blocks_of_post(id)) {
            const std::string block(trim_blanks(line));
            // A block without attributes has no blank in its line; find then gives npos and substr
            // returns the whole line as the name.
            const std::string name = block.substr(0, block.find(' '));
            EXPECT_NE(name, "freeform") << "text outside any block: " << block;
            ++blocks[name];
            if (name == "core/image") {
                // The picture's display size, filled into the block's attributes, as numbers.
                const json attributes = json::parse(block.substr(block.find(' ') + 1), nullptr, false);
                // The check must be fatal, because contains and at below need an object. A picture
                // block without attributes has no blank, so npos + 1 wraps to 0 and the block's
                // name itself is parsed; that is no JSON, the value is discarded, and the test
                // stops here with the line shown.
                ASSERT_TRUE(attributes.is_object()) << block;
                EXPECT_TRUE(attributes.contains("width") && attributes.at("width").is_number_integer()) << block;
                EXPECT_TRUE(attributes.contains("height") && attributes.at("height").is_number_integer()) << block;
            }
            if (name == "core/button") {
                EXPECT_TRUE(line.starts_with("  ")) << "a button stands inside its buttons block";
            }
        }
        // The maps are compared whole, so a block of any other kind fails the test as surely as a
        // wrong count. The sums come to 12 headings and 17 paragraphs.
        const std::map<std::string, int> expected{
            {"core/heading", 5 + 5 + 2},       // the page's five, one for each product, one for each question
            {"core/paragraph", 5 + 2 * 5 + 2}, // the opening's two, the disclosure, one under each heading
            {"core/table", 1},
            {"core/image", 5},
            {"core/buttons", 5},
            {"core/button", 5},
        };
        EXPECT_EQ(blocks, expected);
        // WordPress reports 1 here for content that holds blocks and 0 for content without any.
        EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(id))["content"]["block_version"], 1);
    }

    // The published post as a reader's browser gets it.
    const std::string link = read("/wp/v2/posts/" + std::to_string(published.post_id))["link"];
    // The request carries no headers and so no login, just as a reader's would. That works because
    // the page was published with PostStatus::Publish; a draft would not be shown to a visitor.
    const HttpResponse served = http.get({link, {}, {}});
    ASSERT_TRUE(served.received && served.status == 200) << link << " " << served.error;
    const std::vector<HtmlElement> elements = html_elements(served.body);
    // The pointer leads into `elements`, which is not changed after this, and is null for the
    // root. Code that climbs several levels has to stop at null.
    const auto parent = [&elements](const HtmlElement& element) -> const HtmlElement* {
        return element.parent < 0 ? nullptr : &elements[static_cast<std::size_t>(element.parent)];
    };
    int buttons = 0;
    int header_cells = 0;
    int body_rows = 0;
    std::vector<std::pair<std::string, std::string>> captions; // picture's alt, caption under it
    for (std::size_t at = 0; at < elements.size(); ++at) {
        const HtmlElement& element = elements[at];
        if (element.tag == GUMBO_TAG_A && element.has_class("wp-block-button__link")) {
            ++buttons;
            EXPECT_TRUE(element.attributes.at("href").starts_with("https://amzn.to/"));
            EXPECT_EQ(element.attributes.at("rel"), "nofollow sponsored noopener");
            EXPECT_EQ(element.text, "Check price here");
            EXPECT_TRUE(parent(element)->has_class("wp-block-button"));
        }
        // The climb goes from the cell to its row and from there to the section of the table. Both
        // exist, because an HTML parser places a header cell in a row within a section even when
        // the markup leaves them out. Header cells in the table's body are not counted.
        if (element.tag == GUMBO_TAG_TH && parent(*parent(element))->tag == GUMBO_TAG_THEAD) {
            ++header_cells;
        }
        if (element.tag == GUMBO_TAG_TR && parent(element)->tag == GUMBO_TAG_TBODY) {
            ++body_rows;
        }
        if (element.tag == GUMBO_TAG_FIGURE && element.has_class("wp-block-image")) {
            std::string alt = "no picture";
            std::string caption = "no caption";
            // Whatever lies inside the figure follows it directly in the list. Each later element
            // is traced upwards: reaching the figure means that it is inside, reaching the root
            // means that the figure has ended, and the loop stops there.
            for (std::size_t inside = at + 1; inside < elements.size(); ++inside) {
                const HtmlElement* up = &elements[inside];
                while (up != nullptr && up != &element) {
                    up = parent(*up);
                }
                if (up == nullptr) {
                    break;
                }
                if (elements[inside].tag == GUMBO_TAG_IMG) {
                    // A picture without an alt attribute is noted as an empty text, which keeps it
                    // apart from "no picture", the mark of a figure without an IMG element.
                    alt = elements[inside].attributes.count("alt") != 0 ? elements[inside].attributes.at("alt") : "";
                } else if (elements[inside].tag == GUMBO_TAG_FIGCAPTION) {
                    // The alt text is set when the picture is met, so finding it still unset here
                    // means that the caption comes first in the document.
                    EXPECT_NE(alt, "no picture") << "the caption stands under the picture";
                    caption = elements[inside].text;
                }
            }
            captions.emplace_back(alt, caption);
        }
    }
    EXPECT_EQ(buttons, 5);
    EXPECT_EQ(header_cells, 3);
    EXPECT_EQ(body_rows, 5);
    ASSERT_EQ(captions.size(), 5u);
    for (std::size_t n = 0; n < captions.size(); ++n) {
        EXPECT_EQ(captions[n].first, "Make " + std::to_string(n));
        EXPECT_EQ(captions[n].second, captions[n].first);
    }
    // The question is a heading, its answer the paragraph after it.
    const auto question = std::find_if(elements.begin(), elements.end(), [](const HtmlElement& element) {
        return element.tag == GUMBO_TAG_H3 && element.text == "Is it waterproof?";
    });
    ASSERT_NE(question, elements.end());
    // The search starts one element after the heading and takes the next paragraph in document
    // order. An answer placed before its question, or parted from it by another paragraph, would
    // give a different text.
    const auto answer = std::find_if(question + 1, elements.end(),
                                     [](const HtmlElement& element) { return element.tag == GUMBO_TAG_P; });
    ASSERT_NE(answer, elements.end());
    EXPECT_EQ(answer->text, "It takes rain, not a swim.");
}

TEST_F(RealWordPress, APictureOfTheUsersOwnBecomesTheFeaturedImage)
{
    AssemblyPage page;
    test::build_page(page, "Best Pepper Mills");
    test::write_jpeg(page.page_folder / "featured.jpg", 600, 315);
    const long media_before = total("/wp/v2/media");
    WordPressClient client(http, account(), {});
    PagePublisher publisher(client, xml, PostStatus::Draft, [this](const std::string& line) { log.push_back(line); });
    const PublishResult result = publisher.publish(page.page_folder);
    ASSERT_TRUE(result.published) << result.failure;
    const auto record = read_publish_record(page.page_folder);
    ASSERT_TRUE(record);
    // The pointer leads into `record`, which therefore has to stay alive until the old and the new
    // id are compared at the end of the test. The later state is read into a variable of its own
    // for that reason.
    const auto* own = record->media_for("featured.jpg");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(result.post_id))["featured_media"], own->id);
    // Five product pictures and the user's own make six. The second publish below leaves the count
    // as it is, since nothing has changed.
    EXPECT_EQ(total("/wp/v2/media"), media_before + 6);
    ASSERT_TRUE(publisher.publish(page.page_folder).published);
    EXPECT_EQ(total("/wp/v2/media"), media_before + 6);

    // Another picture put there after publishing replaces it as the featured image.
    test::write_jpeg(page.page_folder / "featured.jpg", 640, 360);
    // The two pictures may be written within the same tick of the file system's clock. Moving the
    // time two seconds ahead makes the second one clearly newer than the one that was published.
    std::filesystem::last_write_time(page.page_folder / "featured.jpg",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    ASSERT_TRUE(publisher.publish(page.page_folder).published);
    // The new picture is added as a media item of its own, so the total grows by one and the id in
    // the record changes; the earlier item stays on the site.
    EXPECT_EQ(total("/wp/v2/media"), media_before + 7);
    const auto again = read_publish_record(page.page_folder);
    ASSERT_TRUE(again);
    const auto* replaced = again->media_for("featured.jpg");
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced->id, own->id);
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(result.post_id))["featured_media"], replaced->id);
}

// The user's choice of pictures gives the post it promises: the store's own picture addresses and nothing
// uploaded, or no product picture at all; no featured image from the store either way.
TEST_F(RealWordPress, TheStoresPictureAddressesOrNoPicturesUploadNothing)
{
    for (const PictureSource source : {PictureSource::StoreAddress, PictureSource::None}) {
        SCOPED_TRACE(picture_source_name(source));
        AssemblyPage page;
        // The assembler takes a function that returns the options. The source is captured by
        // value, and the call has to come before build_page, which builds the page with these
        // options.
        page.assembler.set_options([source] {
            PageOptions options;
            options.pictures = source;
            return options;
        });
        std::vector<std::string> addresses;
        for (int n = 0; n < 5; ++n) {
            addresses.push_back(std::to_string(n) + "=https://m.media-amazon.com/images/I/" + std::to_string(n) +
                                "1abc._AC_SL1500_.jpg");
        }
        write_lines(page.page_folder / "picture-addresses.txt", addresses);
        test::build_page(page, std::string("Best Spice Racks ") + picture_source_name(source));
        const long media_before = total("/wp/v2/media");
        WordPressClient client(http, account(), {});
        PublishOptions options;
        // The choice is given a second time, to the publisher, as the page and the upload are
        // governed by separate options. Both have to say the same for the post to match its page.
        options.pictures = source;
        PagePublisher publisher(client, xml, options, [this](const std::string& line) { log.push_back(line); });
        const PublishResult result = publisher.publish(page.page_folder);
        ASSERT_TRUE(result.published) << result.failure;
        EXPECT_EQ(total("/wp/v2/media"), media_before);
        const json post = read("/wp/v2/posts/" + std::to_string(result.post_id));
        // WordPress stores 0 for a post that has no featured image.
        EXPECT_EQ(post["featured_media"], 0);
        const auto images = images_in(post["content"]["rendered"]);
        if (source == PictureSource::None) {
            EXPECT_TRUE(images.empty());
        } else {
            ASSERT_EQ(images.size(), 10u);
            for (const auto& image : images) {
                EXPECT_TRUE(image.at("src").starts_with("https://m.media-amazon.com/images/I/")) << image.at("src");
            }
        }
        std::printf("[read-back] %s: post %lld featured_media=%s, %zu pictures, media %ld -> %ld\n",
                    picture_source_name(source), result.post_id, post["featured_media"].dump().c_str(), images.size(),
                    media_before, total("/wp/v2/media"));
    }
}

TEST_F(RealWordPress, AScheduleSpreadsARunsPagesOverTheDaysAheadAndARepublishedPageKeepsItsSlot)
{
    // The site's clock, as its posts' dates are read.
    const json index = read("/", "");
    // WordPress may send the offset as a number or as a string, so both are read. It can be a
    // fraction of an hour: 5.5 gives 19800 seconds, which is why it is kept as a double until it
    // has been multiplied.
    const double offset = index["gmt_offset"].is_number() ? index["gmt_offset"].get<double>()
                                                          : std::stod(index["gmt_offset"].get<std::string>());
    const long long utc =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const WallMinute site_now = (utc + static_cast<long long>(offset * 3600)) / 60;

    PublishOptions daily;
    daily.schedule = PostSchedule{-1, 24 * 60}; // from tomorrow at 09:00, one a day
    WordPressClient client(http, account(), {});
    PagePublisher publisher(client, xml, daily, [this](const std::string& line) { log.push_back(line); });
    AssemblyPage pages[3];
    std::vector<long long> ids;
    // One publisher handles the three pages in turn, and each page takes the slot after the one
    // before it. The order of this loop therefore decides the dates checked below.
    for (int i = 0; i < 3; ++i) {
        test::build_page(pages[i], "Best Scheduled Page " + std::to_string(i + 1));
        const PublishResult result = publisher.publish(pages[i].page_folder);
        ASSERT_TRUE(result.published) << result.failure;
        ids.push_back(result.post_id);
    }
    for (int i = 0; i < 3; ++i) {
        const json post = read("/wp/v2/posts/" + std::to_string(ids[i]));
        // Slots are counted in minutes of the site's own clock, so a day is 1440: the first page
        // is due tomorrow at nine, the second 1440 minutes later and the third 2880.
        const std::string expected = rest_date(tomorrow_at_nine(site_now) + i * 24 * 60);
        // WordPress gives the status "future" to a post whose date is still ahead.
        EXPECT_EQ(post["status"], "future") << i;
        EXPECT_EQ(post["date"], expected) << i;
        EXPECT_EQ(read_publish_record(pages[i].page_folder)->slot, slot_text(tomorrow_at_nine(site_now) + i * 24 * 60));
        std::printf("[read-back] post %lld status=%s date=%s\n", ids[i], post["status"].dump().c_str(),
                    post["date"].dump().c_str());
    }

    // Published again, the second page keeps its day; the schedule's next page comes after the third.
    ASSERT_TRUE(publisher.publish(pages[1].page_folder).published);
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(ids[1]))["date"], rest_date(tomorrow_at_nine(site_now) + 24 * 60));

    // With the schedule off nothing changes: the status of the settings, today's date, no slot.
    AssemblyPage unscheduled;
    test::build_page(unscheduled, "Best Unscheduled Page");
    PagePublisher plain(client, xml, PostStatus::Draft, [this](const std::string& line) { log.push_back(line); });
    const PublishResult now = plain.publish(unscheduled.page_folder);
    ASSERT_TRUE(now.published) << now.failure;
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(now.post_id))["status"], "draft");
    EXPECT_EQ(read_publish_record(unscheduled.page_folder)->slot, "");
}

TEST_F(RealWordPress, ASiteThatFailsInTheMiddleLeavesThePagePendingAndKeepsThePasswordOut)
{
    AssemblyPage page;
    test::build_page(page, "Best Egg Timers");
    const long media_before = total("/wp/v2/media");
    BreakableHttp breakable;
    breakable.broken = true;
    std::vector<std::chrono::seconds> waits;
    // The waits between tries are recorded instead of slept through, so the test can count them
    // and loses no time.
    WordPressClient client(breakable, account(), [&](auto s) { waits.push_back(s); });
    PagePublisher publisher(client, xml, PostStatus::Publish, [this](const std::string& line) { log.push_back(line); });

    const PublishResult failed = publisher.publish(page.page_folder);
    EXPECT_FALSE(failed.published);
    // The failure names the status and the code from the error body, and the text expected here
    // contains nothing of the body's message.
    EXPECT_NE(failed.failure.find("HTTP 503 busy"), std::string::npos) << failed.failure;
    EXPECT_EQ(waits.size(), 3u);
    // The page's folder lies two levels below the run's folder, and pending_pages is asked for the
    // run.
    const auto run_folder = page.page_folder.parent_path().parent_path();
    EXPECT_EQ(pending_pages(run_folder), std::vector<std::filesystem::path>{page.page_folder});

    // Later (as after a restart): the pending page is finished, its pictures not uploaded twice.
    breakable.broken = false;
    for (const auto& pending : pending_pages(run_folder)) {
        const PublishResult done = publisher.publish(pending);
        ASSERT_TRUE(done.published) << done.failure;
        EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(done.post_id))["status"], "publish");
    }
    EXPECT_TRUE(pending_pages(run_folder).empty());
    // The five pictures were uploaded during the failed try, as the break concerned saving the
    // post alone. A total of ten would mean that the second try had not used the record of the
    // first.
    EXPECT_EQ(total("/wp/v2/media"), media_before + 5);

    // The password is in no log line and no file of the program folder.
    const std::string password = wordpress_site().password;
    // An application password is shown in groups of four with blanks between them, and the blanks
    // do not count. The log is searched for the form without them and for its base64 form together
    // with the user name, as a Basic login header carries it.
    std::string without_blanks = password;
    std::erase(without_blanks, ' ');
    for (const auto& line : log) {
        EXPECT_EQ(line.find(without_blanks), std::string::npos) << line;
        EXPECT_EQ(line.find(base64(wordpress_site().user + ":" + without_blanks)), std::string::npos) << line;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(page.app.path())) {
        if (entry.is_regular_file()) {
            const std::string text = read_file(entry.path()).value_or("");
            EXPECT_EQ(text.find(without_blanks), std::string::npos) << entry.path();
        }
    }
}

TEST_F(RealWordPress, InspectPublishPublishesOnePageAndUpdatesItTheSecondTime)
{
    AssemblyPage page;
    test::build_page(page, "Best Salad Spinners");
    const std::string folder = "--page-folder '" + page.page_folder.string() + "'";
    const std::string account = " --site " + wordpress_site().address + " --user " + wordpress_site().user +
                                " --settings '" + (page.app / "settings.txt").string() + "'";

    // The password only from the environment.
    ::unsetenv("QUILLFORGE_WP_PASSWORD");
    // Exit code 2 stands for a call that cannot be carried out as given: here a missing password,
    // further down a folder that does not exist, an unknown status and a slot that is not a date.
    // Code 3 below is for a site that refuses.
    EXPECT_EQ(test::inspect("publish " + folder + account).code, 2);
    ::setenv("QUILLFORGE_WP_PASSWORD", "wxyz wxyz wxyz wxyz wxyz wxyz", 1);
    const test::InspectOutcome refused = test::inspect("publish " + folder + account);
    EXPECT_EQ(refused.code, 3);
    // A refused login leaves the standard output empty, so a script that reads the post id from it
    // cannot mistake an error text for a result.
    EXPECT_EQ(refused.out, "");

    ::setenv("QUILLFORGE_WP_PASSWORD", wordpress_site().password.c_str(), 1);
    EXPECT_EQ(test::inspect("publish --page-folder '" + (page.app / "nowhere").string() + "'" + account).code, 2);
    EXPECT_EQ(test::inspect("publish " + folder + account + " --status later").code, 2);
    const test::InspectOutcome first = test::inspect("publish " + folder + account + " --status pending");
    ASSERT_EQ(first.code, 0);
    const auto record = read_publish_record(page.page_folder);
    ASSERT_TRUE(record && record->published);
    // The output is compared in full because it is made to be read by programs: an id line, a link
    // line and nothing else. Giving a slot adds a third line, which is checked further down.
    EXPECT_EQ(first.out, "post-id=" + std::to_string(record->post_id) + "\nlink=" + record->link + "\n");
    EXPECT_EQ(read("/wp/v2/posts/" + std::to_string(record->post_id))["status"], "pending");

    const long posts = total("/wp/v2/posts");
    const test::InspectOutcome again = test::inspect("publish " + folder + account);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(total("/wp/v2/posts"), posts);

    // A slot given by hand: the post waits for it, at the site's time.
    EXPECT_EQ(test::inspect("publish " + folder + account + " --at tomorrow").code, 2);
    const test::InspectOutcome at = test::inspect("publish " + folder + account + " --at '2030-01-02 10:30'");
    ASSERT_EQ(at.code, 0);
    EXPECT_EQ(at.out, first.out + "slot=2030-01-02 10:30\n");
    const json post = read("/wp/v2/posts/" + std::to_string(record->post_id));
    EXPECT_EQ(post["status"], "future");
    EXPECT_EQ(post["date"], "2030-01-02T10:30:00");
    ::unsetenv("QUILLFORGE_WP_PASSWORD");
}

// A German and a Japanese page, imported from the run's master file and published over the REST API: each
// post reads back its exact title and text, and its address (the slug WordPress makes from the page's
// post name, letters kept) finds it.
TEST_F(RealWordPress, GermanAndJapanesePagesKeepEveryCharacterImportedAndPublished)
{
    struct Page
    {
        std::string title;
        std::string opening;
        std::string product;
    };
    // Some literals are cut right after an escape, as before "en" and "abah". An escape with \x
    // takes in every hexadecimal digit that follows, so the letters a to f directly after it would
    // become part of the number; ending the literal there keeps them as text.
    const Page pages[] = {
        {"Die 5 besten Kopfh\xC3\xB6rer \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F"
         "en, Preise und \xE2\x80\x9EKlang\xE2\x80\x9C im "
         "Test \xF0\x9F\x8E\xA7",
         "Wir haben 40 Modelle getestet \xE2\x80\x94 von 30 \xE2\x82\xAC bis 400 \xE2\x82\xAC \xE2\x80\x94 damit Sie "
         "es "
         "nicht m\xC3\xBCssen\xE2\x80\xA6 Pa\xC5\x9F"
         "abah\xC3\xA7"
         "e, \xC5\x9E"
         "arap.",
         "Kopfh\xC3\xB6rer Gr\xC3\xB6\xC3\x9F"
         "e "},
        {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\x9F\xE3\x83\xB3\xE3\x82\xB0\xE3\x83\x98\xE3\x83\x83\xE3\x83\x89\xE3"
         "\x82\xBB\xE3\x83\x83\xE3\x83\x88 \xE3\x81\x8A\xE3\x81\x99\xE3\x81\x99\xE3\x82\x81 5\xE9\x81\xB8",
         "\xE3\x80\x8C\xE9\x9F\xB3\xE8\xB3\xAA\xE3\x80\x8D\xE3\x81\xA8\xE3\x80\x8E\xE8\xA3\x85\xE7\x9D\x80"
         "\xE6\x84\x9F\xE3\x80\x8F\xE3\x81\xA7\xE9\x81\xB8\xE3\x81\xB3\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F"
         "\xE2\x80\xA6",
         "\xE3\x83\x98\xE3\x83\x83\xE3\x83\x89\xE3\x83\x9B\xE3\x83\xB3 "},
    };
    AssemblyPage built[2];
    for (int p = 0; p < 2; ++p) {
        test::build_page(built[p], pages[p].title, pages[p].opening, pages[p].product);
    }
    // The master file of a run of the two pages: the first page's, with the second page's item added.
    const auto master = built[0].final_folder / "amasterwebpage_to_load.xml";
    ASSERT_TRUE(add_to_master_file(master, read_file(built[1].page_folder / "awebpage_to_load.xml").value_or("")));
    // The items stand in the order in which the pages were added, so items[p] and imported[p] both
    // belong to pages[p]. The checks below depend on this.
    const std::vector<ImportItem> items = import_items(read_file(master).value_or(""));
    ASSERT_EQ(items.size(), 2u);
    const std::vector<long> imported = import_into_site(items, built[0].app.path());
    ASSERT_EQ(imported.size(), 2u);

    WordPressClient client(http, account(), {});
    PagePublisher publisher(client, xml, PostStatus::Publish, [this](const std::string& line) { log.push_back(line); });
    for (int p = 0; p < 2; ++p) {
        const PublishResult published = publisher.publish(built[p].page_folder);
        ASSERT_TRUE(published.published) << published.failure;
        for (const long long id : {static_cast<long long>(imported[static_cast<std::size_t>(p)]), published.post_id}) {
            SCOPED_TRACE("page " + std::to_string(p + 1) + ", post " + std::to_string(id));
            const json post = read("/wp/v2/posts/" + std::to_string(id));
            EXPECT_EQ(post["title"]["raw"], pages[p].title);
            const std::string content = post["content"]["raw"];
            EXPECT_THAT(content, testing::HasSubstr(pages[p].opening));
            // The products are numbered from 0, so this is the title of the last of the five. It
            // shows that the text arrived to its end and was not cut at a character beyond ASCII.
            EXPECT_THAT(content, testing::HasSubstr(pages[p].product + "4 title"));
            if (id == imported[static_cast<std::size_t>(p)]) {
                // The whole text can be compared for the imported post alone; publishing puts the
                // addresses of the uploaded pictures into the other one.
                EXPECT_EQ(content, items[static_cast<std::size_t>(p)].content) << "the imported text, whole";
            }
            // The address: WordPress's slug of the page's post name, letters kept, finds the post.
            const std::string slug = post["slug"];
            // WordPress keeps letters beyond ASCII in a slug in percent-encoded form, so a slug
            // without a percent sign would have lost them. The value is ready for a query as it
            // stands and is put into the next request unchanged.
            EXPECT_NE(slug.find("%"), std::string::npos) << slug;
            const json found = read("/wp/v2/posts", "slug=" + slug + "&status=any&context=edit");
            // The imported and the published post come from the same post name, and WordPress
            // makes the second slug unique by adding a number. Each slug must therefore find one
            // post, with the right id.
            ASSERT_EQ(found.size(), 1u) << slug;
            EXPECT_EQ(found[0]["id"], id);
        }
    }
}

} // namespace
} // namespace qf
