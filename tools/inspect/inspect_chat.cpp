// The text generation's sub-commands: what the completion API client takes from a response body, and what
// the web chat cuts from a saved chat page.

#include "inspect/commands.h"

#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"

#include <iostream>
#include <optional>
#include <string>

namespace qf::inspect {

namespace {

// Shows what the chat code makes of one saved file: a completion API response body or a web chat
// page. Both sub-commands get the file's content from read_single_file_argument, which reports a
// failure itself, so that they need only answer BadArguments. The judging is left to the core
// functions, and what is here turns their results into lines on standard output.
std::optional<std::string> read_single_file_argument(const Arguments& args)
{
    // rfind with position 0 tests for a leading "--", so an option is refused as bad usage and not
    // tried as a file name.
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
        usage_error();
        return std::nullopt;
    }
    auto content = qf::read_file(std::string(args[0]));
    if (!content) {
        std::cerr << "quillforge-inspect: cannot read " << args[0] << "\n";
    }
    return content;
}

const char* yes_no(bool yes)
{
    return yes ? "yes" : "no";
}

} // namespace

int inspect_api_reply(const Arguments& args)
{
    const auto body = read_single_file_argument(args);
    if (!body) {
        return BadArguments;
    }
    using Outcome = qf::ResponseVerdict::Outcome;
    // A body of either endpoint, told by its shape, judged as the client judges it.
    const qf::ResponseVerdict verdict = qf::judge_response(*body, {}, qf::endpoint_of(*body));
    // Printed apart from the outcome, since a rejected key comes with an outcome of its own and
    // both lines are wanted.
    if (verdict.key_rejected) {
        std::cout << "key rejected: the box \"API is incorrect, please check\" is shown\n";
    }
    switch (verdict.outcome) {
    case Outcome::Reply:
        std::cout << "reply: " << verdict.reply << "\n";
        break;
    case Outcome::Stop:
        std::cout << "quota exhausted: " << qf::ChatStop << "\n";
        break;
    case Outcome::Empty:
        std::cout << "no completion text: the reply is empty\n";
        break;
    case Outcome::EmptyResponse:
        std::cout << "empty response: adds 1 to the empty-response count and sends again\n";
        break;
    case Outcome::ShortText:
        std::cout << "completion too short: adds 1 to the short-text count and sends again\n";
        break;
    case Outcome::NothingLeft:
        std::cout << "nothing left after trimming: sends again\n";
        break;
    }
    // Ok for each outcome, an exhausted quota included: the exit code tells whether the file was
    // read, the text what was in it.
    return Ok;
}

int inspect_web_reply(const Arguments& args)
{
    const auto page = read_single_file_argument(args);
    if (!page) {
        return BadArguments;
    }
    const auto cut = qf::cut_web_reply(*page);
    // Without a reply the placeholder is printed instead; it is made a std::string so that both
    // branches have one type.
    std::cout << "reply: " << (cut ? cut->reply : std::string(qf::ChatNoResponse)) << "\n";
    // Searched for in the whole page, independently of the cut above.
    const qf::ChatPageMarkers markers = qf::find_chat_markers(*page);
    std::cout << "hourly limit: " << yes_no(markers.hourly_limit) << "\n";
    std::cout << "red error box: " << yes_no(markers.red_error_box) << "\n";
    std::cout << "login marker: " << yes_no(markers.login) << "\n";
    return Ok;
}

} // namespace qf::inspect
