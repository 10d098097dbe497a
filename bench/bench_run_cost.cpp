// The cost of the program around its own pacing: one Build Pages run of one page of five products in the
// real window, with the real browser and the completion API ("ChatGPT API"), against loopback sites that
// answer at once, at the program's real tick of 10 ms.
//
// A run is paced by fixed waits (delay ticks); everything else it does should add little to them. Printed:
//   - the run's wall time divided by the fixed waits it must make: the expected sum worked out below from the
//     program's rules, and the sum the window's form counted, which must agree;
//   - the peak memory of the program with its browser processes (PSS and RSS, summed over the process and
//     its descendants, sampled every 20 ms);
//   - the time from the process start to "All good..." beyond the start-up's own fixed waits.
//
// Usage: bench_run_cost [--keep] [--no-memory]
//   --keep       leaves the AppFolder in place and prints where it is
//   --no-memory  samples no memory: reading the browser processes' smaps_rollup every 20 ms costs a good part
//                of a core in system time, which on a busy machine shows in the run's wall time

#include "app/program.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"
#include "window_bench.h"

#include "support/fixture_site.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using qf::bench::log_holds;
using qf::bench::set_default_env;
using qf::bench::type;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int TickMs = 10;
constexpr int Products = 5;

// The fixed waits of one page in API mode, in ticks, as the program's rules prescribe them for a normal build
// of one page whose store pages are complete when their navigation returns.
struct ExpectedWaits
{
    // The store login check: 50 after loading the best-seller start page.
    static constexpr int LoginCheck = 50;
    // The harvest: 50 before handing over to the user, then rounds of 10 until Continue is seen. The user
    // below presses Continue as soon as it is enabled, so exactly one round runs.
    static constexpr int Harvest = 50 + 10;
    // A product whose page has loaded when navigate returns: no loading round; 200 before saving the page,
    // 200 before the SiteStripe click, 500 after it; then the run's 50 after the slot.
    static constexpr int Product = 200 + 200 + 500 + 50;
    // The page's 7 page prompts and 3 per product.
    static constexpr int Requests = 7 + 3 * Products;
    // One reply of the fixture's completion API: 10 ticks before its completion is trimmed; the chat front
    // then pauses 200.
    static constexpr int Request = 10 + 200;
    // The report: 50 before unlocking.
    static constexpr int Report = 50;

    static constexpr int total() { return LoginCheck + Harvest + Products * Product + Requests * Request + Report; }
};

