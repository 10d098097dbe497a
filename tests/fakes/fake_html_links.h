#pragma once

#include "core/ports/html_links.h"

#include <map>
#include <string>
#include <vector>

namespace qf::test {

// Scripted link lists: the addresses a markup text stands for, as the document would report them.
class FakeHtmlLinks final : public HtmlLinks
{
public:
    void page(const std::string& markup, std::vector<std::string> addresses) { m_pages[markup] = std::move(addresses); }

    std::vector<std::string> anchor_addresses(std::string_view markup) const override
    {
        const auto found = m_pages.find(std::string(markup));
        return found == m_pages.end() ? std::vector<std::string>{} : found->second;
    }

private:
    std::map<std::string, std::vector<std::string>> m_pages;
};

} // namespace qf::test
