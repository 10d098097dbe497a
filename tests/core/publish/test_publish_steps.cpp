/*
 * Drives the page steps with publishing, and the later run over pending pages, against a fake
 * clock, form, HTTP layer and XML reader and a temporary run folder. A page is finished by the
 * inner steps, which put a page file in its folder. Publishing then reads that file through the
 * fake reader, sends requests to the fake site and leaves its traces in the activity log and in a
 * publish record beside the page. The tests look at those traces, since a failed publish must not
 * change the finished page and must leave it pending for a later try.
 */
#include "core/publish/publish_steps.h"

#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "fakes/fake_xml_reader.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qf {
namespace {

using test::FakeClock;
using test::FakeForm;
using test::FakeHttp;
using test::FakeXmlReader;
using test::TempFolder;

// The page steps as the run calls them; finishing writes a page file, whose tree the reader is given.
class WrittenPages final : public PageAssembly
{
public:
    // The reader is held by reference and written to by finish_page, so it has to outlive this
    // object.
    explicit WrittenPages(FakeXmlReader& xml) : m_xml(xml) {}
    std::optional<std::string> problem;
    std::optional<std::string> template_problem() const override { return problem; }
    void fill_page_template(const std::filesystem::path&) override {}
    void place_pictures(const std::filesystem::path&, const std::filesystem::path&) override {}
    FinishedPage finish_page(int page, const std::filesystem::path& folder, const std::filesystem::path&) override
    {
        const std::string title = "Page " + std::to_string(page);
        const std::string file = "<rss><item><title>" + title + "</title></item></rss>";
        // The reader's tree is filed under the exact text of the page file, so the text written
        // below and this key must stay identical, or the reader has no tree for the page.
        m_xml.documents[file] = XmlElement{"rss", {}, "", {XmlElement{"item", {}, "", {{"title", {}, title, {}}}}}};
        write_file_atomic(folder / "awebpage_to_load.xml", file);
        // A recognisable value that lets a test see that the publishing steps pass on the result
        // of the steps they wrap.
        return {{"named"}};
    }

private:
    FakeXmlReader& m_xml;
};

// Members are built in the order they are declared, and later ones take references to earlier
// ones: form needs clock, log needs form, steps needs nearly all of them. Reordering them would
// hand out references to objects not yet built. A copy would still refer to the members of the
// first object, so each test makes its own and uses it in place.
struct Steps
{
    FakeClock clock;
    FakeForm form{clock};
    ActivityLog log{form};
    FakeHttp http;
    ExtraSettings settings;
    FakeXmlReader xml;
    WrittenPages inner{xml};
    // The settings come through a function that is asked when needed, so a test can change them
    // after the steps are built.
    PublishingPageAssembly steps{inner, {form, log, http, xml, [this] { return settings; }}};
    TempFolder run;
    std::filesystem::path page = run / "subject" / "page-1";
    // The page folder has to be there before a test finishes a page, because the page file is
    // written straight into it.
    Steps() { make_folder(page); }
};

TEST(PublishSteps, WithPublishingOffAPageIsOnlyFinished)
{
    Steps s;
    // A site alone does not start publishing; publish_after_each_page keeps its default here, and
    // the checks below show that this means off.
    s.settings.wordpress_site = "http://127.0.0.1:1";
    const FinishedPage finished = s.steps.finish_page(1, s.page, s.run.path());
    EXPECT_EQ(finished.not_well_formed, std::vector<std::string>{"named"});
    EXPECT_TRUE(s.http.calls().empty());
    EXPECT_TRUE(s.form.log_items().empty());
    // Without a record the page is not counted as pending either, so a later publishing of pending
    // pages passes it by.
    EXPECT_FALSE(read_publish_record(s.page));
}

TEST(PublishSteps, APageThatCannotBePublishedIsLoggedAndLeftPending)
{
    struct Case
    {
        const char* name;
        const char* site;
        const char* password;
        const char* reason;
    } cases[] = {
        {"settings incomplete", "", "", "are not all set"},
        {"site down", "http://127.0.0.1:1", "pw", "could not be reached"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so that log lines and pending marks from one case cannot satisfy
        // the checks of the next.
        Steps s;
        s.settings.publish_after_each_page = true;
        s.settings.wordpress_site = c.site;
        s.settings.wordpress_user = "anna";
        s.settings.wordpress_password = c.password;
        const FinishedPage finished = s.steps.finish_page(2, s.page, s.run.path());
        EXPECT_EQ(finished.not_well_formed, std::vector<std::string>{"named"}) << c.name;
        // An assertion that ends the test, because back() on an empty list is undefined.
        ASSERT_FALSE(s.form.log_items().empty()) << c.name;
        EXPECT_NE(s.form.log_items().back().find("Publishing to WordPress failed: "), std::string::npos) << c.name;
        EXPECT_NE(s.form.log_items().back().find(c.reason), std::string::npos) << s.form.log_items().back();
        EXPECT_EQ(pending_pages(s.run.path()), std::vector<std::filesystem::path>{s.page}) << c.name;

        // The same settings are still in force, so this later try fails too: the page must be
        // counted as still pending, not dropped after a second failure.
        const PendingPagesOutcome later =
            publish_pending_pages({s.form, s.log, s.http, s.xml, [&] { return s.settings; }}, s.run.path());
        EXPECT_EQ(later.pending, 1) << c.name;
        EXPECT_EQ(later.published, 0) << c.name;
    }
}

// The steps with publishing know the template's problem as the page steps know it.
TEST(PublishSteps, TheTemplatesProblemIsThePageSteps)
{
    Steps s;
    EXPECT_FALSE(s.steps.template_problem().has_value());
    // Set after the steps were built, so a problem remembered at construction would fail the next
    // check.
    s.inner.problem = "template-1.xml is not UTF-8";
    EXPECT_EQ(s.steps.template_problem(), s.inner.problem);
}

// A schedule saved without a first slot: the first post's slot is handed back to be kept in the settings, and the
// post is dated at it.
TEST(PublishSteps, TheFirstSlotOfAScheduleWithoutOneIsHandedBackToBeKept)
{
    using json = nlohmann::json;
    Steps s;
    s.settings.wordpress_site = "http://wp.test";
    s.settings.wordpress_user = "anna";
    s.settings.wordpress_password = "pw pw";
    s.settings.schedule_on = true;
    s.settings.schedule_every = 2;
    json saved;
    s.http.handle([&saved](const std::string& method, const HttpRequest& request) {
        // The 11 is the length of "rest_route=". What remains is the route plus any query joined
        // with &, as in "/wp/v2/posts&context=edit", which is why the GET below compares only the
        // beginning while the POST compares the whole.
        const std::string route = request.url.substr(request.url.find("rest_route=") + 11);
        HttpResponse response;
        response.received = true;
        response.status = 200;
        if (method == "GET" && route.starts_with("/wp/v2/posts")) {
            response.body = "[]";
        } else if (method == "POST" && route == "/wp/v2/posts") {
            saved = json::parse(request.body);
            response.status = 201;
            response.body = R"({"id": 41, "link": "http://wp.test/?p=41"})";
        } else {
            // Other requests get a site index with an offset of 0 from GMT.
            response.body = R"({"name": "Site", "gmt_offset": 0})";
        }
        return response;
    });
    std::vector<std::string> kept;
    PublishingParts parts{s.form,
                          s.log,
                          s.http,
                          s.xml,
                          [&s] { return s.settings; },
                          [&kept](const std::string& first) { kept.push_back(first); }};
    // Called on the inner steps, so the page file exists but nothing has been published before the
    // direct call below.
    s.inner.finish_page(1, s.page, s.run.path());

    const PublishResult result = publish_page(parts, s.page);
    ASSERT_TRUE(result.published) << result.failure;
    ASSERT_EQ(kept.size(), 1u);
    const auto first = parse_slot(kept[0]);
    ASSERT_TRUE(first.has_value()) << kept[0];
    // A slot counts in minutes, so the remainder by 1440 (24 * 60) is the minute of the day: 540
    // is 09:00.
    EXPECT_EQ(*first % (24 * 60), 9 * 60) << "at 09:00";
    EXPECT_EQ(saved["date"], rest_date(*first));
    EXPECT_EQ(saved["status"], "future");

    // With the first slot set, nothing is handed back.
    s.settings.schedule_first = kept[0];
    // A blank record marks the page as pending again, in place of what the first publishing left,
    // so the second call has something to publish.
    write_publish_record(s.page, PublishRecord{});
    ASSERT_TRUE(publish_page(parts, s.page).published);
    EXPECT_EQ(kept.size(), 1u);
}

// Publish pending pages tells what it did: that no site is set (and then tries nothing), that nothing waits,
// or how many of the pending pages it published; the log says the same.
TEST(PublishSteps, PublishPendingPagesSaysWhatItDid)
{
    struct Case
    {
        const char* name;
        const char* site;
        const char* password;
        bool pending_page;
        std::string told;
        // Compared below only as none or some, so 1 here means that the site was tried.
        std::size_t requests;
    };
    // A missing site and a missing password give this same text. It ends in a blank because the
    // sentence about waiting pages is joined to it.
    const std::string no_site = "No WordPress site is set up: choose Settings > WordPress..., fill in the site "
                                "address, the user name and the application password, and press OK. ";
    const Case cases[] = {
        {"no site, nothing pending", "", "", false, no_site + "No page is waiting to be published.", 0},
        {"no site, a page pending", "", "pw", true, no_site + "1 page is waiting to be published.", 0},
        {"no password", "http://127.0.0.1:1", "", true, no_site + "1 page is waiting to be published.", 0},
        {"nothing pending", "http://127.0.0.1:1", "pw", false,
         "No page is waiting to be published: every page marked unpublished has been published (pages built with "
         "publishing off are never marked).",
         0},
        {"site down", "http://127.0.0.1:1", "pw", true,
         "Published 0 of 1 pending pages. Not published: 1 page, the first because saving the post: the site could "
         "not be reached: connection refused.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps s;
        if (c.pending_page) {
            s.inner.finish_page(2, s.page, s.run.path());
            // The inner steps leave no record, so the blank one is what makes the page pending.
            write_publish_record(s.page, PublishRecord{});
            ASSERT_EQ(pending_pages(s.run.path()).size(), 1u);
        }
        s.settings.wordpress_site = c.site;
        s.settings.wordpress_user = "anna";
        s.settings.wordpress_password = c.password;
        const PendingPagesOutcome outcome =
            publish_pending_pages({s.form, s.log, s.http, s.xml, [&] { return s.settings; }}, s.run.path());
        EXPECT_EQ(pending_pages_message(outcome), c.told);
        ASSERT_FALSE(s.form.log_messages().empty());
        EXPECT_EQ(s.form.log_messages().back(), c.told);
        // Incomplete settings and an empty list of pages must both end before the site is
        // contacted.
        EXPECT_EQ(s.http.calls().empty(), c.requests == 0);
        EXPECT_EQ(pending_pages(s.run.path()).size(), c.pending_page ? 1u : 0u) << "the mark stays";
    }
}

// Stop Build during the waits for a site that is down ends the publishing within a tenth of a second: the
// page stays pending and the pages after it are not tried.
TEST(PublishSteps, StopBuildEndsPublishPendingPagesAtOnce)
{
    Steps s;
    s.inner.finish_page(2, s.page, s.run.path());
    write_publish_record(s.page, PublishRecord{});
    s.settings.wordpress_site = "http://127.0.0.1:1";
    s.settings.wordpress_user = "anna";
    s.settings.wordpress_password = "pw";
    // A tick is 10 ms, going by the limit below: 10 ticks for a tenth of a second. Tick 150 is
    // thus 1.5 s in, inside the first wait of 2 s, which would last to tick 200.
    s.form.at_tick(150, [&] { s.form.flags().stop_requested = true; });
    const PendingPagesOutcome outcome =
        publish_pending_pages({s.form, s.log, s.http, s.xml, [&] { return s.settings; }}, s.run.path());
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.published, 0);
    EXPECT_LE(s.form.ticks(), 160) << "the wait of 2 s ended a tenth of a second after Stop";
    // The one call is the failed try before the wait; a second would mean that the stop was
    // noticed only after trying again.
    EXPECT_EQ(s.http.calls().size(), 1u);
    EXPECT_EQ(pending_pages_message(outcome),
              "Published 0 of 1 pending pages. Stopped by Stop Build: 1 page waits to be published.");
    EXPECT_EQ(pending_pages(s.run.path()).size(), 1u);
}

} // namespace
} // namespace qf
