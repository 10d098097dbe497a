/*
 * Turns key=value lines into a map of addresses and answers lookups from it, with built-in
 * defaults for some keys. parse_record splits a line, and load trims both halves and keeps a pair
 * only when neither is empty. The named getters all go through value, and those that pass no
 * fallback give an empty string when nothing is set.
 */
#include "core/settings/addresses.h"

#include "core/files/line_file.h"
#include "core/text/strings.h"

namespace qf {

// Nothing is trimmed here, so callers trim both halves themselves. "k = a=b" gives the key "k "
// and the value " a=b".
std::optional<Record> parse_record(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return Record{std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))};
}

Addresses Addresses::load(const std::filesystem::path& file)
{
    Addresses addresses;
    const auto lines = read_lines(file);
    if (!lines) {
        return addresses;
    }
    for (const auto& line : *lines) {
        if (auto record = parse_record(line)) {
            const auto key = trim_blanks(record->key);
            const auto value = trim_blanks(record->value);
            // A blank value is dropped, not stored, so a later "key=" line does not undo an
            // earlier filled one. Of two filled lines with the same key the last wins.
            if (!key.empty() && !value.empty()) {
                addresses.m_values[std::string(key)] = std::string(value);
            }
        }
    }
    return addresses;
}

std::string Addresses::value(std::string_view key, std::string_view fallback) const
{
    const auto found = m_values.find(key);
    // load stores no empty value but set can, so emptiness is tested here as well.
    if (found == m_values.end() || found->second.empty()) {
        return std::string(fallback);
    }
    return found->second;
}

std::string Addresses::chat_app_address() const
{
    return value("chat-app-address", "https://chatgpt.com/");
}
std::string Addresses::product_image_host() const
{
    return value("product-image-host", "https://m.media-amazon.com");
}
std::string Addresses::completion_api_host() const
{
    return value("completion-api-host", "https://api.openai.com");
}
std::string Addresses::maker_home_page() const
{
    return value("maker-home-page");
}
std::string Addresses::maker_home_marker() const
{
    return value("maker-home-marker");
}
std::string Addresses::version_endpoint() const
{
    return value("version-endpoint");
}
std::string Addresses::updater_address() const
{
    return value("updater-address");
}
std::string Addresses::updater_signature_address() const
{
    return value("updater-signature-address");
}
std::string Addresses::maker_public_key() const
{
    return value("maker-public-key");
}
std::string Addresses::help_page() const
{
    return value("help-page", "https://quillforge.app/help");
}
std::string Addresses::contact_page() const
{
    return value("contact-page", "https://quillforge.app/contact");
}

} // namespace qf
