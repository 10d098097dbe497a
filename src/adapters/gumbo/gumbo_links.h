#pragma once

#include "core/ports/html_links.h"

namespace qf {

// The A elements of a markup text, parsed with gumbo (an HTML5 parser, so unclosed tags and junk
// are handled the way a browser would).
class GumboLinks final : public HtmlLinks
{
public:
    std::vector<std::string> anchor_addresses(std::string_view markup) const override;
};

} // namespace qf
