// The API key's protection and the updater's signature on the real libsodium, with the key file on disk.

#include "adapters/qt/config_file_key_store.h"
#include "adapters/sodium/sodium_secret_protection.h"
#include "adapters/sodium/sodium_signature_check.h"

#include "core/files/line_file.h"
#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"
#include "support/temp_folder.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <gtest/gtest.h>

namespace qf {
namespace {

namespace fs = std::filesystem;
using Revealed = SecretProtection::Revealed;

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type that
// st_mode also holds. If stat fails, the expectation reports the path and the zeroed struct gives
// mode 0.
mode_t mode_of(const fs::path& path)
{
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(KeyFileProtection, SealsAndOpensAcrossARestart)
{
    test::TempFolder home;
    const fs::path folder = home / "config" / "quillforge";
    std::string sealed;
    {
        // The store and the protection live in this block, so both are gone before the second pair
        // below is made. The sealed text is declared outside and outlives them, as a saved setting
        // would.
        ConfigFileKeyStore file(folder);
        SodiumSecretProtection protection(file);
        sealed = protection.protect("sk-proj-0123456789abcdef");
        // rfind with position 0 tests for a prefix: it can match at the very start and nowhere
        // else.
        ASSERT_EQ(sealed.rfind(SodiumSecretProtection::Mark, 0), 0u);
        EXPECT_EQ(sealed.find("sk-proj"), std::string::npos);
        EXPECT_EQ(sealed.find('\n'), std::string::npos);
        // A fresh nonce every time: the same key never gives the same line twice.
        EXPECT_NE(protection.protect("sk-proj-0123456789abcdef"), sealed);
    }
    // The folder did not exist before, so these modes are the ones the store itself sets: the
    // owner alone may enter the folder and read the key file.
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "prefs-key"), 0600u);
    const auto key_file = read_file(folder / "prefs-key");
    ASSERT_TRUE(key_file);
    EXPECT_EQ(key_file->find("sk-proj"), std::string::npos);

    // New objects on the same folder stand for the restart. They share nothing with the first pair
    // but the key file, so opening the text shows that the key was read back from disk.
    ConfigFileKeyStore file(folder);
    SodiumSecretProtection protection(file);
    const Revealed opened = protection.reveal(sealed);
    EXPECT_EQ(opened.state, Revealed::State::Opened);
    EXPECT_EQ(opened.secret, "sk-proj-0123456789abcdef");
}

TEST(KeyFileProtection, AWidenedKeyFileIsNarrowedAgain)
{
    test::TempFolder home;
    ConfigFileKeyStore file(home / "quillforge");
    ASSERT_TRUE(file.store_key(std::string(32, 'k')));
    ::chmod(file.file().c_str(), 0644);
    // Loading does two things here: it finds the key and puts the mode back from 0644 to 0600.
    EXPECT_EQ(file.load_key().state, KeyLookup::State::Found);
    EXPECT_EQ(mode_of(file.file()), 0600u);
}

TEST(KeyFileProtection, TheDefaultFolderFollowsXdgConfigHome)
{
    test::TempFolder home;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer hold after setenv changes
    // the variable.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    EXPECT_EQ(ConfigFileKeyStore::default_folder(), home / "quillforge");
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was not set is removed again, since an empty one is not the same as none.
    if (before != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(KeyFileProtection, WhatCannotBeOpenedGivesNothing)
{
    test::TempFolder home;
    ConfigFileKeyStore mine(home / "me");
    SodiumSecretProtection protection(mine);
    const std::string sealed = protection.protect("sk-the-real-key");
    const std::string body = sealed.substr(std::string(SodiumSecretProtection::Mark).size());

    std::string flipped = sealed;
    // The replacement always differs from the character it replaces: an A becomes B, anything else
    // becomes A. Both are base64 letters, so the text still decodes and the failure has to come
    // from opening the box.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';

    ConfigFileKeyStore theirs(home / "someone-else");
    SodiumSecretProtection other_user(theirs);
    // Sealing something first gives the other user a key. The last case then fails because that
    // key is a different one, not because there is none.
    ASSERT_FALSE(other_user.protect("their own key").empty());

    struct Case
    {
        const char* name;
        // Each case names the protection that tries to open the text. It is a reference, so both
        // protections keep their own key store throughout the loop.
        SecretProtection& protection;
        std::string text;
    };
    const Case cases[] = {
        {"one character changed", protection, flipped},
        {"cut short", protection, sealed.substr(0, sealed.size() - 6)},
        {"mark only", protection, SodiumSecretProtection::Mark},
        {"not base64", protection, std::string(SodiumSecretProtection::Mark) + "!!!!" + body},
        {"another user's key", other_user, sealed},
    };
    for (const auto& c : cases) {
        const Revealed revealed = c.protection.reveal(c.text);
        EXPECT_EQ(revealed.state, Revealed::State::Failed) << c.name;
        // A failed opening hands out no text at all, not even the part that could be read.
        EXPECT_EQ(revealed.secret, "") << c.name;
    }
}

TEST(KeyFileProtection, ClearTextIsReportedAsSuchAndOpeningCreatesNoKey)
{
    test::TempFolder home;
    ConfigFileKeyStore file(home / "quillforge");
    SodiumSecretProtection protection(file);
    EXPECT_EQ(protection.reveal("sk-in-the-clear").state, Revealed::State::Clear);
    // The prefix makes this count as sealed text, so it is Failed and not Clear, although no key
    // exists yet.
    EXPECT_EQ(protection.reveal("qfbox1:AAAA").state, Revealed::State::Failed);
    EXPECT_FALSE(fs::exists(file.file())); // a key made now could not open anything sealed before
}

TEST(KeyFileProtection, NoKeyAnywhereMeansNothingIsSealed)
{
    test::FakeKeyStore nowhere(KeyLookup::State::Unavailable);
    // With the key neither readable nor storable, a sealed text could not be opened later. The
    // result is then empty, and the clear text is not handed back in its place.
    nowhere.accepts = false;
    SodiumSecretProtection protection(nowhere);
    EXPECT_EQ(protection.protect("sk-key"), "");
}

TEST(KeyFileProtection, AStoredValueOfTheWrongSizeIsReplaced)
{
    test::FakeKeyStore store(KeyLookup::State::Found, "short");
    SodiumSecretProtection protection(store);
    const std::string sealed = protection.protect("sk-key");
    ASSERT_FALSE(sealed.empty());
    // The five bytes of "short" cannot serve as a key, so protect puts a new one of 32 bytes into
    // the store. The reveal below works with that stored key.
    EXPECT_EQ(store.lookup.key.size(), 32u);
    EXPECT_EQ(protection.reveal(sealed).secret, "sk-key");
}

// Gives each test a fresh key pair and a valid signature over m_content. The tests then change one
// of content, signature or key at a time and expect the check to notice.
class UpdaterSignature : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on
        // failure, so a repeated call from another test is fine.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(m_public, m_secret);
        // The signature is written straight into the string, which must have its full size
        // beforehand. The null argument after it skips the length, which is fixed for a detached
        // signature.
        m_signature.resize(crypto_sign_BYTES);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(m_signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(m_content.data()), m_content.size(), m_secret);
    }
    static std::string base64(const std::string& bytes)
    {
        // The length from libsodium counts the closing zero byte: 32 bytes of key need 45, of
        // which 44 are text. The resize below takes that zero off, or it would stay as a character
        // of the string.
        std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.size() - 1);
        return text;
    }
    std::string public_key() const { return base64(std::string(reinterpret_cast<const char*>(m_public), 32)); }

