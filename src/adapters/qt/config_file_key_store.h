#pragma once

#include "core/ports/key_store.h"

#include <filesystem>

namespace qf {

// The per-user key in a file of the user's own: `folder`/prefs-key (the folder created 0700, the file
// 0600 from its creation on), holding the key as one base64 line.
class ConfigFileKeyStore final : public KeyStore
{
public:
    explicit ConfigFileKeyStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The user's configuration folder (XDG_CONFIG_HOME, else ~/.config) with "quillforge" below it.
    static std::filesystem::path default_folder();

    // A file whose content is not a key counts as absent, so that a new key replaces it.
    KeyLookup load_key() override;
    bool store_key(const std::string& key) override;
    std::string name() const override { return "key file"; }

    std::filesystem::path file() const { return m_folder / "prefs-key"; }

private:
    std::filesystem::path m_folder;
};

} // namespace qf
