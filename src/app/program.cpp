#include "app/program.h"
#include "app/running_copy.h"

#include "adapters/curl/curl_http.h"
#include "adapters/gumbo/gumbo_links.h"
#include "adapters/gumbo/gumbo_tree.h"
#include "adapters/iconv/iconv_text_decoder.h"
#include "adapters/keychain/keychain_key_store.h"
#include "adapters/qt/config_file_key_store.h"
#include "adapters/qt/qt_instance_lock.h"
#include "adapters/qt/qt_picture_composer.h"
#include "adapters/qt/qt_picture_size.h"
#include "adapters/qt/qt_process_start.h"
#include "adapters/qt/qt_xml_check.h"
#include "adapters/qt/qt_xml_reader.h"
#include "adapters/qt/system_clock.h"
#include "adapters/sodium/sodium_secret_protection.h"
#include "adapters/sodium/sodium_signature_check.h"
#include "adapters/webengine/local_pages.h"
#include "adapters/webengine/web_browser.h"
#include "core/assembly/page_assembler.h"
#include "core/assembly/page_preview.h"
#include "core/chat/chat_front.h"
#include "core/chat/completion_client.h"
#include "core/chat/page_texts.h"
#include "core/chat/web_chat.h"
#include "core/claims/page_claims.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_reader.h"
#include "core/harvest/store_harvest.h"
#include "core/ports/form.h"
#include "core/ports/key_store.h"
#include "core/publish/publish_steps.h"
#include "core/run/activity_log.h"
#include "core/run/build_run.h"
#include "core/run/log_record.h"
#include "core/run/run_controls.h"
#include "core/run/session_state.h"
#include "core/settings/addresses.h"
#include "core/settings/per_user_key.h"
#include "core/settings/preferences.h"
#include "core/startup/browser_slot.h"
#include "core/startup/startup.h"
#include "gui/chat_api_dialog.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"
#include "gui/qt_startup_window.h"
#include "gui/wordpress_dialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

namespace qf {

namespace {

constexpr const char* PromptsWithoutTestingClaimsLine =
    "The prompt fields hold the prompts without testing claims. Save Prefs keeps them in prefs.txt, and so does the "
    "next Build Pages without Continue build, which saves every field at its start";

// A keyring that is never there: the per-user key goes to the key file.
class NoKeyring final : public KeyStore
{
public:
    KeyLookup load_key() override { return {}; }
    bool store_key(const std::string&) override { return false; }
    std::string name() const override { return "keyring"; }
};

} // namespace

struct Program::Parts
{
    explicit Parts(ProgramOptions given)
        : options(std::move(given)), addresses(Addresses::load(options.app_folder / files::Addresses)),
          window(QString{}), form(window, options.tick_ms), log(form), session{options.app_folder}, controls(form, log),
          key_file(options.key_folder.empty() ? ConfigFileKeyStore::default_folder() : options.key_folder),
          user_key(options.use_keyring ? static_cast<KeyStore&>(keyring) : static_cast<KeyStore&>(no_keyring),
                   key_file),
          protection(user_key), preferences(form, log, protection, options.app_folder),
          startup_window(window, [this] { return make_browser(); }), http(http_options()),
          harvest(form, log, browser, link_parser, options.app_folder), pictures(http, addresses.product_image_host()),
          products(form, log, browser, pictures, options.app_folder),
          completions(form, log, http, options.app_folder, completion_options()),
          web_chat(form, log, browser, session, addresses.chat_app_address()),
          chat(form, log, completions, web_chat, options.app_folder), page_texts(form, log, chat),
          page_assembly(PageAssemblyParts{form, log, clock, session, picture_sizes, xml_check, text_decoder}),
          publishing_assembly(page_assembly, publishing_parts()),
          startup(StartupParts{form, log, startup_window, session, preferences, http, signatures, processes,
                               instance_lock, addresses, options.version_text, options.program_name})
    {
        wire_buttons();
        wire_publishing();
        wire_pictures();
        wire_prompts();
        products.set_product_page_wait([this] { return preferences.extra_settings().product_page_wait_seconds; });
        products.set_product_facts(&page_parser, [this] { return preferences.extra_settings().product_facts; });
        page_texts.set_product_facts([this] { return preferences.extra_settings().product_facts; });
        page_texts.set_pros_and_cons([this] { return preferences.extra_settings().pros_and_cons; });
        pictures.set_keep_addresses(
            [this] { return preferences.extra_settings().picture_source == PictureSource::StoreAddress; });
        page_assembly.set_options([this] {
            const ExtraSettings settings = preferences.extra_settings();
            PageOptions page_options;
            page_options.disclosure = settings.disclosure;
            page_options.pictures = settings.picture_source;
            page_options.product_facts = settings.product_facts;
            page_options.pros_and_cons = settings.pros_and_cons;
            return page_options;
        });
        log.progress().attach(form, clock);
        log.progress().set_page_built_handler([this](const BuiltPage& page) { preview_page(page); });
    }

