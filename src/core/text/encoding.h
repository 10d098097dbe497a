#pragma once

#include <string>
#include <string_view>

namespace qf {

// Texts inside the program are UTF-8. These helpers take in what comes from outside: files written
// by other programs in an 8-bit code page, and code points named by markup.

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_utf8(std::string_view bytes);

// Appends code point `code` as UTF-8; a surrogate, zero or a value above U+10FFFF becomes U+FFFD.
void append_utf8(std::string& text, char32_t code);

// The code point of one Windows-1252 byte: 0x80 to 0x9F are its letters (0x80 the euro sign, 0x96 the en
// dash); the five it leaves undefined stand for the control code of the same number, as browsers read them.
char32_t windows_1252_code(unsigned char byte);

// `bytes` read as Windows-1252 (the Western code page of Windows), as UTF-8.
std::string windows_1252_to_utf8(std::string_view bytes);

// A text from outside: `bytes` as they are when they are UTF-8, otherwise read as Windows-1252, so that
// a file saved in the old 8-bit code page keeps its letters instead of losing them.
std::string utf8_text(std::string_view bytes);

// The byte order mark that some editors put at the start of a UTF-8 file.
inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

} // namespace qf
