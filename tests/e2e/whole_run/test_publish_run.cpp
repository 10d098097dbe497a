// Build Pages with "Publish to WordPress after each page" on, in the real window with the real browser,
// against the fixture store and completion API on loopback and a real WordPress that this program starts.

#include "e2e/whole_run/whole_run.h"

#include "adapters/curl/curl_http.h"
#include "adapters/qt/qt_picture_composer.h"
#include "adapters/qt/qt_xml_reader.h"
#include "core/claims/page_claims.h"
#include "core/files/line_file.h"
#include "core/publish/featured_picture.h"
#include "core/publish/page_publisher.h"
#include "core/text/strings.h"
#include "gui/wordpress_dialog.h"

#include "support/review_answers.h"
#include "support/temp_folder.h"
#include "support/wordpress_site.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ::testing::HasSubstr;

// Typed into the form as the subject and, with its blanks turned to hyphens, also the folder name
// that page_folder builds, so both follow a change here.
const std::string Subject = "Bluetooth Speakers";

// Six products are what fill_in_settings asks for: 2 pages of 3 products each.
FixtureSiteOptions store_of_six()
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 6;
    return options;
}

// Needs a run that has started, since it types into the window's own fields. The store address and
// host come from the fixture, which keeps the run on loopback; the WordPress settings are left to
// set_up_wordpress.
void fill_in_settings(WholeRun& run, const FixtureSite& site)
{
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, Subject);
    run.type(controls::PagesToBuild, "2");
    run.type(controls::ProductCount, "3");
    run.type(controls::WebsiteDomain, "https://reviews.example.org");
    // The first test checks that this address is gone from the published post. Change it there
    // too, or that check passes without testing anything.
    run.type(controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/2024/05/");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.tick(controls::ChatGptApi, true);
}

// Finds the command by its exact caption, so a reworded menu entry fails here. Only the first
// match is triggered. A missing command is recorded as a failure, but the test goes on.
void choose(WholeRun& run, const QString& caption)
{
    for (QAction* action : run.window().findChildren<QAction*>()) {
        if (action->text() == caption) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no menu command " << caption.toStdString();
}

// The user opens Settings, WordPress..., types the site, user and password, ticks publishing and presses OK.
void set_up_wordpress(WholeRun& run, const std::string& site, const std::string& password)
{
    // The callback is queued before the command is chosen, because the open dialog holds up choose
    // until it is accepted. It captures the arguments by reference, so it has to run before this
    // function returns.
    QTimer::singleShot(50, [&] {
        auto* dialog = run.window().findChild<WordPressDialog*>();
        // A failure here leaves only the callback, not the test, and the dialog is then not
        // accepted.
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("WordPressSite")->setText(QString::fromStdString(site));
        dialog->findChild<QLineEdit*>("WordPressUser")->setText(QString::fromStdString(wordpress_site().user));
        dialog->findChild<QLineEdit*>("WordPressPassword")->setText(QString::fromStdString(password));
        dialog->findChild<QCheckBox*>("PublishAfterEachPage")->setChecked(true);
        dialog->accept();
    });
    choose(run, "WordPress...");
}

// Pages count from 1: page 2 is RUN_FOLDER/Bluetooth-Speakers/page-2.
fs::path page_folder(const fs::path& run_folder, int page)
{
    return run_folder / replace_all(Subject, " ", "-") / ("page-" + std::to_string(page));
}

// Asks WordPress itself what it stored, rather than relying on the program's own record. The edit
// context needs the signed-in user and adds the raw title and content that the tests compare. A
// body that is not JSON gives a discarded value instead of an exception from the parser.
json read_post(long long id)
{
    CurlHttp http;
    WordPressClient client(http, {wordpress_site().address, wordpress_site().user, wordpress_site().password}, {});
    const RestAnswer answer = client.get("/wp/v2/posts/" + std::to_string(id), "context=edit");
    EXPECT_TRUE(answer.ok()) << client.reason(answer);
    return json::parse(answer.body, nullptr, false);
}

// Lets through only requests to the loopback address: a page of the site that names an outside server (an
// avatar, a font) reaches nothing beyond the machine.
class LoopbackOnly final : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.requestUrl().host() != QStringLiteral("127.0.0.1")) {
            info.block(true);
        }
    }
};

