// The claims check of one page folder: the lines of claims.txt as the check makes them from the folder's
// a-output.txt, details.txt and product-facts.txt. Writes nothing.

#include "inspect/commands.h"

#include "core/claims/page_claims.h"

#include <iostream>
#include <string>

namespace qf::inspect {

int inspect_claims(const Arguments& args)
{
    if (args.size() != 2 || args[0] != "--page-folder") {
        return usage_error();
    }
    const std::filesystem::path folder{std::string(args[1])};
    const auto claims = check_page_folder(folder);
    if (!claims) {
        std::cerr << "quillforge-inspect: cannot read the page folder " << folder.string()
                  << " (it needs a readable a-output.txt)\n";
        return BadArguments;
    }
    for (const auto& line : claims_lines(*claims)) {
        std::cout << line << "\n";
    }
    std::cerr << (claims->empty() ? std::string("no claims to check")
                                  : std::to_string(claims->claims.size()) + " to check: " + claims_summary(*claims))
              << "\n";
    return claims->empty() ? Ok : Flagged;
}

} // namespace qf::inspect
