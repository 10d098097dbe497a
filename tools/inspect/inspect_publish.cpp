// Publishing's sub-command: publishes one built page to WordPress as a run with publishing on does, with
// the saved settings or the account given, and prints the post's id and address.

#include "inspect/commands.h"

#include "adapters/curl/curl_http.h"
#include "adapters/keychain/keychain_key_store.h"
#include "adapters/qt/config_file_key_store.h"
#include "adapters/qt/qt_picture_composer.h"
#include "adapters/qt/qt_xml_reader.h"
#include "adapters/sodium/sodium_secret_protection.h"
#include "core/files/working_files.h"
#include "core/publish/page_publisher.h"
#include "core/publish/publish_steps.h"
#include "core/settings/extra_settings.h"
#include "core/settings/per_user_key.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace qf::inspect {

namespace {

namespace fs = std::filesystem;

// The saved settings (settings.txt beside the program, its secret opened with the user's key), or nullopt
// with the problem told on standard error.
std::optional<ExtraSettings> saved_settings(const fs::path& file)
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so the
    // count, the name and the null-ended array are locals that outlast app.
    int argc = 1;
    char name[] = "quillforge-inspect";
    char* argv[] = {name, nullptr};
    // The keyring is asked through Qt's event loop.
    QCoreApplication app(argc, argv);
    KeychainKeyStore keyring;
    ConfigFileKeyStore key_file(ConfigFileKeyStore::default_folder());
    // Each object is built on the ones above it, from the two key stores up to the protection that
    // opens the secret, so the order of these declarations matters.
    PerUserKeyStore user_key(keyring, key_file);
    SodiumSecretProtection protection(user_key);
    ExtraSettingsRead read = read_extra_settings(file, protection);
    // Problems do not decide the result: they are printed, and whatever settings were read are
    // still returned.
    for (const auto& problem : read.problems) {
        std::cerr << file.string() << ": " << problem << "\n";
    }
    return read.settings;
}

// Compares with the words status_name gives, exactly and with case, so the accepted spellings
// cannot drift from it. A scheduled post is asked for with --at instead.
std::optional<PostStatus> status_named(std::string_view name)
{
    for (const PostStatus status : {PostStatus::Draft, PostStatus::Pending, PostStatus::Publish}) {
        if (name == status_name(status)) {
            return status;
        }
    }
    return std::nullopt;
}

} // namespace

// Checks the options and the page first, then gathers the account, and goes to the site last, so
// that a mistake in the call ends before any request is made.
int inspect_publish(const Arguments& args)
{
    std::optional<fs::path> page_folder;
    std::optional<std::string> site;
    std::optional<std::string> user;
    std::optional<PostStatus> status;
    std::optional<WallMinute> at;
    fs::path settings_file = program_folder() / files::ExtraSettings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Each option here takes a value, so one standing last without it is an error. In
        // "--page-folder --site x" the folder becomes "--site", and x is then refused as an
        // unknown option.
        if (i + 1 >= args.size()) {
            return usage_error();
        }
        const std::string value(args[++i]);
        if (arg == "--page-folder") {
            page_folder = value;
        } else if (arg == "--site") {
            site = value;
        } else if (arg == "--user") {
            user = value;
        } else if (arg == "--settings") {
            settings_file = value;
        } else if (arg == "--at") {
            at = parse_slot(value);
            if (!at) {
                std::cerr << "--at wants a date and time as \"YYYY-MM-DD HH:MM\" (the site's time)\n";
                return usage_error();
            }
        } else if (arg == "--status") {
            status = status_named(value);
            if (!status) {
                return usage_error();
            }
        } else {
            return usage_error();
        }
    }
    if (!page_folder) {
        return usage_error();
    }
    const QtXmlReader xml;
    std::string unreadable;
    // Read here as a check alone, before the keyring is asked for anything; the publisher is later
    // handed the folder, not this result.
    if (!read_page_for_publishing(*page_folder, xml, &unreadable)) {
        std::cerr << "no page to publish: " << unreadable << "\n";
        return BadArguments;
    }

    // The password only from the environment or the sealed settings, never from the command line, where
    // every user of the machine could read it.
    const char* password_variable = std::getenv("QUILLFORGE_WP_PASSWORD");
    ExtraSettings settings;
    // The saved settings are opened when at least one of the four is lacking. With all four given,
    // neither file nor keyring is touched, and publish_options below works from default settings.
    if (!site || !user || password_variable == nullptr || !status) {
        if (const auto saved = saved_settings(settings_file)) {
            settings = *saved;
        }
    }
    // What the command gives wins over what is saved, field by field. A variable that is set but
    // empty still counts as given, so the check below stops the command even when a password is
    // saved.
    WordPressAccount account{site.value_or(settings.wordpress_site), user.value_or(settings.wordpress_user),
                             password_variable != nullptr ? password_variable : settings.wordpress_password};
    if (account.site.empty() || account.user.empty() || account.password.empty()) {
        std::cerr << "the site, the user and the application password are needed: --site, --user and "
                     "QUILLFORGE_WP_PASSWORD, or the settings saved by the window\n";
        return BadArguments;
    }

    CurlHttp http;
    WordPressClient client(http, std::move(account),
                           [](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); });
    PublishOptions options = publish_options(settings);
    options.status = status.value_or(settings.post_status);
    options.at = at;
    // Has to come after the status and time are set above, since it overrules them: with 3 claims
    // held, "--status publish" and a time in --at still end as a plain draft.
    if (const int held = claims_holding_page(*page_folder); held > 0) {
        // As a run does: nobody has marked the page's claims checked.
        options.status = PostStatus::Draft;
        options.schedule.reset();
        options.at.reset();
        std::cerr << "the page has " << held
                  << " claims to check (claims.txt): published as a draft until they are marked checked\n";
    }
    // The options carry a pointer to the composer, so it is declared before the publisher and
    // outlives it.
    const QtPictureComposer composer;
    options.composer = &composer;
    // Progress goes to standard error, which leaves standard output to the key=value lines a
    // script can read.
    PagePublisher publisher(client, xml, std::move(options),
                            [](const std::string& line) { std::cerr << line << "\n"; });
    const PublishResult result = publisher.publish(*page_folder);
    if (!result.published) {
        return Rejected;
    }
    std::cout << "post-id=" << result.post_id << "\nlink=" << result.link << "\n";
    if (!result.slot.empty()) {
        std::cout << "slot=" << result.slot << "\n";
    }
    return Ok;
}

} // namespace qf::inspect
