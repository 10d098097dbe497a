// The program's root: makes the window, the browser and the logic, and wires them together.

#include "curl/curl_http.h"
#include "gumbo/gumbo_links.h"
#include "harvest/build_run.h"
#include "harvest/picture_download.h"
#include "harvest/product_reader.h"
#include "harvest/store_harvest.h"
#include "harvest/unavailable_steps.h"
#include "main_window.h"
#include "ports/form.h"
#include "qt/system_clock.h"
#include "qt_form.h"
#include "shell/activity_log.h"
#include "shell/run_controls.h"
#include "shell/session_state.h"
#include "text/records.h"
#include "webengine/web_browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

void open_in_users_browser(qf::Form& form, const std::string& address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    form.delay(500);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillforge"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLFORGE_VERSION));

    // Every working file, template and result lives beside the program.
    const fs::path app_folder = QCoreApplication::applicationDirPath().toStdString();
    const qf::Addresses addresses = qf::Addresses::load(app_folder / "addresses.txt");

    qf::MainWindow window(QStringLiteral(QUILLFORGE_VERSION));
    qf::QtForm form(window);
    qf::ActivityLog log(form);
    qf::SessionState session{app_folder};
    qf::SystemClock clock;
    qf::RunControls controls(form, log);

    window.show();

    qf::WebBrowserOptions options;
    options.host = window.browser_host();
    options.profile_folder = QString::fromStdString((app_folder / "browser-profile").string());
    options.abort_wait = [&form] { return form.quit_requested(); };
    qf::WebBrowser browser(
        options, form.flags(), [&log](const std::string& line) { log.lp1(line); },
        [&form](const std::string& text) {
            // Shown from a browser event: a Quit meanwhile is left to the running command's next wait.
            try {
                form.message_box(text);
            } catch (const qf::QuitRequested&) {
            }
        });

    qf::apply_recorded_post_id(form, session);
    form.set_text("Text5", "0");

    qf::CurlHttp http;
    qf::GumboLinks link_parser;
    qf::StoreHarvest harvest(form, log, browser, link_parser, app_folder);
    qf::PictureDownload pictures(http, addresses.product_image_host());
    qf::StoreProductReader products(form, log, browser, pictures, app_folder);
    qf::UnavailableSteps unavailable(log);

    form.set_command_handler(QStringLiteral("Command2"), [&] {
        qf::BuildRun run(qf::BuildRunParts{form, log, browser, clock, session, harvest, products, unavailable,
                                           unavailable, unavailable, addresses.chat_app_address()});
        run.run();
    });
    form.set_command_handler(QStringLiteral("Command5"), [&controls] { controls.stop_build(); });
    form.set_command_handler(QStringLiteral("Command9"), [&controls] { controls.continue_build(); });
    form.set_command_handler(QStringLiteral("Command11"),
                             [&form, &addresses] { open_in_users_browser(form, addresses.help_page()); });
    form.set_command_handler(QStringLiteral("Command7"),
                             [&form, &addresses] { open_in_users_browser(form, addresses.contact_page()); });
    form.set_command_handler(QStringLiteral("Command23"), [&log] { log.lp1("Not available yet: Save Prefs"); });
    form.set_command_handler(QStringLiteral("Command4"), [&log] { log.lp1("Not available yet: Reset Prefs"); });
    form.set_command_handler(QStringLiteral("Command12"), [&log] { log.lp1("Not available yet: Test Chat API"); });

    return QApplication::exec();
}
