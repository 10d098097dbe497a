// The harvest's sub-commands: the links of best-seller pages, the verdict on a product page.

#include "inspect/commands.h"

#include "adapters/gumbo/gumbo_links.h"
#include "adapters/gumbo/gumbo_tree.h"
#include "core/files/line_file.h"
#include "core/files/product_facts.h"
#include "core/files/working_files.h"
#include "core/harvest/link_list.h"
#include "core/harvest/picture_download.h"
#include "core/harvest/product_facts_reader.h"
#include "core/harvest/product_reader.h"
#include "core/harvest/store_harvest.h"
#include "core/harvest/store_page.h"
#include "core/ports/secret_protection.h"
#include "core/settings/addresses.h"
#include "core/settings/extra_settings.h"
#include "core/text/saved_page.h"

#include <iostream>
#include <optional>

namespace qf::inspect {

namespace {

// Reading settings.txt for the picture setting alone: its secrets are not opened.
class SecretsLeftClosed final : public qf::SecretProtection
{
public:
    std::string protect(std::string_view) override { return {}; }
    Revealed reveal(std::string_view) override { return {}; }
};

// Takes one value and drops the rest: secrets come back empty from the closed protection, so the
// other settings read here must not be used or saved.
bool largest_pictures_saved(const std::filesystem::path& settings_file)
{
    SecretsLeftClosed closed;
    return qf::read_extra_settings(settings_file, closed).settings.largest_pictures;
}

// The lines of product-facts.txt the reader would write for the page, slot 0.
void print_facts(const std::string& body)
{
    const qf::GumboTree parser;
    for (const auto& line : qf::product_facts_lines(qf::facts_from_page(parser.parse(body), parser), 0)) {
        std::cout << line << "\n";
    }
}

} // namespace

int inspect_links(const std::vector<std::string_view>& args)
{
    std::string host;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option's value must follow it: when --store-host is the last argument this test
        // fails, the next branch takes it for an unknown option and the usage is printed.
        if (args[i] == "--store-host" && i + 1 < args.size()) {
            host = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return usage_error();
        } else {
            files.emplace_back(args[i]);
        }
    }
    if (host.empty() || files.empty()) {
        return usage_error();
    }
    const qf::GumboLinks parser;
    // One table serves all the files, so a link accepted from the first page is not printed again
    // for the second. A table made inside the loop would lose that.
    qf::LinkTable table;
    for (const auto& file : files) {
        const auto markup = qf::read_file(file);
        // Stops at the first unreadable file; links from the files before it have already been
        // printed by then.
        if (!markup) {
            std::cerr << "quillforge-inspect: cannot read " << file << "\n";
            return BadArguments;
        }
        for (const auto& link : qf::StoreHarvest::accept_links(parser, *markup, host, table)) {
            std::cout << link << "\n";
        }
    }
    return Ok;
}

int inspect_product(const std::vector<std::string_view>& args)
{
    std::string link;
    std::string file;
    bool comma_limit = true;
    bool facts = false;
    std::optional<bool> largest_pictures;
    std::filesystem::path settings_file = program_folder() / qf::files::ExtraSettings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--link" && i + 1 < args.size()) {
            link = args[++i];
        } else if (args[i] == "--facts") {
            facts = true;
        } else if (args[i] == "--no-comma-limit") {
            comma_limit = false;
        } else if (args[i] == "--largest-pictures") {
            largest_pictures = true;
        } else if (args[i] == "--shown-pictures") {
            largest_pictures = false;
        } else if (args[i] == "--settings" && i + 1 < args.size()) {
            settings_file = args[++i];
        } else if (args[i].rfind("--", 0) == 0 || !file.empty()) {
            return usage_error();
        } else {
            file = args[i];
        }
    }
    if (link.empty() || file.empty()) {
        return usage_error();
    }
    const auto saved = qf::read_file(file);
    if (!saved) {
        std::cerr << "quillforge-inspect: cannot read " << file << "\n";
        return BadArguments;
    }
    // What a run reads of the page: its body, as the browser gives it (a page saved whole has its head and
    // title element besides; the program's snapshots are the body already).
    const std::optional<std::string> markup = qf::saved_page_body(*saved);
    // A saved page has no affiliate bar and is often saved signed out: its facts are shown all the same.
    const auto with_facts = [&](int code) {
        if (facts) {
            print_facts(*markup);
        }
        return code;
    };
    // What the store shows instead of a product, as a run recognises it.
    switch (qf::recognise_product_page(*markup)) {
    case qf::StorePage::RobotCheck:
        std::cout << "robot check\n";
        return StoreAsks;
    case qf::StorePage::SignInPage:
    case qf::StorePage::SignedOut:
        std::cout << "signed out\n";
        return with_facts(StoreAsks);
    case qf::StorePage::NotFound:
        std::cout << "rejected: page not found\n";
        return Rejected;
    case qf::StorePage::Ordinary:
        break;
    }
    switch (qf::judge_loading_page(*markup)) {
    case qf::PageVerdict::NotFound:
        std::cout << "rejected: page not found\n";
        return Rejected;
    case qf::PageVerdict::Excluded:
        std::cout << "rejected: excluded product\n";
        return Rejected;
    case qf::PageVerdict::Fine:
        break;
    }
    const std::string short_link = qf::short_link(*markup);
    if (short_link.empty()) {
        std::cout << "rejected: no short link\n";
        return with_facts(Rejected);
    }
    // The same steps as a run's, in its order: a page that names no product is rejected before any line.
    const auto title = qf::cut_title(*markup, comma_limit).title;
    if (!title) {
        std::cout << "rejected: no title\n";
        return with_facts(Rejected);
    }
    std::cout << "accepted\n";
    if (const auto name = qf::path_name(link)) {
        std::cout << "patitle0=" << *name << "\n";
    }
    std::cout << "pdtitle0=" << *title << "\n";
    std::cout << "palinky0=" << short_link << "\n";
    const auto addresses = qf::Addresses::load(program_folder() / qf::files::Addresses);
    const bool largest = largest_pictures.value_or(largest_pictures_saved(settings_file));
    std::cout << "picture=" << qf::main_picture_address(*markup, addresses.product_image_host(), largest).value_or("")
              << "\n";
    return with_facts(Ok);
}

} // namespace qf::inspect
