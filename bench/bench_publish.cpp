// The time publishing adds to a page: one page of five pictures published to a real WordPress on loopback
// (Debian's WordPress, MariaDB and PHP's built-in server, started here as the tests start them), then the
// same page published again (the update). Not a Google Benchmark program: the site takes seconds to start
// and each publish changes it.

#include "adapters/curl/curl_http.h"
#include "adapters/qt/qt_xml_reader.h"
#include "core/files/line_file.h"
#include "core/publish/page_publisher.h"
#include "core/text/strings.h"
#include "support/wordpress_site.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qf;

// A page folder as a run leaves it: the import file from the shipped template with its pictures' addresses
// in the images folder, and the five picture copies (real JPEGs of the store's usual size).
void lay_out_page(const fs::path& folder, int number)
{
    fs::create_directories(folder);
    std::string page = read_file(fs::path(QUILLFORGE_DATA) / "template-1.xml").value_or("");
    const std::string stamp = "16122026094712" + std::to_string(number);
    page = replace_all(page, "H1-title.", "Benchmark Page " + std::to_string(number));
    page = replace_all(page, "**LINK-TITLE-ONLY**", "Benchmark-Page-" + std::to_string(number));
    for (int n = 0; n < 5; ++n) {
        const std::string name = stamp + "-" + std::to_string(n) + ".jpg";
        const std::string k = std::to_string(n + 1);
        const std::string address = "https://www.example.com/wp-content/uploads/2024/04/" + name;
        page = replace_all(page, "image-" + k + "-small", address);
        page = replace_all(page, "image-" + k + "-big", address);
        QImage picture(500, 500, QImage::Format_RGB32);
        picture.fill(QColor(40 * n, 120, 200));
        picture.save(QString::fromStdString((folder / name).string()), "JPEG");
    }
    write_file_atomic(folder / "awebpage_to_load.xml", page);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const auto& site = test::wordpress_site();
    if (!site.started) {
        std::fprintf(stderr, "%s\n", site.failure.c_str());
        return 1;
    }
    std::printf("site started in %.1f s\n", site.start_seconds);
    std::string pattern = (fs::temp_directory_path() / "quillforge-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        return 1;
    }
    const fs::path work = pattern;
    CurlHttp http;
    WordPressClient client(http, {site.address, site.user, site.password}, {});
    const QtXmlReader xml;
    PagePublisher publisher(client, xml, PostStatus::Draft, [](const std::string&) {});

    constexpr int Pages = 7;
    std::vector<double> first;
    std::vector<double> again;
    for (int i = 0; i < Pages; ++i) {
        const fs::path folder = work / ("page-" + std::to_string(i));
        lay_out_page(folder, i);
        for (auto* times : {&first, &again}) {
            const auto begin = std::chrono::steady_clock::now();
            const PublishResult result = publisher.publish(folder);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (!result.published) {
                std::fprintf(stderr, "publishing failed: %s\n", result.failure.c_str());
                return 1;
            }
            times->push_back(seconds);
        }
    }
    std::printf("one page of five pictures, %d pages: first publish median %.0f ms (min %.0f, max %.0f); "
                "again (update) median %.0f ms\n",
                Pages, median(first) * 1000, *std::min_element(first.begin(), first.end()) * 1000,
                *std::max_element(first.begin(), first.end()) * 1000, median(again) * 1000);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
