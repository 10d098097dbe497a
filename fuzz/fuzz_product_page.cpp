// One product page's markup through the real product reader, driven by the fake window and browser of
// the unit tests: a page the store marks as missing or excluded is rejected before anything is written,
// a page without a short link is rejected, and an accepted page leaves exactly the slot's lines in
// details.txt (path name, title, short link, in that order), each a line of its own.

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_reader.h"
#include "core/harvest/store_page.h"
#include "core/run/activity_log.h"
#include "core/text/encoding.h"
#include "core/text/saved_page.h"
#include "core/text/strings.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_http.h"
#include "support/fuzz_support.h"

#include <algorithm>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* Link = "https://www.amazon.com/Wireless-Bluetooth-Headphones-Over-Ear-Black/dp/B0EXAMPLE1";
constexpr const char* PathName = "Wireless-Bluetooth-Headphones-Over-Ear-Black";
constexpr const char* ImageHost = "https://m.media-amazon.com";
constexpr const char* PictureBytes = "\xFF\xD8picture";
constexpr std::string_view ShortLinkArea = "class=\"amzn-ss-text-shortlink-textarea\">";
constexpr std::string_view NotFoundLogo = "<a href=\"/ref=cs_404_logo\">";
constexpr std::string_view ExcludedNotice =
    "display: block;\">This product is one of the Amazon Associates Program Excluded Products. We do not support "
    "direct linking to this product. Please direct customers to another product or the category for this product "
    "instead.";

