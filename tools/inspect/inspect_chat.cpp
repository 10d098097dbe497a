// The text generation's sub-commands: written with the completion API client and the web chat driver.

#include "inspect/commands.h"

#include <iostream>

namespace qf::inspect {

int inspect_api_reply(const Arguments&)
{
    std::cerr << "quillforge-inspect: api-reply is not in this build yet\n";
    return BadArguments;
}

int inspect_web_reply(const Arguments&)
{
    std::cerr << "quillforge-inspect: web-reply is not in this build yet\n";
    return BadArguments;
}

} // namespace qf::inspect
