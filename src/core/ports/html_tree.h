#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

// One node of a parsed page: an element with its attributes and children, or a run of text.
struct HtmlNode
{
    std::string name;                                            // the element's name in lower case; "" for a text node
    std::vector<std::pair<std::string, std::string>> attributes; // decoded values, in document order
    std::string text;                                            // a text node's text, references decoded
    std::vector<std::size_t> children;                           // indices into HtmlDocument::nodes
    std::size_t parent = 0;                                      // the root is its own parent

    bool is_text() const { return name.empty(); }
    // The value of the first attribute of that name; nullopt when it has none.
    std::optional<std::string_view> attribute(std::string_view attribute_name) const
    {
        for (const auto& [key, value] : attributes) {
            if (key == attribute_name) {
                return value;
            }
        }
        return std::nullopt;
    }
};

// A page as a browser builds its document: the nodes in document order, nodes[0] the root (the html
// element). Flat, so that a deeply nested page is held, walked and freed without recursion.
struct HtmlDocument
{
    std::vector<HtmlNode> nodes;
};

// Parses markup into its document, offline.
class HtmlTree
{
public:
    virtual ~HtmlTree() = default;
    // The document of `markup` as an HTML5 parser builds it (unclosed tags closed, a fragment given its
    // html and body elements); comments are left out, the text of script and style elements is kept as
    // their text. Markup of any shape gives a document, possibly just its root; never throws.
    virtual HtmlDocument parse(std::string_view markup) const = 0;
};

} // namespace qf