// The cookies of a signed-in session of the site's administrator (tests/support/wordpress_login.php).
std::vector<std::pair<std::string, std::string>> admin_cookies()
{
    const std::string command = "WP_ROOT='" + wordpress_site().root + "' php '" + QUILLFORGE_TESTS_SOURCE +
                                "/support/wordpress_login.php' 1 2>&1";
    std::vector<std::pair<std::string, std::string>> cookies;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "php did not start";
        return cookies;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            cookies.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    EXPECT_EQ(::pclose(pipe), 0);
    return cookies;
}

// The password, without its blanks, in no file of the program folder and no line of the log.
void expect_password_nowhere(WholeRun& run, const fs::path& app)
{
    std::string secret = wordpress_site().password;
    // WordPress accepts an application password with or without the blanks it is shown with, so
    // the files are searched for both forms.
    std::erase(secret, ' ');
    for (const auto& line : run.log_messages()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(secret)));
    }
    for (const auto& entry : fs::recursive_directory_iterator(app.string())) {
        // Each file is read whole into memory, so those of 8 MiB (8 x 1024 x 1024 = 8388608 bytes)
        // or more are passed over.
        if (entry.is_regular_file() && entry.file_size() < 8u * 1024u * 1024u) {
            std::string text = read_file(entry.path()).value_or("");
            EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
            EXPECT_EQ(text.find(wordpress_site().password), std::string::npos) << entry.path();
        }
    }
}

// The blocks of post `post_id` as WordPress's block editor has them, signed in as the site's administrator:
// each block's name, "!" after one the editor finds invalid, inner blocks indented; empty (and a failure) when
// the editor did not open the post.
QString editor_blocks(WholeRun& run, long long post_id)
{
    QWebEngineProfile editor_profile;
    LoopbackOnly loopback_only;
    editor_profile.setUrlRequestInterceptor(&loopback_only);
    const QUrl site_address(QString::fromStdString(wordpress_site().address));
    for (const auto& [name, value] : admin_cookies()) {
        QNetworkCookie cookie(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        cookie.setPath(QStringLiteral("/"));
        editor_profile.cookieStore()->setCookie(cookie, site_address);
    }
    QWebEnginePage editor_page(&editor_profile);
    QWebEngineView editor;
    editor.setPage(&editor_page);
    editor.resize(1280, 900);
    editor.show();
    editor.load(QUrl(QString::fromStdString(wordpress_site().address +
                                            "/wp-admin/post.php?post=" + std::to_string(post_id) + "&action=edit")));
    // Each block's name, "!" after one the editor finds invalid, inner blocks indented; empty until the
    // editor has the post's blocks.
    const QString list_blocks =
        QStringLiteral("(function () {"
                       "  if (!window.wp || !wp.data || !wp.data.select('core/block-editor')) return '';"
                       "  const lines = [];"
                       "  const walk = (blocks, depth) => blocks.forEach(b => {"
                       "    lines.push(' '.repeat(depth) + b.name + (b.isValid ? '' : ' !'));"
                       "    walk(b.innerBlocks, depth + 1);"
                       "  });"
                       "  walk(wp.data.select('core/block-editor').getBlocks(), 0);"
                       "  return lines.join('\\n');"
                       "})()");
    // Answers still on their way when the page goes are given to their callbacks empty: they write here, never
    // into what is returned.
    const auto latest = std::make_shared<QString>();
    for (int i = 0; i < 600 && latest->isEmpty(); ++i) {
        editor_page.runJavaScript(list_blocks, [latest](const QVariant& value) { *latest = value.toString(); });
        run.wait(100);
    }
    QString blocks = *latest;
    if (blocks.isEmpty()) {
        QString shown;
        editor_page.runJavaScript(
            QStringLiteral("document.title + ' | ' + (document.body ? document.body.innerText : '')"),
            [&shown](const QVariant& value) { shown = value.toString(); });
        run.wait(500);
        ADD_FAILURE() << "the editor did not open the post: " << editor.url().toString().toStdString() << ": "
                      << shown.left(600).toStdString();
    }
    return blocks;
}

// What a PHP script of tests/support says when run on the test's site with one argument.
std::string php_on_site(const char* script, const std::string& argument)
{
    const std::string command = "WP_ROOT='" + wordpress_site().root + "' php '" + QUILLFORGE_TESTS_SOURCE +
                                "/support/" + script + "' '" + argument + "' 2>&1";
    std::string said;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "php did not start";
        return said;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        said += line;
    }
    EXPECT_EQ(::pclose(pipe), 0) << said;
    return said;
}

