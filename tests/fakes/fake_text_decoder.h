#pragma once

#include "core/ports/text_decoder.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace qf::test {

// The system's converter for the one encoding beside UTF-8 and the Western code page that the tests use:
// ISO-8859-15 (Latin-9), in which every byte is a character, read exactly as iconv reads it. Every other
// name is unknown, as iconv answers for a name it does not have.
class FakeTextDecoder final : public TextDecoder
{
public:
    DecodedText to_utf8(std::string_view bytes, std::string_view encoding) const override
    {
        DecodedText decoded;
        const std::string name = lower_ascii(encoding);
        if (name != "iso-8859-15" && name != "iso_8859-15" && name != "latin-9" && name != "latin9") {
            return decoded;
        }
        decoded.known_encoding = true;
        std::string text;
        for (const char byte : bytes) {
            const auto b = static_cast<unsigned char>(byte);
            // Latin-1 but for eight places, the euro sign among them.
            char32_t code = b;
            switch (b) {
            case 0xA4:
                code = 0x20AC;
                break;
            case 0xA6:
                code = 0x0160;
                break;
            case 0xA8:
                code = 0x0161;
                break;
            case 0xB4:
                code = 0x017D;
                break;
            case 0xB8:
                code = 0x017E;
                break;
            case 0xBC:
                code = 0x0152;
                break;
            case 0xBD:
                code = 0x0153;
                break;
            case 0xBE:
                code = 0x0178;
                break;
            default:
                break;
            }
            if (code == 0) {
                text += '\0';
            } else {
                append_utf8(text, code);
            }
        }
        decoded.utf8 = std::move(text);
        return decoded;
    }
};

} // namespace qf::test
