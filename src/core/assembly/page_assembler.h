#pragma once

#include "core/assembly/page_template.h"
#include "core/run/picture_source.h"
#include "core/run/run_steps.h"
#include "core/settings/extra_settings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

class ActivityLog;
class Clock;
class Form;
class PictureSize;
class TextDecoder;
class XmlCheck;
struct SessionState;

// What the user chose for every page, read when a page's template is filled.
struct PageOptions
{
    // The affiliate programme's disclosure, for **DISCLOSURE**.
    std::string disclosure = ExtraSettings::DefaultDisclosure;
    // Where the product pictures come from: copies (placed as always), the store's addresses, or none.
    PictureSource pictures = PictureSource::Copies;
    // "Product facts in prompts": **FACTS-TABLE** gets the products' facts table (else it is emptied).
    bool product_facts = false;
    // "Pros and cons": **PROS-CONS-k** gets product k's pros and cons lists (else it is emptied).
    bool pros_and_cons = false;
};

struct PageAssemblyParts
{
    Form& form;
    ActivityLog& log;
    const Clock& clock;
    SessionState& session;
    const PictureSize& pictures;
    const XmlCheck& xml_check;
    // Reads a template that names another encoding than UTF-8 or the Western code page.
    const TextDecoder& decoder;
};

// The page under assembly: template-1.xml filled from a-output.txt and details.txt, the pictures
// copied and measured into their tokens, then the post id and address tokens, and the import files.
// One page at a time; the page text is mirrored into the window's hidden text holder rtb1 after
// each step. None of the steps reports a failure: a value that is missing leaves its token in the
// page, a file that cannot be written is passed over.
class PageAssembler final : public PageAssembly
{
public:
    explicit PageAssembler(PageAssemblyParts parts);

    // Why the template cannot be read as the text it is (see read_template_text); nullopt when it can or
    // when there is none to read (the page then says so as it is filled).
    std::optional<std::string> template_problem() const override;
    // Loads the template (an unreadable or refused one leaves an empty page text and one log line naming
    // it) and fills the text and product tokens in five passes over the two files; sets the page title.
    void fill_page_template(const std::filesystem::path& page_folder) override;
    // Copies each product picture to "{stamp}-{n}.jpg" in the page folder and the final output folder
    // and fills its address and size tokens; the stamp is taken from the clock now.
    void place_pictures(const std::filesystem::path& page_folder,
                        const std::filesystem::path& final_output_folder) override;
    // As place_pictures, with a given stamp: a page rebuilt later keeps the names of the copies that
    // were uploaded with it.
    void place_pictures_with_stamp(const std::filesystem::path& page_folder,
                                   const std::filesystem::path& final_output_folder, const std::string& stamp);
    // First holds the page's texts against its products' facts: claims.txt in the page folder, a log line
    // ("Page 2: 3 claims to check (...)" or "Page 2: no claims to check") and the count in the result. Then
    // advances the post id past the ids of used-post-ids.txt, fills the post id, address and date tokens
    // (the dates of the moment now, one second past the previous page's at least) and writes, in UTF-8
    // with every character of the page, awebpage_to_load.xml, awebpage_to_load-{n}.xml and the master file with this
    // page added (master_with_page), each whole under a temporary name and renamed into place. A page or master that is
    // not well-formed XML gets one log line naming the file, line and column, is written all the same, and is named in
    // the result.
    FinishedPage finish_page(int page_number, const std::filesystem::path& page_folder,
                             const std::filesystem::path& final_output_folder) override;

    const std::string& page_text() const { return m_page.text(); }
    // The H1 title as placed in the page; kept from the last page that had one.
    const std::string& page_title() const { return m_page_title; }

    // Where the template and the list of used post ids are read; by default beside the program.
    void set_template_file(std::filesystem::path file) { m_template_file = std::move(file); }
    void set_used_post_ids_file(std::filesystem::path file) { m_used_post_ids_file = std::move(file); }
    // The moment (seconds since 1970, UTC) that the next page's dates must come after: a page added to an
    // earlier run's master file is dated after the pages already in it.
    void set_finished_after(long long utc_seconds) { m_last_finished_at = utc_seconds; }
    // Where the page options come from (the settings at that moment); without it the defaults hold.
    void set_options(std::function<PageOptions()> options) { m_options = std::move(options); }

private:
    void replace_token(std::string_view token, std::string_view value);
    void show_page_text();
    bool fill_from_output_file(const std::filesystem::path& output_file);
    void place_picture_sizes(const std::filesystem::path& picture, int k);
    // The size attributes of image blocks whose picture could not be measured, taken out (see
    // drop_unfilled_block_sizes).
    void drop_unfilled_sizes();

    PageAssemblyParts m;
    PageText m_page;
    std::string m_page_title;
    std::filesystem::path m_template_file;
    std::filesystem::path m_used_post_ids_file;
    // When the previous page was finished, in seconds since 1970 (UTC).
    std::optional<long long> m_last_finished_at;
    // Whether the log has said that the template declares another encoding than UTF-8.
    bool m_told_encoding = false;
    std::function<PageOptions()> m_options;
};

} // namespace qf