    // The window's own views, in the menu after the others, and Help last.
    void add_view_menu()
    {
        window.add_menu_command(QStringLiteral("View"), QStringLiteral("Welcome page"), [this] { show_welcome(); });
        window.add_menu_command(QStringLiteral("View"), QStringLiteral("Pages built"), [this] { show_built_pages(); });
        window.add_menu_command(QStringLiteral("Help"), QStringLiteral("Guide"), [this] { show_guide(); });
        window.add_menu_command(QStringLiteral("Help"), QStringLiteral("Welcome page"), [this] { show_welcome(); });
        window.add_menu_command(QStringLiteral("Help"), QStringLiteral("About Quillforge"), [this] { show_about(); });
    }

    // The guide installed beside the program, in the pane: it needs no network.
    void show_guide()
    {
        const std::filesystem::path guide = options.app_folder / files::Guide;
        QWebEngineView* view = pane();
        QFile file(QString::fromStdString(guide.string()));
        if (view == nullptr || !file.open(QIODevice::ReadOnly)) {
            log.lp1("The guide is not installed: " + guide.string());
            return;
        }
        show_local_page(*view, QString::fromUtf8(file.readAll()), options.app_folder);
    }

    void show_about()
    {
        form.message_box("Quillforge " + options.version_text +
                         "\n\nBuilds review pages from a store's best-seller list, has ChatGPT write their texts "
                         "and writes WordPress import files.\n\nProgram folder: " +
                         options.app_folder.string() + "\nGuide: " + (options.app_folder / files::Guide).string() +
                         "\nHelp on the web: " + addresses.help_page());
    }

    // Help / HowTo: the maker's help page in the desktop's browser when it answers; otherwise (offline, or no
    // desktop browser) the installed guide in the pane.
    void help_howto()
    {
        const std::string address = addresses.help_page();
        HttpRequest request;
        request.url = address;
        request.connect_timeout = std::chrono::seconds(5);
        request.stall_timeout = std::chrono::seconds(5);
        request.max_body_bytes = 4u * 1024u * 1024u;
        const HttpResponse answer = http.get(request);
        if (answer.received && answer.status < 400 && open_in_users_browser(address)) {
            return;
        }
        if (!answer.received || answer.status >= 400) {
            log.lp1("The help page " + address + " cannot be reached (" +
                    (answer.received ? "status " + std::to_string(answer.status) : answer.error) +
                    "): the installed guide is shown instead");
        }
        show_guide();
    }

    QWebEngineView* pane() const { return web_browser ? web_browser->view() : nullptr; }

