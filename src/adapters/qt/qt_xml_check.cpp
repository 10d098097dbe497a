/*
 * Reads a document through to its end or first XML error and reports that error's position and
 * text.
 */
#include "adapters/qt/qt_xml_check.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <string>

namespace qf {

std::optional<XmlProblem> QtXmlCheck::first_problem(std::string_view document) const
{
    // The bytes are not copied, so `document` must stay alive while the reader runs.
    const QByteArray bytes = QByteArray::fromRawData(document.data(), static_cast<qsizetype>(document.size()));
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (!reader.hasError()) {
        return std::nullopt;
    }
    return XmlProblem{reader.lineNumber(), reader.columnNumber(), reader.errorString().toStdString()};
}

} // namespace qf