bool has_line_break(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    if (size == 0) {
        return 0;
    }
    // The first byte: "Limit Title first comma", the loading rounds seen before the page completes, the slot.
    const bool limit_first_comma = (data[0] & 1) != 0;
    const int loading_rounds = (data[0] >> 1) & 7;
    const int slot = (data[0] >> 4) % 5;
    const std::string served(qf::fuzz::as_text(data + 1, size - 1));
    // What the reader gets of the served page: its body, as the browser hands it over.
    const std::string markup = qf::saved_page_body(served);

    const fs::path app_folder = qf::fuzz::fresh_work_folder();
    const fs::path page_folder = app_folder / "page-1";
    fs::create_directory(page_folder);

    qf::test::FakeClock clock;
    qf::test::FakeForm form(clock);
    form.set_checked(qf::controls::LimitTitleFirstComma, limit_first_comma);
    qf::test::FakeBrowser browser(loading_rounds == 0 ? &form.flags() : nullptr);
    browser.serve(Link, served);
    if (loading_rounds > 0) {
        form.at_tick(10L * loading_rounds, [&form] { form.flags().page_loaded = true; });
    }
    qf::test::FakeHttp http;
    std::vector<std::string> fetched;
    http.handle([&fetched](const std::string&, const qf::HttpRequest& request) {
        fetched.push_back(request.url);
        return qf::HttpResponse{true, 200, PictureBytes, {}, {}};
    });
    qf::PictureDownload pictures(http, ImageHost);
    qf::ActivityLog log(form);
    qf::StoreProductReader reader(form, log, browser, pictures, app_folder);

    const bool accepted = reader.read_product(slot, Link, page_folder);

    const fs::path details = page_folder / "details.txt";
    const fs::path picture = page_folder / ("image-" + std::to_string(slot) + ".jpg");
    std::error_code ec;
    const bool marked_bad = (qf::contains(markup, NotFoundLogo) && qf::contains(markup, qf::NotFoundText)) ||
                            qf::contains(markup, ExcludedNotice);
    if (loading_rounds > 0 && marked_bad) {
        require(!accepted, "a page marked missing or excluded while loading is rejected");
    }
    const std::size_t area = markup.find(ShortLinkArea);
    const std::size_t link_start = area == std::string::npos ? area : area + ShortLinkArea.size();
    // The text area's text up to the next tag; an address holds no line break, so those are dropped.
    std::string expected_link = area == std::string::npos
                                    ? std::string()
                                    : markup.substr(link_start, markup.find('<', link_start) - link_start);
    std::erase_if(expected_link, [](char c) { return c == '\r' || c == '\n'; });
    if (expected_link.empty()) {
        require(!accepted, "a page without a short link is rejected");
    }
    // The store's robot check or sign-in page is never taken for a product, nor dropped as a bad one: the run
    // learns that the store asks the user to act.
    const qf::StorePage seen = qf::recognise_store_page(markup);
    if (seen == qf::StorePage::RobotCheck || seen == qf::StorePage::SignInPage) {
        require(!accepted, "a robot check or sign-in page is not accepted");
        require(reader.store_asks().has_value() || (loading_rounds > 0 && marked_bad),
                "a robot check or sign-in page is reported as the store's question");
    }
    if (reader.store_asks()) {
        require(!accepted, "a page on which the store asks the user to act is not accepted");
    }
    if (!accepted) {
        require(!fs::exists(details, ec) && !fs::exists(page_folder / "details-temp.txt", ec),
                "a rejected link writes nothing to the details files");
        require(!fs::exists(picture, ec), "a rejected link fetches no picture");
        return 0;
    }

    // Accepted: patitle, pdtitle, palinky; each value on one line. A page that names no product is rejected.
    const auto lines = qf::read_lines(details);
    require(lines.has_value(), "an accepted link writes details.txt");
    const std::string n = std::to_string(slot);
    require(lines->size() == 3, "an accepted slot writes three lines");
    require(lines->front() == "patitle" + n + "=" + PathName, "the path name line comes first");
    // details.txt is read as UTF-8: a link with bytes that are not comes back read as Windows-1252.
    require(lines->back() == "palinky" + n + "=" + qf::utf8_text(expected_link), "the short link line comes last");
    require(!has_line_break(expected_link), "the short link is one line");
    require(expected_link.find('<') == std::string::npos, "the short link stops before the next tag");
    {
        const std::string& line = (*lines)[1];
        const std::string key = "pdtitle" + n + "=";
        require(line.rfind(key, 0) == 0, "the middle line is the title");
        const std::string title = line.substr(key.size());
        const bool visible_title =
            qf::contains(markup, "id=\"productTitle\"") || qf::contains(markup, "id=\"ebooksProductTitle\"");
        require(qf::contains(markup, "<title>") || visible_title,
                "a title comes from the page's title element or its visible title");
        require(title.find_first_not_of(' ') != std::string::npos, "the title is not empty");
        require(std::none_of(title.begin(), title.end(),
                             [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; }),
                "the title is text: one line, no control character");
        require(title.find("  ") == std::string::npos, "blanks are collapsed");
        if (!visible_title) {
            require(title.find(':') == std::string::npos, "the title element's title is cut before its first colon");
        }
        if (!qf::contains(markup, "&")) {
            require(title.find('<') == std::string::npos, "the title ends before the next tag");
        }
        if (limit_first_comma) {
            require(title.find(',') == std::string::npos, "a limited title is cut before its first comma");
            require(std::count(title.begin(), title.end(), ' ') <= 11, "a limited title has at most eleven words");
        }
    }
    const auto content = qf::read_file(details);
    require(content && content->size() >= 2 && content->substr(content->size() - 2) == "\r\n",
            "details.txt ends with a line end");
    require(std::count(content->begin(), content->end(), '\n') == static_cast<long>(lines->size()),
            "every value of details.txt stands on its own line");

    if (!qf::contains(markup, "aui-da-main-image-click") && !qf::contains(markup, "id=\"landingImage\"") &&
        !qf::contains(markup, "id=\"imgBlkFront\"") && !qf::contains(markup, "id=\"ebooksImgBlkFront\"")) {
        require(fetched.empty() && !fs::exists(picture, ec),
                "a page without the main picture block or a picture element has no picture");
    }
    // The page's first products may have their largest picture kept too, for the page's wide featured picture.
    require(fetched.size() <= (slot < qf::files::LargestPictureSlots ? 2u : 1u),
            "one picture at most, and the largest one beside it for the first products");
    for (const auto& url : fetched) {
        const auto hosts = qf::store_picture_hosts(ImageHost);
        require(std::any_of(hosts.begin(), hosts.end(),
                            [&url](const std::string& host) { return url.rfind(host + "/images", 0) == 0; }),
                "a picture comes from one of the store's picture servers");
        require(url.find('"') == std::string::npos, "a picture address ends before its closing quote");
        require(url.rfind("data:", 0) != 0, "a data: address is never fetched");
    }
    if (!fetched.empty()) {
        require(qf::read_file(picture) == std::string(PictureBytes), "the picture is stored byte for byte");
    }
    return 0;
}