// Runs Debian's headless Chromium on `address` with `options` added, in a fresh profile of its own and with
// nothing fetched beyond what the page names; what it prints.
std::string headless_chromium(const std::string& options, const std::string& address)
{
    TempFolder profile;
    // Chromium's sandbox cannot start as root; as any other user it stays on.
    const std::string command = std::string("chromium --headless --disable-gpu --no-first-run "
                                            "--disable-background-networking --disable-component-update "
                                            "--disable-sync --hide-scrollbars ") +
                                (::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir='" +
                                profile.path().string() + "' " + options + " '" + address + "' 2>/dev/null";
    std::string said;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "chromium did not start";
        return said;
    }
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        said.append(buffer, got);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return said;
}

// The post at `link` laid out by the browser in a window `width` pixels wide and 900 high, measured from a
// page of the same site that holds it in a frame of that size: the top of its title, the page's widths, its
// comment forms and buttons.
json measured_in_browser(const std::string& link, int width)
{
    const std::string name = "measure-" + std::to_string(width) + ".html";
    const std::string page =
        "<!doctype html><html><body style=\"margin:0\"><iframe id=\"post\" style=\"border:0;width:" +
        std::to_string(width) + "px;height:900px\" src=\"" + link +
        "\"></iframe><pre id=\"out\"></pre><script>"
        "document.getElementById('post').addEventListener('load', () => setTimeout(() => {"
        "  const d = document.getElementById('post').contentDocument;"
        "  const title = d.querySelector('h1');"
        "  const featured = d.querySelector('.wp-block-post-featured-image img');"
        "  document.getElementById('out').textContent = 'MEASURED' + JSON.stringify({"
        "    title_top: title ? Math.round(title.getBoundingClientRect().top) : -1,"
        "    title: title ? title.textContent.trim() : '',"
        "    scroll_width: d.documentElement.scrollWidth,"
        "    client_width: d.documentElement.clientWidth,"
        "    picks_overflow: (f => f ? f.scrollWidth - f.clientWidth : -1)(d.querySelector('figure.review-picks')),"
        "    pictures_outside_cells: [...d.querySelectorAll('figure.review-picks td img')].filter(i =>"
        "      i.getBoundingClientRect().right > i.closest('td').getBoundingClientRect().right + 1).length,"
        "    comment_forms: d.querySelectorAll('#respond, form.comment-form, .wp-block-post-comments-form').length,"
        "    buttons: d.querySelectorAll('a.wp-block-button__link').length,"
        "    review_headings: [...d.querySelectorAll('.wp-block-post-content h3')]"
        "      .filter(h => /^[0-9]+\\. /.test(h.textContent.trim())).length,"
        "    key_fact_lists: d.querySelectorAll('ul.review-key-facts').length,"
        "    pros: d.querySelectorAll('ul.review-pros').length,"
        "    cons: d.querySelectorAll('ul.review-cons').length,"
        "    featured: featured ? [featured.naturalWidth, featured.naturalHeight] : []"
        "  });"
        "}, 1000));"
        "</script></body></html>";
    EXPECT_TRUE(write_file_atomic(fs::path(wordpress_site().root) / name, page));
    const std::string dom = headless_chromium(
        "--virtual-time-budget=20000 --window-size=" + std::to_string(width + 20) + ",1000 --dump-dom",
        wordpress_site().address + "/" + name);
    const auto at = dom.find("MEASURED");
    if (at == std::string::npos) {
        ADD_FAILURE() << "nothing measured at " << width << ": " << dom.substr(0, 600);
        return json::object();
    }
    const auto end = dom.find("</pre>", at);
    const std::string text = replace_all(
        replace_all(replace_all(dom.substr(at + 8, end - at - 8), "&quot;", "\""), "&lt;", "<"), "&gt;", ">");
    return json::parse(replace_all(text, "&amp;", "&"), nullptr, false);
}