    // Hands a web page or a folder to the desktop. When nothing takes it the log and a box name it, so that
    // the user can open it by hand. Runs inside a command (the box waits like any other).
    bool hand_to_desktop(const std::string& address, bool folder)
    {
        const bool opened =
            options.open_on_desktop
                ? options.open_on_desktop(address)
                : QDesktopServices::openUrl(folder ? QUrl::fromLocalFile(QString::fromStdString(address))
                                                   : QUrl(QString::fromStdString(address)));
        if (!opened) {
            log.lp1("The desktop could not open " + address);
            form.message_box("The desktop could not open " + address +
                             (folder ? ": no file manager took the folder. Open it yourself in your file manager."
                                     : ": no web browser took the address. Open it yourself in your web browser."));
        }
        return opened;
    }

    // Hands `address` to the desktop's browser, then waits as the original does; false when the desktop could
    // not open it (the user has been told).
    bool open_in_users_browser(const std::string& address)
    {
        const bool opened = hand_to_desktop(address, false);
        form.delay(500);
        return opened;
    }

    // The welcome page, made from the file shipped beside the program; nothing when it is missing.
    void show_welcome()
    {
        QWebEngineView* view = pane();
        QFile file(QString::fromStdString((options.app_folder / files::WelcomePage).string()));
        if (view == nullptr || !file.open(QIODevice::ReadOnly)) {
            return;
        }
        WelcomeAddresses welcome_addresses;
        welcome_addresses.store =
            QStringLiteral("https://") + QString::fromStdString(form.text(controls::AmazonCountry));
        welcome_addresses.chat = QString::fromStdString(addresses.chat_app_address());
        // The guide beside the program: the link works offline, in the pane.
        welcome_addresses.guide =
            QUrl::fromLocalFile(QString::fromStdString((options.app_folder / files::Guide).string())).toString();
        show_local_page(*view, welcome_page(QString::fromUtf8(file.readAll()), welcome_addresses), options.app_folder);
    }

    static std::optional<PagePreview> preview_of(const BuiltPage& page, const std::string& picture_folder)
    {
        const auto text = read_file(page.import_file);
        return text ? page_preview(*text, picture_folder) : std::nullopt;
    }

    // A built page as a reader would see it, its pictures from the final output folder beside its import file.
    void preview_page(const BuiltPage& page)
    {
        QWebEngineView* view = pane();
        if (view == nullptr) {
            return;
        }
        if (const auto preview = preview_of(page, form.text(controls::WebsiteImagesFolder))) {
            form.set_panes_visible(false); // a completion call's prompt and reply would cover the page
            // The words the products' facts do not bear out stand marked.
            const std::string html = page.page_folder.empty()
                                         ? preview->html
                                         : mark_claims_in_html(preview->html, read_page_claims(page.page_folder));
            show_local_page(*view, QString::fromStdString(html), page.import_file.parent_path());
        }
    }

    // A page's slot or state on WordPress, for the list of pages built.
    static QString publishing_state(const std::filesystem::path& page_folder)
    {
        const auto record = page_folder.empty() ? std::nullopt : read_publish_record(page_folder);
        if (!record) {
            return {};
        }
        if (!record->published) {
            return QStringLiteral("unpublished");
        }
        return record->slot.empty() ? QStringLiteral("published")
                                    : QStringLiteral("scheduled ") + QString::fromStdString(record->slot);
    }

