// One chat web page through the reply reading and the marker search: the reply is the text of the first
// reply element (light or dark theme), read from its inner markup, never empty and trimmed, on one line
// (its line breaks written "\n", as the completion API writes them), and never longer than that markup but
// for the line breaks of code blocks, each of which takes two characters.

#include "core/chat/web_chat.h"
#include "core/text/strings.h"
#include "support/fuzz_support.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    const std::string_view page = qf::fuzz::as_text(data, size);
    // The reply element in either theme.
    constexpr std::string_view ReplyElement = qf::chat_markers::ReplyElement;
    constexpr std::string_view ReplyElementDark = qf::chat_markers::ReplyElementDark;

    const qf::ChatPageMarkers markers = qf::find_chat_markers(page);
    require(markers.hourly_limit == qf::contains(page, qf::chat_markers::HourlyLimit), "the limit text is found");
    require(markers.login == qf::contains(page, qf::chat_markers::Login), "the login marker is found");

    const auto cut = qf::cut_web_reply(page);
    const std::size_t element = std::min(page.find(ReplyElement), page.find(ReplyElementDark));
    if (element == std::string_view::npos) {
        require(!cut.has_value(), "a page without the reply element has no reply");
        return 0;
    }
    if (!cut) {
        return 0;
    }
    const std::size_t at = page.find(cut->kept, element);
    require(at != std::string_view::npos, "the inner markup is a piece of the page after the element");
    require(!cut->reply.empty(), "a reply holds text");
    const std::string_view blanks = " \n\r\t";
    require(blanks.find(cut->reply.front()) == std::string_view::npos &&
                blanks.find(cut->reply.back()) == std::string_view::npos,
            "the reply is trimmed");
    require(cut->reply.find_first_of("\r\n") == std::string::npos, "the reply has no real line break");
    // A reference is never shorter than the text it stands for, a tag than the line break it makes, and
    // blanks run together; only a line break kept from the markup grows, from one character to two.
    const auto kept_breaks = static_cast<std::size_t>(
        std::count_if(cut->kept.begin(), cut->kept.end(), [](char c) { return c == '\n' || c == '\r'; }));
    require(cut->reply.size() <= cut->kept.size() + kept_breaks, "the reply grows only by its escaped line breaks");
    return 0;
}
