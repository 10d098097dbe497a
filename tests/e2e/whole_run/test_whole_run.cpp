// Whole Build Pages runs of the program as the user meets it: the real window, the real browser and real
// HTTP against the fixture site on loopback, from a program folder laid out from the shipped files. Each
// test checks what the user would look at afterwards: the import files, the pictures, current-page.txt,
// the link list and the activity log.

#include "e2e/whole_run/whole_run.h"

#include "core/chat/page_texts.h"
#include "core/files/line_file.h"
#include "core/text/encoding.h"
#include "core/text/html_text.h"
#include "core/text/strings.h"

#include "support/temp_folder.h"

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace qf::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string Subject = "Bluetooth Speakers";
const std::string Domain = "https://reviews.example.org";
const std::string ImagesFolder = "https://reviews.example.org/wp-content/uploads/2024/05/";

// What the user reads out of one import file, and whether it is well-formed XML.
struct ImportFile
{
    bool well_formed = false;
    std::string error;
    int items = 0;
    std::vector<std::string> post_ids; // of every item, in order
    std::string title;
    std::string post_id;
    std::string post_name;
    std::string link;
    std::string content;
    std::string text; // the whole file
};

ImportFile read_import_file(const fs::path& file)
{
    ImportFile page;
    page.text = read_file(file).value_or("");
    QXmlStreamReader xml(QByteArray::fromStdString(page.text));
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path.append(xml.qualifiedName().toString());
            if (path.join('/') == QStringLiteral("rss/channel/item")) {
                ++page.items;
            }
        } else if (xml.isEndElement()) {
            path.removeLast();
        } else if (xml.isCharacters() && path.join('/') == QStringLiteral("rss/channel/item/wp:post_id")) {
            page.post_ids.push_back(xml.text().toString().toStdString());
        }
        if (xml.isCharacters() && page.items == 1) {
            const QString where = path.join('/');
            const std::string text = xml.text().toString().toStdString();
            if (where == QStringLiteral("rss/channel/item/title")) {
                page.title += text;
            } else if (where == QStringLiteral("rss/channel/item/wp:post_id")) {
                page.post_id += text;
            } else if (where == QStringLiteral("rss/channel/item/wp:post_name")) {
                page.post_name += text;
            } else if (where == QStringLiteral("rss/channel/item/link")) {
                page.link += text;
            } else if (where == QStringLiteral("rss/channel/item/content:encoded")) {
                page.content += text;
            }
        }
    }
    page.well_formed = !xml.hasError() && !page.text.empty();
    page.error = xml.errorString().toStdString();
    return page;
}

// The tokens of the shipped template that a page of `products` products fills.
std::vector<std::string> filled_tokens(int products)
{
    std::vector<std::string> tokens = {"H1-title.",      "H1-paragraph",       "H-2-title.",       "paragraph-1",
                                       "H-3-title.",     "paragraph-2",        "**CHANGEPOSTID**", "**LINKTITLE**",
                                       "**DOMAINONLY**", "**LINK-TITLE-ONLY**"};
    for (int k = 1; k <= products; ++k) {
        const std::string n = std::to_string(k);
        for (const char* token :
             {"product-#-make", "Best-summary-#", "product-#-title", "product-#-link", "product-#-click-text",
              "product-#-summary", "image-#-small", "image-#-big", "ww300-#", "hh169-#", "ww522-#", "hh260-#"}) {
            tokens.push_back(replace_all(token, "#", n));
        }
    }
    return tokens;
}

// True when `expected` occur in `lines` in this order (other lines between them); an expected text that
// ends in "*" matches any line that starts with the text before it. Reports the first one missing.
::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    std::size_t at = 0;
    for (const auto& wanted : expected) {
        const bool prefix = !wanted.empty() && wanted.back() == '*';
        const std::string text = prefix ? wanted.substr(0, wanted.size() - 1) : wanted;
        while (at < lines.size() && !(prefix ? lines[at].starts_with(text) : lines[at] == text)) {
            ++at;
        }
        if (at == lines.size()) {
            std::string log;
            for (const auto& line : lines) {
                log += "\n  " + line;
            }
            return ::testing::AssertionFailure() << "\"" << wanted << "\" missing or out of order in the log:" << log;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// A store of `pages` best-seller pages of `per_page` products each, everything else as the site has it.
FixtureSiteOptions store_of(int pages, int per_page)
{
    FixtureSiteOptions options;
    options.best_seller_pages = pages;
    options.products_per_page = per_page;
    return options;
}

std::vector<std::string> lines_of(const fs::path& file)
{
    return read_lines(file).value_or(std::vector<std::string>{});
}

// The settings a user fills in before Build Pages: the store, the subject, the website, and the sizes of
// the run.
void fill_in_settings(WholeRun& run, const FixtureSite& site, int pages, int products)
{
    run.type(controls::AmazonStartUrl, site.best_seller_address());
    run.type(controls::AmazonCountry, site.store_host());
    run.type(controls::GeneralSubject, Subject);
    run.type(controls::PagesToBuild, std::to_string(pages));
    run.type(controls::ProductCount, std::to_string(products));
    run.type(controls::WebsiteDomain, Domain);
    run.type(controls::WebsiteImagesFolder, ImagesFolder);
    run.type(controls::ApiKey, "sk-fixture-key-0123456789");
}

// What a user checks of one finished page: the import file in the page's folder and its numbered copy
// are the same well-formed WordPress page with the post id, the product links and pictures of the
// products `first` to `first + products - 1` of the site, and no token left: the blocks of the slots
// without a product are gone with their tokens.
void expect_finished_page(const FixtureSite& site, const fs::path& page_folder, const fs::path& final_folder,
                          int page_number, int post_id, std::size_t first, int products, const std::string& title_part)
{
    SCOPED_TRACE("page " + std::to_string(page_number) + " in " + page_folder.string());
    const ImportFile page = read_import_file(page_folder / "awebpage_to_load.xml");
    ASSERT_TRUE(page.well_formed) << page.error;
    EXPECT_EQ(read_file(final_folder / ("awebpage_to_load-" + std::to_string(page_number) + ".xml")), page.text);
    EXPECT_EQ(page.items, 1);
    EXPECT_EQ(page.post_id, std::to_string(post_id));
    EXPECT_THAT(page.text, HasSubstr("<guid isPermaLink=\"false\"><![CDATA[" + Domain +
                                     "/?p=" + std::to_string(post_id) + "]]></guid>"));
    EXPECT_THAT(page.title, HasSubstr(title_part));
    EXPECT_EQ(page.post_name, replace_all(page.title, " ", "-"));
    EXPECT_EQ(page.link, Domain + "/" + page.post_name + "/");
    for (const auto& token : filled_tokens(5)) {
        EXPECT_THAT(page.text, Not(HasSubstr(token))) << token;
    }
    EXPECT_THAT(page.text, Not(HasSubstr("<!--product-")));
    EXPECT_THAT(page.text, Not(HasSubstr("<!--/product-")));
    // The files are UTF-8 throughout.
    EXPECT_TRUE(is_utf8(page.text));

    // The stamp is the date and time in the user's formats less their separators and AM/PM: digits only,
    // also where the short date format spells the month.
    const std::regex stamped("([0-9]+)-([0-9])\\.jpg");
    std::string stamp;
    int stamped_files = 0;
    for (const auto& entry : fs::directory_iterator(page_folder)) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("image-") && std::regex_match(name, match, stamped)) {
            ++stamped_files;
            EXPECT_TRUE(stamp.empty() || stamp == match[1].str()) << "one stamp per page: " << name;
            stamp = match[1].str();
        }
    }
    EXPECT_EQ(stamped_files, products);
    for (int n = 0; n < products; ++n) {
        const std::size_t product = first + static_cast<std::size_t>(n);
        const std::string picture = site.products()[product].picture;
        const std::string name = stamp + "-" + std::to_string(n) + ".jpg";
        EXPECT_EQ(read_file(page_folder / ("image-" + std::to_string(n) + ".jpg")), picture) << n;
        EXPECT_EQ(read_file(page_folder / name), picture) << name;
        EXPECT_EQ(read_file(final_folder / name), picture) << name;
        EXPECT_THAT(page.content, HasSubstr("href=\"" + site.short_link(product) + "\""));

        // The page shows the picture twice under its web address: first small, fitted to 135 pixels high,
        // then big, fitted to 300; both keep the picture's proportions.
        const auto [width, height] = site.picture_size(product);
        const std::regex shown("img src=\"" + std::regex_replace(ImagesFolder, std::regex("[.]"), "\\.") + name +
                               "\" width=\"([0-9]+)\" height=\"([0-9]+)\"");
        std::vector<std::pair<int, int>> sizes;
        for (auto it = std::sregex_iterator(page.content.begin(), page.content.end(), shown);
             it != std::sregex_iterator(); ++it) {
            sizes.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()));
        }
        ASSERT_EQ(sizes.size(), 2u) << name;
        const int targets[] = {135, 300};
        for (std::size_t s = 0; s < 2; ++s) {
            // A taller picture shrinks to just under the target, a shorter one grows to just over it.
            const int low = height > targets[s] ? targets[s] * 9 / 10 - 1 : targets[s];
            const int high = height > targets[s] ? targets[s] - 1 : targets[s] * 11 / 10 + 1;
            EXPECT_GE(sizes[s].second, low) << name << " for " << targets[s];
            EXPECT_LE(sizes[s].second, high) << name << " for " << targets[s];
            EXPECT_NEAR(static_cast<double>(sizes[s].first) / sizes[s].second, static_cast<double>(width) / height,
                        0.03)
                << name;
        }
    }
}