    unsigned char m_public[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES]{};
    // The literal is split behind \x7f because the E that follows is a hex digit and would be read
    // into the escape. The first part is 20 bytes long and 5000 zero bytes follow, so a check that
    // stopped at a zero byte would miss most of the content.
    std::string m_content = std::string("\x7f"
                                        "ELF the new program",
                                        20) +
                            std::string(5000, '\0');
    std::string m_signature;
};

TEST_F(UpdaterSignature, OnlyTheMakersSignatureOfThisFileHolds)
{
    unsigned char other_public[crypto_sign_PUBLICKEYBYTES];
    unsigned char other_secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(other_public, other_secret);
    const std::string other_key = base64(std::string(reinterpret_cast<const char*>(other_public), 32));
    std::string changed = m_content;
    // Byte 100 lies among the zeros behind the 20 bytes of text, so the change is found only if
    // the whole content is checked by its length.
    changed[100] = 'x';
    std::string bad_signature = m_signature;
    // Flipping the lowest bit always gives another byte, whatever the random signature starts
    // with.
    bad_signature[0] = static_cast<char>(bad_signature[0] ^ 1);

    struct Case
    {
        const char* name;
        std::string content;
        std::string signature;
        std::string key;
        bool valid;
    };
    // A signature may come as its 64 raw bytes or as base64, and blanks or line ends around the
    // base64 text and the key are ignored. Whatever is neither form, such as 63 bytes or an html
    // page, has to give false without an exception, and so do an empty or malformed key.
    const Case cases[] = {
        {"raw signature", m_content, m_signature, public_key(), true},
        {"base64 signature with a line end", m_content, base64(m_signature) + "\r\n", public_key(), true},
        {"key with blanks", m_content, m_signature, " " + public_key() + "\n", true},
        {"changed file", changed, m_signature, public_key(), false},
        {"truncated file", m_content.substr(0, 1000), m_signature, public_key(), false},
        {"wrong signature", m_content, bad_signature, public_key(), false},
        {"truncated signature", m_content, m_signature.substr(0, 63), public_key(), false},
        {"truncated base64 signature", m_content, base64(m_signature).substr(0, 40), public_key(), false},
        {"no signature", m_content, "", public_key(), false},
        {"an html error page", m_content, "<html>404</html>", public_key(), false},
        {"another maker's key", m_content, m_signature, other_key, false},
        {"no key", m_content, m_signature, "", false},
        {"malformed key", m_content, m_signature, "not-a-key", false},
    };
    SodiumSignatureCheck check;
    for (const auto& c : cases) {
        EXPECT_EQ(check.verify(c.content, c.signature, c.key), c.valid) << c.name;
    }
}

} // namespace
} // namespace qf