// The start-up's fixed waits: 50 after launching the batch file, 50 between the two check lines, 100 after
// loading the maker's home page and 30 after the version request (nothing newer is offered).
constexpr int ExpectedStartupTicks = 50 + 50 + 100 + 30;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Samples the memory of this process and of every process below it (the browser's helpers) every 20 ms on a
// thread of its own; the process tree is looked up again every half second.
class MemorySampler
{
public:
    explicit MemorySampler(bool on)
    {
        if (on) {
            m_thread = std::thread([this] { sample_until_stopped(); });
        }
    }
    ~MemorySampler() { stop(); }

    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    long long peak_pss_kb() const { return m_peak_pss_kb; }
    long long peak_rss_kb() const { return m_peak_rss_kb; }
    int peak_processes() const { return m_peak_processes; }
    long long samples() const { return m_samples; }

private:
    static std::vector<int> descendants_of(int root)
    {
        std::map<int, std::vector<int>> children;
        for (const auto& entry : fs::directory_iterator("/proc", fs::directory_options::skip_permission_denied)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
                continue;
            }
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) {
                continue;
            }
            // pid (comm) state ppid ...: the command may hold blanks and parentheses, so read after the last ")".
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 1));
            char state = 0;
            int parent = 0;
            rest >> state >> parent;
            children[parent].push_back(std::stoi(name));
        }
        std::vector<int> found{root};
        for (std::size_t i = 0; i < found.size(); ++i) {
            for (int child : children[found[i]]) {
                found.push_back(child);
            }
        }
        return found;
    }

    // Pss and Rss of one process in kB, from smaps_rollup; false when it has ended meanwhile.
    static bool read_rollup(int pid, long long& pss, long long& rss)
    {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        long long value = 0;
        std::string unit;
        bool any = false;
        while (rollup >> key) {
            if (key == "Pss:" || key == "Rss:") {
                rollup >> value >> unit;
                (key == "Pss:" ? pss : rss) += value;
                any = true;
            } else {
                rollup.ignore(1 << 16, '\n');
            }
        }
        return any;
    }

    void sample_until_stopped()
    {
        const int self = static_cast<int>(::getpid());
        std::vector<int> tree = descendants_of(self);
        auto looked_up = Clock::now();
        while (!m_stop) {
            if (Clock::now() - looked_up > std::chrono::milliseconds(500)) {
                tree = descendants_of(self);
                looked_up = Clock::now();
            }
            long long pss = 0;
            long long rss = 0;
            int alive = 0;
            for (int pid : tree) {
                if (read_rollup(pid, pss, rss)) {
                    ++alive;
                }
            }
            m_peak_pss_kb = std::max<long long>(m_peak_pss_kb, pss);
            m_peak_rss_kb = std::max<long long>(m_peak_rss_kb, rss);
            m_peak_processes = std::max(m_peak_processes.load(), alive);
            ++m_samples;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_peak_pss_kb{0};
    std::atomic<long long> m_peak_rss_kb{0};
    std::atomic<int> m_peak_processes{0};
    std::atomic<long long> m_samples{0};
    std::thread m_thread;
};

// The user: presses Continue as soon as the run enables it.
class ContinuePresser : public QObject
{
public:
    explicit ContinuePresser(QPushButton* button) : m_button(button) { button->installEventFilter(this); }

    int presses() const { return m_presses; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && event->type() == QEvent::EnabledChange && m_button->isEnabled()) {
            QTimer::singleShot(0, m_button, [this] {
                if (m_button->isEnabled()) {
                    ++m_presses;
                    m_button->click();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* m_button;
    int m_presses = 0;
};

int fail(const std::string& why)
{
    std::fprintf(stderr, "bench_run_cost: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const auto process_start = Clock::now();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto given = [&arguments](const char* flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    const bool keep = given("--keep");
    const bool sample_memory = !given("--no-memory");

    // As the program's browser tests run it: offscreen, and Chromium without its sandbox (we may be root).
    set_default_env("QT_QPA_PLATFORM", "offscreen");
    set_default_env("QTWEBENGINE_DISABLE_SANDBOX", "1");
    set_default_env("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    MemorySampler memory(sample_memory);

    qf::test::FixtureSiteOptions site_options;
    site_options.best_seller_pages = 1;
    site_options.products_per_page = Products;
    const qf::test::FixtureSite site(site_options);

    std::string folder_template = (fs::temp_directory_path() / "quillforge-run-cost-XXXXXX").string();
    if (::mkdtemp(folder_template.data()) == nullptr) {
        return fail("no temporary folder");
    }
    const fs::path app_folder = folder_template;
    if (!site.lay_out_app_folder(app_folder)) {
        return fail("could not lay out " + app_folder.string());
    }

    qf::ProgramOptions options;
    options.app_folder = app_folder;
    options.tick_ms = TickMs;
    options.key_folder = app_folder / "key";
    options.use_keyring = false;
    options.version_text = qf::test::FixtureSite::ProgramVersion;
    int exit_code = 0;
    {
        qf::Program program(options);
        qf::QtForm& form = program.form();
        qf::MainWindow& window = program.window();
        std::vector<std::string> dialogs;
        form.set_quit_action([] {});
        form.set_dialog_answerer([&dialogs](const std::string& text, bool) {
            dialogs.push_back(text);
            return true;
        });

        // Start-up, up to "All good..." with no command running any more.
        program.start();
        const auto startup_deadline = Clock::now() + std::chrono::seconds(60);
        while (!(log_holds(window, "All good...") && form.command_depth() == 0)) {
            if (Clock::now() > startup_deadline || form.quit_requested()) {
                return fail("start-up did not end with \"All good...\"");
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        const double startup_s = seconds_since(process_start);
        const long long startup_ticks = form.delay_ticks();

        // One page of five products through the completion API.
        type(window, qf::controls::AmazonStartUrl, site.best_seller_address());
        type(window, qf::controls::AmazonCountry, site.store_host());
        type(window, qf::controls::GeneralSubject, "Bluetooth Headphones");
        type(window, qf::controls::ProductCount, std::to_string(Products));
        type(window, qf::controls::PagesToBuild, "1");
        type(window, qf::controls::ApiKey, "sk-bench");
        window.findChild<QAbstractButton*>(qf::object_name(qf::controls::ChatGptApi))->click();
        ContinuePresser user(window.findChild<QPushButton*>(qf::object_name(qf::controls::Continue)));

        const long long ticks_before = form.delay_ticks();
        const long long calls_before = form.delay_calls();
        const auto run_start = Clock::now();
        window.findChild<QPushButton*>(qf::object_name(qf::controls::BuildPages))
            ->click(); // returns when the run has ended
        const double run_s = seconds_since(run_start);
        const long long run_ticks = form.delay_ticks() - ticks_before;
        const long long run_calls = form.delay_calls() - calls_before;

        // The run must have built its page, or the figures mean nothing.
        const bool reported = std::any_of(dialogs.begin(), dialogs.end(), [](const std::string& text) {
            return text.rfind("Completed Built 1 Pages in ", 0) == 0;
        });
        const std::size_t prompts = site.completion_prompts().size();
        if (!reported || prompts != static_cast<std::size_t>(ExpectedWaits::Requests) || user.presses() != 1) {
            exit_code = fail("the run did not build its page (report shown: " + std::string(reported ? "yes" : "no") +
                             ", prompts: " + std::to_string(prompts) +
                             ", Continue presses: " + std::to_string(user.presses()) + ")");
        }
        memory.stop();

        const int expected = ExpectedWaits::total();
        const double fixed_s = expected * TickMs / 1000.0;
        const double startup_beyond_s = startup_s - static_cast<double>(startup_ticks) * TickMs / 1000.0;
        std::printf("Run of one page of %d products, ChatGPT API, tick %d ms\n", Products, TickMs);
        std::printf("  fixed waits expected:  %d ticks (%.2f s)\n", expected, fixed_s);
        std::printf("  fixed waits counted:   %lld ticks in %lld delay calls\n", run_ticks, run_calls);
        std::printf("  wall time of the run:  %.2f s\n", run_s);
        std::printf("  wall / fixed waits:    %.3f   (target <= 1.10)\n", run_s / fixed_s);
        std::printf("  beyond the waits:      %.2f s\n", run_s - fixed_s);
        std::printf("Start-up to \"All good...\"\n");
        std::printf("  from the process start: %.2f s, fixed waits %lld ticks (expected %d)\n", startup_s,
                    startup_ticks, ExpectedStartupTicks);
        std::printf("  beyond the waits:       %.2f s   (target < 2 s)\n", startup_beyond_s);
        std::printf("Peak memory of the program and its browser processes (%lld samples, up to %d processes)\n",
                    memory.samples(), memory.peak_processes());
        std::printf("  PSS: %.0f MB   RSS: %.0f MB   (target < 600 MB)\n", memory.peak_pss_kb() / 1024.0,
                    memory.peak_rss_kb() / 1024.0);
        std::printf("RESULT ratio=%.3f run_s=%.2f counted=%lld expected=%d startup_beyond_s=%.2f pss_mb=%.0f "
                    "rss_mb=%.0f\n",
                    run_s / fixed_s, run_s, run_ticks, expected, startup_beyond_s, memory.peak_pss_kb() / 1024.0,
                    memory.peak_rss_kb() / 1024.0);
        if (run_ticks != expected) {
            std::printf("  counted and expected fixed waits differ by %lld ticks\n", run_ticks - expected);
        }
    }
    std::fflush(stdout);
    if (keep) {
        std::printf("AppFolder kept: %s\n", app_folder.c_str());
    } else {
        std::error_code ignored;
        fs::remove_all(app_folder, ignored);
    }
    return exit_code;
}