// The run's page folder for `page` under the subject.
fs::path page_folder(const fs::path& run_folder, int page)
{
    return run_folder / replace_all(Subject, " ", "-") / ("page-" + std::to_string(page));
}

struct Backend
{
    const char* name;
    controls::OptionButton option;
    // A part of the page title, which is the first reply: what the back-end answers.
    const char* title_part;
};

// Names the case in test listings.
void PrintTo(const Backend& backend, std::ostream* out)
{
    *out << backend.name;
}

class NormalRun : public ::testing::TestWithParam<Backend>
{
};

// The value of `script` in the page the browser pane shows, as text.
QString pane_value(WholeRun& run, const QString& script)
{
    auto* view = run.window().findChild<QWebEngineView*>();
    if (view == nullptr) {
        return {};
    }
    QString result;
    QEventLoop done;
    QTimer::singleShot(5000, &done, &QEventLoop::quit);
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done.quit();
    });
    done.exec();
    return result;
}

// What the progress bar said during a run, each state once, without its time estimates; and whether it
// gave an estimate at all.
struct ProgressSeen
{
    std::vector<std::string> said;
    bool estimated = false;

    void look(const QProgressBar& bar)
    {
        if (!bar.isVisible()) {
            return;
        }
        std::string text = bar.toolTip().toStdString();
        for (const char* estimate : {", about", ", less"}) {
            if (const auto at = text.find(estimate); at != std::string::npos) {
                text.resize(at);
                estimated = true;
            }
        }
        if (said.empty() || said.back() != text) {
            said.push_back(text);
        }
    }
    bool saw(const std::string& start) const
    {
        return std::any_of(said.begin(), said.end(), [&](const std::string& text) { return text.starts_with(start); });
    }
};

