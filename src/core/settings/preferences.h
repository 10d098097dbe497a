#pragma once

#include "core/ports/controls.h"
#include "core/run/run_steps.h"
#include "core/settings/extra_settings.h"

#include <array>
#include <filesystem>
#include <string>

namespace qf {

class ActivityLog;
class Form;
class SecretProtection;

// The text box behind each of lines 1 to 23 of prefs.txt, in file order.
inline constexpr std::array<controls::TextBox, 23> PrefsTextLines{
    controls::PriceLinkText,     controls::SmallImageHeight,    controls::BigImageHeight,
    controls::PagesToBuild,      controls::CurrentPage,         controls::PostIdStart,
    controls::AmazonCountry,     controls::PromptH1Title,       controls::PromptH1Paragraph,
    controls::PromptH2Title,     controls::PromptParagraph1,    controls::PromptH3Title,
    controls::PromptParagraph2,  controls::PromptMiscSummary,   controls::PromptProductSummary,
    controls::PromptProductMake, controls::PromptBestSummary,   controls::GeneralSubject,
    controls::ProductCount,      controls::AmazonStartUrl,      controls::ApiKey,
    controls::WebsiteDomain,     controls::WebsiteImagesFolder,
};

// prefs.txt and "prefs - default.txt": 25 CR LF lines, one field each, every line a prefix
// character ("-" when written) and the field's text. Line 21 holds the API key protected for the
// current user; line 24 is the chat back-end and line 25 "Continue build", read by the digits they hold.
class Preferences final : public SettingsSave
{
public:
    Preferences(Form& form, ActivityLog& log, SecretProtection& protection, std::filesystem::path app_folder)
        : m_form(form), m_log(log), m_protection(protection), m_app_folder(std::move(app_folder))
    {
    }

    // The settings save: rewrites prefs.txt from the window and current-page.txt as "0" and the
    // Post ID start text. Touches no button. A file that cannot be written is left as it was.
    void save_settings() override;

    // prefs.txt (and settings.txt) from the window, without current-page.txt, whose post id belongs to the
    // run going on; the log says so. For the moment a chat service gives up: the fields are kept whatever
    // the user does next. False when a file could not be written (the log has said which).
    bool save_fields();

    // Save Prefs: the settings save with the command buttons locked, then a short wait; the log says what
    // was saved.
    void save_prefs();

    // Reset Prefs: asks first (ResetQuestion, Yes/No); on Yes fills every one of the 25 fields from
    // "prefs - default.txt" up to its first missing line, keeps Post ID start at least at the id
    // current-page.txt records, then says "Prefernces have been reset" (also when the file is missing).
    // Writes nothing.
    void reset_prefs();
    static constexpr const char* ResetQuestion =
        "Reset Prefs puts the defaults of \"prefs - default.txt\" into every field: the API key, the store, the "
        "subject and the prompts are replaced (nothing is saved until Save Prefs). Reset the fields?";

    // Start-up: fills the fields from prefs.txt up to its first missing line, skipping lines 4 and 5.
    // Without prefs.txt every field keeps its default.
    void load_at_startup();

    // The settings beyond the 25 lines (settings.txt), read at start-up. The settings save writes them
    // too, once the file exists or any of them differs from its default: untouched, no file is made.
    const ExtraSettings& extra_settings() const { return m_extra; }
    void set_extra_settings(const ExtraSettings& settings) { m_extra = settings; }
    // Writes settings.txt now (a settings dialog's OK); false when it could not be written.
    bool save_extra_settings();

    static constexpr int LineCount = 25;

private:
    // The settings save; false when a file could not be written (the log has said which).
    bool write_settings();
    // prefs.txt and settings.txt.
    bool write_fields();

    void apply_file(const std::filesystem::path& file, bool at_startup);
    void apply_line(int number, const std::string& line);
    std::string api_key_line_value();
    std::string api_key_from(const std::string& value);

    Form& m_form;
    ActivityLog& m_log;
    SecretProtection& m_protection;
    std::filesystem::path m_app_folder;
    ExtraSettings m_extra;
};

} // namespace qf
