// Every HTTP client of the program against servers that let it down: each ends within its time-outs, as it is
// meant to end for that kind of failure, and leaves no partial file behind.

#include "adapters/curl/curl_http.h"
#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/files/line_file.h"
#include "core/harvest/picture_download.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/settings/addresses.h"
#include "core/settings/preferences.h"
#include "core/startup/startup.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"

#include "fault_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace qf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Fault;
using test::FaultServer;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The time-outs the tests give every client, in place of the program's half minutes and minutes.
constexpr auto ConnectTimeout = 1s;
constexpr auto StallTimeout = 1s;
constexpr auto TransferLimit = 2s;
// What one attempt may take beyond its time-out: libcurl measures a stall over a moving window of a few
// seconds, and a loaded machine adds its own.
constexpr auto AttemptSlack = 3s;

// Start-up sets the time-outs of its requests itself; this gives them the tests' short ones on their way to
// the real client.
class ShortTimeouts final : public HttpClient
{
public:
    explicit ShortTimeouts(HttpClient& inner) : m_inner(inner) {}
    HttpResponse get(const HttpRequest& request) override { return m_inner.get(shortened(request)); }
    HttpResponse post(const HttpRequest& request) override { return m_inner.post(shortened(request)); }

private:
    static HttpRequest shortened(HttpRequest request)
    {
        request.connect_timeout = std::min(request.connect_timeout, std::chrono::seconds(ConnectTimeout));
        request.stall_timeout = std::min(request.stall_timeout, std::chrono::seconds(StallTimeout));
        return request;
    }
    HttpClient& m_inner;
};

// Every file under `folder`, relative to it, in name order.
std::vector<std::string> files_in(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        names.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// How a client came out of one fault.
struct Seen
{
    std::string ending;                         // what the call returned or how it ended, in words
    std::vector<std::string> log;               // the activity log's lines
    std::vector<std::string> dialogs;           // the message boxes shown
    std::vector<std::string> files;             // what is left in the folders the client writes to
    std::map<std::string, std::string> content; // some of those files' bytes
    std::chrono::milliseconds took{0};
};

// One HTTP client of the program: how it is called against a server, the answer it hopes for, its largest
// body, and how many requests one call may send before it gives up.
struct Client
{
    const char* name;
    std::string good_body;
    std::string odd_body; // a whole answer with bytes that are not UTF-8
    std::size_t cap;
    int attempts;
    std::function<Seen(CurlHttp&, const FaultServer&)> run;
};

const std::string Completion = "{\n  \"id\": \"cmpl-1\",\n  \"object\": \"text_completion\",\n  \"choices\": [\n    {\n"
                               "      \"text\": \"\\n\\nThese headphones last a whole day.\",\n      \"index\": 0,\n"
                               "      \"logprobs\": null,\n      \"finish_reason\": \"stop\"\n    }\n  ]\n}\n";
// Latin-1, a byte-order mark and a cut sequence inside the completion text.
const std::string OddCompletion = "{\n  \"choices\": [\n    {\n      \"text\": "
                                  "\"\\n\\nCaf\xE9 \xFF\xFE na\xC3 headphones last.\",\n      \"index\": 0,\n"
                                  "      \"finish_reason\": \"stop\"\n    }\n  ]\n}\n";

Seen ask_completion(CurlHttp& http, const FaultServer& server)
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    CompletionOptions options;
    options.api_host = server.url("");
    options.connect_timeout = ConnectTimeout;
    options.stall_timeout = StallTimeout;
    CompletionClient client(form, log, http, app.path(), options);
    Seen seen;
    try {
        seen.ending = "reply [" + client.ask_chat_api("Write about headphones") + "]";
    } catch (const QuitRequested&) {
        seen.ending = "quit";
    }
    seen.log = form.log_messages();
    for (const auto& dialog : form.dialogs()) {
        seen.dialogs.push_back(dialog.text);
    }
    seen.files = files_in(app.path());
    seen.content["chatgpt-api-response.txt"] = read_file(app / "chatgpt-api-response.txt").value_or("");
    return seen;
}

const std::string Picture = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(5000, 'p');

Seen download_picture(CurlHttp& http, const FaultServer& server)
{
    test::TempFolder page;
    PictureDownload download(http, server.url(""), StallTimeout, ConnectTimeout);
    const std::string markup =
        "<div id=\"x\" class=\"aui-da-main-image-click\"><img src=\"" + server.url("/images/I/main._AC_.jpg") + "\">";
    download.download_picture(markup, 0, page.path());
    Seen seen;
    seen.files = files_in(page.path());
    seen.content["image-0.jpg"] = read_file(page / "image-0.jpg").value_or("");
    seen.ending = fs::exists(page / "image-0.jpg") ? "picture" : "no picture";
    return seen;
}

