#pragma once

#include "core/ports/xml_check.h"

namespace qf {

// The well-formedness check on QXmlStreamReader, which stops at the first error with its line and
// column. A page in the plain subset of XML that import files use is first read quickly on its own;
// only a page outside that subset, or one with a fault, is given to QXmlStreamReader.
class QtXmlCheck final : public XmlCheck
{
public:
    std::optional<XmlProblem> first_problem(std::string_view document) const override;
};

} // namespace qf
