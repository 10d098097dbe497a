#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

// What the converter made of a text in a named encoding.
struct DecodedText
{
    // Whether the converter knows the encoding; nothing else is set when it does not.
    bool known_encoding = false;
    // The text as UTF-8, when every byte of it was valid in the encoding.
    std::optional<std::string> utf8;
    // Where the first byte that is not valid in the encoding stands, when `utf8` is empty.
    std::size_t first_bad_byte = 0;
};

// The system's character set converter: a file in an encoding its first line names (ISO-8859-15,
// Shift_JIS, KOI8-R ...) read into the program's UTF-8.
class TextDecoder
{
public:
    virtual ~TextDecoder() = default;
    // `bytes` read in `encoding`, a character set name as XML declarations and the IANA list give them,
    // letter case ignored. A name the converter does not know, or one holding anything but letters,
    // digits and "-", "_", ".", ":", is not known. A byte sequence that is not valid in the encoding, or
    // one cut at the end, leaves `utf8` empty and names where it starts. Never throws.
    virtual DecodedText to_utf8(std::string_view bytes, std::string_view encoding) const = 0;
};

} // namespace qf
