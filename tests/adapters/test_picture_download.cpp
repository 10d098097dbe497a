/*
 * Downloads pictures through PictureDownload and a real CurlHttp from a loopback server and looks
 * at which files end up in the page folder. Three downloads fail in different ways and one
 * succeeds, each with its own slot number. The good one comes last, so it also shows that the
 * shared CurlHttp still works after the failures.
 */
#include "adapters/curl/curl_http.h"
#include "core/harvest/picture_download.h"

#include "core/files/line_file.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string page_with_picture(const std::string& address)
{
    return "<div class=\"aui-da-main-image-click\"><img src=\"" + address + "\"></div>";
}

// Every way a picture download can fail leaves the slot without a picture file, and nothing else.
TEST(PictureDownloadOverHttp, FailuresLeaveNoFile)
{
    test::LoopbackServer loopback;
    loopback.server().Get("/images/stall.jpg", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(3s);
        response.set_content("late", "image/jpeg");
    });
    // Announces 1000 bytes, sends 10 and closes the connection.
    loopback.server().Get("/images/cut.jpg", [](const httplib::Request&, httplib::Response& response) {
        // The provider is called again until the announced length is reached. The first call, at
        // offset 0, writes 10 bytes; the next one returns false, which ends the answer 990 bytes
        // short.
        response.set_content_provider(1000, "image/jpeg", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("0123456789", 10);
                return true;
            }
            return false;
        });
    });
    loopback.server().Get("/images/ok.jpg", [](const httplib::Request&, httplib::Response& response) {
        // Nine bytes that no decoder could show as a picture: the download stores what it received
        // without decoding it.
        response.set_content(std::string("\xFF\xD8\xFF\xE0 jpeg", 9), "image/jpeg");
    });

    test::TempFolder page;
    CurlHttp http;
    PictureDownload download(http, loopback.url(""), 1s);

    const auto started = std::chrono::steady_clock::now();
    download.download_picture(page_with_picture(loopback.url("/images/stall.jpg")), 0, page.path());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);
    download.download_picture(page_with_picture(loopback.url("/images/cut.jpg")), 1, page.path());
    PictureDownload nobody_listens(http, "http://127.0.0.1:1", 1s);
    nobody_listens.download_picture(page_with_picture("http://127.0.0.1:1/images/refused.jpg"), 2, page.path());
    download.download_picture(page_with_picture(loopback.url("/images/ok.jpg")), 3, page.path());

    // The whole folder is listed, not just the expected names, so a partial or temporary file left
    // by a failed download would fail the test too.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(page.path())) {
        files.push_back(entry.path().filename().string());
    }
    // The number in the file name is the slot passed to download_picture, so slots 0 to 2 stay
    // empty and are not filled by a later picture.
    EXPECT_EQ(files, std::vector<std::string>{"image-3.jpg"});
    EXPECT_EQ(read_file(page / "image-3.jpg"), std::string("\xFF\xD8\xFF\xE0 jpeg", 9));
}

} // namespace
} // namespace qf