    void show_built_pages()
    {
        const std::vector<BuiltPage> pages = log.progress().built_pages();
        if (pages.empty()) {
            log.lp1("Pages built: none yet since the program started; each page a run builds is listed here. The "
                    "pages of earlier runs are in " +
                    (session.app_folder / files::ProductsFolder).string());
            return;
        }
        std::vector<BuiltPageRow> rows;
        const std::string picture_folder = form.text(controls::WebsiteImagesFolder);
        for (const BuiltPage& page : pages) {
            const auto preview = preview_of(page, picture_folder);
            rows.push_back({page.page,
                            QString::fromStdString(preview ? preview->title : page.import_file.filename().string()),
                            page.post_id, page.well_formed, publishing_state(page.page_folder),
                            claims_state(page.page_folder), claims_held(page.page_folder)});
        }
        window.show_built_pages(
            rows,
            [this, pages](int number) {
                for (const BuiltPage& page : pages) {
                    if (page.page == number) {
                        preview_page(page);
                    }
                }
            },
            [this] {
                if (!last_run_folder.empty()) {
                    form.run_command([this] { hand_to_desktop(last_run_folder.string(), true); });
                }
            },
            [this, pages](int number) {
                for (const BuiltPage& page : pages) {
                    if (page.page != number || page.page_folder.empty()) {
                        continue;
                    }
                    if (mark_claims_checked(page.page_folder)) {
                        log.lp1("Page " + std::to_string(number) +
                                ": claims marked checked; Publish pending pages puts it up as the settings say");
                    } else {
                        log.lp1("Could not save " + (page.page_folder / files::ClaimsChecked).string() +
                                " (the page has no claims.txt, or the folder cannot be written)");
                    }
                }
                show_built_pages();
            });
    }

    // The page's claims for the list of pages built: "3 to check", "checked", "none", or "".
    static QString claims_state(const std::filesystem::path& page_folder)
    {
        const auto found = page_folder.empty() ? std::nullopt : claims_found(page_folder);
        if (!found) {
            return {};
        }
        if (*found == 0) {
            return QStringLiteral("none");
        }
        const int held = claims_to_check(page_folder).value_or(0);
        return held > 0 ? QString::number(held) + QStringLiteral(" to check") : QStringLiteral("checked");
    }

    static bool claims_held(const std::filesystem::path& page_folder)
    {
        return !page_folder.empty() && claims_to_check(page_folder).value_or(0) > 0;
    }

    PublishingParts publishing_parts()
    {
        return PublishingParts{form,
                               log,
                               http,
                               xml_reader,
                               [this] { return preferences.extra_settings(); },
                               [this](const std::string& first_slot) {
                                   // Saved at once: the next page, and the next run, go on from this slot.
                                   ExtraSettings settings = preferences.extra_settings();
                                   settings.schedule_first = first_slot;
                                   preferences.set_extra_settings(settings);
                                   preferences.save_extra_settings();
                               },
                               &picture_composer};
    }

    // Publishing to WordPress: the settings dialog and the pending pages, from the menu bar.
    void wire_publishing()
    {
        window.add_menu_command("Settings", "WordPress...", [this] {
            WordPressDialog dialog(
                preferences.extra_settings(),
                [this](const WordPressAccount& account) {
                    WordPressClient::Limits quick;
                    quick.stall_timeout = std::chrono::seconds(10);
                    quick.most_waits = 0;
                    WordPressClient client(http, account, {}, quick);
                    return check_connection(client);
                },
                &window);
            if (dialog.exec() == QDialog::Accepted) {
                preferences.set_extra_settings(dialog.settings());
                preferences.save_extra_settings();
            }
        });
        window.add_menu_command("Publish", "Publish pending pages", [this] {
            form.run_command([this] {
                if (form.command_depth() > 1) {
                    form.message_box("Publish pending pages waits until the running command has ended.");
                    return;
                }
                // Stop Build and Quit stay usable: a site that is down would hold the window for every wait.
                form.lock_all_buttons();
                form.set_enabled(controls::StopBuild, true);
                form.set_enabled(controls::Quit, true);
                form.flags().stop_requested = false;
                const auto outcome =
                    publish_pending_pages(publishing_parts(), session.app_folder / files::ProductsFolder);
                form.unlock_all_buttons();
                form.message_box(pending_pages_message(outcome));
            });
        });
    }

    // A check mark in the Settings menu for an on/off setting of settings.txt: it keeps the setting there when
    // toggled, and the mark follows the setting when the menu opens (start-up reads settings.txt after the
    // window is made). `what` names the setting in the line logged when it cannot be saved.
    // What the log says when a mark is turned on, and off.
    struct MarkSaid
    {
        const char* on;
        const char* off;
    };