class PublishRun : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a WordPress that did not start
    // is reported once, with its reason.
    void SetUp() override { ASSERT_TRUE(wordpress_site().started) << wordpress_site().failure; }
};

TEST_F(PublishRun, TwoPagesReachWordPressWithTheirPictures)
{
    // The titles and replies of a real run: the first page's post is the guide's picture of a published page.
    FixtureSiteOptions options = store_of_six();
    options.product_title = review_product_title;
    options.completion_answer = review_answer;
    FixtureSite site(options);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site);
    set_up_wordpress(run, wordpress_site().address, wordpress_site().password);
    ASSERT_THAT(read_file(app / "settings.txt").value_or(""), HasSubstr("publish"));
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    EXPECT_THAT(run.dialogs(), ::testing::Contains("Completed Built 2 Pages in " + run_folder.filename().string() +
                                                   "\n\nPublished to WordPress: 2 of 2 pages"));
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto record = read_publish_record(page_folder(run_folder, page));
        ASSERT_TRUE(record && record->published);
        // The three pictures, and the wide featured image made of them.
        ASSERT_EQ(record->media.size(), 4u);
        ASSERT_TRUE(record->media_for(WideFeaturedPicture));
        EXPECT_EQ(record->featured_media, record->media_for(WideFeaturedPicture)->id);
        const json post = read_post(record->post_id);
        EXPECT_EQ(post["status"], "draft");
        const std::string content = post["content"]["raw"];
        for (const auto& media : record->media) {
            if (media.file != WideFeaturedPicture) {
                EXPECT_THAT(content, HasSubstr("src=\"" + media.url + "\""));
            }
        }
        EXPECT_THAT(content, ::testing::Not(HasSubstr("reviews.example.org/wp-content/uploads/2024/05/")));
        const auto import = read_file(page_folder(run_folder, page) / "awebpage_to_load.xml").value_or("");
        EXPECT_THAT(import, HasSubstr(post["title"]["raw"].get<std::string>()));
    }
    const auto log = run.log_messages();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("Published to WordPress: post "); }),
              2);

    // Nothing pending: the command publishes nothing again.
    choose(run, "Publish pending pages");
    EXPECT_EQ(run.dialogs().back(), "No page is waiting to be published: every page marked unpublished has been "
                                    "published (pages built with publishing off are never marked).");
    expect_password_nowhere(run, app.path());

    // The first page's post as a reader sees it, live, in the browser pane: its picture of the guide.
    CurlHttp http;
    WordPressClient client(http, {wordpress_site().address, wordpress_site().user, wordpress_site().password}, {});
    const QtXmlReader xml;
    PagePublisher publisher(client, xml, PostStatus::Publish, [](const std::string&) {});
    const PublishResult live = publisher.publish(page_folder(run_folder, 1));
    ASSERT_TRUE(live.published) << live.failure;
    EXPECT_EQ(read_post(live.post_id)["status"], "publish");
    // In a browser window of a reader's size, as the post's visitors see it.
    QWebEngineView reader;
    auto* view = &reader;
    view->resize(960, 1500);
    view->show();
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&loaded](bool ok) { loaded = ok; });
    view->load(QUrl(QString::fromStdString(live.link)));
    for (int i = 0; i < 300 && !loaded; ++i) {
        run.wait(100);
    }
    ASSERT_TRUE(loaded) << live.link;
    // The post's text on the page, once the theme has laid it out; then a moment for the pictures.
    QString text;
    for (int i = 0; i < 100 && !text.contains(QStringLiteral("Associate")); ++i) {
        view->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                    [&text](const QVariant& value) { text = value.toString(); });
        run.wait(100);
    }
    EXPECT_TRUE(text.contains(QStringLiteral("As an Amazon Associate I earn from qualifying purchases.")))
        << view->url().toString().toStdString() << ": " << text.left(300).toStdString();
    run.wait(2000);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLFORGE_SCREENSHOTS)));
    EXPECT_TRUE(view->grab().save(QStringLiteral(QUILLFORGE_SCREENSHOTS "/wordpress-post-plain-theme.png"), "PNG"));
    // Further down: a review with its captioned picture and its button, and the questions and answers.
    view->page()->runJavaScript(QStringLiteral("window.scrollTo(0, document.querySelectorAll('h3')[1]"
                                               ".getBoundingClientRect().top + window.scrollY - 40)"));
    run.wait(1000);
    EXPECT_TRUE(
        view->grab().save(QStringLiteral(QUILLFORGE_SCREENSHOTS "/wordpress-post-plain-theme-review.png"), "PNG"));

    // The post in WordPress's block editor, signed in as the site's administrator: every part of the page is a
    // block of its own, and the editor finds none whose markup it would have written otherwise (it offers to
    // "recover" such a block, or shows the whole post as one "Classic" block when it has no blocks).
    const QString blocks = editor_blocks(run, live.post_id);
    ASSERT_FALSE(blocks.isEmpty());
    const QStringList lines = blocks.split(QLatin1Char('\n'));
    EXPECT_FALSE(blocks.contains(QLatin1Char('!'))) << blocks.toStdString();
    EXPECT_FALSE(blocks.contains(QStringLiteral("core/freeform"))) << blocks.toStdString();
    EXPECT_FALSE(blocks.contains(QStringLiteral("core/missing"))) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/table")), 1) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/image")), 3) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/buttons")), 3) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral(" core/button")), 3) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/heading")), 5 + 3 + 4) << blocks.toStdString();
}