// Start-up on fakes for the window and the browser, over real HTTP to the maker's site. `version` and
// `updater` are the addresses of the version answer and of the updater download.
struct StartupOverHttp
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    test::FakeWindow window{&browser};
    SessionState session{app.path()};
    test::FakeProtection protection;
    Preferences preferences{form, log, protection, app.path()};
    test::FakeSignatures signatures;
    test::FakeProcesses processes;
    test::FakeLock lock;
    Addresses addresses;

    Seen run(CurlHttp& curl, const std::string& version, const std::string& updater, const std::string& signature)
    {
        const std::string home = "https://maker.test/";
        addresses.set("maker-home-page", home);
        addresses.set("maker-home-marker", "title=\"Quillforge");
        addresses.set("version-endpoint", version);
        addresses.set("updater-address", updater);
        addresses.set("updater-signature-address", signature);
        addresses.set("maker-public-key", "maker-key");
        browser.serve(home, "<a title=\"Quillforge home\">Quillforge</a>");
        ShortTimeouts http(curl);
        Startup startup(StartupParts{form, log, window, session, preferences, http, signatures, processes, lock,
                                     addresses, "1.0.48", "quillforge"});
        Seen seen;
        switch (startup.run()) {
        case StartupEnd::Ready:
            seen.ending = "ready";
            break;
        case StartupEnd::UpgradeHandedOver:
            seen.ending = "upgrade handed over";
            break;
        default:
            seen.ending = "other end";
        }
        seen.log = form.log_messages();
        for (const auto& dialog : form.dialogs()) {
            seen.dialogs.push_back(dialog.text);
        }
        seen.files = files_in(app.path());
        seen.content["tarn_upgrade_quillforge"] = read_file(app / "tarn_upgrade_quillforge").value_or("");
        seen.content["started"] = std::to_string(processes.starts.size());
        return seen;
    }
};

Seen check_version(CurlHttp& http, const FaultServer& server)
{
    StartupOverHttp startup;
    return startup.run(http, server.url("/version"), "", "");
}

const std::string Updater = "#!/bin/sh\necho the new version\n";
const std::string OddUpdater = "#!/bin/sh\n# \xFF\xFE\xC3\x28 \x80\necho the new version\n";

Seen download_updater(CurlHttp& http, const FaultServer& server)
{
    // The maker's site offers a newer version and signs what the fault server sends when it sends it whole.
    test::LoopbackServer site;
    site.page("/version", "hello main version-1049+");
    site.server().Get("/updater.sig", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("signed:" + OddUpdater, "application/octet-stream");
    });
    StartupOverHttp startup;
    return startup.run(http, site.url("/version"), server.url("/updater"), site.url("/updater.sig"));
}

std::vector<Client> clients()
{
    return {
        {"completion API", Completion, OddCompletion, CompletionOptions{}.max_body_bytes,
         CompletionClient::EmptyResponseRetries + 1, ask_completion},
        {"picture download", Picture, Picture + "\xC3\x28\xFF", PictureDownload::MaxBytes, 1, download_picture},
        {"version check", "hello main version-1049+", "\xFF\xFE<p>hello main version-1048+\xC3\x28</p>",
         Startup::MaxVersionAnswerBytes, 1, check_version},
        {"updater download", Updater, OddUpdater, Startup::MaxUpdaterBytes, 1, download_updater},
    };
}

// The faults after which a client has received nothing it can use.
bool nothing_received(Fault fault)
{
    return fault != Fault::InvalidUtf8 && fault != Fault::ErrorStatus;
}

