#pragma once

#include "core/ports/xml_reader.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// An XML reader that knows the documents of a test: each is answered with the tree scripted for it (the tree
// that the real reader's tests show it gives for that document); any other document is not well-formed from
// its first character on.
class FakeXmlReader final : public XmlReader
{
public:
    std::map<std::string, XmlElement, std::less<>> documents;
    mutable std::vector<std::string> read_documents;

    XmlRead read(std::string_view document) const override
    {
        read_documents.emplace_back(document);
        const auto found = documents.find(document);
        if (found == documents.end()) {
            return XmlRead{std::nullopt, XmlProblem{1, 1, "not a document of the test"}};
        }
        return XmlRead{found->second, std::nullopt};
    }
};

} // namespace qf::test