// A run of five products with the facts and the pros and cons on, published to the site on WordPress's
// default theme, Twenty Twenty-Three, and looked at in a real browser as a reader sees it: the title on the
// first screen of a desktop (the wide featured image above it is 1200 x 630, not a product picture drawn
// full width), nothing wider than a phone, no comment form, a heading, key facts, pros and cons and one
// button for each product; and the block editor takes every block of it as valid. Its pictures are the
// guide's pictures of a published post.
TEST_F(PublishRun, AFiveProductPageReadsFinishedOnTwentyTwentyThree)
{
    ASSERT_EQ(php_on_site("wordpress_theme.php", "twentytwentythree"), "twentytwentythree\n");
    struct PlainThemeAfter
    {
        ~PlainThemeAfter() { php_on_site("wordpress_theme.php", "quillforge-plain"); }
    } plain_theme_after;

    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 6;
    options.large_pictures = true;
    options.product_title = review_product_title;
    options.completion_answer = review_answer;
    FixtureSite site(options);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site);
    run.type(controls::PagesToBuild, "1");
    run.type(controls::ProductCount, "5");
    choose(run, "Product facts in prompts");
    choose(run, "Pros and cons");
    set_up_wordpress(run, wordpress_site().address, wordpress_site().password);
    const std::string settings = read_file(app / "settings.txt").value_or("");
    ASSERT_THAT(settings, HasSubstr("product-facts=1"));
    ASSERT_THAT(settings, HasSubstr("pros-and-cons=1"));
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const fs::path page = page_folder(run_folder, 1);
    const auto record = read_publish_record(page);
    ASSERT_TRUE(record && record->published) << read_file(page / "wordpress-post.txt").value_or("no record");
    // The run's own publishing made the wide picture of the first three products' largest pictures.
    ASSERT_TRUE(record->media_for(WideFeaturedPicture));
    EXPECT_EQ(record->featured_media, record->media_for(WideFeaturedPicture)->id);
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(fs::exists(page / files::largest_picture(n))) << n;
    }

    // Published for readers, as the run publishes (the same composer).
    CurlHttp http;
    WordPressClient client(http, {wordpress_site().address, wordpress_site().user, wordpress_site().password}, {});
    const QtXmlReader xml;
    const QtPictureComposer composer;
    PublishOptions publish;
    publish.status = PostStatus::Publish;
    publish.composer = &composer;
    PagePublisher publisher(client, xml, publish, [](const std::string&) {});
    const PublishResult live = publisher.publish(page);
    ASSERT_TRUE(live.published) << live.failure;
    const json post = read_post(live.post_id);
    EXPECT_EQ(post["comment_status"], "closed");
    EXPECT_EQ(post["ping_status"], "closed");
    const RestAnswer featured = client.get("/wp/v2/media/" + std::to_string(record->featured_media), "");
    const json media = json::parse(featured.body, nullptr, false);
    EXPECT_EQ(media["media_details"]["width"], WideFeaturedWidth);
    EXPECT_EQ(media["media_details"]["height"], WideFeaturedHeight);

    const json desktop = measured_in_browser(live.link, 1280);
    const json phone = measured_in_browser(live.link, 390);
    std::printf("[browser] 1280: %s\n[browser] 390: %s\n", desktop.dump().c_str(), phone.dump().c_str());
    ASSERT_TRUE(desktop.is_object() && phone.is_object());
    EXPECT_EQ(desktop.value("title", ""), post["title"]["raw"].get<std::string>());
    EXPECT_GE(desktop.value("title_top", -1), 0);
    EXPECT_LT(desktop.value("title_top", 9999), 900) << "the title on the first screen";
    EXPECT_EQ(desktop.value("featured", json::array()), json::array({WideFeaturedWidth, WideFeaturedHeight}));
    EXPECT_LE(phone.value("scroll_width", 9999), phone.value("client_width", 0)) << "no sideways scroll";
    EXPECT_EQ(phone.value("picks_overflow", -1), 0) << "the picks table fits a phone whole";
    EXPECT_EQ(phone.value("pictures_outside_cells", -1), 0);
    for (const json& seen : {desktop, phone}) {
        EXPECT_EQ(seen.value("comment_forms", -1), 0);
        EXPECT_EQ(seen.value("buttons", -1), 5) << "one button for each product";
        EXPECT_EQ(seen.value("review_headings", -1), 5);
        EXPECT_EQ(seen.value("key_fact_lists", -1), 5);
        EXPECT_EQ(seen.value("pros", -1), 5);
        EXPECT_EQ(seen.value("cons", -1), 5);
    }

    // The guide's pictures: the first screens of a desktop and of a phone.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLFORGE_SCREENSHOTS)));
    for (const auto& [name, size] :
         {std::pair{"wordpress-post.png", "1280,4300"}, std::pair{"wordpress-post-phone.png", "390,4700"}}) {
        const std::string file = std::string(QUILLFORGE_SCREENSHOTS) + "/" + name;
        headless_chromium("--virtual-time-budget=20000 --window-size=" + std::string(size) + " --screenshot='" + file +
                              "'",
                          live.link);
        EXPECT_TRUE(fs::exists(file)) << file;
    }

    // The block editor takes every block as valid: the facts table, the key facts and the pros and cons too.
    const QString blocks = editor_blocks(run, live.post_id);
    ASSERT_FALSE(blocks.isEmpty());
    const QStringList lines = blocks.split(QLatin1Char('\n'));
    EXPECT_FALSE(blocks.contains(QLatin1Char('!'))) << blocks.toStdString();
    EXPECT_FALSE(blocks.contains(QStringLiteral("core/freeform"))) << blocks.toStdString();
    EXPECT_FALSE(blocks.contains(QStringLiteral("core/missing"))) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/table")), 2) << "the picks and the facts: " << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/list")), 5 + 2 * 5) << blocks.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("core/buttons")), 5) << blocks.toStdString();
    EXPECT_GE(lines.count(QStringLiteral(" core/list-item")), 5 * 2 + 5 * 3) << blocks.toStdString();
}

