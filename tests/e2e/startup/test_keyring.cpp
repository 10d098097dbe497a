// The per-user key in a real Secret Service: gnome-keyring in a private D-Bus session that the test's
// wrapper (with_keyring.sh) starts. Skipped, saying why, only when no keyring could be started.

#include "adapters/keychain/keychain_key_store.h"
#include "adapters/qt/config_file_key_store.h"
#include "adapters/sodium/sodium_secret_protection.h"
#include "core/settings/per_user_key.h"

#include "support/temp_folder.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qf {
namespace {

namespace fs = std::filesystem;
using Revealed = SecretProtection::Revealed;

TEST(KeyringProtection, TheKeyLivesInTheSecretServiceAndOpensAfterARestart)
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        GTEST_SKIP() << "no D-Bus session: dbus-run-session and gnome-keyring-daemon could not be started";
    }
    // A service name of this run's own, so that runs never see each other's keys.
    const QString service = QStringLiteral("Quillforge-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainKeyStore probe(service, QStringLiteral("prefs-key"), 5000);
    if (probe.load_key().state == KeyLookup::State::Unavailable) {
        GTEST_SKIP() << "the Secret Service did not answer: gnome-keyring-daemon could not be started";
    }

    test::TempFolder config;
    std::string sealed;
    {
        KeychainKeyStore keyring(service, QStringLiteral("prefs-key"), 5000);
        ConfigFileKeyStore file(config / "quillforge");
        PerUserKeyStore keys(keyring, file);
        SodiumSecretProtection protection(keys);
        sealed = protection.protect("sk-keyring-secret");
        ASSERT_FALSE(sealed.empty());
        EXPECT_EQ(sealed.find("sk-keyring"), std::string::npos);
        EXPECT_FALSE(fs::exists(file.file())) << "with a keyring running no key file is written";
    }
    KeychainKeyStore keyring(service, QStringLiteral("prefs-key"), 5000);
    const KeyLookup stored = keyring.load_key();
    ASSERT_EQ(stored.state, KeyLookup::State::Found);
    EXPECT_EQ(stored.key.size(), 32u);

    ConfigFileKeyStore file(config / "quillforge");
    PerUserKeyStore keys(keyring, file);
    SodiumSecretProtection protection(keys);
    const Revealed opened = protection.reveal(sealed);
    EXPECT_EQ(opened.state, Revealed::State::Opened);
    EXPECT_EQ(opened.secret, "sk-keyring-secret");

    // Another user's keyring (another entry) does not open it.
    KeychainKeyStore other(service, QStringLiteral("someone-else"), 5000);
    ConfigFileKeyStore other_file(config / "other");
    PerUserKeyStore other_keys(other, other_file);
    SodiumSecretProtection other_protection(other_keys);
    ASSERT_FALSE(other_protection.protect("their key").empty());
    EXPECT_EQ(other_protection.reveal(sealed).state, Revealed::State::Failed);
}

} // namespace
} // namespace qf
