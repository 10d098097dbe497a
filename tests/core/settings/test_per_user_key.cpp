/*
 * Pins the order in which PerUserKeyStore uses its two stores: the first one passed, the keyring,
 * comes before the file, both for loading and for storing. The fakes hold a preset lookup and an
 * accept switch, so each test decides what the stores answer and then checks the combined result
 * or where the key ended up.
 */
#include "core/settings/per_user_key.h"

#include "fakes/fake_instance_lock.h"
#include "fakes/fake_key_store.h"
#include "fakes/fake_process_start.h"
#include "fakes/fake_secret_protection.h"
#include "fakes/fake_signature_check.h"
#include "fakes/fake_startup_window.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using State = KeyLookup::State;

TEST(PerUserKey, TheKeyringFirstThenTheFile)
{
    struct Case
    {
        const char* name;
        KeyLookup keyring;
        KeyLookup file;
        State state;
        const char* key;
    };
    // Whenever the keyring does not report Found, the expected result equals the file's own
    // lookup. So Unavailable with Absent gives Absent, and in these rows Unavailable comes out
    // only when neither store can be reached.
    const Case cases[] = {
        {"keyring holds it", {State::Found, "ring"}, {State::Found, "file"}, State::Found, "ring"},
        {"only the file holds it", {State::Absent, ""}, {State::Found, "file"}, State::Found, "file"},
        {"no keyring, file holds it", {State::Unavailable, ""}, {State::Found, "file"}, State::Found, "file"},
        {"neither holds one", {State::Absent, ""}, {State::Absent, ""}, State::Absent, ""},
        {"no keyring, no file yet", {State::Unavailable, ""}, {State::Absent, ""}, State::Absent, ""},
        {"nothing reachable", {State::Unavailable, ""}, {State::Unavailable, ""}, State::Unavailable, ""},
    };
    for (const auto& c : cases) {
        test::FakeKeyStore keyring(c.keyring.state, c.keyring.key);
        test::FakeKeyStore file(c.file.state, c.file.key);
        PerUserKeyStore store(keyring, file);
        const KeyLookup found = store.load_key();
        EXPECT_EQ(found.state, c.state) << c.name;
        EXPECT_EQ(found.key, c.key) << c.name;
    }
}

TEST(PerUserKey, ANewKeyGoesToTheKeyringElseTheFile)
{
    test::FakeKeyStore keyring;
    test::FakeKeyStore file;
    PerUserKeyStore store(keyring, file);
    ASSERT_TRUE(store.store_key("k1"));
    EXPECT_EQ(keyring.lookup.key, "k1");
    EXPECT_EQ(file.lookup.state, State::Absent);

    // The file is tried only once the keyring refuses; storing k1 above left it Absent.
    keyring.accepts = false;
    ASSERT_TRUE(store.store_key("k2"));
    EXPECT_EQ(file.lookup.key, "k2");

    file.accepts = false;
    EXPECT_FALSE(store.store_key("k3"));
}

} // namespace
} // namespace qf
