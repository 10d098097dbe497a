#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qf {

// Where a document stops being well-formed XML, as a strict reader reports it. Lines and columns
// count from 1.
struct XmlProblem
{
    long long line = 0;
    long long column = 0;
    std::string message;
};

// The well-formedness check of an import file before the user imports it.
class XmlCheck
{
public:
    virtual ~XmlCheck() = default;
    // nullopt when `document` is one well-formed XML document (prolog, one root element, every
    // prefix declared, no bare "&" or "<" in text); otherwise the first problem found. An empty
    // document is a problem. Only checks: nothing is validated against a schema. Never throws.
    virtual std::optional<XmlProblem> first_problem(std::string_view document) const = 0;
};

} // namespace qf
