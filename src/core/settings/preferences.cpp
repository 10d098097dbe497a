#include "core/settings/preferences.h"

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/form.h"
#include "core/ports/secret_protection.h"
#include "core/run/activity_log.h"
#include "core/text/number.h"
#include "core/text/strings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qf {

namespace {

constexpr const char* PrefsFile = files::Prefs;
constexpr const char* DefaultsFile = files::DefaultPrefs;
constexpr int ApiKeyLine = 21;
constexpr int ChatBackEndLine = 24;
constexpr int ContinueBuildLine = 25;

// A line of the settings file: the value behind its "-". Built by appending, which GCC 12 at -O3 does not
// take for an overlapping copy as it does "-" + value.
std::string setting_line(std::string_view value)
{
    std::string line = "-";
    line += value;
    return line;
}

} // namespace

void Preferences::save_settings()
{
    write_settings();
}

bool Preferences::write_settings()
{
    bool written = write_fields();
    // current-page.txt keeps the Post ID start text as the user typed it, not its number.
    if (!write_current_page(m_app_folder, "0", m_form.text(controls::PostIdStart))) {
        m_log.lp1("Could not save " + (m_app_folder / files::CurrentPage).string());
        written = false;
    }
    return written;
}

bool Preferences::save_fields()
{
    if (!write_fields()) {
        return false;
    }
    m_log.lp1("The settings fields were saved in " + (m_app_folder / PrefsFile).string());
    return true;
}

bool Preferences::write_fields()
{
    bool written = true;
    std::vector<std::string> lines;
    lines.reserve(LineCount);
    for (int number = 1; number <= static_cast<int>(PrefsTextLines.size()); ++number) {
        if (number == ApiKeyLine) {
            lines.push_back(setting_line(api_key_line_value()));
        } else {
            lines.push_back(setting_line(m_form.text(PrefsTextLines[static_cast<std::size_t>(number - 1)])));
        }
    }
    lines.push_back(m_form.checked(controls::ChatGptApi) ? "-1" : "-2");
    lines.push_back(m_form.checked(controls::ContinueBuild) ? "-1" : "-0");
    if (!write_lines(m_app_folder / PrefsFile, lines)) {
        m_log.lp1("Could not save " + (m_app_folder / PrefsFile).string());
        written = false;
    }

    if (m_extra != ExtraSettings{} || std::filesystem::exists(m_app_folder / files::ExtraSettings)) {
        written = save_extra_settings() && written;
    }
    return written;
}

void Preferences::save_prefs()
{
    m_form.lock_all_buttons();
    if (write_settings()) {
        m_log.lp1("Prefs saved in " + (m_app_folder / PrefsFile).string() + ", Post ID start " +
                  m_form.text(controls::PostIdStart) + " in " + files::CurrentPage);
    }
    m_form.delay(50);
    m_form.unlock_all_buttons();
}

void Preferences::reset_prefs()
{
    // One click would otherwise wipe the key, the store, the subject and the prompts.
    if (!m_form.ask_yes_no(ResetQuestion)) {
        m_log.lp1("Reset Prefs: nothing was changed");
        return;
    }
    apply_file(m_app_folder / DefaultsFile, false);
    // The default post id would offer ids that pages of earlier runs carry already.
    if (const auto recorded = recorded_post_id(m_app_folder);
        recorded && leading_integer(m_form.text(controls::PostIdStart)) < *recorded) {
        m_form.set_text(controls::PostIdStart, std::to_string(*recorded));
        m_log.lp1("Reset Prefs: Post ID start stays at " + std::to_string(*recorded) + ", the id of the last page in " +
                  files::CurrentPage);
    }
    m_form.message_box("Prefernces have been reset");
}

void Preferences::load_at_startup()
{
    apply_file(m_app_folder / PrefsFile, true);
    ExtraSettingsRead read = read_extra_settings(m_app_folder / files::ExtraSettings, m_protection);
    m_extra = std::move(read.settings);
    for (const auto& problem : read.problems) {
        m_log.lp1(problem);
    }
}

bool Preferences::save_extra_settings()
{
    const auto file = m_app_folder / files::ExtraSettings;
    const ExtraSettingsWrite written = write_extra_settings(file, m_extra, m_protection);
    for (const auto& problem : written.problems) {
        m_log.lp1(problem);
    }
    if (!written.written) {
        m_log.lp1("Could not save " + file.string());
    }
    return written.written;
}

void Preferences::apply_file(const std::filesystem::path& file, bool at_startup)
{
    const auto lines = read_lines(file);
    if (!lines) {
        return;
    }
    // A short file ends the reading at its last line: the fields after it keep what they hold.
    const int available = static_cast<int>(std::min<std::size_t>(lines->size(), LineCount));
    for (int number = 1; number <= available; ++number) {
        if (at_startup && (number == 4 || number == 5)) {
            continue; // pages to build and the page counter start afresh with every start
        }
        apply_line(number, (*lines)[static_cast<std::size_t>(number - 1)]);
    }
}

void Preferences::apply_line(int number, const std::string& line)
{
    if (number == ChatBackEndLine) {
        // The whole line is searched, prefix included; "2" wins over "1" when both are there.
        if (contains(line, "1")) {
            m_form.set_checked(controls::ChatGptApi, true);
        }
        if (contains(line, "2")) {
            m_form.set_checked(controls::ChatGptFree, true);
        }
        return;
    }
    if (number == ContinueBuildLine) {
        if (contains(line, "1")) {
            m_form.set_checked(controls::ContinueBuild, true);
        }
        if (contains(line, "0")) {
            m_form.set_checked(controls::ContinueBuild, false);
        }
        return;
    }
    // Whatever the first character is, it is the prefix.
    const std::string value = line.empty() ? std::string() : line.substr(1);
    const controls::TextBox control = PrefsTextLines[static_cast<std::size_t>(number - 1)];
    m_form.set_text(control, number == ApiKeyLine ? api_key_from(value) : value);
}

std::string Preferences::api_key_line_value()
{
    const std::string key = m_form.text(controls::ApiKey);
    if (key.empty()) {
        return {};
    }
    std::string protected_text = m_protection.protect(key);
    if (protected_text.empty()) {
        // Never the key in the clear: the line stays empty and the user is told why.
        m_log.lp1("The API key could not be protected and was not saved");
    }
    return protected_text;
}

std::string Preferences::api_key_from(const std::string& value)
{
    if (value.empty()) {
        return {};
    }
    SecretProtection::Revealed revealed = m_protection.reveal(value);
    switch (revealed.state) {
    case SecretProtection::Revealed::State::Clear:
        return value; // an older file with the key in the clear; the next save protects it
    case SecretProtection::Revealed::State::Opened:
        return std::move(revealed.secret);
    case SecretProtection::Revealed::State::Failed:
        break;
    }
    m_log.lp1("The saved API key could not be read for this user; please enter it again");
    return {};
}

} // namespace qf
