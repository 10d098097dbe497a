/*
 * Test doubles for the interfaces through which start-up, preferences and key lookup reach the
 * system. Public members let a test choose an answer, such as a refusal, and record what the code
 * under test asked for, in call order. They touch no real window, lock or process; only the
 * process double looks at the disk, to read a program's permissions.
 */
#pragma once

#include "ports/browser.h"
#include "ports/instance_lock.h"
#include "ports/key_store.h"
#include "ports/process_start.h"
#include "ports/secret_protection.h"
#include "ports/signature_check.h"
#include "ports/startup_window.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qf::test {

// Seals by reversing the text behind a mark, under a "user" name: another user's seal does not open.
class FakeProtection final : public SecretProtection
{
public:
    explicit FakeProtection(std::string user = "me") : m_user(std::move(user)) {}

    std::string protect(std::string_view secret) override
    {
        // Counted before the broken check, so failed attempts are included.
        ++protects;
        if (broken) {
            return {};
        }
        // For user "me", "open-key" becomes "SEALED:me:yek-nepo".
        return "SEALED:" + m_user + ":" + std::string(secret.rbegin(), secret.rend());
    }
    Revealed reveal(std::string_view text) override
    {
        const std::string prefix = "SEALED:" + m_user + ":";
        // Seven is the length of "SEALED:". A shorter text is simply compared as it is and counts
        // as Clear; the caller then has to use its own text, since the one returned is empty.
        if (text.substr(0, 7) != "SEALED:") {
            return {Revealed::State::Clear, {}};
        }
        // The mark is there but the user differs, or the text breaks off early: the result is a
        // default Revealed, neither Clear nor Opened.
        if (text.substr(0, prefix.size()) != prefix) {
            return {};
        }
        const std::string_view body = text.substr(prefix.size());
        return {Revealed::State::Opened, std::string(body.rbegin(), body.rend())};
    }

    bool broken = false;
    int protects = 0;

private:
    std::string m_user;
};

class FakeKeyStore final : public KeyStore
{
public:
    explicit FakeKeyStore(KeyLookup::State state = KeyLookup::State::Absent, std::string key = {})
        : lookup{state, std::move(key)}
    {
    }
    KeyLookup load_key() override { return lookup; }
    bool store_key(const std::string& key) override
    {
        // A refusal leaves the earlier lookup as it was.
        if (!accepts) {
            return false;
        }
        lookup = {KeyLookup::State::Found, key};
        return true;
    }
    std::string name() const override { return "fake"; }

    KeyLookup lookup;
    bool accepts = true;
};

class FakeWindow final : public StartupWindow
{
public:
    // The pointer is kept, not owned, so the browser must outlive the window. A null pointer plays
    // a browser that could not be created.
    explicit FakeWindow(Browser* browser) : m_browser(browser) {}

    void show_main_window() override { events.push_back("show"); }
    void hide_main_window() override { events.push_back("hide"); }
    void set_caption(const std::string& text) override
    {
        caption = text;
        events.push_back("caption");
    }
    Browser* create_browser() override
    {
        events.push_back("create_browser");
        return m_browser;
    }
    ScreenSize screen_size() const override { return {1920, 1080}; }
    void show_upgrade_window() override { events.push_back("show Form2"); }

    std::string caption;
    std::vector<std::string> events;

private:
    Browser* m_browser;
};

class FakeProcesses final : public ProcessStart
{
public:
    struct Start
    {
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::filesystem::path working_folder;
        bool executable = false; // the program file could be run when it was started
    };
    bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& working_folder) override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // The left side of && runs first, so ec is filled before it is read; a failed status call
        // gives false.
        const bool executable =
            (fs::status(program, ec).permissions() & fs::perms::owner_exec) != fs::perms::none && !ec;
        // Recorded before the callback, which can therefore already find it in starts. The
        // reference it receives is valid only until starts grows again.
        starts.push_back({program, arguments, working_folder, executable});
        if (on_start) {
            on_start(starts.back());
        }
        return true;
    }
    std::vector<Start> starts;
    std::function<void(const Start&)> on_start;
};

class FakeLock final : public InstanceLock
{
public:
    bool acquire(const std::filesystem::path&, const std::string& name) override
    {
        // A refused attempt is recorded too.
        names.push_back(name);
        return free;
    }
    bool free = true;
    std::vector<std::string> names;
};

// Accepts exactly one signature text for one content.
class FakeSignatures final : public SignatureCheck
{
public:
    bool verify(std::string_view content, std::string_view signature, std::string_view key) override
    {
        // The content "abc" needs exactly "signed:abc"; a shortened signature or another key
        // fails.
        return key == good_key && signature == "signed:" + std::string(content);
    }
    std::string good_key = "maker-key";
};

} // namespace qf::test
