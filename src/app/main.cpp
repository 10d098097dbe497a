// The program's root: makes the window, the browser and the logic, and wires them together.

#include "assembly/page_assembly.h"
#include "assembly/page_texts.h"
#include "chat/chat_front.h"
#include "chat/completion_client.h"
#include "chat/web_chat.h"
#include "curl/curl_http.h"
#include "gumbo/gumbo_links.h"
#include "harvest/build_run.h"
#include "harvest/picture_download.h"
#include "harvest/product_reader.h"
#include "harvest/store_harvest.h"
#include "keychain/keychain_key_store.h"
#include "main_window.h"
#include "ports/form.h"
#include "qt/config_file_key_store.h"
#include "qt/qt_picture_size.h"
#include "qt/qt_xml_check.h"
#include "qt/qt_instance_lock.h"
#include "qt/qt_process_start.h"
#include "qt/system_clock.h"
#include "qt_form.h"
#include "qt_startup_window.h"
#include "shell/activity_log.h"
#include "shell/browser_slot.h"
#include "shell/per_user_key.h"
#include "shell/preferences.h"
#include "shell/run_controls.h"
#include "shell/session_state.h"
#include "shell/startup.h"
#include "sodium/sodium_secret_protection.h"
#include "sodium/sodium_signature_check.h"
#include "text/records.h"
#include "webengine/web_browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <filesystem>
#include <memory>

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

    // The caption gets its version from start-up, once the browser is bound.
    qf::MainWindow window(QString{});
    qf::QtForm form(window);
    qf::ActivityLog log(form);
    qf::SessionState session{app_folder};
    qf::SystemClock clock;
    qf::RunControls controls(form, log);

    // The API key in prefs.txt is sealed under a per-user key from the keyring, or the key file.
    qf::KeychainKeyStore keyring;
    qf::ConfigFileKeyStore key_file(qf::ConfigFileKeyStore::default_folder());
    qf::PerUserKeyStore user_key(keyring, key_file);
    qf::SodiumSecretProtection protection(user_key);
    qf::Preferences preferences(form, log, protection, app_folder);

    // Start-up creates the browser after showing the window; until then (or for good, when it cannot be
    // bound) the parts that use it hold the slot.
    qf::BrowserSlot browser;
    std::unique_ptr<qf::WebBrowser> web_browser;
    qf::QtStartupWindow startup_window(window, [&]() -> qf::Browser* {
        qf::WebBrowserOptions options;
        options.host = window.browser_host();
        options.profile_folder = QString::fromStdString((app_folder / "browser-profile").string());
        options.abort_wait = [&form] { return form.quit_requested(); };
        web_browser = std::make_unique<qf::WebBrowser>(
            options, form.flags(), [&log](const std::string& line) { log.lp1(line); },
            [&form](const std::string& text) {
                // Shown from a browser event: a Quit meanwhile is left to the running command's next wait.
                try {
                    form.message_box(text);
                } catch (const qf::QuitRequested&) {
                }
            });
        if (web_browser->view() == nullptr || web_browser->view()->parentWidget() != window.browser_host()) {
            return nullptr;
        }
        browser.set_target(web_browser.get());
        return web_browser.get();
    });

    qf::CurlHttp http;
    qf::GumboLinks link_parser;
    qf::StoreHarvest harvest(form, log, browser, link_parser, app_folder);
    qf::PictureDownload pictures(http, addresses.product_image_host());
    qf::StoreProductReader products(form, log, browser, pictures, app_folder);
    qf::CompletionOptions completion_options;
    completion_options.api_host = addresses.completion_api_host();
    qf::CompletionClient completions(form, log, http, app_folder, completion_options);
    qf::WebChat web_chat(form, log, browser, session, addresses.chat_app_address());
    qf::ChatFront chat(form, log, completions, web_chat, app_folder);
    qf::ChatPageTexts page_texts(form, log, chat);
    qf::QtPictureSize picture_sizes;
    qf::QtXmlCheck xml_check;
    // One for the whole session: the page title carries over from one page to the next.
    qf::PageAssembler page_assembly(qf::PageAssemblyParts{form, log, clock, session, picture_sizes, xml_check});
    qf::SodiumSignatureCheck signatures;
    qf::QtProcessStart processes;
    qf::QtInstanceLock instance_lock;

    form.set_command_handler(QStringLiteral("Command2"), [&] {
        qf::BuildRun run(qf::BuildRunParts{form, log, browser, clock, session, harvest, products, page_texts,
                                           page_assembly, preferences, addresses.chat_app_address()});
        run.run();
    });
    form.set_command_handler(QStringLiteral("Command5"), [&controls] { controls.stop_build(); });
    form.set_command_handler(QStringLiteral("Command9"), [&controls] { controls.continue_build(); });
    form.set_command_handler(QStringLiteral("Command11"),
                             [&form, &addresses] { open_in_users_browser(form, addresses.help_page()); });
    form.set_command_handler(QStringLiteral("Command7"),
                             [&form, &addresses] { open_in_users_browser(form, addresses.contact_page()); });
    form.set_command_handler(QStringLiteral("Command23"), [&preferences] { preferences.save_prefs(); });
    form.set_command_handler(QStringLiteral("Command4"), [&preferences] { preferences.reset_prefs(); });
    form.set_command_handler(QStringLiteral("Command12"), [&form, &completions] { qf::test_chat_api(form, completions); });

    // The window's load runs once the event loop is up, so that ending the process from inside it (a second
    // copy, no internet, the update handed over) ends the loop.
    qf::Startup startup(qf::StartupParts{
        form, log, startup_window, session, preferences, http, signatures, processes, instance_lock, addresses,
        QUILLFORGE_VERSION, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString()});
    QTimer::singleShot(0, &window, [&form, &startup] { form.run_command([&startup] { startup.run(); }); });

    return QApplication::exec();
}