// The items of the window's log, whole, from the one that reads `first` on, line breaks as "\n".
std::vector<std::string> window_log_from(WholeRun& run, const std::string& first)
{
    auto* list = run.window().findChild<QListWidget*>(object_name(controls::ActivityLog));
    std::vector<std::string> items;
    for (int row = 0; row < list->count(); ++row) {
        std::string item = MainWindow::log_line(*list, row).toStdString();
        item = replace_all(replace_all(std::move(item), "\r\n", "\n"), "\r", "\n");
        if (items.empty() && item.substr(item.find(' ') + 1) != first) {
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The items of a run-log.txt: each line's time taken off, indented lines joined to the line they continue.
std::vector<std::string> run_log_items(const fs::path& file)
{
    std::vector<std::string> items;
    for (const std::string& line : read_lines(file).value_or(std::vector<std::string>{})) {
        if (line.starts_with("    ") && !items.empty()) {
            items.back() += "\n" + line.substr(4);
        } else {
            EXPECT_TRUE(std::regex_search(line, std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2} "))) << line;
            items.push_back(line.substr(9));
        }
    }
    return items;
}

TEST_P(NormalRun, BuildsTwoPagesOfThreeProducts)
{
    const Backend backend = GetParam();
    FixtureSite site(store_of(1, 7));
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    // A fresh folder has no current-page.txt: start-up leaves the window's post id, and the user enters the site's.
    EXPECT_EQ(run.window().findChild<QLineEdit*>(object_name(controls::PostIdStart))->text(), QStringLiteral("250"));
    fill_in_settings(run, site, 2, 3);
    run.type(controls::PostIdStart, "250");
    run.tick(backend.option, true);
    auto* bar = run.window().findChild<QProgressBar*>(QStringLiteral("runProgress"));
    ASSERT_NE(bar, nullptr);
    ProgressSeen progress;
    run.on_look([&] { progress.look(*bar); });
    run.press(controls::BuildPages);

    EXPECT_TRUE(run.continue_was_green());
    EXPECT_EQ(run.continue_presses(), 1);
    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const std::string run_name = run_folder.filename().string();
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre("PostId Number in wordpress will start at: 251 is this correct?",
                                                      "Completed Built 2 Pages in " + run_name));

    const fs::path final_folder = run_folder / "final-output-folder";
    expect_finished_page(site, page_folder(run_folder, 1), final_folder, 1, 251, 0, 3, backend.title_part);
    expect_finished_page(site, page_folder(run_folder, 2), final_folder, 2, 252, 3, 3, backend.title_part);

    // The master file: one document, page 1's head and closing around the item of each page.
    const ImportFile master = read_import_file(final_folder / "amasterwebpage_to_load.xml");
    ASSERT_TRUE(master.well_formed) << master.error;
    EXPECT_EQ(master.items, 2);
    EXPECT_THAT(master.post_ids, ::testing::ElementsAre("251", "252"));

    EXPECT_EQ(read_file(app / "current-page.txt"), "2\r\n252\r\n");
    EXPECT_EQ(run.window().findChild<QLineEdit*>(object_name(controls::PostIdStart))->text(), QStringLiteral("252"));
    EXPECT_EQ(run.window().findChild<QLineEdit*>(object_name(controls::CurrentPage))->text(), QStringLiteral("0"));
    // Six products were taken; the seventh stays for a later run.
    EXPECT_EQ(lines_of(app / "amlinks.txt"), std::vector<std::string>{site.link(6)});
    EXPECT_EQ(lines_of(app / "amlinksBluetooth-Speakers.txt").size(), 7u);
    EXPECT_EQ(lines_of(app / "prefs.txt").size(), 25u);

    const auto log = run.log_messages();
    EXPECT_TRUE(in_order(log, {"ScreenRes: *",
                               "All good...",
                               run_name,
                               "Log in detected",
                               "Navigating Amazon Webbrowser...",
                               "Scroll the browser screen to load more items...",
                               "Then press Continue",
                               "Saving html file",
                               site.link(0),
                               site.link(6),
                               "Completed building Amazon Links..",
                               "Opening ChatGPT..",
                               "New post id: 251",
                               "Completed building page",
                               "Completed building Amazon Links..",
                               "Opening ChatGPT..",
                               "New post id: 252",
                               "Completed building page",
                               "Started: *",
                               "Completed"}));
    EXPECT_THAT(log, Not(Contains("Stop build exited..")));
    for (const fs::path& page : {page_folder(run_folder, 1), page_folder(run_folder, 2)}) {
        const auto output = lines_of(page / "a-output.txt");
        EXPECT_EQ(std::count_if(output.begin(), output.end(), [](const std::string& line) { return line.empty(); }), 16)
            << "7 page entries and 3 for each of 3 products";
    }
    // The progress bar followed the run and went away at its end.
    EXPECT_TRUE(progress.saw("Waiting for Continue"));
    EXPECT_TRUE(progress.saw("Page 1 of 2, product 1 of 3"));
    EXPECT_TRUE(progress.saw("Page 2 of 2"));
    EXPECT_TRUE(progress.estimated);
    EXPECT_FALSE(bar->isVisible());

    // run-log.txt holds every line the window's log showed from the run's name on, whole.
    const auto shown = window_log_from(run, run_name);
    ASSERT_GT(shown.size(), 20u);
    EXPECT_EQ(run_log_items(run_folder / "run-log.txt"), shown);
    EXPECT_THAT(read_file(app / "quillforge.log").value_or(""), HasSubstr("All good..."));

    // Once the report's box is answered: the pages built, beside the log, each with its preview.
    auto* built = run.window().findChild<QTreeWidget*>(QStringLiteral("builtPagesList"));
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->isVisible());
    ASSERT_EQ(built->topLevelItemCount(), 2);
    EXPECT_EQ(built->topLevelItem(0)->text(1), QStringLiteral("251"));
    EXPECT_EQ(built->topLevelItem(1)->text(1), QStringLiteral("252"));
    EXPECT_FALSE(built->topLevelItem(1)->text(2).isEmpty());
    EXPECT_FALSE(built->topLevelItem(1)->text(2).contains(QStringLiteral("not well-formed")));
    built->setCurrentItem(built->topLevelItem(1));
    run.window().findChild<QToolButton*>(QStringLiteral("previewPage"))->click();
    EXPECT_EQ(pane_value(run, QStringLiteral("document.querySelector('h1').textContent")),
              built->topLevelItem(1)->text(2));
    run.wait(300);
    EXPECT_EQ(pane_value(run, QStringLiteral("String(Array.from(document.images).length > 0 && "
                                             "Array.from(document.images).every(i => i.naturalWidth > 0))")),
              QStringLiteral("true"))
        << "every picture of page 2 shows from the final output folder";

    if (backend.option == controls::ChatGptApi) {
        const auto prompts = site.completion_prompts();
        ASSERT_EQ(prompts.size(), 32u);
        EXPECT_EQ(prompts[0], "write a 4 to 6 word variation on best " + Subject);
        // The product's name goes out with blanks for the dashes of its path name.
        EXPECT_EQ(prompts[7], "write me a 2 paragraph review about " + replace_all(site.products()[0].name, "-", " "));
        EXPECT_EQ(prompts[8], "write a shortened title for " + replace_all(site.products()[0].name, "-", " "));
        EXPECT_EQ(prompts[9], "write a 4 to 5 worded sentence on features about " + Subject);
        EXPECT_EQ(prompts[16 + 7],
                  "write me a 2 paragraph review about " + replace_all(site.products()[3].name, "-", " "));
    } else {
        EXPECT_TRUE(site.completion_prompts().empty());
        EXPECT_TRUE(fs::exists(app / "loggedinfree.html"));
        EXPECT_THAT(read_file(app / "a_qq.html").value_or(""), HasSubstr("twelve hours."));
        // The questions and answers, a reply of three paragraphs, reach each page whole, one line each.
        for (const int page : {1, 2}) {
            const ImportFile answered = read_import_file(page_folder(run_folder, page) / "awebpage_to_load.xml");
            EXPECT_THAT(answered.content, HasSubstr("twelve hours.<br>Do they fold? Yes, flat.<br>Is there a case? A "
                                                    "hard one."))
                << "page " << page;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, NormalRun,
                         ::testing::Values(Backend{"CompletionApi", controls::ChatGptApi,
                                                   "Answer to: write a 4 to 6 word "
                                                   "variation on best Bluetooth Speakers"},
                                           Backend{"WebChat", controls::ChatGptFree, "The speaker is small but loud"}),
                         [](const ::testing::TestParamInfo<Backend>& param_info) {
                             return std::string(param_info.param.name);
                         });

// A German user's run: the subject "Kopfhörer", product titles with umlauts (one written with entities, as
// the store's pages write them), Japanese and Turkish letters, and replies with today's dashes, quotes and an
// emoji. The working files of the page folder and the import files keep every character.
TEST(EveryCharacter, AGermanRunKeepsSubjectTitlesAndReplies)
{
    const std::string subject = "Kopfh\xC3\xB6rer";
    const std::string reply = "Wir haben 40 Modelle getestet \xE2\x80\x94 von 30 \xE2\x82\xAC bis 400 \xE2\x82\xAC "
                              "\xE2\x80\x94 \xE2\x80\x9EGr\xC3\xB6\xC3\x9F"
                              "en\xE2\x80\x9C, 5\xE2\x80\x93"
                              "10 "
                              "Stunden\xE2\x80\xA6 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xC5\x9E \xF0\x9F\x8E\xA7";
    const std::string titles[] = {"Kopfh&ouml;rer Gr&ouml;&szlig;e M &amp; M", "Pa\xC5\x9F"
                                                                               "abah\xC3\xA7"
                                                                               "e "
                                                                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    const std::string read_titles[] = {"Kopfh\xC3\xB6rer Gr\xC3\xB6\xC3\x9F"
                                       "e M & M",
                                       "Pa\xC5\x9F"
                                       "abah\xC3\xA7"
                                       "e \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    FixtureSiteOptions options = store_of(1, 2);
    options.completion_answer = [&reply](const std::string& prompt) {
        return prompt.starts_with("write a 4 to 6 word") ? reply : reply + " (" + prompt + ")";
    };
    options.product_title = [&titles](std::size_t index, const std::string&) { return titles[index]; };
    options.large_pictures = true;
    FixtureSite site(options);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 1, 2);
    run.type(controls::GeneralSubject, subject);
    run.tick(controls::ChatGptApi, true);
    // Sharp pictures wanted: Settings, Largest pictures.
    for (QAction* action : run.window().findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Largest pictures")) {
            action->trigger();
        }
    }
    EXPECT_THAT(lines_of(app / "settings.txt"), Contains("largest-pictures=1"));
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const fs::path page = run_folder / subject / "page-1";
    // The title element stands in the head, which the reader does not get: the visible title, decoded.
    EXPECT_EQ(lines_of(page / "details.txt"),
              (std::vector<std::string>{"patitle0=" + site.products()[0].name, "pdtitle0=" + read_titles[0],
                                        "palinky0=" + site.short_link(0), "patitle1=" + site.products()[1].name,
                                        "pdtitle1=" + read_titles[1], "palinky1=" + site.short_link(1)}));
    const auto output = lines_of(page / "a-output.txt");
    EXPECT_THAT(output, Contains("H1-title=" + reply));
    EXPECT_THAT(output, Contains("H1-paragraph=" + reply + " (write 2 paragraphs about " + subject + ")"));
    EXPECT_THAT(output, Contains("pshorttitle1=" + reply + " (write a shortened title for " +
                                 replace_all(site.products()[1].name, "-", " ") + ")"));
    EXPECT_EQ(lines_of(app / "prefs.txt").at(17), "-" + subject);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(read_file(page / ("image-" + std::to_string(n) + ".jpg")), site.products()[n].large_picture) << n;
    }
    EXPECT_EQ(site.completion_prompts().at(0), "write a 4 to 6 word variation on best " + subject);

    for (const fs::path& file :
         {page / "awebpage_to_load.xml", run_folder / "final-output-folder" / "awebpage_to_load-1.xml",
          run_folder / "final-output-folder" / "amasterwebpage_to_load.xml"}) {
        SCOPED_TRACE(file.string());
        const ImportFile written = read_import_file(file);
        ASSERT_TRUE(written.well_formed) << written.error;
        EXPECT_EQ(written.title, reply);
        EXPECT_EQ(written.post_name, replace_all(reply, " ", "-"));
        EXPECT_THAT(written.content, HasSubstr(reply + " (write 2 paragraphs about " + subject + ")"));
        // The store's titles stand whole as the review pictures' titles.
        EXPECT_THAT(written.content, HasSubstr("title=\"" + attribute_value(read_titles[0]) + "\""));
        EXPECT_THAT(written.content, HasSubstr("title=\"" + attribute_value(read_titles[1]) + "\""));
    }
}

// A run with "Product facts in prompts" on, against a store that serves real saved product pages (a page of
// 2024 whose title element is in its body, a book and a coat rack of 2019 whose title element is only in the
// head): the reader takes each product's facts from the body the browser gives, every product prompt carries
// its product's title and facts, every "best for" prompt is its own, and the page has its facts table.
TEST(ProductFacts, ARunWithTheSettingOnWritesFromEachProductsOwnFacts)
{
    const fs::path real_pages = QUILLFORGE_REAL_FIXTURES;
    if (!fs::is_directory(real_pages)) {
        GTEST_SKIP() << "no saved store pages at " << real_pages;
    }
    FixtureSiteOptions options = store_of(1, 3);
    for (const char* file :
         {"B-amazon-ae-dp-esr-screen-protector-signed-in-2024.html", "B-amazon-de-dp-book-signed-in-2019.html",
          "B-amazon-de-dp-kleiderhaken-signed-in-2019.html"}) {
        options.saved_product_pages.push_back(read_file(real_pages / file).value_or(""));
        ASSERT_FALSE(options.saved_product_pages.back().empty()) << file;
    }
    // The screen protector's review holds figures its facts bear out (in other forms), one they do not, a
    // price and a claim of testing; the coat rack's only figures its facts bear out; every other text none.
    options.completion_answer = [](const std::string& prompt) -> std::string {
        if (prompt.starts_with("write me a 2 paragraph review about ESR")) {
            return "ESR's 3-pack is rated 9H and resists up to 33 lb (about 15 kg). We tested it for 2 weeks, and "
                   "at AED 49 it is a bargain.";
        }
        if (prompt.starts_with("write me a 2 paragraph review about WINOMO")) {
            return "It holds up to 60 Pfund and weighs 236 Gramm.";
        }
        return "A fine choice for every room.";
    };
    FixtureSite site(options);
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 1, 3);
    run.tick(controls::ChatGptApi, true);
    for (QAction* action : run.window().findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Product facts in prompts")) {
            action->trigger();
        }
    }
    EXPECT_THAT(lines_of(app / "settings.txt"), Contains("product-facts=1"));
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    const fs::path page = run_folder / replace_all(Subject, " ", "-") / "page-1";
    const auto details = lines_of(page / "details.txt");
    // The 2019 pages' title elements are not in the bodies: their visible titles, the book's without its
    // subtitle (the title limits are on).
    EXPECT_THAT(details, Contains("pdtitle0=ESR 3 Pack for iPhone 16 Pro Max Screen Protector"));
    EXPECT_THAT(details, Contains("pdtitle1=Tiamat's Wrath"));
    EXPECT_THAT(details, Contains("pdtitle2=WINOMO Kleiderhaken Klappbar Wand-Kleiderst\xC3\xA4nder"));

    const auto facts = lines_of(page / "product-facts.txt");
    EXPECT_THAT(facts, Contains("pfbrand0=ESR"));
    EXPECT_THAT(facts, Contains("pfbyline0=Visit the ESR Store"));
    EXPECT_THAT(facts, Contains("pfbullet0=Compatibility: only for iPhone 16 Pro Max"));
    EXPECT_THAT(facts, Contains("pftitle1=Tiamat's Wrath: Book 8 of the Expanse (now a major TV series on Netflix)"));
    EXPECT_THAT(facts, Contains("pfbrand1=James S. A. Corey"));
    EXPECT_THAT(facts, Contains("pfbyline1=von James S. A. Corey (Autor)"));
    EXPECT_THAT(facts, Contains("pfdetail1=ISBN-13: 978-0356510347"));
    EXPECT_THAT(facts, Contains("pfbrand2=WINOMO"));
    for (const auto& line : facts) {
        for (const char* never :
             {"stars", "Sterne", "Bewertung", "Best Sellers Rank", "Bestseller-Rang", "AED", "EUR"}) {
            EXPECT_THAT(line, Not(HasSubstr(never)));
        }
    }

    // Every product prompt names its product by its title and carries its facts; the features sentences differ.
    const auto prompts = site.completion_prompts();
    ASSERT_EQ(prompts.size(), 16u);
    EXPECT_THAT(prompts[0], HasSubstr("The products on this page:\n- ESR 3 Pack for iPhone 16 Pro Max Screen "
                                      "Protector, Tempered Glass"));
    EXPECT_THAT(prompts[0], HasSubstr("\n- WINOMO Kleiderhaken Klappbar Wand-Kleiderst\xC3\xA4nder (WINOMO)"));
    EXPECT_EQ(prompts[10].rfind("write me a 2 paragraph review about Tiamat's Wrath: Book 8 of the Expanse", 0), 0u)
        << prompts[10];
    EXPECT_THAT(prompts[10], HasSubstr("\n\nFacts from the product's page:\nBrand or author: James S. A. Corey\n"));
    EXPECT_THAT(prompts[10], HasSubstr("\nDescription: The action-packed eighth book"));
    EXPECT_THAT(prompts[9], HasSubstr("Bluetooth Speakers: ESR 3 Pack"));
    EXPECT_THAT(prompts[12], HasSubstr("Bluetooth Speakers: Tiamat's Wrath"));
    EXPECT_THAT(prompts[15], HasSubstr("Bluetooth Speakers: WINOMO"));

    const ImportFile written = read_import_file(page / "awebpage_to_load.xml");
    ASSERT_TRUE(written.well_formed) << written.error;
    EXPECT_THAT(written.content,
                HasSubstr("<figure class=\"wp-block-table review-facts\"><table class=\"has-fixed-layout\">"));
    EXPECT_THAT(written.content, HasSubstr("<td>ESR</td>"));
    EXPECT_THAT(written.content, HasSubstr("<td>James S. A. Corey</td>"));

    // The page's texts held against its products' facts: claims.txt, the page's log line, the closing message.
    EXPECT_EQ(read_file(page / "claims.txt"), "pshortreview0\ttesting\tWe tested\r\n"
                                              "pshortreview0\tfigure\t2 weeks\r\n"
                                              "pshortreview0\tprice\tAED 49\r\n");
    EXPECT_THAT(run.log_messages(),
                Contains("Page 1: 3 claims to check (1 figure not in the facts, 1 price, 1 claim of testing)"));
    ASSERT_FALSE(run.dialogs().empty());
    EXPECT_THAT(run.dialogs().back(), HasSubstr("Pages with claims to check: 1"));
}

std::string field(WholeRun& run, controls::TextBox box)
{
    return run.window().findChild<QLineEdit*>(object_name(box))->text().toStdString();
}

// The Settings menu's prompt items: "Prompts without testing claims" fills the ten prompt fields and nothing
// else, kept only by Save Prefs; "Product facts in prompts" is a mark kept in settings.txt.
TEST(ProductFacts, TheSettingsMenuItems)
{
    FixtureSite site(store_of(1, 1));
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    auto trigger = [&run](const char* text) {
        for (QAction* action : run.window().findChildren<QAction*>()) {
            if (action->text() == QString::fromUtf8(text)) {
                action->trigger();
                return true;
            }
        }
        return false;
    };
    const auto prefs_before = read_file(app / "prefs.txt");
    const std::string subject = field(run, controls::GeneralSubject);
    ASSERT_TRUE(trigger("Prompts without testing claims"));
    for (const PromptText& prompt : PromptsWithoutTestingClaims) {
        EXPECT_EQ(field(run, prompt.field), prompt.text) << prompt.field.name;
    }
    EXPECT_EQ(field(run, controls::GeneralSubject), subject);
    EXPECT_EQ(read_file(app / "prefs.txt"), prefs_before) << "nothing is saved unasked";
    run.press(controls::SavePrefs);
    EXPECT_THAT(lines_of(app / "prefs.txt"), Contains("-write a title about how we chose "));

    EXPECT_THAT(lines_of(app / "settings.txt"), Not(Contains("product-facts=1")));
    ASSERT_TRUE(trigger("Product facts in prompts"));
    EXPECT_THAT(lines_of(app / "settings.txt"), Contains("product-facts=1"));
    ASSERT_TRUE(trigger("Product facts in prompts"));
    EXPECT_THAT(lines_of(app / "settings.txt"), Contains("product-facts=0"));
}

TEST(LinksOnly, CollectsThreePagesThenAContinueRunBuildsFromThem)
{
    FixtureSite site(store_of(3, 3));
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 2, 3);
    run.type(controls::PostIdStart, "250");
    run.tick(controls::ChatGptApi, true);
    run.tick(controls::GetLinksOnly, true);
    run.type(controls::LinkPageLimit, "3");
    run.press(controls::BuildPages);

    // No hand-over, no question, no run folder: the login check, then pages 1 to 3 in a row.
    EXPECT_EQ(run.continue_presses(), 0);
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre("Links saved, links Completed.."));
    EXPECT_TRUE(fs::is_empty(app / "products"));
    EXPECT_EQ(site.best_seller_requests(), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(field(run, controls::AmazonStartUrl), site.best_seller_address() + "&page=");
    std::vector<std::string> all_links;
    for (std::size_t i = 0; i < 9; ++i) {
        all_links.push_back(site.link(i));
    }
    EXPECT_EQ(lines_of(app / "amlinks.txt"), all_links);
    EXPECT_EQ(read_file(app / "current-page.txt"), "0\r\n250\r\n");
    EXPECT_TRUE(
        in_order(run.log_messages(), {"Log in detected", "Navigating Amazon Webbrowser...", site.link(2),
                                      "Grab links only page: 2", "Navigating Amazon Webbrowser...", site.link(5),
                                      "Grab links only page: 3", "Navigating Amazon Webbrowser...", site.link(8),
                                      "Grab links only page: 4", "Links saved, links Completed.."}));

    // The next day's run: continue from the saved links, two pages.
    run.tick(controls::GetLinksOnly, false);
    run.tick(controls::ContinueBuild, true);
    run.press(controls::BuildPages);

    EXPECT_EQ(run.continue_presses(), 0);
    EXPECT_EQ(site.best_seller_requests().size(), 5u) << "only the login check loads the store";
    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    // The question shows the field as it stood; the run then takes the recorded id (the links-only run saved
    // 250 with the settings), and each page gets one more: no id is passed over.
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre("Links saved, links Completed..",
                                                      "PostId Number in wordpress will start at: 251 is this correct?",
                                                      "Completed Built 2 Pages in " + run_folder.filename().string()));
    const fs::path final_folder = run_folder / "final-output-folder";
    expect_finished_page(site, page_folder(run_folder, 1), final_folder, 1, 251, 0, 3, "Answer to: write a 4");
    expect_finished_page(site, page_folder(run_folder, 2), final_folder, 2, 252, 3, 3, "Answer to: write a 4");
    EXPECT_EQ(read_file(app / "current-page.txt"), "2\r\n252\r\n");
    EXPECT_EQ(lines_of(app / "amlinks.txt"), (std::vector<std::string>(all_links.begin() + 6, all_links.end())));
    EXPECT_EQ(site.completion_prompts().size(), 32u);
}

