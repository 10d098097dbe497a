#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

// One record line: a key, "=" and a value. The key ends at the first "="; nullopt without one.
struct Record
{
    std::string key;
    std::string value;
};
std::optional<Record> parse_record(std::string_view line);

// The settings that are addresses but not fields of the window, from addresses.txt beside the
// program: one key=value line each. A missing file, key or empty value means the default.
class Addresses
{
public:
    // Reads the file; a missing or unreadable file leaves every address at its default.
    static Addresses load(const std::filesystem::path& file);

    std::string chat_app_address() const;
    std::string product_image_host() const;
    std::string completion_api_host() const;
    std::string maker_home_page() const;
    std::string maker_home_marker() const;
    std::string version_endpoint() const;
    std::string updater_address() const;
    std::string updater_signature_address() const;
    std::string maker_public_key() const;
    std::string help_page() const;
    std::string contact_page() const;

    // The value of `key`, or `fallback` when missing or empty.
    std::string value(std::string_view key, std::string_view fallback = {}) const;
    void set(const std::string& key, const std::string& value) { m_values[key] = value; }

private:
    std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace qf
