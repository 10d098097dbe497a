// One chat web page through the reply cut and the marker search: the reply is the piece of the page
// behind the first reply element (light or dark theme) up to its first double quote at the tenth
// character or later, without any double quote.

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
    // The first reply element of the page, whichever theme drew it.
    const std::size_t light = page.find(ReplyElement);
    const std::size_t dark = page.find(ReplyElementDark);
    const std::size_t element = std::min(light, dark);
    // The class list and the five characters after it.
    const std::size_t skipped = (element == light ? ReplyElement.size() : ReplyElementDark.size()) + 5;
    if (element == std::string_view::npos) {
        require(!cut.has_value(), "a page without the reply element has no reply");
        return 0;
    }
    if (!cut) {
        // No quote at the tenth character or later of what follows the element.
        const std::size_t from = element + skipped + 9;
        require(from >= page.size() || page.find('"', from) == std::string_view::npos,
                "a reply is cut whenever a late enough quote follows the element");
        return 0;
    }
    require(cut->kept.size() >= 10, "the kept text reaches at least to its tenth character");
    require(cut->kept.back() == '"', "the kept text ends with its quote");
    require(std::count(cut->kept.begin() + 9, cut->kept.end(), '"') == 1,
            "the kept text ends at the first quote from its tenth character on");
    require(page.substr(element + skipped, cut->kept.size()) == cut->kept,
            "the kept text starts past the class list and five characters");
    require(cut->reply.find('"') == std::string::npos, "the reply holds no double quote");
    require(cut->reply == qf::replace_all(cut->kept, "\"", ""), "the reply is the kept text without quotes");
    return 0;
}