TEST(StopBuild, InTheMiddleOfAPageThenAContinueRunAfterARestart)
{
    FixtureSiteOptions options = store_of(1, 9);
    // Slow enough answers that the user sees the second page's texts being written.
    options.completion_delay = std::chrono::milliseconds(40);
    FixtureSite site(options);
    TempFolder app;
    fs::path run_folder;
    {
        WholeRun run(site, app.path());
        ASSERT_TRUE(run.start());
        fill_in_settings(run, site, 3, 3);
        run.type(controls::PostIdStart, "250");
        run.tick(controls::ChatGptApi, true);
        bool stopped = false;
        run.on_look([&] {
            const auto log = run.log_messages();
            if (!stopped && std::count(log.begin(), log.end(), "Opening ChatGPT..") == 2) {
                stopped = true;
                run.press(controls::StopBuild);
            }
        });
        run.press(controls::BuildPages);

        ASSERT_TRUE(stopped);
        run_folder = run.newest_run_folder();
        ASSERT_FALSE(run_folder.empty());
        const auto log = run.log_messages();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "Stop build exited..");
        // No report (the completion client logs its own "Completed" lines, so the report's times tell).
        EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                                 [](const std::string& line) { return line.starts_with("Started: "); }));
        EXPECT_EQ(std::count(log.begin(), log.end(), "Completed building page"), 1);
        // No report: the only box is the question.
        EXPECT_EQ(run.dialogs().size(), 1u);
        EXPECT_EQ(field(run, controls::CurrentPage), "2");
        EXPECT_EQ(field(run, controls::PostIdStart), "251");
        EXPECT_TRUE(run.window().findChild<QPushButton*>(object_name(controls::BuildPages))->isEnabled());
        EXPECT_EQ(read_file(app / "current-page.txt"), "1\r\n251\r\n");

        const fs::path final_folder = run_folder / "final-output-folder";
        expect_finished_page(site, page_folder(run_folder, 1), final_folder, 1, 251, 0, 3, "Answer to: write a 4");
        // The second page keeps what it had when the stop came: its products and some of its texts.
        const fs::path second = page_folder(run_folder, 2);
        EXPECT_EQ(lines_of(second / "details.txt").size(), 9u);
        const auto output = lines_of(second / "a-output.txt");
        EXPECT_GE(output.size(), 2u);
        EXPECT_LT(output.size(), 32u);
        EXPECT_FALSE(fs::exists(second / "awebpage_to_load.xml"));
        EXPECT_FALSE(fs::exists(final_folder / "awebpage_to_load-2.xml"));
        EXPECT_EQ(lines_of(app / "amlinks.txt"), (std::vector<std::string>{site.link(6), site.link(7), site.link(8)}));
    }

    // The program again, in the same folder: start-up shows the id of the last completed page, and a continue
    // run puts the stopped page's links back first and builds them as its page 1, with the id the stopped page
    // would have had; the remaining products stay in the list.
    WholeRun again(site, app.path(), 1, false);
    ASSERT_TRUE(again.start());
    EXPECT_EQ(field(again, controls::PostIdStart), "251");
    fill_in_settings(again, site, 1, 3);
    again.tick(controls::ChatGptApi, true);
    again.tick(controls::ContinueBuild, true);
    again.press(controls::BuildPages);

    const fs::path next_folder = again.newest_run_folder();
    ASSERT_NE(next_folder, run_folder);
    EXPECT_THAT(again.dialogs(),
                ::testing::ElementsAre("PostId Number in wordpress will start at: 252 is this correct?",
                                       "Completed Built 1 Pages in " + next_folder.filename().string()));
    EXPECT_THAT(again.log_messages(), Contains("3 links of an unfinished page put back first in amlinks.txt"));
    expect_finished_page(site, page_folder(next_folder, 1), next_folder / "final-output-folder", 1, 252, 3, 3,
                         "Answer to: write a 4");
    EXPECT_EQ(read_file(app / "current-page.txt"), "1\r\n252\r\n");
    EXPECT_EQ(lines_of(app / "amlinks.txt"), (std::vector<std::string>{site.link(6), site.link(7), site.link(8)}));
}

