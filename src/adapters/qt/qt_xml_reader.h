#pragma once

#include "core/ports/xml_reader.h"

namespace qf {

// The XML reader on QXmlStreamReader, the reader of the well-formedness check, with its namespace
// processing off so that prefixes stay part of the names.
class QtXmlReader final : public XmlReader
{
public:
    XmlRead read(std::string_view document) const override;
};

} // namespace qf
