// quillforge-inspect: runs the program's own extraction on saved pages and files, so that a user can
// see why a run found no links, no short link or no reply, and can rebuild a page after editing it.

#include "inspect/commands.h"

#include <iostream>
#include <string_view>
#include <system_error>

namespace qf::inspect {

int usage_error()
{
    std::cerr << "usage:\n"
                 "  quillforge-inspect links --store-host HOST FILE...\n"
                 "      prints the links a harvest of these best-seller pages would accept, in order\n"
                 "  quillforge-inspect product --link URL [--no-comma-limit] FILE\n"
                 "      prints whether a product page would be accepted, its details lines and its picture\n"
                 "  quillforge-inspect api-reply FILE\n"
                 "      prints the reply the completion API client would take from a response body\n"
                 "  quillforge-inspect web-reply FILE\n"
                 "      prints the reply the web chat would cut from a saved chat page, and its markers\n"
                 "  quillforge-inspect page --page-folder DIR [options]\n"
                 "      assembles one page from a page folder as a run would and writes its import file\n";
    return BadArguments;
}

std::filesystem::path program_folder()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

} // namespace qf::inspect

int main(int argc, char* argv[])
{
    using namespace qf::inspect;
    if (argc < 2) {
        return usage_error();
    }
    const std::string_view command = argv[1];
    const Arguments args(argv + 2, argv + argc);
    if (command == "links") {
        return inspect_links(args);
    }
    if (command == "product") {
        return inspect_product(args);
    }
    if (command == "api-reply") {
        return inspect_api_reply(args);
    }
    if (command == "web-reply") {
        return inspect_web_reply(args);
    }
    if (command == "page") {
        return inspect_page(args);
    }
    return usage_error();
}