TEST_F(PublishRun, ASiteDownLeavesThePagesPendingUntilPublishPendingPages)
{
    FixtureSite site(store_of_six());
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site);
    // An address without WordPress: each page fails to publish and the run goes on.
    set_up_wordpress(run, site.url("/no-wordpress-here"), wordpress_site().password);
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    // The closing message says the pages were built, and that none of them reached the site.
    EXPECT_THAT(run.dialogs(), ::testing::Contains(::testing::StartsWith(
                                   "Completed Built 2 Pages in " + run_folder.filename().string() +
                                   "\n\nPublished to WordPress: 0 of 2 pages\nPublishing "
                                   "failed for 2 pages, the first: ")));
    EXPECT_EQ(pending_pages(run_folder),
              (std::vector<fs::path>{page_folder(run_folder, 1), page_folder(run_folder, 2)}));
    const auto log = run.log_messages();
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.starts_with("Publishing to WordPress failed: "); }),
        2);

    // The user puts the right address in and publishes what is pending.
    set_up_wordpress(run, wordpress_site().address, wordpress_site().password);
    choose(run, "Publish pending pages");
    EXPECT_EQ(run.dialogs().back(), "Published 2 of 2 pending pages.");
    EXPECT_TRUE(pending_pages(run_folder).empty());
    for (int page = 1; page <= 2; ++page) {
        const auto record = read_publish_record(page_folder(run_folder, page));
        ASSERT_TRUE(record && record->published);
        EXPECT_EQ(read_post(record->post_id)["id"], record->post_id);
    }
    expect_password_nowhere(run, app.path());
}

