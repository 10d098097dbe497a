#include "adapters/qt/qt_xml_check.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qf {

namespace {

// A quick reading of the plain subset of XML that import files are written in: ASCII text, elements
// with quoted attributes, declared namespace prefixes, CDATA sections, comments, the five named
// entities and character references, and an XML declaration of version 1.0 in UTF-8. It answers only
// "surely well-formed" or "not sure": anything outside the subset, and every fault, is left to
// QXmlStreamReader, which names the first problem with its line and column. QXmlStreamReader copies
// the page character by character into UTF-16, which takes tens of milliseconds for a template that
// carries a site's older pages; this reading goes through it at the speed of memchr.
class PlainXmlReading
{
public:
    explicit PlainXmlReading(std::string_view document) : m_text(document) {}

    bool surely_well_formed()
    {
        if (!plain_characters() || !declaration()) {
            return false;
        }
        // Before the root element: blanks and comments only.
        for (;;) {
            skip_blanks();
            if (at_end()) {
                return false;
            }
            if (!m_text.substr(m_at).starts_with("<!--")) {
                break;
            }
            if (!comment()) {
                return false;
            }
        }
        if (!element_content()) {
            return false;
        }
        // After it: blanks and comments only, to the end.
        for (;;) {
            skip_blanks();
            if (at_end()) {
                return true;
            }
            if (!m_text.substr(m_at).starts_with("<!--") || !comment()) {
                return false;
            }
        }
    }

private:
    struct Prefix
    {
        std::string_view name;
        std::size_t depth;
    };

    static constexpr std::size_t MaxDepth = 1000;

    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

    bool at_end() const { return m_at >= m_text.size(); }
    char peek(std::size_t ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0'; }
    bool skip_blanks()
    {
        const std::size_t from = m_at;
        while (!at_end() && is_blank(m_text[m_at])) {
            ++m_at;
        }
        return m_at != from;
    }

    // Printable ASCII, tab, CR and LF only.
    bool plain_characters() const
    {
        bool plain = true;
        for (const char c : m_text) {
            const auto u = static_cast<unsigned char>(c);
            plain &= (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
        }
        return plain;
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two optional; none at all is fine.
    bool declaration()
    {
        if (!m_text.starts_with("<?xml") || m_text.size() < 6 || !is_blank(m_text[5])) {
            return true;
        }
        m_at = 5;
        const std::pair<std::string_view, std::vector<std::string_view>> fields[] = {
            {"version", {"1.0"}}, {"encoding", {"UTF-8", "utf-8"}}, {"standalone", {"yes", "no"}}};
        bool first = true;
        for (const auto& [field, allowed] : fields) {
            const std::size_t before = m_at;
            if (!skip_blanks() || !m_text.substr(m_at).starts_with(field)) {
                if (first) {
                    return false;
                }
                m_at = before;
                continue;
            }
            m_at += field.size();
            std::string_view value;
            if (!equals_and_value(value) || std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
                return false;
            }
            first = false;
        }
        skip_blanks();
        if (!m_text.substr(m_at).starts_with("?>")) {
            return false;
        }
        m_at += 2;
        return true;
    }

    // A comment at m_at ("<!--"): no "--" inside, and not ending in "-".
    bool comment()
    {
        const std::size_t body = m_at + 4;
        if (peek(4) == '-') {
            return false;
        }
        const std::size_t dashes = m_text.find("--", body);
        if (dashes == std::string_view::npos || dashes + 2 >= m_text.size() || m_text[dashes + 2] != '>') {
            return false;
        }
        m_at = dashes + 3;
        return true;
    }

    // An ASCII name with at most one colon, which stands between two non-empty parts.
    bool name(std::string_view& found)
    {
        const std::size_t from = m_at;
        if (!is_name_start(peek())) {
            return false;
        }
        while (is_name_char(peek())) {
            ++m_at;
        }
        if (peek() == ':') {
            ++m_at;
            if (!is_name_start(peek())) {
                return false;
            }
            while (is_name_char(peek())) {
                ++m_at;
            }
        }
        found = m_text.substr(from, m_at - from);
        return true;
    }

    // Text with "&" only in references to the five named entities or to characters.
    static bool references(std::string_view text)
    {
        for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
            const std::size_t semicolon = text.find(';', amp);
            if (semicolon == std::string_view::npos || semicolon - amp > 10) {
                return false;
            }
            const std::string_view ref = text.substr(amp + 1, semicolon - amp - 1);
            if (ref == "lt" || ref == "gt" || ref == "amp" || ref == "apos" || ref == "quot") {
                continue;
            }
            if (ref.size() < 2 || ref[0] != '#') {
                return false;
            }
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 6) {
                return false;
            }
            unsigned long code = 0;
            for (const char c : digits) {
                unsigned long digit = 0;
                if (c >= '0' && c <= '9') {
                    digit = static_cast<unsigned long>(c - '0');
                } else if (hex && c >= 'a' && c <= 'f') {
                    digit = static_cast<unsigned long>(c - 'a' + 10);
                } else if (hex && c >= 'A' && c <= 'F') {
                    digit = static_cast<unsigned long>(c - 'A' + 10);
                } else {
                    return false;
                }
                code = code * (hex ? 16 : 10) + digit;
            }
            if (!(code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF))) {
                return false;
            }
        }
        return true;
    }