TEST(LinkList, RunsOutInTheMiddleOfAPage)
{
    FixtureSite site(store_of(1, 4));
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 2, 3);
    run.type(controls::PostIdStart, "250");
    run.tick(controls::ChatGptApi, true);
    run.press(controls::BuildPages);

    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    // The report names the page that was in progress.
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre("PostId Number in wordpress will start at: 251 is this correct?",
                                                      "No more links in AMLINKS.TXT ",
                                                      "Completed Built 1 Pages in " + run_folder.filename().string()));
    EXPECT_TRUE(in_order(run.log_messages(),
                         {"New post id: 251", "Completed building page", "Amazon link is: " + site.short_link(3),
                          "1 No more links in AMLINKS.TXT ", "Started: *", "Completed"}));
    EXPECT_THAT(run.log_messages(), Not(Contains("New post id: 252")));
    const fs::path final_folder = run_folder / "final-output-folder";
    expect_finished_page(site, page_folder(run_folder, 1), final_folder, 1, 251, 0, 3, "Answer to: write a 4");
    const fs::path second = page_folder(run_folder, 2);
    EXPECT_EQ(lines_of(second / "details.txt").size(), 3u);
    EXPECT_EQ(read_file(second / "image-0.jpg"), site.products()[3].picture);
    EXPECT_FALSE(fs::exists(second / "a-output.txt"));
    EXPECT_FALSE(fs::exists(second / "awebpage_to_load.xml"));
    EXPECT_EQ(read_file(app / "current-page.txt"), "1\r\n251\r\n");
    EXPECT_EQ(read_file(app / "amlinks.txt").value_or("x"), "");
    EXPECT_EQ(field(run, controls::CurrentPage), "0");
    EXPECT_EQ(site.completion_prompts().size(), 16u);
}

