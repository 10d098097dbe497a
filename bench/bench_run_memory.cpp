// The program's own memory over a run of ten pages: one Build Pages run of ten pages of five products in the
// real window, with the real browser, "ChatGPT API" and "Product facts in prompts", against the loopback
// fixture site whose product pages are the store's real saved pages (shared/fixtures/real), at a tick of
// 1 ms. The site runs in a child process of its own, so that what it holds is not counted. After every page
// ("Completed building page") the benchmark samples the private memory of the program's process (its
// browser's renderer and helpers are processes of their own and not counted), and at the end it prints the
// longest line of the run's run-log.txt.
//
// Target: the private memory after page 10 within 20 MB of where it stood after page 1.
//
// Usage: bench_run_memory [REAL_PAGES_FOLDER] [--keep]

#include "app/program.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"
#include "window_bench.h"

#include "core/files/line_file.h"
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

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qf::bench::log_holds;
using qf::bench::set_default_env;
using qf::bench::type;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Pages = 10;
constexpr int Products = 5;
// Links to spare for products the reader rejects.
constexpr int Links = Pages * Products + 10;
constexpr long long TargetGrowthKb = 20 * 1024;

// Private_Clean + Private_Dirty of this process in kB: what it holds alone, shared libraries aside.
long long private_kb()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    long long value = 0;
    long long sum = 0;
    while (rollup >> key) {
        if (key == "Private_Clean:" || key == "Private_Dirty:") {
            rollup >> value;
            sum += value;
        }
        rollup.ignore(1 << 16, '\n');
    }
    return sum;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "bench_run_memory: %s\n", why.c_str());
    return 1;
}

// The user of the run, looking at the window every 20 ms: presses Continue as soon as it is enabled, and
// takes the memory each time the log has told of one more finished page.
class User : public QObject
{
public:
    explicit User(qf::MainWindow& window)
        : m_list(window.findChild<QListWidget*>(qf::object_name(qf::controls::ActivityLog))),
          m_continue(window.findChild<QPushButton*>(qf::object_name(qf::controls::Continue)))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    const std::vector<long long>& after_pages() const { return m_after_pages; }

private:
    void look()
    {
        if (m_continue->isEnabled()) {
            m_continue->click();
        }
        // Only the lines added since the last look: the list starts again after line 32001.
        const int count = m_list->count();
        if (count < m_seen) {
            m_seen = 0;
        }
        for (int i = m_seen; i < count; ++i) {
            if (m_list->item(i)->text().endsWith(QStringLiteral(" Completed building page"))) {
                m_after_pages.push_back(private_kb());
            }
        }
        m_seen = count;
    }

    QListWidget* m_list;
    QPushButton* m_continue;
    QTimer m_timer;
    int m_seen = 0;
    std::vector<long long> m_after_pages;
};