    // S? "=" S? and a quoted value without "<", whose references are plain.
    bool equals_and_value(std::string_view& value)
    {
        skip_blanks();
        if (peek() != '=') {
            return false;
        }
        ++m_at;
        skip_blanks();
        const char quote = peek();
        if (quote != '"' && quote != '\'') {
            return false;
        }
        const std::size_t close = m_text.find(quote, m_at + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        value = m_text.substr(m_at + 1, close - m_at - 1);
        m_at = close + 1;
        return value.find('<') == std::string_view::npos && references(value);
    }

    bool declared(std::string_view prefix) const
    {
        return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const Prefix& p) { return p.name == prefix; });
    }

    static std::string_view prefix_of(std::string_view qualified)
    {
        const std::size_t colon = qualified.find(':');
        return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    }

    static std::string_view local_of(std::string_view qualified)
    {
        const std::size_t colon = qualified.find(':');
        return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }

    // A namespace name that QXmlStreamReader takes without a question: no reference, no line break or
    // tab that normalisation would change, none of the reserved namespaces.
    static bool plain_namespace(std::string_view uri)
    {
        return uri.find_first_of("&\t\r\n") == std::string_view::npos && uri.find("w3.org") == std::string_view::npos;
    }

    // A start tag at m_at ("<" and a name start); `closed` tells whether it ended in "/>".
    bool start_tag(bool& closed)
    {
        ++m_at;
        std::string_view element;
        if (!name(element)) {
            return false;
        }
        const std::size_t depth = m_open.size() + 1;
        m_attributes.clear();
        for (;;) {
            const bool blank = skip_blanks();
            if (peek() == '>' || (peek() == '/' && peek(1) == '>')) {
                closed = peek() == '/';
                m_at += closed ? 2 : 1;
                break;
            }
            std::string_view attribute;
            std::string_view value;
            if (!blank || !name(attribute) || !equals_and_value(value)) {
                return false;
            }
            const std::string_view local = local_of(attribute);
            if (std::find_if(m_attributes.begin(), m_attributes.end(),
                             [&](std::string_view a) { return local_of(a) == local; }) != m_attributes.end()) {
                return false;
            }
            m_attributes.push_back(attribute);
            if (attribute == "xmlns") {
                if (!plain_namespace(value)) {
                    return false;
                }
            } else if (prefix_of(attribute) == "xmlns") {
                if (value.empty() || !plain_namespace(value) || local == "xml" || local == "xmlns") {
                    return false;
                }
                m_prefixes.push_back({local, depth});
            }
        }
        const auto prefix_known = [&](std::string_view qualified) {
            const std::string_view prefix = prefix_of(qualified);
            return prefix.empty() || (prefix != "xml" && prefix != "xmlns" && declared(prefix));
        };
        if (!prefix_known(element)) {
            return false;
        }
        for (const std::string_view attribute : m_attributes) {
            if (prefix_of(attribute) != "xmlns" && !prefix_known(attribute)) {
                return false;
            }
        }
        m_open.push_back(element);
        if (closed) {
            close_element();
        }
        return true;
    }

    void close_element()
    {
        const std::size_t depth = m_open.size();
        while (!m_prefixes.empty() && m_prefixes.back().depth >= depth) {
            m_prefixes.pop_back();
        }
        m_open.pop_back();
    }

    // The root element at m_at, everything in it and its end tag.
    bool element_content()
    {
        bool closed = false;
        if (peek() != '<' || !is_name_start(peek(1)) || !start_tag(closed)) {
            return false;
        }
        while (!m_open.empty()) {
            const std::size_t tag = m_text.find('<', m_at);
            if (tag == std::string_view::npos) {
                return false;
            }
            const std::string_view text = m_text.substr(m_at, tag - m_at);
            if (text.find("]]>") != std::string_view::npos || !references(text)) {
                return false;
            }
            m_at = tag;
            const std::string_view rest = m_text.substr(m_at);
            if (rest.starts_with("<![CDATA[")) {
                const std::size_t end = m_text.find("]]>", m_at + 9);
                if (end == std::string_view::npos) {
                    return false;
                }
                m_at = end + 3;
            } else if (rest.starts_with("<!--")) {
                if (!comment()) {
                    return false;
                }
            } else if (rest.starts_with("</")) {
                m_at += 2;
                std::string_view element;
                if (!name(element) || element != m_open.back()) {
                    return false;
                }
                skip_blanks();
                if (peek() != '>') {
                    return false;
                }
                ++m_at;
                close_element();
            } else if (is_name_start(peek(1)) && m_open.size() < MaxDepth) {
                if (!start_tag(closed)) {
                    return false;
                }
            } else {
                return false;
            }
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::vector<std::string_view> m_open;
    std::vector<Prefix> m_prefixes;
    std::vector<std::string_view> m_attributes;
};

} // namespace

std::optional<XmlProblem> QtXmlCheck::first_problem(std::string_view document) const
{
    if (PlainXmlReading(document).surely_well_formed()) {
        return std::nullopt;
    }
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