// The address of a store that is no longer there: a site that served once and has stopped, so that the
// browser meets a refused connection ("This site can't be reached").
struct GoneStore
{
    std::string host;
    std::string best_sellers;
};

GoneStore gone_store()
{
    const FixtureSite gone(store_of(1, 1));
    return {gone.store_host(), gone.best_seller_address()};
}

const std::string EarlierLinks =
    "https://127.0.0.1/Earlier-Product-Kept-From-Another-Run-With-A-Long-Name/dp/B0KEPT\r\n";

// The commands that used to do their work without a word: each says in the log (and Publish pending pages in
// its box) what it did.
TEST(TheWindowSays, WhatPublishPendingPagesPagesBuiltSavePrefsAndLargestPicturesDid)
{
    FixtureSite site;
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    const auto choose = [&run](const char* caption) {
        int found = 0;
        for (QAction* action : run.window().findChildren<QAction*>()) {
            if (action->text() == QString::fromUtf8(caption)) {
                action->trigger();
                ++found;
            }
        }
        EXPECT_EQ(found, 1) << caption;
        run.wait(50);
    };

    // No WordPress site set up.
    choose("Publish pending pages");
    ASSERT_FALSE(run.dialogs().empty());
    EXPECT_THAT(run.dialogs().back(), StartsWith("No WordPress site is set up: choose Settings > WordPress..."));
    EXPECT_THAT(run.log_messages(), Contains(run.dialogs().back()));

    // No page built since the start.
    choose("Pages built");
    EXPECT_THAT(run.log_messages().back(), StartsWith("Pages built: none yet since the program started"));

    run.type(controls::PostIdStart, "300");
    run.press(controls::SavePrefs);
    EXPECT_EQ(run.log_messages().back(),
              "Prefs saved in " + (app / "prefs.txt").string() + ", Post ID start 300 in current-page.txt");

    choose("Largest pictures");
    EXPECT_THAT(run.log_messages().back(), StartsWith("Largest pictures on: "));
    EXPECT_THAT(lines_of(app / "settings.txt"), Contains("largest-pictures=1"));
    choose("Largest pictures");
    EXPECT_THAT(run.log_messages().back(), StartsWith("Largest pictures off: "));
}