std::vector<std::string> real_product_pages(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("B-") && name.find("-dp-") != std::string::npos && name.ends_with(".html")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> pages;
    for (const auto& file : files) {
        if (auto page = qf::read_file(file)) {
            pages.push_back(std::move(*page));
        }
    }
    return pages;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool keep = std::erase(arguments, "--keep") > 0;
#ifdef QUILLFORGE_REAL_FIXTURES
    fs::path real_folder = QUILLFORGE_REAL_FIXTURES;
#else
    fs::path real_folder;
#endif
    if (!arguments.empty()) {
        real_folder = arguments.front();
    }

    std::string folder_template = (fs::temp_directory_path() / "quillforge-run-memory-XXXXXX").string();
    if (::mkdtemp(folder_template.data()) == nullptr) {
        return fail("no temporary folder");
    }
    const fs::path app_folder = folder_template;

    // The site in a process of its own, started before anything of Qt: it lays out the AppFolder and tells
    // the store's addresses through a pipe, then serves until it is ended.
    int channel[2];
    if (::pipe(channel) != 0) {
        return fail("no pipe");
    }
    const pid_t site_process = ::fork();
    if (site_process < 0) {
        return fail("no process for the site");
    }
    if (site_process == 0) {
        ::close(channel[0]);
        const std::vector<std::string> real =
            fs::is_directory(real_folder) ? real_product_pages(real_folder) : std::vector<std::string>{};
        std::string told = "\n";
        if (!real.empty()) {
            qf::test::FixtureSiteOptions site_options;
            site_options.best_seller_pages = 1;
            site_options.products_per_page = Links;
            for (int i = 0; i < Links; ++i) {
                site_options.saved_product_pages.push_back(real[static_cast<std::size_t>(i) % real.size()]);
            }
            static const qf::test::FixtureSite site(site_options);
            if (site.lay_out_app_folder(app_folder) &&
                qf::write_file_atomic(app_folder / "settings.txt", "product-facts=1\r\n")) {
                told =
                    std::to_string(real.size()) + "\n" + site.best_seller_address() + "\n" + site.store_host() + "\n";
            }
        }
        if (::write(channel[1], told.data(), told.size()) != static_cast<ssize_t>(told.size()) || told == "\n") {
            ::_exit(1);
        }
        ::close(channel[1]);
        for (;;) {
            ::pause();
        }
    }
    ::close(channel[1]);
    std::string told;
    char buffer[512];
    for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        told.append(buffer, static_cast<std::size_t>(got));
        if (std::count(told.begin(), told.end(), '\n') >= 3) {
            break;
        }
    }
    ::close(channel[0]);
    const auto end_site = [site_process] {
        ::kill(site_process, SIGTERM);
        ::waitpid(site_process, nullptr, 0);
    };
    std::vector<std::string> site_lines;
    for (std::size_t from = 0, at = 0; (at = told.find('\n', from)) != std::string::npos; from = at + 1) {
        site_lines.push_back(told.substr(from, at - from));
    }
    if (site_lines.size() < 3) {
        end_site();
        return fail("no saved store pages in '" + real_folder.string() + "' (give the folder as the argument)");
    }
    const std::string real_pages = site_lines[0];
    const std::string best_seller_address = site_lines[1];
    const std::string store_host = site_lines[2];

    set_default_env("QT_QPA_PLATFORM", "offscreen");
    set_default_env("QTWEBENGINE_DISABLE_SANDBOX", "1");
    set_default_env("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    qf::ProgramOptions options;
    options.app_folder = app_folder;
    options.tick_ms = 1;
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
        program.start();
        const auto startup_deadline = Clock::now() + std::chrono::seconds(60);
        while (!(log_holds(window, "All good...") && form.command_depth() == 0)) {
            if (Clock::now() > startup_deadline || form.quit_requested()) {
                end_site();
                return fail("start-up did not end with \"All good...\"");
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }

        type(window, qf::controls::AmazonStartUrl, best_seller_address);
        type(window, qf::controls::AmazonCountry, store_host);
        type(window, qf::controls::GeneralSubject, "Bluetooth Headphones");
        type(window, qf::controls::ProductCount, std::to_string(Products));
        type(window, qf::controls::PagesToBuild, std::to_string(Pages));
        type(window, qf::controls::ApiKey, "sk-bench");
        window.findChild<QAbstractButton*>(qf::object_name(qf::controls::ChatGptApi))->click();
        const long long before_run = private_kb();
        User user(window);
        const auto run_start = Clock::now();
        window.findChild<QPushButton*>(qf::object_name(qf::controls::BuildPages))->click();
        const double run_s = std::chrono::duration<double>(Clock::now() - run_start).count();

        const std::vector<long long>& pages = user.after_pages();
        std::printf("Run of %d pages of %d products, ChatGPT API, product facts, %zu real store pages, tick 1 ms: "
                    "%.1f s\n",
                    Pages, Products, std::stoul(real_pages), run_s);
        std::printf("  private memory before the run: %.1f MB\n", before_run / 1024.0);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            std::printf("  after page %2zu: %.1f MB\n", i + 1, pages[i] / 1024.0);
        }
        const bool built = std::any_of(dialogs.begin(), dialogs.end(), [](const std::string& text) {
            return text.rfind("Completed Built " + std::to_string(Pages) + " Pages in ", 0) == 0;
        });
        if (!built || pages.size() != static_cast<std::size_t>(Pages)) {
            exit_code = fail("the run did not build its " + std::to_string(Pages) + " pages (" +
                             std::to_string(pages.size()) + " seen)");
        } else {
            const long long growth = pages.back() - pages.front();
            std::printf("  page 10 against page 1: %+.1f MB   (target within 20 MB)\n", growth / 1024.0);
            if (growth > TargetGrowthKb) {
                exit_code = 1;
            }
        }

        // The longest line of the run's log, in characters of its bytes.
        fs::path newest;
        for (const auto& entry : fs::directory_iterator(app_folder / "products")) {
            if (entry.is_directory() && (newest.empty() || entry.path().filename() > newest.filename())) {
                newest = entry.path();
            }
        }
        std::size_t longest = 0;
        std::size_t lines = 0;
        const auto log_lines = qf::read_lines(newest / "run-log.txt");
        for (const auto& line : log_lines.value_or(std::vector<std::string>{})) {
            longest = std::max(longest, line.size());
            ++lines;
        }
        std::printf(
            "  run-log.txt: %zu lines, %ju bytes, longest line %zu bytes\n", lines,
            static_cast<std::uintmax_t>(fs::exists(newest / "run-log.txt") ? fs::file_size(newest / "run-log.txt") : 0),
            longest);
    }
    end_site();
    std::fflush(stdout);
    if (keep) {
        std::printf("AppFolder kept: %s\n", app_folder.c_str());
    } else {
        std::error_code ignored;
        fs::remove_all(app_folder, ignored);
    }
    return exit_code;
}