    void add_settings_mark(const QString& text, const QString& tip, bool ExtraSettings::* setting, const char* what,
                           MarkSaid said)
    {
        QAction* mark = window.add_menu_command(QStringLiteral("Settings"), text, [] {});
        mark->setCheckable(true);
        mark->setToolTip(tip);
        if (auto* menu = qobject_cast<QMenu*>(mark->parent())) {
            QObject::connect(menu, &QMenu::aboutToShow, mark,
                             [this, mark, setting] { mark->setChecked(preferences.extra_settings().*setting); });
        }
        QObject::connect(mark, &QAction::toggled, &window, [this, setting, what, said](bool on) {
            ExtraSettings settings = preferences.extra_settings();
            if (settings.*setting == on) {
                return;
            }
            settings.*setting = on;
            preferences.set_extra_settings(settings);
            log.lp1(on ? said.on : said.off);
            if (!preferences.save_extra_settings()) {
                log.lp1(std::string("The ") + what + " setting could not be saved to settings.txt");
            }
        });
    }

    // "Largest pictures": read at every download, a check mark in the Settings menu.
    void wire_pictures()
    {
        pictures.set_largest_pictures([this] { return preferences.extra_settings().largest_pictures; });
        add_settings_mark(QStringLiteral("Largest pictures"),
                          QStringLiteral("Take each product's largest picture instead of the one its page shows"),
                          &ExtraSettings::largest_pictures, "picture",
                          {"Largest pictures on: each product read from now on gives its largest picture (about "
                           "1500 pixels)",
                           "Largest pictures off: each product read from now on gives the picture its page shows"});
    }

    // "Product facts in prompts", a check mark in the Settings menu, and "Prompts without testing claims",
    // which puts the second set of default texts into the prompt fields (kept by Save Prefs).
    void wire_prompts()
    {
        add_settings_mark(QStringLiteral("Product facts in prompts"),
                          QStringLiteral("Read each product's title, brand, bullets and details from its page and "
                                         "give them to the chat with every prompt"),
                          &ExtraSettings::product_facts, "product facts",
                          {"Product facts in prompts on: each product read from now on gives its facts to the "
                           "chat's prompts. The store's operating agreement (since 2024) says its programme "
                           "content \"should not be used in connection with generative AI\": sending a "
                           "product's facts to a model is your own choice, to check against it",
                           "Product facts in prompts off: the prompts name the products as they always have"});
        add_settings_mark(QStringLiteral("Pros and cons"),
                          QStringLiteral("Ask for each product's pros and cons from its facts and show them as two "
                                         "lists under its review (with Product facts in prompts)"),
                          &ExtraSettings::pros_and_cons, "pros and cons",
                          {"Pros and cons on: each page built from now on asks for its products' pros and cons",
                           "Pros and cons off: no pros and cons are asked for or shown"});
        window.add_menu_command(QStringLiteral("Settings"), QStringLiteral("Prompts without testing claims"), [this] {
            for (const PromptText& prompt : PromptsWithoutTestingClaims) {
                form.set_text(prompt.field, prompt.text);
            }
            // Every field is saved by Save Prefs, and also at the start of a Build Pages that does not continue an
            // earlier run: the line says both, so that nobody is surprised to find them kept.
            log.lp1(PromptsWithoutTestingClaimsLine);
        });
    }

    // Every transfer (completions, pictures, the version check, the updater) lets the window run its
    // events while it waits, as delay does: Quit unwinds out of it and the transfer is closed.
    CurlHttpOptions http_options()
    {
        CurlHttpOptions http_settings;
        http_settings.waiting = [this] { form.do_events(); };
        return http_settings;
    }

