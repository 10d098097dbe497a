// quillforge-inspect: runs the program's own extraction on saved pages and files, so that a user can
// see why a run found no links, no short link or no reply, and can rebuild a page after editing it.

#include "inspect/commands.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <system_error>

namespace qf::inspect {

namespace {

// A sub-command: how it is called, what it does, and its own options for `SUB --help`.
struct SubCommand
{
    // Matched whole against the first argument. The views point at string literals, which last as
    // long as the program.
    std::string_view name;
    // Gets the arguments after the sub-command's name; what it returns becomes the exit code of
    // the process.
    int (*run)(const Arguments&);
    // Begins with the sub-command's name, because both help texts print it straight after the
    // program's name.
    std::string_view synopsis;
    // Has no line end of its own, as the printing code adds it. A summary of several lines carries
    // the six blanks for its later lines itself, since print_usage indents the first alone.
    std::string_view summary;
    // Printed as it stands, so each line brings its own indentation and line end, the last one
    // included.
    std::string_view options;
};

// The one table behind both the dispatch in main and the help: a new row is enough to make a
// sub-command callable and listed. Rows are listed in this order, and the first matching name
// wins, so names must differ.
constexpr SubCommand SubCommands[] = {
    {"links", inspect_links, "links --store-host HOST FILE...",
     "prints the links a harvest of these best-seller pages would accept, in order",
     "  --store-host HOST     the store's host name, as in \"Amazon Country\" (www.amazon.com)\n"
     "  FILE...               saved best-seller pages (amazon.html), read in order\n"},
    {"product", inspect_product, "product --link URL [--no-comma-limit] [--largest-pictures] [--facts] FILE",
     "prints whether a product page would be accepted, its details lines and its picture; or what the store\n"
     "      shows instead: robot check, signed out (its sign-in page, or a page of an ended session), or the\n"
     "      rejection: page not found, excluded product, no short link, no title",
     "  --link URL            the product link the page was opened from\n"
     "  --no-comma-limit      keep the title whole, as with the window's option\n"
     "  --largest-pictures    the product's largest picture, as with Settings > Largest pictures\n"
     "  --shown-pictures      the picture the page shows, whatever the saved settings say\n"
     "  --settings FILE       the saved settings whose picture setting counts (settings.txt beside the program)\n"
     "  --facts               then the lines of product-facts.txt the page gives (also when it is rejected\n"
     "                        for want of a short link or as signed out)\n"
     "  FILE                  a saved product page (amazon-a.html, or a page saved whole: its body is read)\n"},
    {"api-reply", inspect_api_reply, "api-reply FILE",
     "prints the reply the completion API client would take from a response body, as the run stores it",
     "  FILE                  a saved response body of either endpoint (chatgpt-api-response.txt)\n"},
    {"web-reply", inspect_web_reply, "web-reply FILE",
     "prints the reply the web chat would cut from a saved chat page, and its markers",
     "  FILE                  a saved chat page (a_qq.html)\n"},
    {"page", inspect_page, "page --page-folder DIR [options]",
     "assembles one page from a page folder as a run would and writes its import file",
     "  --page-folder DIR     a run's page folder: a-output.txt, details.txt, image-0.jpg ..., product-facts.txt\n"
     "                        when it has one (left unchanged); a run keeps them in\n"
     "                        products/<RunName>/<Subject>/page-N in the program's folder\n"
     "  --template FILE       the page template (template-1.xml beside the program)\n"
     "  --used-post-ids FILE  post ids to pass over (used-post-ids.txt beside the program)\n"
     "  --post-id N           \"Post ID start:\", the page gets the next free id (250)\n"
     "  --domain URL          \"Website Domain:\" (https://www.example.com)\n"
     "  --images-folder URL   \"Website Images Folder:\" (https://www.example.com/wp-content/uploads/2024/04/)\n"
     "  --small N             \"Sml Img Height:\" (135)\n"
     "  --big N               \"Big Img Height:\" (300)\n"
     "  --link-text TEXT      the caption of the product links (Check price here)\n"
     "  --out FILE            write the page to FILE instead of standard output\n"
     "  --master FILE         also add the page to the master import file FILE as a run does (made when\n"
     "                        missing); FILE stays one complete document\n"},
    {"publish", inspect_publish, "publish --page-folder DIR [options]",
     "publishes one built page and its pictures to WordPress and prints the post's id and address",
     "  --page-folder DIR     a run's page folder with its awebpage_to_load.xml and picture copies\n"
     "  --site URL            the site's address (the saved WordPress settings)\n"
     "  --user NAME           the WordPress user (the saved settings)\n"
     "  --status STATUS       draft, pending or publish (the saved settings, else draft)\n"
     "  --at \"YYYY-MM-DD HH:MM\"  schedule the post for then (the site's time): status future\n"
     "  --settings FILE       the saved settings (settings.txt beside the program)\n"
     "  The application password comes from the environment variable QUILLFORGE_WP_PASSWORD, else from\n"
     "  the saved settings. Publishing the page again updates the same post.\n"},
    {"claims", inspect_claims, "claims --page-folder DIR",
     "prints the lines of claims.txt as the check makes them from a page folder (writes nothing): the figures\n"
     "      and standards its products' facts do not bear out, its prices and its claims of testing; exits 1 when\n"
     "      something is flagged, 0 when nothing is",
     "  --page-folder DIR     a run's page folder: a-output.txt, details.txt and product-facts.txt\n"},
};

// The stream is the caller's choice: standard output when help was asked for, standard error after
// a mistake, so that a failed call puts no usage text into a redirected page or reply. A row gives
// two lines, such as "  quillforge-inspect web-reply FILE" and its summary below, set in by six
// blanks.
void print_usage(std::ostream& out)
{
    out << "usage:\n";
    for (const auto& sub : SubCommands) {
        out << "  quillforge-inspect " << sub.synopsis << "\n      " << sub.summary << "\n";
    }
    out << "  quillforge-inspect SUB-COMMAND --help\n      lists the sub-command's own options\n"
           "exit codes: 0 done, 2 bad arguments or unreadable files, 3 rejected (product; publish: the site refused\n"
           "or could not be reached), 4 the store asks the user to act (product: robot check, signed out)\n";
}

// Looks at each argument, wherever it stands and even where an option's value is expected: "page
// --link-text -h" shows the help and builds nothing.
bool asks_for_help(const Arguments& args)
{
    return std::any_of(args.begin(), args.end(), [](std::string_view arg) { return arg == "--help" || arg == "-h"; });
}

} // namespace

// Prints the whole usage and hands back the exit code, so that a caller can end with a single
// return statement. It stands outside the unnamed namespace because the sub-commands in other
// files call it too.
int usage_error()
{
    print_usage(std::cerr);
    return BadArguments;
}

// The folder of the running executable, from the link Linux keeps for each process, so the files
// beside the program are found from whatever folder the command is started in. For
// /opt/tools/quillforge-inspect it gives /opt/tools.
std::filesystem::path program_folder()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder stands in for the program's.
    return ec ? std::filesystem::current_path() : self.parent_path();
}

} // namespace qf::inspect

// Picks the sub-command by its name and passes on the rest: "page --post-id 300" runs the page row
// with the two arguments "--post-id" and "300".
int main(int argc, char* argv[])
{
    using namespace qf::inspect;
    // Must come before argv[1] and argv + 2 are used: with at least two entries both are valid,
    // and a sub-command given alone gets an empty list.
    if (argc < 2) {
        return usage_error();
    }
    const std::string_view command = argv[1];
    const Arguments args(argv + 2, argv + argc);
    // Help for the whole program, when it stands in place of a sub-command; after one, the same
    // words give that sub-command's options.
    if (command == "--help" || command == "-h") {
        print_usage(std::cout);
        return Ok;
    }
    for (const auto& sub : SubCommands) {
        if (command != sub.name) {
            continue;
        }
        // Tested before the sub-command runs, so help works without its required options, and its
        // own parsing, which would take --help for an unknown option or for a value, does not see
        // the word.
        if (asks_for_help(args)) {
            std::cout << "usage: quillforge-inspect " << sub.synopsis << "\n"
                      << sub.summary << "\n\noptions:\n"
                      << sub.options;
            return Ok;
        }
        return sub.run(args);
    }
    // Reached when no row has the name; case counts, so "Page" ends here as well.
    return usage_error();
}
