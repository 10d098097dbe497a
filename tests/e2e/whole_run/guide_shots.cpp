// quillforge-guide-shots OUTPUT_FOLDER: runs the real program against the fixture site on loopback, as the
// guide's reader would use it, and saves screenshots of the window at the moments the guide shows:
// 01-start.png ... 11-robot-check.png.

#include "e2e/whole_run/whole_run.h"
#include "support/review_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using qf::test::FixtureSite;
using qf::test::WholeRun;

// The store's own host name, as the user types it; the browser is told to find it on the loopback site.
constexpr const char* StoreHostName = "www.amazon.com";

class Shots
{
public:
    explicit Shots(QString folder) : m_folder(std::move(folder)) {}

    // The window as the user sees it, and over it the message box that is open, where one is.
    void take(QWidget& window, const char* name, QWidget* box = nullptr)
    {
        QPixmap picture = window.grab();
        if (box != nullptr) {
            QPainter painter(&picture);
            const QPixmap front = box->grab();
            const QPoint at((picture.width() - front.width()) / 2, (picture.height() - front.height()) / 2);
            painter.drawPixmap(at, front);
            painter.setPen(QColor(90, 90, 90));
            painter.drawRect(QRect(at, front.size()).adjusted(0, 0, -1, -1));
        }
        const QString file = m_folder + QLatin1Char('/') + QString::fromLatin1(name);
        if (!picture.save(file, "PNG")) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            m_failed = true;
            return;
        }
        m_taken.insert(name);
        std::printf("%s\n", qPrintable(file));
    }

    bool taken(const char* name) const { return m_taken.count(name) != 0; }
    bool failed() const { return m_failed; }

private:
    QString m_folder;
    std::set<std::string> m_taken;
    bool m_failed = false;
};

// The store's robot check as it looks, its picture of characters drawn in the page (no outside address).
const std::string RobotCheckPage =
    "<!doctype html><html><head><title>Amazon.com</title><style>body{font-family:Arial,sans-serif;margin:0}"
    ".top{background:#232f3e;color:#fff;padding:10px 18px;font-size:22px;font-weight:bold}"
    ".box{max-width:400px;margin:24px auto;border:1px solid #ddd;border-radius:8px;padding:20px}"
    "h4{font-size:17px;margin:0 0 8px}p{font-size:13px;color:#333}"
    ".pic{font:italic bold 34px Georgia,serif;letter-spacing:9px;background:#eee;padding:12px;text-align:center;"
    "transform:skewX(-12deg);color:#555}input{width:100%;padding:7px;margin:10px 0;box-sizing:border-box}"
    "button{width:100%;padding:8px;background:#f0c14b;border:1px solid #a88734;border-radius:3px}</style></head>"
    "<body><div class=\"top\">amazon</div><div class=\"box\"><h4>Enter the characters you see below</h4>"
    "<p>Sorry, we just need to make sure you're not a robot. For best results, please make sure your browser is "
    "accepting cookies.</p><form method=\"get\" action=\"/errors/validateCaptcha\" name=\"\">"
    "<div class=\"pic\">KXRTMA</div><p>Type the characters you see in this image:</p>"
    "<input id=\"captchacharacters\" name=\"field-keywords\" type=\"text\"><button type=\"submit\">Continue "
    "shopping</button></form></div></body></html>";

bool log_has_start(WholeRun& run, const std::string& start)
{
    const auto log = run.log_messages();
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
}

