#include "adapters/iconv/iconv_text_decoder.h"

#include <cerrno>
#include <iconv.h>

#include <algorithm>
#include <vector>

namespace qf {

namespace {

// A character set name as the declarations write them. Anything else (iconv's "//IGNORE" or
// "//TRANSLIT" suffixes among them) would change how the converter reads, so it is no name.
bool plain_name(std::string_view name)
{
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':';
    });
}

// Closes the converter on every way out.
class Converter
{
public:
    explicit Converter(const std::string& from) : m_cd(iconv_open("UTF-8", from.c_str())) {}
    ~Converter()
    {
        if (opened()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool opened() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

DecodedText IconvTextDecoder::to_utf8(std::string_view bytes, std::string_view encoding) const
{
    DecodedText decoded;
    if (!plain_name(encoding)) {
        return decoded;
    }
    const Converter converter{std::string(encoding)};
    if (!converter.opened()) {
        return decoded;
    }
    decoded.known_encoding = true;

    std::string out;
    std::vector<char> chunk(4096);
    // iconv takes a non-const input pointer on some platforms; it only reads through it.
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    std::size_t in_left = input.size();
    bool flushed = false;
    while (!flushed) {
        char* to = chunk.data();
        std::size_t to_left = chunk.size();
        // Once the input is read, a last call writes what a stateful encoding still holds back.
        const bool flushing = in_left == 0;
        const std::size_t result = flushing ? iconv(converter.get(), nullptr, nullptr, &to, &to_left)
                                            : iconv(converter.get(), &in, &in_left, &to, &to_left);
        out.append(chunk.data(), chunk.size() - to_left);
        if (result != static_cast<std::size_t>(-1)) {
            flushed = flushing;
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ: a sequence that is not valid in the encoding; EINVAL: one cut at the end.
        decoded.first_bad_byte = static_cast<std::size_t>(in - input.data());
        return decoded;
    }
    decoded.utf8 = std::move(out);
    return decoded;
}

} // namespace qf