// What each client is meant to do after each fault.
void expect_settled(const Client& client, Fault fault, const Seen& seen)
{
    const std::string name = client.name;
    if (name == "completion API") {
        if (nothing_received(fault)) {
            // Four empty responses: the two ERROR1 boxes, and the call gives up (the run ends, the program
            // stays).
            EXPECT_EQ(seen.ending, "reply [STOP-NOWNOW]");
            EXPECT_THAT(seen.log, Contains(HasSubstr("ChatGPT API gave no answer in 4 attempts, the last one: ")));
            EXPECT_EQ(seen.dialogs, (std::vector<std::string>{"ERROR1, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                                                              "ERROR1, CHECK YOUR BALANCE AND API KEY EXITING APP"}));
            EXPECT_EQ(
                std::count(seen.log.begin(), seen.log.end(), "Sending to CHATGPT API, please wait for response..."),
                client.attempts);
            EXPECT_EQ(seen.files, std::vector<std::string>{});
        } else if (fault == Fault::InvalidUtf8) {
            // A body that is not UTF-8 is read as Windows-1252, as every 8-bit text from outside: its letters
            // reach the reply in UTF-8.
            EXPECT_EQ(seen.ending, "reply [Caf\xC3\xA9 \xC3\xBF\xC3\xBE na\xC3\x83 headphones last.]");
            EXPECT_EQ(seen.content.at("chatgpt-api-response.txt"), OddCompletion + "\r\n");
            EXPECT_THAT(seen.files, Contains("cresp.txt"));
        } else {
            // An error page has no completion text: it is kept in the response files, and the call gives up
            // naming the status and the start of the page.
            EXPECT_EQ(seen.ending, "reply [STOP-NOWNOW]");
            EXPECT_THAT(seen.log, Contains("Completed"));
            EXPECT_THAT(seen.log, Contains(HasSubstr("ChatGPT API answered with an error, HTTP 503: ")));
            EXPECT_THAT(seen.content.at("chatgpt-api-response.txt"), HasSubstr("503 Service Temporarily"));
            EXPECT_EQ(seen.files,
                      (std::vector<std::string>{"chatgpt-api-all-responses-count.txt", "chatgpt-api-response.txt"}));
        }
    } else if (name == "picture download") {
        if (nothing_received(fault)) {
            EXPECT_EQ(seen.files, std::vector<std::string>{});
        } else {
            // Whatever body arrives is stored byte for byte, an error page too.
            EXPECT_EQ(seen.files, std::vector<std::string>{"image-0.jpg"});
            if (fault == Fault::InvalidUtf8) {
                EXPECT_EQ(seen.content.at("image-0.jpg"), client.odd_body);
            } else {
                EXPECT_THAT(seen.content.at("image-0.jpg"), HasSubstr("503 Service Temporarily"));
            }
        }
    } else if (name == "version check") {
        EXPECT_EQ(seen.ending, "ready");
        EXPECT_EQ(seen.log.back(), "All good...");
        if (fault == Fault::InvalidUtf8) {
            EXPECT_THAT(seen.log, Contains("Version remote: 1048"));
        } else {
            EXPECT_THAT(seen.log, Not(Contains(HasSubstr("Version remote:"))));
        }
        // A request that brought no answer says so; an error page is an answer without a version in it.
        EXPECT_EQ(std::count_if(seen.log.begin(), seen.log.end(),
                                [](const std::string& line) { return line.starts_with("Version check failed: "); }),
                  nothing_received(fault) ? 1 : 0);
        EXPECT_THAT(seen.log, Not(Contains(HasSubstr("Upgrading"))));
        EXPECT_EQ(seen.content.at("started"), "0");
    } else {
        if (fault == Fault::InvalidUtf8) {
            // A whole download with the maker's signature is started, whatever its bytes are.
            EXPECT_EQ(seen.ending, "upgrade handed over");
            EXPECT_EQ(seen.content.at("tarn_upgrade_quillforge"), OddUpdater);
            EXPECT_EQ(seen.content.at("started"), "1");
        } else {
            EXPECT_EQ(seen.ending, "ready");
            EXPECT_THAT(seen.log, Contains("Update not started: the updater could not be downloaded"));
            EXPECT_EQ(seen.log.back(), "All good...");
            EXPECT_EQ(seen.content.at("started"), "0");
        }
    }
    // Never a file half written, nor a temporary one left beside it.
    for (const auto& file : seen.files) {
        EXPECT_THAT(file, Not(HasSubstr(".part"))) << file;
        EXPECT_THAT(file, Not(HasSubstr(".download"))) << file;
    }
    if (name != "updater download" || fault != Fault::InvalidUtf8) {
        EXPECT_THAT(seen.files, Not(Contains("tarn_upgrade_quillforge")));
    }
}

class HttpFaults : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(HttpFaults, TheClientEndsWithinItsTimeOutsAsItIsMeantTo)
{
    const Client client = clients().at(GetParam());
    const Fault faults[] = {Fault::Refused,     Fault::QueueFull,   Fault::Silent,         Fault::HeadersThenStall,
                            Fault::CutBody,     Fault::EndlessFast, Fault::EndlessTrickle, Fault::OverCap,
                            Fault::InvalidUtf8, Fault::ErrorStatus};
    CurlHttpOptions options;
    options.transfer_limit = TransferLimit;
    CurlHttp http(options);
    for (const Fault fault : faults) {
        SCOPED_TRACE(std::string(client.name) + ", " + test::fault_name(fault));
        FaultServer server(fault, client.good_body, client.odd_body, client.cap);
        const auto started = std::chrono::steady_clock::now();
        Seen seen = client.run(http, server);
        seen.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // Every attempt ends at the first of its limits; a call makes at most `attempts` of them.
        const auto longest_attempt = std::max({ConnectTimeout, StallTimeout, TransferLimit}) + AttemptSlack;
        EXPECT_LT(seen.took, client.attempts * longest_attempt);
        expect_settled(client, fault, seen);
        std::printf("[ fault ] %-17s %-31s %6lld ms  %s\n", client.name, test::fault_name(fault),
                    static_cast<long long>(seen.took.count()), seen.ending.substr(0, 40).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, HttpFaults, ::testing::Range<std::size_t>(0, clients().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& client) {
                             std::string name = clients().at(client.param).name;
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
} // namespace qf