std::string last_log_line(WholeRun& run)
{
    const auto log = run.log_messages();
    return log.empty() ? std::string() : log.back();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Offscreen, on a screen of 1600 x 1000 so that the window can be shown maximised.
    QTemporaryDir screens;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString config = screens.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            file.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Chromium's switches go on the command line: with QTWEBENGINE_CHROMIUM_FLAGS set, Qt WebEngine takes
    // those alone and drops the program's arguments, and the host rules hold blanks that it would split.
    std::vector<std::string> switches;
    const QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray& flag :
         (given.isEmpty() ? QByteArray("--no-sandbox --disable-gpu --disable-background-networking") : given)
             .split(' ')) {
        if (!flag.isEmpty()) {
            switches.push_back(flag.toStdString());
        }
    }
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qf::test::FixtureSiteOptions options;
    options.best_seller_pages = 3;
    options.products_per_page = 6;
    // Paced a little, so that the window shows a run in progress as a user sees it.
    options.completion_delay = std::chrono::milliseconds(60);
    options.chat_word_interval_ms = 120;
    // A shop's titles and the replies of a real service; the store under its own name, which the browser
    // finds on the loopback site. Every other name the browser would look up is refused, so that nothing
    // leaves the machine.
    options.product_title = qf::test::review_product_title;
    options.completion_answer = qf::test::review_answer;
    options.store_host_name = StoreHostName;
    FixtureSite site(options);
    switches.push_back("--host-resolver-rules=\"MAP " + std::string(StoreHostName) + " " + site.store_loopback_host() +
                       ", MAP * ~NOTFOUND, EXCLUDE 127.0.0.1\"");
    std::string flags;
    for (const std::string& flag : switches) {
        flags += (flags.empty() ? "" : " ") + flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
    std::vector<char*> arguments(argv, argv + argc);
    int argument_count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argument_count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Quillforge"));

    Shots shots(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir folder;
    WholeRun run(site, folder.path().toStdString(), 4);
    if (!run.start()) {
        std::fprintf(stderr, "start-up did not finish\n");
        return 1;
    }
    run.wait(500);
    // The browser pane shows the welcome page on a fresh profile.
    shots.take(run.window(), "01-start.png");

    // The user signs in to the store in the browser pane.
    auto* view = run.window().findChild<QWebEngineView*>();
    if (view == nullptr) {
        std::fprintf(stderr, "no browser in the window\n");
        return 1;
    }
    view->setZoomFactor(1.0);
    view->load(QUrl(QString::fromStdString(site.best_seller_address())));
    run.wait(2000);
    shots.take(run.window(), "02-sign-in.png");

    run.type(qf::controls::AmazonStartUrl, site.best_seller_address());
    run.type(qf::controls::AmazonCountry, site.store_host());
    run.type(qf::controls::GeneralSubject, "Bluetooth Speakers");
    run.type(qf::controls::PagesToBuild, "1");
    run.type(qf::controls::ProductCount, "3");
    run.type(qf::controls::PostIdStart, "250");
    run.type(qf::controls::WebsiteDomain, "https://reviews.example.org");
    run.type(qf::controls::WebsiteImagesFolder, "https://reviews.example.org/wp-content/uploads/2024/05/");
    run.type(qf::controls::ApiKey, "sk-guide-example-key");
    run.tick(qf::controls::ChatGptApi, true);
    run.wait(300);
    shots.take(run.window(), "03-settings.png");

    // Build Pages with the completion API: the hand-over, the run, the report.
    run.auto_continue(false);
    run.on_look([&] {
        auto* next = run.window().findChild<QAbstractButton*>(qf::object_name(qf::controls::Continue));
        if (next->isEnabled() && run.form().command_depth() > 0) {
            if (!shots.taken("04-continue.png")) {
                shots.take(run.window(), "04-continue.png");
            }
            next->click();
        }
        // Maximised during the run: the progress bar, the browser pane and the log take the room, and a reply's
        // long "1Cresp=" line ends in "..." without covering the newest line.
        auto* bar = run.window().findChild<QProgressBar*>(QStringLiteral("runProgress"));
        if (!shots.taken("05-running.png") && bar->isVisible() &&
            bar->toolTip().contains(QStringLiteral("texts 9 of")) && log_has_start(run, "1Cresp=")) {
            shots.take(run.window(), "05-running.png");
        }
    });
    run.show_real_boxes([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (box->text().startsWith(QStringLiteral("Completed Built")) && !shots.taken("06-finished.png")) {
            shots.take(run.window(), "06-finished.png", box);
        }
        QAbstractButton* answer = box->button(QMessageBox::Yes);
        box->done(answer != nullptr ? QMessageBox::Yes : QMessageBox::Ok);
    });
    run.window().showMaximized();
    run.wait(500);
    run.press(qf::controls::BuildPages);

    // The pages built, beside the log, and the preview of the first one in the browser pane.
    run.wait(300);
    shots.take(run.window(), "10-pages-built.png");
    if (auto* preview = run.window().findChild<QToolButton*>(QStringLiteral("previewPage"))) {
        preview->click();
    }
    run.wait(1000);
    shots.take(run.window(), "09-preview.png");
    if (auto* close = run.window().findChild<QToolButton*>(QStringLiteral("closeBuiltPages"))) {
        close->click();
    }
    run.window().showNormal();
    run.wait(500);

    // Links-only mode: the settings for collecting three best-seller pages.
    run.tick(qf::controls::GetLinksOnly, true);
    run.type(qf::controls::LinkPageLimit, "3");
    run.wait(300);
    shots.take(run.window(), "07-links-only.png");
    run.tick(qf::controls::GetLinksOnly, false);

    // ChatGPT Free: the chat application works in the browser pane.
    run.tick(qf::controls::ChatGptFree, true);
    bool stopped = false;
    run.on_look([&] {
        auto* next = run.window().findChild<QAbstractButton*>(qf::object_name(qf::controls::Continue));
        if (next->isEnabled() && run.form().command_depth() > 0) {
            next->click();
        }
        if (!shots.taken("08-chat-web.png") && last_log_line(run) == "Waiting to finish loading..") {
            shots.take(run.window(), "08-chat-web.png");
        }
        if (shots.taken("08-chat-web.png") && !stopped) {
            stopped = true;
            run.press(qf::controls::StopBuild);
        }
    });
    run.press(qf::controls::BuildPages);

    // The store answers a product with its robot check: the run waits for the user, Continue green.
    run.tick(qf::controls::ChatGptApi, true);
    run.tick(qf::controls::ContinueBuild, true);
    const std::string checked = "/" + site.products()[4].name + "/dp/" + site.products()[4].id;
    std::atomic<bool> check_shown = false;
    site.store().server().server().set_pre_routing_handler(
        [&checked, &check_shown](const httplib::Request& request, httplib::Response& response) {
            if (request.path != checked || check_shown) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            response.set_content(RobotCheckPage, "text/html; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        });
    run.on_look([&] {
        auto* next = run.window().findChild<QAbstractButton*>(qf::object_name(qf::controls::Continue));
        if (!check_shown && next->isEnabled() && run.form().command_depth() > 0 &&
            log_has_start(run, "The store asks for a robot check")) {
            view->setZoomFactor(1.0); // as the user reads the check to answer it
            run.window().showMaximized();
            run.wait(300);
            if (auto* log = run.window().findChild<QListWidget*>(qf::object_name(qf::controls::ActivityLog))) {
                log->scrollToBottom();
            }
            run.wait(600);
            shots.take(run.window(), "11-robot-check.png");
            run.window().showNormal();
            check_shown = true;
            run.press(qf::controls::StopBuild);
        }
    });
    run.press(qf::controls::BuildPages);
    run.tick(qf::controls::ContinueBuild, false);

    for (const char* name :
         {"01-start.png", "02-sign-in.png", "03-settings.png", "04-continue.png", "05-running.png", "06-finished.png",
          "07-links-only.png", "08-chat-web.png", "09-preview.png", "10-pages-built.png", "11-robot-check.png"}) {
        if (!shots.taken(name)) {
            std::fprintf(stderr, "no moment for %s\n", name);
            return 1;
        }
    }
    return shots.failed() ? 1 : 0;
}
