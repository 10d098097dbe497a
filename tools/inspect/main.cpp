// quillforge-inspect: runs the program's own extraction on saved pages, so that a user can see why
// a run found no links or no short link after the store changed its markup.

#include "gumbo/gumbo_links.h"
#include "harvest/link_list.h"
#include "harvest/picture_download.h"
#include "harvest/product_reader.h"
#include "harvest/store_harvest.h"
#include "text/line_file.h"
#include "text/records.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Ok = 0;
constexpr int BadArguments = 2;
constexpr int Rejected = 3;

int usage()
{
    std::cerr << "usage:\n"
                 "  quillforge-inspect links --store-host HOST FILE...\n"
                 "      prints the links a harvest of these best-seller pages would accept, in order\n"
                 "  quillforge-inspect product --link URL [--no-comma-limit] FILE\n"
                 "      prints whether a product page would be accepted, its details lines and its picture\n";
    return BadArguments;
}

fs::path program_folder()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

int inspect_links(const std::vector<std::string_view>& args)
{
    std::string host;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--store-host" && i + 1 < args.size()) {
            host = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return usage();
        } else {
            files.emplace_back(args[i]);
        }
    }
    if (host.empty() || files.empty()) {
        return usage();
    }
    const qf::GumboLinks parser;
    qf::LinkTable table;
    for (const auto& file : files) {
        const auto markup = qf::read_file(file);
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--link" && i + 1 < args.size()) {
            link = args[++i];
        } else if (args[i] == "--no-comma-limit") {
            comma_limit = false;
        } else if (args[i].rfind("--", 0) == 0 || !file.empty()) {
            return usage();
        } else {
            file = args[i];
        }
    }
    if (link.empty() || file.empty()) {
        return usage();
    }
    const auto markup = qf::read_file(file);
    if (!markup) {
        std::cerr << "quillforge-inspect: cannot read " << file << "\n";
        return BadArguments;
    }
    switch (qf::judge_loading_page(*markup)) {
    case qf::PageVerdict::NotFound:
        std::cout << "rejected: not found\n";
        return Rejected;
    case qf::PageVerdict::Excluded:
        std::cout << "rejected: excluded\n";
        return Rejected;
    case qf::PageVerdict::Fine:
        break;
    }
    const std::string short_link = qf::short_link(*markup);
    if (short_link.empty()) {
        std::cout << "rejected: no short link\n";
        return Rejected;
    }
    std::cout << "accepted\n";
    if (const auto name = qf::path_name(link)) {
        std::cout << "patitle0=" << *name << "\n";
    }
    if (const auto title = qf::cut_title(*markup, comma_limit).title) {
        std::cout << "pdtitle0=" << *title << "\n";
    }
    std::cout << "palinky0=" << short_link << "\n";
    const auto addresses = qf::Addresses::load(program_folder() / "addresses.txt");
    std::cout << "picture=" << qf::main_picture_address(*markup, addresses.product_image_host()).value_or("") << "\n";
    return Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        return usage();
    }
    const std::string_view command = argv[1];
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    if (command == "links") {
        return inspect_links(args);
    }
    if (command == "product") {
        return inspect_product(args);
    }
    return usage();
}
