#pragma once

#include "core/ports/xml_check.h" // XmlProblem

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

// One element of an XML document as a reader gives it back.
struct XmlElement
{
    std::string name; // as written, its prefix included ("content:encoded")
    // In the order written; names as written, values with their references decoded.
    std::vector<std::pair<std::string, std::string>> attributes;
    // The element's own character data in order, CDATA sections as they stand and references decoded; line
    // breaks are "\n" (a reader makes "\r\n" one). The text of the elements inside it is theirs.
    std::string text;
    std::vector<XmlElement> children;

    bool operator==(const XmlElement&) const = default;

    // The first element inside this one (not deeper) of that name; nullptr when there is none.
    const XmlElement* child(std::string_view child_name) const
    {
        for (const auto& element : children) {
            if (element.name == child_name) {
                return &element;
            }
        }
        return nullptr;
    }

    // The value of the attribute of that name; "" when the element has none.
    std::string attribute(std::string_view attribute_name) const
    {
        for (const auto& [written, value] : attributes) {
            if (written == attribute_name) {
                return value;
            }
        }
        return {};
    }
};

// What a reader made of a document: its root element, or where it stopped being well-formed.
struct XmlRead
{
    std::optional<XmlElement> root; // nullopt with a problem
    std::optional<XmlProblem> problem;
};

// The program's files read back as XML documents (a page's import file before publishing it).
class XmlReader
{
public:
    virtual ~XmlReader() = default;
    // The document read whole by a strict reader. Prefixes are part of the names and need no declaration (an
    // import file written from a template of the user's may leave them undeclared); anything else that is not
    // well-formed XML, an empty document included, is the problem of the answer. Never throws.
    virtual XmlRead read(std::string_view document) const = 0;
};

} // namespace qf
