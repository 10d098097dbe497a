#include "adapters/gumbo/gumbo_links.h"

#include <gumbo.h>

#include <cctype>
#include <memory>

namespace qf {

namespace {

// Parse errors are not wanted, and recording them copies the stack of open elements each time,
// which makes deeply nested markup take quadratic time.
GumboOptions parse_options()
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

struct OutputDeleter
{
    void operator()(GumboOutput* output) const
    {
        const GumboOptions options = parse_options();
        gumbo_destroy_output(&options, output);
    }
};

// A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool has_scheme(std::string_view address)
{
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address.front()))) {
        return false;
    }
    for (std::size_t i = 1; i < address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c == ':') {
            return true;
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

std::string_view trim_space(std::string_view text)
{
    constexpr std::string_view space = " \t\n\r\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

std::vector<std::string> GumboLinks::anchor_addresses(std::string_view markup) const
{
    std::vector<std::string> addresses;
    const GumboOptions options = parse_options();
    std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&options, markup.data(), markup.size()));
    if (!output) {
        return addresses;
    }
    // Depth first in document order, without recursion: deeply nested markup cannot exhaust the stack.
    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
            continue;
        }
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_A) {
            if (const GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href")) {
                const std::string_view written = trim_space(href->value);
                addresses.push_back(has_scheme(written) ? std::string(written) : "about:" + std::string(written));
            }
        }
        for (unsigned i = element.children.length; i > 0; --i) {
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i - 1]));
        }
    }
    return addresses;
}

} // namespace qf
