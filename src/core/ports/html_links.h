#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// Lists the links of a page's markup, offline.
class HtmlLinks
{
public:
    virtual ~HtmlLinks() = default;
    // The address of every A element that has an href, in document order, as a browser's document
    // object reports it: an absolute address (one with a scheme) as written, entities decoded; a
    // relative one as "about:" followed by the written address. Markup of any shape gives a list,
    // possibly empty; never throws.
    virtual std::vector<std::string> anchor_addresses(std::string_view markup) const = 0;
};

} // namespace qf
