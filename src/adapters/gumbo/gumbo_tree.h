#pragma once

#include "core/ports/html_tree.h"

namespace qf {

// The document of a markup text, parsed with gumbo (HTML5, as a browser parses it).
class GumboTree final : public HtmlTree
{
public:
    HtmlDocument parse(std::string_view markup) const override;
};

} // namespace qf
