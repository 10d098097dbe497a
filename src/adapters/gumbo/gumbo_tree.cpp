/*
 * Parses markup with gumbo and copies its tree into a flat list of nodes that refer to each other
 * by index. The walk keeps its own stack of nodes still to visit, each with the index of its
 * already stored parent. Nodes are therefore stored in document order, with the root at index 0
 * and each other node after its parent.
 */
#include "adapters/gumbo/gumbo_tree.h"

#include <gumbo.h>

#include <cctype>
#include <memory>

namespace qf {

namespace {

GumboOptions parse_options()
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // see gumbo_links.cpp: error records make deep markup quadratic
    return options;
}

// gumbo frees the tree through the deallocator in the options, so these must match the ones used
// for parsing.
struct OutputDeleter
{
    void operator()(GumboOutput* output) const
    {
        const GumboOptions options = parse_options();
        gumbo_destroy_output(&options, output);
    }
};

std::string element_name(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    // An element gumbo has no name for keeps its written name.
    GumboStringPiece written = element.original_tag;
    // Narrows the piece from the whole tag to its name: <Foo-Bar x="1"> becomes Foo-Bar,
    // lowercased below to foo-bar.
    gumbo_tag_from_original_text(&written);
    std::string name(written.data, written.length);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // An element's name must not be empty, because parse tells elements from text by that.
    return name.empty() ? std::string("unknown") : name;
}

} // namespace

HtmlDocument GumboTree::parse(std::string_view markup) const
{
    HtmlDocument document;
    const GumboOptions options = parse_options();
    std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&options, markup.data(), markup.size()));
    if (!output || !output->root) {
        // Even a failed parse yields a root at index 0.
        document.nodes.push_back(HtmlNode{"html", {}, {}, {}, 0});
        return document;
    }
    // Depth first in document order, without recursion.
    struct Pending
    {
        const GumboNode* node;
        std::size_t parent;
    };
    // The root has no parent and is given its own index, 0.
    std::vector<Pending> pending{{output->root, 0}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        HtmlNode made;
        made.parent = parent;
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node->v.element;
            made.name = element_name(element);
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                made.attributes.emplace_back(attribute->name, attribute->value);
            }
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            made.text = node->v.text.text;
            break;
        default:
            continue; // comments and the document node's own doctype
        }
        const std::size_t index = document.nodes.size();
        // The root is skipped here, or it would become its own child.
        if (index != 0) {
            document.nodes[parent].children.push_back(index);
        }
        // Read before the move below, which may empty the name.
        const bool is_element = !made.name.empty();
        document.nodes.push_back(std::move(made));
        if (is_element) {
            const GumboVector& children = node->v.element.children;
            // Pushed last to first, so the first child is popped first and its whole subtree is
            // stored before the next sibling.
            for (unsigned i = children.length; i > 0; --i) {
                pending.push_back({static_cast<const GumboNode*>(children.data[i - 1]), index});
            }
        }
    }
    return document;
}

} // namespace qf
