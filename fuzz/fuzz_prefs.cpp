// prefs.txt through the real settings reader and writer. The first byte picks the shape of the input:
// even, the rest is a prefs.txt as found on disk, read at start-up and by Reset Prefs; odd, the rest is 23
// field texts (NUL-separated) that are saved and read back at start-up.
//
// Reading: each of the file's first 25 lines sets its field to the line without its first character
// (start-up skips lines 4 and 5), the API key line through the key protection; lines 24 and 25 set the
// back-end and "Continue build" by the digits they hold; fields past the end of the file keep their
// defaults. Saving and reading back gives every field its text again (but the two page counters), and
// current-page.txt the Post ID start text.

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/ports/secret_protection.h"
#include "core/run/activity_log.h"
#include "core/settings/preferences.h"
#include "core/text/encoding.h"
#include "core/text/number.h"
#include "core/text/strings.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "support/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr qf::controls::TextBox TextLines[] = {
    qf::controls::PriceLinkText,     qf::controls::SmallImageHeight,   qf::controls::BigImageHeight,
    qf::controls::PagesToBuild,      qf::controls::CurrentPage,        qf::controls::PostIdStart,
    qf::controls::AmazonCountry,     qf::controls::PromptH1Title,      qf::controls::PromptH1Paragraph,
    qf::controls::PromptH2Title,     qf::controls::PromptParagraph1,   qf::controls::PromptH3Title,
    qf::controls::PromptParagraph2,  qf::controls::PromptMiscSummary,  qf::controls::PromptProductSummary,
    qf::controls::PromptProductMake, qf::controls::PromptBestSummary,  qf::controls::GeneralSubject,
    qf::controls::ProductCount,      qf::controls::AmazonStartUrl,     qf::controls::ApiKey,
    qf::controls::WebsiteDomain,     qf::controls::WebsiteImagesFolder};
constexpr int ApiKeyLine = 21;

// A protection whose protected form is "sealed:" and the secret; "broken:" marks a text it cannot open.
class MarkedProtection final : public qf::SecretProtection
{
public:
    std::string protect(std::string_view secret) override { return "sealed:" + std::string(secret); }
    Revealed reveal(std::string_view text) override
    {
        if (text.rfind("sealed:", 0) == 0) {
            return {Revealed::State::Opened, std::string(text.substr(7))};
        }
        if (text.rfind("broken:", 0) == 0) {
            return {Revealed::State::Failed, {}};
        }
        return {Revealed::State::Clear, {}};
    }
};

std::string expected_key(const std::string& value)
{
    if (value.rfind("sealed:", 0) == 0) {
        return value.substr(7);
    }
    return value.rfind("broken:", 0) == 0 ? std::string() : value;
}