    CompletionOptions completion_options()
    {
        CompletionOptions completion;
        completion.api_host = addresses.completion_api_host();
        completion.settings = [this] { return preferences.extra_settings(); };
        completion.save_fields = [this] { preferences.save_fields(); };
        if (options.chat_time_limit) {
            completion.connect_timeout = *options.chat_time_limit;
            completion.stall_timeout = *options.chat_time_limit;
        }
        return completion;
    }

    // Start-up creates the browser after showing the window; until then (or for good, when it cannot be
    // bound) the parts that use it hold the slot.
    Browser* make_browser()
    {
        WebBrowserOptions browser_options;
        browser_options.host = window.browser_host();
        browser_options.profile_folder = options.profile_folder.isEmpty()
                                             ? QString::fromStdString((options.app_folder / "browser-profile").string())
                                             : options.profile_folder;
        browser_options.abort_wait = [this] { return form.quit_requested(); };
        web_browser = std::make_unique<WebBrowser>(
            browser_options, form.flags(), [this](const std::string& line) { log.lp1(line); },
            [this](const std::string& text) {
                // Shown from a browser event: a Quit meanwhile is left to the running command's next wait.
                try {
                    form.message_box(text);
                } catch (const QuitRequested&) {
                }
            });
        if (web_browser->view() == nullptr || web_browser->view()->parentWidget() != window.browser_host()) {
            return nullptr;
        }
        browser.set_target(web_browser.get());
        return web_browser.get();
    }

    void wire_buttons()
    {
        form.set_command_handler(qf::controls::BuildPages, [this] {
            window.hide_built_pages();
            // A run on the API without a key would read the products and then end in the service's refusals.
            if (form.checked(controls::ChatGptApi) && !form.checked(controls::GetLinksOnly)) {
                if (const auto problem = empty_key_problem(form, completions, "Build Pages")) {
                    log.lp1(problem->message);
                    form.message_box(problem->message);
                    form.focus_field(problem->field);
                    return;
                }
            }
            // The chat's start page by the markers the web chat reads: chat-markers.txt, else the shipped ones.
            const auto chat_start_page = [this](std::string_view markup) {
                const auto read = read_web_chat_markers(options.app_folder / files::WebChatMarkers);
                return find_chat_markers(markup, read.markers).start_page;
            };
            BuildRun run(BuildRunParts{form, log, browser, clock, session, harvest, products, page_texts,
                                       publishing_assembly, preferences, addresses.chat_app_address(),
                                       chat_start_page});
            const RunEnd end = run.run();
            // Once the closing message box is answered: the pages built, each with its preview.
            if (end == RunEnd::AllPagesBuilt || end == RunEnd::LinksUsedUp || end == RunEnd::EmptyLinkLine ||
                end == RunEnd::WriteFailed) {
                last_run_folder = run.run_folder();
                show_built_pages();
            }
        });
        form.set_command_handler(qf::controls::StopBuild, [this] { controls.stop_build(); });
        form.set_command_handler(qf::controls::Continue, [this] { controls.continue_build(); });
        form.set_command_handler(qf::controls::HelpHowTo, [this] { help_howto(); });
        form.set_command_handler(qf::controls::ReportBug, [this] { open_in_users_browser(addresses.contact_page()); });
        form.set_command_handler(qf::controls::SavePrefs, [this] { preferences.save_prefs(); });
        form.set_command_handler(qf::controls::ResetPrefs, [this] { preferences.reset_prefs(); });
        form.set_command_handler(qf::controls::TestChatApi, [this] { test_chat_api(form, completions, &log); });
        window.add_menu_command(QStringLiteral("Settings"), QStringLiteral("Chat API..."),
                                [this] { open_chat_api_settings(); });
    }

    // Window-modal without a nested event loop, so that a run going on meanwhile and Quit are not held up.
    void open_chat_api_settings()
    {
        auto* dialog = new ChatApiDialog(preferences.extra_settings(),
                                         QString::fromStdString(addresses.completion_api_host()), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::accepted, &window, [this, dialog] {
            preferences.set_extra_settings(dialog->settings());
            if (!preferences.save_extra_settings()) {
                log.lp1("The chat API settings could not be saved to settings.txt");
            }
        });
        dialog->open();
    }