// Build Pages on the API with the key field empty: nothing starts (no store page, no folder), the message
// names the field and the cursor is in it; links only needs no key.
TEST(EmptyApiKey, BuildPagesOnTheApiStartsNothingAndNamesTheField)
{
    FixtureSite site;
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 1, 3);
    run.type(controls::ApiKey, "");
    run.tick(controls::ChatGptApi, true);
    run.press(controls::BuildPages);

    ASSERT_EQ(run.dialogs().size(), 1u);
    EXPECT_EQ(run.dialogs()[0], "ChatGPT API Key: is empty. Paste your OpenAI API key into it (from "
                                "platform.openai.com, API keys), then press Build Pages again.");
    EXPECT_THAT(run.log_messages(), Contains(run.dialogs()[0]));
    EXPECT_TRUE(run.newest_run_folder().empty());
    EXPECT_EQ(run.window().focusWidget(), run.window().findChild<QLineEdit*>(object_name(controls::ApiKey)));
    EXPECT_TRUE(run.window().findChild<QPushButton*>(object_name(controls::BuildPages))->isEnabled());
    EXPECT_TRUE(run.form().checked(controls::ChatGptApi));

    run.tick(controls::GetLinksOnly, true);
    run.type(controls::LinkPageLimit, "1");
    run.press(controls::BuildPages);
    EXPECT_THAT(run.dialogs().back(), StartsWith("Links saved")) << "links only asks the chat nothing";
}

// ChatGPT Free offline: the pane shows the browser's own error page, which is neither the application's start
// page nor its sign-in. The run stops there with the connection message and never opens the store.
TEST(UnreachableChat, AFreeRunStopsWithTheConnectionMessageBeforeTheStore)
{
    FixtureSite site;
    std::string gone_chat;
    {
        const FixtureSite gone(store_of(1, 1));
        gone_chat = gone.chat_address();
    }
    TempFolder app;
    ASSERT_TRUE(site.lay_out_app_folder(app.path()));
    std::vector<std::string> addresses = lines_of(app / "addresses.txt");
    for (std::string& line : addresses) {
        if (line.starts_with("chat-app-address=")) {
            line = "chat-app-address=" + gone_chat;
        }
    }
    ASSERT_TRUE(write_lines(app / "addresses.txt", addresses));
    WholeRun run(site, app.path(), 1, false);
    ASSERT_TRUE(run.start());
    fill_in_settings(run, site, 1, 3);
    run.tick(controls::ChatGptFree, true);
    run.press(controls::BuildPages);

    const std::string not_loaded = "The ChatGPT page does not load, please check the connection. Exiting..";
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre(not_loaded));
    EXPECT_THAT(run.log_messages(), Contains(not_loaded));
    EXPECT_THAT(run.log_messages(), Not(Contains("Log in detected")));
    EXPECT_TRUE(run.newest_run_folder().empty()) << "no run folder: the post id was not even asked for";
    EXPECT_TRUE(fs::exists(app / "loggedinfree.html"));
    EXPECT_TRUE(run.window().findChild<QPushButton*>(object_name(controls::BuildPages))->isEnabled());
}

TEST(UnreachableStore, NormalRunSaysNoLinksWereFoundAndLeavesNoPageFolder)
{
    FixtureSite site;
    const GoneStore gone = gone_store();
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(write_file_atomic(app / "amlinks.txt", EarlierLinks));
    fill_in_settings(run, site, 2, 3);
    run.type(controls::AmazonStartUrl, gone.best_sellers);
    run.type(controls::AmazonCountry, gone.host);
    run.type(controls::PostIdStart, "250");
    run.tick(controls::ChatGptApi, true);
    run.press(controls::BuildPages);

    const std::string no_links =
        "No product links found on the best-seller page, so no page was built. Check that the page loaded in the "
        "browser, that it is a best-seller page (its address goes in \"Amazon Start URL:\"), and that the store is "
        "not asking you to sign in or to prove you are not a robot. amlinks.txt is unchanged.";
    EXPECT_THAT(run.dialogs(),
                ::testing::ElementsAre("PostId Number in wordpress will start at: 251 is this correct?", no_links));
    EXPECT_TRUE(in_order(run.log_messages(), {"Log in detected", "Then press Continue", "Saving html file", no_links}));
    EXPECT_THAT(run.log_messages(), Not(Contains("1 No more links in AMLINKS.TXT ")));
    EXPECT_THAT(run.log_messages(), Not(Contains(::testing::StartsWith("Completed Built"))));
    EXPECT_EQ(read_file(app / "amlinks.txt"), EarlierLinks);
    // What is left on disk: the run's folder with its log, and no folder for a page.
    const fs::path run_folder = run.newest_run_folder();
    ASSERT_FALSE(run_folder.empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(run_folder)) {
        left.push_back(fs::relative(entry.path(), run_folder).generic_string());
    }
    EXPECT_THAT(left, ::testing::ElementsAre("run-log.txt"));
    EXPECT_TRUE(run.window().findChild<QPushButton*>(object_name(controls::BuildPages))->isEnabled());
}