void check_reading(const std::string& content, bool at_startup)
{
    using qf::fuzz::require;
    const fs::path app_folder = qf::fuzz::fresh_work_folder();
    const fs::path file = app_folder / (at_startup ? "prefs.txt" : "prefs - default.txt");
    qf::fuzz::put_file(file, content);
    const std::vector<std::string> lines = qf::read_lines(file).value_or(std::vector<std::string>{});

    qf::test::FakeClock clock;
    qf::test::FakeForm form(clock);
    const qf::test::FakeForm defaults(clock);
    qf::ActivityLog log(form);
    MarkedProtection protection;
    qf::Preferences preferences(form, log, protection, app_folder);
    if (at_startup) {
        preferences.load_at_startup();
    } else {
        preferences.reset_prefs();
        // The fake form answers the question Yes.
        require(form.dialogs().size() == 2 && form.dialogs()[0].text == qf::Preferences::ResetQuestion &&
                    form.dialogs()[1].text == "Prefernces have been reset",
                "Reset Prefs asks first, and on Yes always says so");
    }

    for (int number = 1; number <= 23; ++number) {
        const qf::controls::TextBox control = TextLines[number - 1];
        const bool read =
            static_cast<std::size_t>(number) <= lines.size() && !(at_startup && (number == 4 || number == 5));
        if (!read) {
            require(form.text(control) == defaults.text(control), "a field not read keeps its default");
            continue;
        }
        const std::string& line = lines[static_cast<std::size_t>(number - 1)];
        const std::string value = line.empty() ? std::string() : line.substr(1);
        require(form.text(control) == (number == ApiKeyLine ? expected_key(value) : value),
                "a field reads its line without the prefix character");
    }
    if (lines.size() >= 24) {
        const std::string& line = lines[23];
        if (qf::contains(line, "2")) {
            require(form.checked(qf::controls::ChatGptFree) && !form.checked(qf::controls::ChatGptApi),
                    "a 2 on line 24 selects ChatGPT Free");
        } else if (qf::contains(line, "1")) {
            require(form.checked(qf::controls::ChatGptApi) && !form.checked(qf::controls::ChatGptFree),
                    "a 1 on line 24 selects ChatGPT API");
        }
    }
    if (lines.size() < 24 || (!qf::contains(lines[23], "1") && !qf::contains(lines[23], "2"))) {
        require(form.checked(qf::controls::ChatGptApi) == defaults.checked(qf::controls::ChatGptApi) &&
                    form.checked(qf::controls::ChatGptFree) == defaults.checked(qf::controls::ChatGptFree),
                "the back-end stays as it was without a digit for it");
    }
    const bool continue_default = defaults.checked(qf::controls::ContinueBuild);
    if (lines.size() >= 25) {
        const std::string& line = lines[24];
        const bool expected = qf::contains(line, "0") ? false : (qf::contains(line, "1") ? true : continue_default);
        require(form.checked(qf::controls::ContinueBuild) == expected,
                "line 25 sets Continue build by its digits, 0 last");
    } else {
        require(form.checked(qf::controls::ContinueBuild) == continue_default, "Continue build keeps its default");
    }
}

void check_round_trip(const std::vector<std::string>& texts, bool api, bool continue_build)
{
    using qf::fuzz::require;
    const fs::path app_folder = qf::fuzz::fresh_work_folder();
    qf::test::FakeClock clock;
    qf::test::FakeForm saved(clock);
    qf::ActivityLog saved_log(saved);
    MarkedProtection protection;
    for (std::size_t i = 0; i < std::size(TextLines); ++i) {
        saved.set_text(TextLines[i], texts[i]);
    }
    saved.set_checked(api ? qf::controls::ChatGptApi : qf::controls::ChatGptFree, true);
    saved.set_checked(qf::controls::ContinueBuild, continue_build);
    qf::Preferences(saved, saved_log, protection, app_folder).save_settings();

    qf::test::FakeForm loaded(clock);
    const qf::test::FakeForm defaults(clock);
    qf::ActivityLog loaded_log(loaded);
    qf::Preferences(loaded, loaded_log, protection, app_folder).load_at_startup();
    for (const qf::controls::TextBox control : TextLines) {
        const bool counter = control == qf::controls::PagesToBuild || control == qf::controls::CurrentPage;
        // Files are read as UTF-8: bytes that are not (an 8-bit code page) come back read as Windows-1252.
        // (Every field's line opens with its prefix character, so a byte order mark in a field is text.)
        const std::string expected = counter ? defaults.text(control) : qf::utf8_text(saved.text(control));
        require(loaded.text(control) == expected, "a saved field reads back as it was, in UTF-8");
    }
    require(loaded.checked(qf::controls::ChatGptApi) == api && loaded.checked(qf::controls::ChatGptFree) == !api,
            "the back-end reads back");
    require(loaded.checked(qf::controls::ContinueBuild) == continue_build, "Continue build reads back");
    require(qf::read_current_page(app_folder) == qf::leading_integer(saved.text(qf::controls::PostIdStart)),
            "current-page.txt records the Post ID start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest = qf::fuzz::as_text(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        check_reading(std::string(rest), (data[0] & 2) == 0);
        return 0;
    }
    // A field's text cannot hold a line break: the window's boxes are single lines.
    std::vector<std::string> texts = qf::fuzz::split_parts(rest, std::size(TextLines));
    for (auto& text : texts) {
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    }
    check_round_trip(texts, (data[0] & 2) != 0, (data[0] & 4) != 0);
    return 0;
}