    ProgramOptions options;
    // The folder of the last run that ended with its report, for the list of pages built.
    std::filesystem::path last_run_folder;
    Addresses addresses;
    MainWindow window;
    QtForm form;
    ActivityLog log;
    SessionState session;
    SystemClock clock;
    LogRecord record{clock, options.app_folder / files::ProgramLog};
    RunControls controls;

    // The API key in prefs.txt is sealed under a per-user key from the keyring, or the key file.
    KeychainKeyStore keyring;
    NoKeyring no_keyring;
    ConfigFileKeyStore key_file;
    PerUserKeyStore user_key;
    SodiumSecretProtection protection;
    Preferences preferences;

    BrowserSlot browser;
    std::unique_ptr<WebBrowser> web_browser;
    QtStartupWindow startup_window;

    CurlHttp http;
    GumboLinks link_parser;
    GumboTree page_parser;
    StoreHarvest harvest;
    PictureDownload pictures;
    StoreProductReader products;
    CompletionClient completions;
    WebChat web_chat;
    ChatFront chat;
    ChatPageTexts page_texts;
    QtPictureSize picture_sizes;
    QtPictureComposer picture_composer;
    QtXmlCheck xml_check;
    QtXmlReader xml_reader;
    IconvTextDecoder text_decoder;
    // One for the whole session: the page title carries over from one page to the next.
    PageAssembler page_assembly;
    // The page steps a run calls: the page assembly, then publishing when it is turned on.
    PublishingPageAssembly publishing_assembly;
    SodiumSignatureCheck signatures;
    QtProcessStart processes;
    QtInstanceLock instance_lock;
    // Answers the copies started later in the same folder.
    std::unique_ptr<RunningCopy> running_copy;
    Startup startup;
};

Program::Program(ProgramOptions options) : m_parts(std::make_unique<Parts>(std::move(options))) {}

Program::~Program() = default;

bool Program::start()
{
    Parts& parts = *m_parts;
    // Before anything is written: a second copy in this folder would write into the first one's files.
    if (!parts.instance_lock.acquire(parts.options.app_folder, parts.options.program_name + ".lock")) {
        const bool raised = ask_running_copy_to_raise(parts.options.app_folder);
        std::fprintf(stderr, "Quillforge is already running in %s; %s\n", parts.options.app_folder.string().c_str(),
                     raised ? "its window has been brought to the front." : "switch to its window.");
        return false;
    }
    parts.running_copy = std::make_unique<RunningCopy>(parts.options.app_folder, [&parts] {
        parts.window.setWindowState(parts.window.windowState() & ~Qt::WindowMinimized);
        parts.window.show();
        parts.window.raise();
        parts.window.activateWindow();
        parts.log.lp1("Quillforge was started again in this folder: this window was brought to the front");
    });
    // Every log line also goes to disk: quillforge.log, or the run's run-log.txt while a run goes.
    parts.record.start_program();
    parts.log.set_record(&parts.record);

    // The window's load runs once the event loop is up, so that ending the process from inside it (a second
    // copy, no internet, the update handed over) ends the loop.
    m_parts->add_view_menu();
    QTimer::singleShot(0, &m_parts->window, [this] {
        m_parts->form.run_command([this] {
            m_parts->startup.run();
            // Start-up leaves nothing of the user's in the pane, at most the page its internet check read: the
            // pane shows what to do first instead.
            m_parts->show_welcome();
        });
    });
    return true;
}

MainWindow& Program::window()
{
    return m_parts->window;
}
QtForm& Program::form()
{
    return m_parts->form;
}
ActivityLog& Program::log()
{
    return m_parts->log;
}
SessionState& Program::session()
{
    return m_parts->session;
}

} // namespace qf
