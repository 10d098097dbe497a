#include "core/assembly/template_text.h"

#include "core/ports/text_decoder.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace qf {

namespace {

// Where the encoding's name stands in the XML declaration that opens `text` (after a byte order mark at
// most): <?xml version="1.0" encoding="..."?>; nullopt without one.
std::optional<std::pair<std::size_t, std::size_t>> declared_encoding(std::string_view text)
{
    const std::size_t from = text.starts_with(Utf8Bom) ? Utf8Bom.size() : 0;
    if (text.compare(from, 5, "<?xml") != 0) {
        return std::nullopt;
    }
    const auto close = text.find("?>", from);
    const auto name = text.find("encoding", from);
    if (close == std::string_view::npos || name == std::string_view::npos || name > close) {
        return std::nullopt;
    }
    const auto quote = text.find_first_of("\"'", name);
    if (quote == std::string_view::npos || quote > close) {
        return std::nullopt;
    }
    const auto end = text.find(text[quote], quote + 1);
    if (end == std::string_view::npos || end > close) {
        return std::nullopt;
    }
    return std::make_pair(quote + 1, end - quote - 1);
}

// The names under which a template may declare the Western code page that the old editors saved in.
bool western_code_page(std::string_view lower)
{
    static constexpr std::string_view Names[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso_8859-1",
                                                 "iso8859-1",    "latin1", "latin-1",  "us-ascii",   "ascii"};
    return std::find(std::begin(Names), std::end(Names), lower) != std::end(Names);
}

// The line (from 1) that byte `at` stands on.
std::size_t line_of(std::string_view text, std::size_t at)
{
    return 1 + static_cast<std::size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n'));
}

// The first line that is not UTF-8 (a sequence of it never holds a line feed); 0 when every line is.
std::size_t first_line_not_utf8(std::string_view text)
{
    std::size_t line = 1;
    for (std::size_t start = 0; start <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!is_utf8(text.substr(start, end - start))) {
            return line;
        }
        start = end + 1;
    }
    return 0;
}

} // namespace

TemplateText read_template_text(std::string bytes, const TextDecoder& decoder, std::string_view file_name)
{
    TemplateText read;
    const std::string name(file_name);
    const auto declaration = declared_encoding(bytes);
    const std::string encoding = declaration ? bytes.substr(declaration->first, declaration->second) : std::string();
    const std::string lower = lower_ascii(encoding);
    if (!declaration || lower == "utf-8" || lower == "utf8") {
        if (const std::size_t line = first_line_not_utf8(bytes); line != 0) {
            read.problem = name + (declaration ? " says it is UTF-8, but" : " is not UTF-8 and names no encoding:") +
                           " line " + std::to_string(line) +
                           " holds bytes that are not UTF-8. Save it as UTF-8, or name the encoding it is in on its "
                           "first line, such as <?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>.";
            return read;
        }
        read.text = std::move(bytes);
        return read;
    }
    if (western_code_page(lower)) {
        read.text = windows_1252_to_utf8(bytes);
    } else {
        DecodedText decoded = decoder.to_utf8(bytes, encoding);
        if (!decoded.known_encoding) {
            read.problem = name + " names the encoding " + encoding +
                           ", which this system cannot read. Save it as UTF-8, or in an encoding the system knows.";
            return read;
        }
        if (!decoded.utf8) {
            read.problem = name + " names the encoding " + encoding + ", but line " +
                           std::to_string(line_of(bytes, decoded.first_bad_byte)) + " holds bytes that are not " +
                           encoding + ". Save it in the encoding it names, or as UTF-8.";
            return read;
        }
        read.text = std::move(*decoded.utf8);
    }
    // The pages are UTF-8 and say so.
    if (const auto converted = declared_encoding(read.text)) {
        read.text.replace(converted->first, converted->second, "UTF-8");
    }
    read.declared = encoding;
    return read;
}

} // namespace qf
