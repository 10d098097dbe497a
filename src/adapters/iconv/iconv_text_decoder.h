#pragma once

#include "core/ports/text_decoder.h"

namespace qf {

// The C library's iconv, which every target has (glibc on Linux, the MinGW runtime's libiconv on Windows).
class IconvTextDecoder final : public TextDecoder
{
public:
    DecodedText to_utf8(std::string_view bytes, std::string_view encoding) const override;
};

} // namespace qf
