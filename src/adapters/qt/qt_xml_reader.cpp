/*
 * Builds a tree of elements from an XML text in one pass over the stream reader's tokens. A start
 * tag pushes an element on a stack, text goes to the innermost one, and an end tag moves the
 * finished element into its parent, or into the result when it was the outermost. An error
 * anywhere discards the tree and returns a position and message instead.
 */
#include "adapters/qt/qt_xml_reader.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace qf {

XmlRead QtXmlReader::read(std::string_view document) const
{
    // No copy is made, so the caller's bytes must stay alive and unchanged until the loop ends.
    const QByteArray bytes = QByteArray::fromRawData(document.data(), static_cast<qsizetype>(document.size()));
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    XmlRead result;
    // The elements open at this point of the document, outermost first.
    std::vector<XmlElement> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlElement element;
            element.name = reader.qualifiedName().toString().toStdString();
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : attributes) {
                element.attributes.emplace_back(attribute.qualifiedName().toString().toStdString(),
                                                attribute.value().toString().toStdString());
            }
            open.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                // Appended because text can come in pieces: "x", a child element, then "y" leaves
                // "xy" here, without the child's place in it.
                open.back().text += reader.text().toString().toStdString();
            }
            break;
        case QXmlStreamReader::EndElement: {
            if (open.empty()) {
                break; // the reader reports an end without a start as an error
            }
            XmlElement element = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                result.root = std::move(element);
            } else {
                open.back().children.push_back(std::move(element));
            }
            break;
        }
        default:
            break;
        }
    }
    // Tested before the root, which may already be set when an error follows its end tag.
    if (reader.hasError()) {
        return XmlRead{std::nullopt,
                       XmlProblem{reader.lineNumber(), reader.columnNumber(), reader.errorString().toStdString()}};
    }
    if (!result.root) {
        return XmlRead{std::nullopt, XmlProblem{reader.lineNumber(), reader.columnNumber(), "no root element"}};
    }
    return result;
}

} // namespace qf
