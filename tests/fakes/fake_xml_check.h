#pragma once

#include "core/ports/xml_check.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// A check that finds a problem wherever the document holds `bad`, at a line and column it counts.
class FakeXmlCheck final : public XmlCheck
{
public:
    std::string bad = "&";
    mutable std::vector<std::string> checked;

    std::optional<XmlProblem> first_problem(std::string_view document) const override
    {
        checked.emplace_back(document);
        const auto at = document.find(bad);
        if (bad.empty() || at == std::string_view::npos) {
            return std::nullopt;
        }
        long long line = 1;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (document[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        return XmlProblem{line, static_cast<long long>(at - line_start + 1), "bad character"};
    }
};

} // namespace qf::test
