#pragma once

#include "core/ports/xml_check.h"

namespace qf {

// The well-formedness check on QXmlStreamReader, which stops at the first error with its line and
// column. The one reader of the check: nothing reads the file before it.
class QtXmlCheck final : public XmlCheck
{
public:
    std::optional<XmlProblem> first_problem(std::string_view document) const override;
};

} // namespace qf
