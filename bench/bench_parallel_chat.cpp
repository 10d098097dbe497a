// The chat part of one page of five products through the API back-end, one request at a time and four at a
// time, against a loopback completion service that answers every request after 3 s. The window's real form
// (10 ms ticks), the curl adapter driven between the window's events, the completion client, the chat front
// and the page's text sequence are the program's own; the page's a-output.txt is written as in a run.
//
// Printed for each width: the chat part's wall time, the fixed waits the form counted in it, and the same
// next to the rest of the page's fixed waits (the store, the products and the report, 4910 ticks in API
// mode, see bench_run_cost), which do not change with the width. Target: with 4 at a time the chat part
// takes at most a third of its time one at a time.
//
// Usage: bench_parallel_chat [seconds per answer]   (3 unless given)

#include "core/chat/chat_front.h"
#include "core/chat/completion_client.h"
#include "core/chat/page_texts.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/startup/browser_slot.h"

#include "adapters/curl/curl_http.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"

#include "support/loopback_server.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The page's fixed waits outside its chat part in API mode, in ticks: login check 50, harvest 60, five
// products of 950, report 50.
constexpr long long OtherPageTicks = 50 + 60 + 5 * 950 + 50;

std::string completion_body(const std::string& prompt)
{
    return "{\n  \"id\": \"cmpl-bench\",\n  \"object\": \"text_completion\",\n  \"model\": "
           "\"gpt-3.5-turbo-instruct\",\n"
           "  \"choices\": [\n    {\n      \"text\": \"\\n\\nAn answer of a few words to " +
           qf::json_escape(prompt) +
           "\",\n      \"index\": 0,\n      \"logprobs\": null,\n"
           "      \"finish_reason\": \"stop\"\n    }\n  ]\n}\n";
}

struct Figures
{
    double wall_s = 0;
    long long ticks = 0;
    std::string output;
};

Figures chat_part(qf::MainWindow& window, const std::string& api_host, int width, const fs::path& folder)
{
    qf::QtForm form(window, 10);
    qf::ActivityLog log(form);
    qf::SessionState session{folder};
    qf::CurlHttpOptions http_options;
    http_options.waiting = [&form] { form.do_events(); };
    qf::CurlHttp http(http_options);
    qf::CompletionOptions options;
    options.api_host = api_host;
    options.settings = [width] {
        qf::ExtraSettings settings;
        settings.requests_at_a_time = width;
        return settings;
    };
    qf::CompletionClient api(form, log, http, folder, options);
    qf::BrowserSlot no_browser;
    qf::WebChat web(form, log, no_browser, session, "http://127.0.0.1:9/");
    qf::ChatFront front(form, log, api, web, folder);
    qf::ChatPageTexts texts(form, log, front);

    form.set_checked(qf::controls::UseChatGpt, true);
    form.set_checked(qf::controls::ChatGptApi, true);
    form.set_text(qf::controls::ApiKey, "sk-bench-0123456789");
    fs::remove(folder / "a-output.txt");

    Figures figures;
    const long long ticks_before = form.delay_ticks();
    const auto started = Clock::now();
    form.run_command([&] { texts.generate_page_texts(folder, "Bluetooth Speakers"); });
    figures.wall_s = std::chrono::duration<double>(Clock::now() - started).count();
    figures.ticks = form.delay_ticks() - ticks_before;
    figures.output = qf::read_file(folder / "a-output.txt").value_or("");
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int answer_seconds = argc > 1 ? std::atoi(argv[1]) : 3;

    qf::test::LoopbackServer service;
    std::atomic<int> requests{0};
    service.server().Post("/v1/completions", [&](const httplib::Request& request, httplib::Response& response) {
        ++requests;
        std::this_thread::sleep_for(std::chrono::seconds(answer_seconds));
        const std::string marker = "\"prompt\":\"";
        const std::size_t at = request.body.find(marker);
        const std::string prompt =
            at == std::string::npos
                ? ""
                : request.body.substr(at + marker.size(), request.body.find("\",", at) - at - marker.size());
        response.set_content(completion_body(prompt), "application/json");
    });

    const fs::path folder = fs::temp_directory_path() / ("quillforge-bench-chat-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 5; ++i) {
        qf::append_line(folder / "details.txt", "patitle" + std::to_string(i) + "=Speaker-Model-" + std::to_string(i));
    }

    qf::MainWindow window(QStringLiteral("bench"));
    std::printf("answer after %d s; the rest of the page's fixed waits: %lld ticks (%.1f s)\n", answer_seconds,
                OtherPageTicks, static_cast<double>(OtherPageTicks) / 100.0);
    std::printf("%-6s %10s %14s %14s %18s %10s\n", "width", "requests", "chat wall s", "chat waits s",
                "page waits+chat s", "ratio");
    double serial_wall = 0;
    std::string serial_output;
    bool same_output = true;
    for (const int width : {1, 4}) {
        requests = 0;
        const Figures figures = chat_part(window, service.url(""), width, folder);
        if (width == 1) {
            serial_wall = figures.wall_s;
            serial_output = figures.output;
        } else {
            same_output = same_output && figures.output == serial_output;
        }
        std::printf("%-6d %10d %14.2f %14.2f %18.2f %10.3f\n", width, requests.load(), figures.wall_s,
                    static_cast<double>(figures.ticks) / 100.0,
                    static_cast<double>(OtherPageTicks) / 100.0 + figures.wall_s, figures.wall_s / serial_wall);
    }
    std::printf("a-output.txt the same with 4 at a time: %s\n", same_output ? "yes" : "NO");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return same_output ? 0 : 1;
}
