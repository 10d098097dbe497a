#pragma once

// The template file's text and its encoding.

#include <string>
#include <string_view>

namespace qf {

class TextDecoder;

// The template as the pages are made from it.
struct TemplateText
{
    std::string text;     // UTF-8, its XML declaration (if any) naming UTF-8; empty when refused
    std::string declared; // the encoding its declaration named, when that was another than UTF-8
    std::string problem;  // why the template cannot be used, naming the file; empty when it can
};

// The template file's bytes as UTF-8, the encoding of every import file, so that every character of the
// template and of the values put in it reaches the page. A template read in the encoding its XML
// declaration names: UTF-8, Windows-1252 for the Western names of it (windows-1252, ISO-8859-1, latin1,
// US-ASCII: the browsers' reading), any other through `decoder`; the declaration is then made to name
// UTF-8. A template that names no encoding must be UTF-8. A template that is not valid in its encoding,
// or names one that cannot be read, is refused: the problem names the file and the first line that does
// not read, or the encoding. `file_name` is the name the problem gives the file.
TemplateText read_template_text(std::string bytes, const TextDecoder& decoder, std::string_view file_name);

} // namespace qf