// A page whose texts hold a claim to check goes to the site as a draft although the settings say publish, and
// stays pending; once its claims are marked checked in the pages built list, "Publish pending pages" makes it
// live. A page without claims is published as the settings say.
TEST_F(PublishRun, APageWithClaimsToCheckWaitsAsADraftUntilMarkedChecked)
{
    FixtureSiteOptions options = store_of_six();
    auto reviews = std::make_shared<std::atomic<int>>(0);
    options.completion_answer = [reviews](const std::string& prompt) -> std::string {
        if (prompt.starts_with("write me a 2 paragraph review about") && (*reviews)++ == 0) {
            return "A sturdy speaker, and at $19.99 a bargain.";
        }
        return "A sturdy speaker for every room.";
    };
    FixtureSite site(options);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site);
    QTimer::singleShot(50, [&] {
        auto* dialog = run.window().findChild<WordPressDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("WordPressSite")->setText(QString::fromStdString(wordpress_site().address));
        dialog->findChild<QLineEdit*>("WordPressUser")->setText(QString::fromStdString(wordpress_site().user));
        dialog->findChild<QLineEdit*>("WordPressPassword")->setText(QString::fromStdString(wordpress_site().password));
        dialog->findChild<QCheckBox*>("PublishAfterEachPage")->setChecked(true);
        auto* status = dialog->findChild<QComboBox*>("PostStatus");
        status->setCurrentIndex(status->findData(static_cast<int>(PostStatus::Publish)));
        dialog->accept();
    });
    choose(run, "WordPress...");
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    EXPECT_EQ(read_file(page_folder(run_folder, 1) / "claims.txt"), "pshortreview0\tprice\t$19.99\r\n");
    EXPECT_EQ(read_file(page_folder(run_folder, 2) / "claims.txt"), "");
    const auto held = read_publish_record(page_folder(run_folder, 1));
    const auto clean = read_publish_record(page_folder(run_folder, 2));
    ASSERT_TRUE(held && clean);
    EXPECT_EQ(read_post(held->post_id)["status"], "draft");
    EXPECT_FALSE(held->published);
    EXPECT_EQ(read_post(clean->post_id)["status"], "publish");
    EXPECT_TRUE(clean->published);
    EXPECT_THAT(run.log_messages(),
                ::testing::Contains("The page has 1 claim to check (claims.txt): it goes to WordPress as a draft "
                                    "until they are marked checked in the pages built list"));

    // Held still: publishing the pending page again keeps it a draft.
    choose(run, "Publish pending pages");
    EXPECT_EQ(read_post(held->post_id)["status"], "draft");

    // Marked checked in the pages built list (page 1 is chosen first), then published as the settings say.
    choose(run, "Pages built");
    auto* list = run.window().findChild<QTreeWidget*>(QStringLiteral("builtPagesList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("1 to check"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("none"));
    run.window().findChild<QToolButton*>(QStringLiteral("markClaimsChecked"))->click();
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("checked"));
    EXPECT_EQ(claims_to_check(page_folder(run_folder, 1)), 0);
    choose(run, "Publish pending pages");
    EXPECT_EQ(read_post(held->post_id)["status"], "publish");
    EXPECT_TRUE(read_publish_record(page_folder(run_folder, 1))->published);
}

} // namespace
} // namespace qf::test
