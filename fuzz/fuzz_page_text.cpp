// The page text's token replacement, which only rebuilds the stretch of the page that holds tokens,
// against replace_all (or, for values written for their place in the XML, replace_all_xml) on the whole
// text: after any sequence of replacements, read at any moment, the two agree. Input: the template, then
// replacement steps separated by NUL bytes; a step's first byte picks the token (one of the page's
// vocabulary, or for the high values the step's own text up to a "=" as a token of its own) and whether the
// value is written for its place (bit 1), and the rest is the value.

#include "core/assembly/page_template.h"
#include "core/text/strings.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    constexpr std::size_t MaxSteps = 64;
    constexpr std::size_t MaxPage = 1u << 20;
    const auto parts = qf::fuzz::split_parts(qf::fuzz::as_text(data, size), MaxSteps + 1);

    qf::PageText page;
    std::string expected = parts[0];
    page.assign(parts[0]);
    for (std::size_t step = 1; step < parts.size(); ++step) {
        const std::string& text = parts[step];
        if (text.empty()) {
            continue;
        }
        const unsigned char pick = static_cast<unsigned char>(text[0]);
        std::string token;
        std::string value = text.substr(1);
        if (pick < 0xF0) {
            token = qf::fuzz::page_tokens()[pick % qf::fuzz::page_tokens().size()];
        } else {
            const std::size_t equals = value.find('=');
            token = value.substr(0, equals);
            value = equals == std::string::npos ? std::string() : value.substr(equals + 1);
        }
        // Values that hold their own token double the page at each step: the text is kept under a
        // megabyte, so that each input runs in milliseconds.
        std::size_t count = 0;
        for (auto at = expected.find(token); !token.empty() && at != std::string::npos;
             at = expected.find(token, at + token.size())) {
            ++count;
        }
        // An escaped value is at most five times as long as the value ("]]>" in a CDATA section, "&amp;").
        if (expected.size() + count * value.size() * 5 > MaxPage) {
            break;
        }
        const bool as_xml = (pick & 2) != 0;
        page.replace_token(token, value, as_xml);
        if (!token.empty()) {
            expected = as_xml ? qf::replace_all_xml(std::move(expected), token, value)
                              : qf::replace_all(std::move(expected), token, value);
        }
        // Reading the page joins its parts; a step with an odd pick reads it, to try both orders.
        if ((pick & 1) != 0) {
            require(page.text() == expected, "the page text reads as the replacement on the whole text");
        }
    }
    require(page.text() == expected, "the page text reads as the replacement on the whole text");
    return 0;
}
