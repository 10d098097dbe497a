// The page assembly's sub-command: written with the page assembly.

#include "inspect/commands.h"

#include <iostream>

namespace qf::inspect {

int inspect_page(const Arguments&)
{
    std::cerr << "quillforge-inspect: page is not in this build yet\n";
    return BadArguments;
}

} // namespace qf::inspect
