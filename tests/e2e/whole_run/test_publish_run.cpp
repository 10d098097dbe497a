// Build Pages with "Publish to WordPress after each page" on, in the real window with the real browser,
// against the fixture store and completion API on loopback and a real WordPress that this program starts.

#include "e2e/whole_run/whole_run.h"

#include "adapters/curl/curl_http.h"
#include "adapters/qt/qt_xml_reader.h"
#include "core/claims/page_claims.h"
#include "core/files/line_file.h"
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

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ::testing::HasSubstr;

const std::string Subject = "Bluetooth Speakers";

FixtureSiteOptions store_of_six()
{
    FixtureSiteOptions options;
    options.best_seller_pages = 1;
    options.products_per_page = 6;
    return options;
}

void fill_in_settings(WholeRun& run, const FixtureSite& site)
{
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, Subject);
    run.type(controls::PagesToBuild, "2");
    run.type(controls::ProductCount, "3");
    run.type(controls::WebsiteDomain, "https://reviews.example.org");
    run.type(controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/2024/05/");
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
    run.tick(controls::ChatGptApi, true);
}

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
    QTimer::singleShot(50, [&] {
        auto* dialog = run.window().findChild<WordPressDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("WordPressSite")->setText(QString::fromStdString(site));
        dialog->findChild<QLineEdit*>("WordPressUser")->setText(QString::fromStdString(wordpress_site().user));
        dialog->findChild<QLineEdit*>("WordPressPassword")->setText(QString::fromStdString(password));
        dialog->findChild<QCheckBox*>("PublishAfterEachPage")->setChecked(true);
        dialog->accept();
    });
    choose(run, "WordPress...");
}

fs::path page_folder(const fs::path& run_folder, int page)
{
    return run_folder / replace_all(Subject, " ", "-") / ("page-" + std::to_string(page));
}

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
    std::erase(secret, ' ');
    for (const auto& line : run.log_messages()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(secret)));
    }
    for (const auto& entry : fs::recursive_directory_iterator(app.string())) {
        if (entry.is_regular_file() && entry.file_size() < 8u * 1024u * 1024u) {
            std::string text = read_file(entry.path()).value_or("");
            EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
            EXPECT_EQ(text.find(wordpress_site().password), std::string::npos) << entry.path();
        }
    }
}

class PublishRun : public ::testing::Test
{
protected:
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
        ASSERT_EQ(record->media.size(), 3u);
        const json post = read_post(record->post_id);
        EXPECT_EQ(post["status"], "draft");
        const std::string content = post["content"]["raw"];
        for (const auto& media : record->media) {
            EXPECT_THAT(content, HasSubstr("src=\"" + media.url + "\""));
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
    EXPECT_TRUE(view->grab().save(QStringLiteral(QUILLFORGE_SCREENSHOTS "/wordpress-post.png"), "PNG"));
    // Further down: a review with its captioned picture and its button, and the questions and answers.
    view->page()->runJavaScript(QStringLiteral("window.scrollTo(0, document.querySelectorAll('h3')[1]"
                                               ".getBoundingClientRect().top + window.scrollY - 40)"));
    run.wait(1000);
    EXPECT_TRUE(view->grab().save(QStringLiteral(QUILLFORGE_SCREENSHOTS "/wordpress-post-review.png"), "PNG"));

    // The post in WordPress's block editor, signed in as the site's administrator: every part of the page is a
    // block of its own, and the editor finds none whose markup it would have written otherwise (it offers to
    // "recover" such a block, or shows the whole post as one "Classic" block when it has no blocks).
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
    editor.load(QUrl(QString::fromStdString(
        wordpress_site().address + "/wp-admin/post.php?post=" + std::to_string(live.post_id) + "&action=edit")));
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
    QString blocks;
    for (int i = 0; i < 600 && blocks.isEmpty(); ++i) {
        editor_page.runJavaScript(list_blocks, [&blocks](const QVariant& value) { blocks = value.toString(); });
        run.wait(100);
    }
    if (blocks.isEmpty()) {
        QString shown;
        editor_page.runJavaScript(
            QStringLiteral("document.title + ' | ' + (document.body ? document.body.innerText : '')"),
            [&shown](const QVariant& value) { shown = value.toString(); });
        run.wait(500);
        ADD_FAILURE() << "the editor did not open the post: " << editor.url().toString().toStdString() << ": "
                      << shown.left(600).toStdString();
        return;
    }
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