TEST(UnreachableStore, LinksOnlyRunOfTwoPagesKeepsAmlinksByteForByte)
{
    FixtureSite site;
    const GoneStore gone = gone_store();
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(write_file_atomic(app / "amlinks.txt", EarlierLinks));
    fill_in_settings(run, site, 2, 3);
    run.type(controls::AmazonStartUrl, gone.best_sellers);
    run.type(controls::AmazonCountry, gone.host);
    run.tick(controls::ChatGptApi, true);
    run.tick(controls::GetLinksOnly, true);
    run.type(controls::LinkPageLimit, "2");
    run.press(controls::BuildPages);

    const std::string nothing = "No product links found on the 2 best-seller pages; amlinks.txt is unchanged";
    EXPECT_THAT(run.dialogs(), ::testing::ElementsAre(nothing));
    EXPECT_TRUE(in_order(run.log_messages(), {"Grab links only page: 3", nothing}));
    EXPECT_THAT(run.log_messages(), Not(Contains("Links saved, links Completed..")));
    EXPECT_EQ(read_file(app / "amlinks.txt"), EarlierLinks);
    EXPECT_FALSE(fs::exists(app / ("amlinks" + replace_all(Subject, " ", "-") + ".txt")));
    EXPECT_TRUE(fs::is_empty(app / "products"));
}

TEST(StopBuild, DuringTheWaitForContinueEndsTheRun)
{
    FixtureSite site(store_of(1, 3));
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(write_file_atomic(app / "amlinks.txt", EarlierLinks));
    fill_in_settings(run, site, 1, 3);
    run.tick(controls::ChatGptApi, true);
    run.auto_continue(false);
    auto* next = run.window().findChild<QPushButton*>(object_name(controls::Continue));
    auto* build = run.window().findChild<QPushButton*>(object_name(controls::BuildPages));
    int looks_after_stop = -1;
    bool continue_pressed = false;
    run.on_look([&] {
        if (looks_after_stop < 0 && next->isEnabled() && !build->isEnabled()) {
            looks_after_stop = 0;
            run.press(controls::StopBuild);
        } else if (looks_after_stop >= 0 && ++looks_after_stop == 500 && !build->isEnabled()) {
            // Ten seconds on the run still waits: Continue lets it end so that the test can fail.
            continue_pressed = true;
            next->click();
        }
    });
    run.press(controls::BuildPages);

    ASSERT_GE(looks_after_stop, 0) << "Continue was never offered";
    EXPECT_FALSE(continue_pressed) << "Stop Build did not end the wait for Continue";
    const auto log = run.log_messages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Stop build exited..");
    EXPECT_TRUE(in_order(log, {"Then press Continue", "STOP BUILD HAS BEEN PRESSED..", "Stop build exited.."}));
    EXPECT_THAT(log, Not(Contains("Saving html file")));
    EXPECT_EQ(read_file(app / "amlinks.txt"), EarlierLinks);
    EXPECT_TRUE(build->isEnabled());
    EXPECT_NE(next->palette().color(QPalette::Button), QColor(0, 255, 0));
}

// The fields as a new user types them: what Build Pages goes on with, or the field it names and focuses.
TEST(RunFields, TypedAsMeantOrNamedBeforeTheRunStarts)
{
    FixtureSite site(store_of(1, 1));
    TempFolder app;
    WholeRun run(site, app.path());
    ASSERT_TRUE(run.start());
    struct Case
    {
        const char* name;
        controls::TextBox field;
        std::string typed;
        std::string refusal; // empty: the run builds its page
    };
    const Case cases[] = {
        {"empty subject", controls::GeneralSubject, "", "General Subject: is empty.*"},
        {"pages not a number", controls::PagesToBuild, "abc", "No of pages to build: \"abc\" is not a whole number*"},
        {"start on another host", controls::AmazonStartUrl, "https://www.amazon.in/gp/bestsellers",
         "Amazon Start URL: is on www.amazon.in, not on the store in Amazon Country: (" + site.store_host() + ")*"},
        {"country with scheme, path and slash", controls::AmazonCountry, "http://" + site.store_host() + "/gp/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_in_settings(run, site, 1, 1);
        run.tick(controls::ChatGptApi, true);
        run.type(c.field, c.typed);
        const std::size_t boxes_before = run.dialogs().size();
        run.press(controls::BuildPages);
        ASSERT_GT(run.dialogs().size(), boxes_before);
        const std::string first_box = run.dialogs()[boxes_before];
        if (c.refusal.empty()) {
            EXPECT_EQ(field(run, controls::AmazonCountry), site.store_host());
            EXPECT_THAT(run.dialogs().back(), StartsWith("Completed Built 1 Pages in "));
            continue;
        }
        EXPECT_THAT(first_box, StartsWith(c.refusal.substr(0, c.refusal.size() - 1)));
        EXPECT_EQ(run.dialogs().size(), boxes_before + 1) << "no question: the run did not start";
        EXPECT_EQ(run.window().focusWidget(), run.window().findChild<QLineEdit*>(object_name(c.field)));
        EXPECT_EQ(run.log_messages().back(), first_box);
    }
}

TEST(SecondCopy, RaisesTheRunningWindowAndWritesNothingToItsFiles)
{
    FixtureSite site;
    TempFolder app;
    WholeRun first(site, app.path());
    ASSERT_TRUE(first.start());
    first.window().showMinimized();
    first.wait(100);
    const std::string log_before = read_file(app / "quillforge.log").value_or("");
    ASSERT_THAT(log_before, HasSubstr("==== Quillforge started "));

    Program second(whole_run_options(app.path(), 1));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(second.start());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Quillforge is already running in " + app.path().string() +
                        "; its window has been brought to the front.\n");
    first.wait(300);

    EXPECT_FALSE(second.window().isVisible());
    EXPECT_FALSE(first.window().isMinimized());
    EXPECT_TRUE(first.window().isVisible());
    EXPECT_EQ(first.log_messages().back(),
              "Quillforge was started again in this folder: this window was brought to the front");
    // The first copy's own line is all that came: no second start heading in its log.
    const std::string log_after = read_file(app / "quillforge.log").value_or("");
    EXPECT_THAT(log_after, StartsWith(log_before));
    EXPECT_EQ(log_after.find("==== Quillforge started ", log_before.size()), std::string::npos);
}

TEST(Help, OfflineTheGuideBesideTheProgramIsShownInThePane)
{
    FixtureSite site;
    const GoneStore gone = gone_store();
    TempFolder app;
    ASSERT_TRUE(site.lay_out_app_folder(app.path()));
    // The maker's help page cannot be reached; the guide lies beside the program as installed.
    std::string lines;
    for (const auto& line : lines_of(app / "addresses.txt")) {
        lines += (line.starts_with("help-page=") ? "help-page=http://" + gone.host + "/help" : line) + "\r\n";
    }
    ASSERT_TRUE(write_file_atomic(app / "addresses.txt", lines));
    ASSERT_TRUE(write_file_atomic(app / "guide.html", "<html><head><title>Quillforge guide</title></head><body>"
                                                      "<h1>Quillforge</h1><img src=\"docs/images/01-start.png\">"
                                                      "</body></html>"));
    WholeRun run(site, app.path(), 1, false);
    ASSERT_TRUE(run.start());
    run.press(controls::HelpHowTo);
    run.wait(200);

    const auto log = run.log_messages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.starts_with("The help page http://" + gone.host + "/help cannot be reached (") &&
               line.ends_with("): the installed guide is shown instead");
    }));
    auto* view = run.window().findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title().toStdString(), "Quillforge guide");
}

} // namespace
} // namespace qf::test
