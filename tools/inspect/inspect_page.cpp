// The page assembly's sub-command: rebuilds a page's import file from its folder, through the same
// steps a run takes, so that a user can edit a page's a-output.txt by hand and build the page again.

#include "inspect/commands.h"

#include "adapters/iconv/iconv_text_decoder.h"
#include "adapters/qt/qt_picture_size.h"
#include "adapters/qt/qt_xml_check.h"
#include "adapters/qt/system_clock.h"
#include "core/assembly/import_files.h"
#include "core/assembly/page_assembler.h"
#include "core/assembly/page_template.h"
#include "core/assembly/pictures.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/number.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace qf::inspect {

namespace {

namespace fs = std::filesystem;

// The few fields of the window that the assembly reads, preset to the window's defaults; the log
// goes to standard error so that standard output carries the page alone.
class ToolForm final : public Form
{
public:
    ToolForm()
        : m_texts{
              {std::string(controls::PriceLinkText.name), "Check price here"},
              {std::string(controls::SmallImageHeight.name), "135"},
              {std::string(controls::BigImageHeight.name), "300"},
              {std::string(controls::PostIdStart.name), "250"},
              {std::string(controls::WebsiteDomain.name), "https://www.example.com"},
              {std::string(controls::WebsiteImagesFolder.name), "https://www.example.com/wp-content/uploads/2024/04/"}}
    {
    }

    std::string text(controls::TextBox box) const override
    {
        const auto found = m_texts.find(box.name);
        return found == m_texts.end() ? std::string() : found->second;
    }
    void set_text(controls::TextBox box, const std::string& value) override
    {
        // The page text holder is not kept: the page is read from the assembly itself.
        if (box != controls::PageText) {
            m_texts[std::string(box.name)] = value;
        }
    }
    bool checked(controls::Toggle) const override { return false; }
    void set_checked(controls::Toggle, bool) override {}
    void set_enabled(controls::CommandButton, bool) override {}
    bool is_enabled(controls::CommandButton) const override { return false; }
    void lock_all_buttons() override {}
    void unlock_all_buttons() override {}
    void set_continue_highlight(bool) override {}
    void set_panes_visible(bool) override {}
    // The run logs every line of the page's files in each of its passes over them: each is printed once,
    // without the log's line number.
    void log_append(const std::string& item) override
    {
        std::string_view message = item;
        const std::size_t blank = message.find(' ');
        if (blank != std::string_view::npos && message.find_first_not_of("0123456789") == blank) {
            message.remove_prefix(blank + 1);
        }
        if (!message.empty() && m_printed.emplace(message).second) {
            std::cerr << message << "\n";
        }
    }
    void log_clear() override {}
    void log_set_top_index(int) override {}
    void delay(int) override {}
    void do_events() override {}
    void message_box(const std::string& text) override { std::cerr << text << "\n"; }
    bool ask_yes_no(const std::string&) override { return false; }
    void set_timer1_enabled(bool) override {}
    void set_timer1_handler(std::function<void()>) override {}
    FormFlags& flags() override { return m_flags; }
    void request_quit() override {}

private:
    std::map<std::string, std::string, std::less<>> m_texts;
    std::set<std::string, std::less<>> m_printed;
    FormFlags m_flags;
};

// A working folder that is removed with everything in it when the command ends.
class WorkFolder
{
public:
    WorkFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "quillforge-page-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) {
            fs::remove_all(m_path, ignored);
        }
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The stamp of the picture copies a run made in the page folder ({stamp}-{n}.jpg), the newest when
// the page was built more than once: the rebuilt page then names the pictures already uploaded.
std::optional<std::string> copies_stamp(const fs::path& page_folder)
{
    std::optional<std::string> stamp;
    fs::file_time_type newest{};
    for (const auto& name : list_page_pictures(page_folder)) {
        if (name.find("image-") != std::string::npos) {
            continue;
        }
        for (int n = 0; n < 5; ++n) {
            // Appended in place: GCC 12 at -O3 takes "-" + std::to_string(n) for an overlapping copy.
            std::string tail = "-";
            tail += std::to_string(n);
            tail += ".jpg";
            if (name.size() > tail.size() && name.ends_with(tail)) {
                std::error_code ec;
                const auto written = fs::last_write_time(page_folder / name, ec);
                if (!ec && (!stamp || written > newest)) {
                    stamp = name.substr(0, name.size() - tail.size());
                    newest = written;
                }
            }
        }
    }
    return stamp;
}

} // namespace

int inspect_page(const Arguments& args)
{
    ToolForm form;
    fs::path page_folder;
    std::optional<fs::path> template_file;
    std::optional<fs::path> used_post_ids;
    std::optional<fs::path> out;
    std::optional<fs::path> master;
    const std::map<std::string_view, controls::TextBox> fields = {
        {"--post-id", controls::PostIdStart},
        {"--domain", controls::WebsiteDomain},
        {"--images-folder", controls::WebsiteImagesFolder},
        {"--small", controls::SmallImageHeight},
        {"--big", controls::BigImageHeight},
        {"--link-text", controls::PriceLinkText},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) {
            return usage_error();
        }
        const std::string_view option = args[i];
        const std::string value(args[++i]);
        if (option == "--page-folder") {
            page_folder = value;
        } else if (option == "--template") {
            template_file = value;
        } else if (option == "--used-post-ids") {
            used_post_ids = value;
        } else if (option == "--out") {
            out = value;
        } else if (option == "--master") {
            master = value;
        } else if (const auto field = fields.find(option); field != fields.end()) {
            form.set_text(field->second, value);
        } else {
            return usage_error();
        }
    }
    std::error_code ec;
    if (page_folder.empty()) {
        return usage_error();
    }
    if (!fs::is_directory(page_folder, ec)) {
        std::cerr << "quillforge-inspect: no page folder " << page_folder.string() << "\n";
        return BadArguments;
    }
    // Without its texts and its products' lines the page would be the template with its tokens.
    std::string missing;
    for (const char* name : {files::Output, files::Details}) {
        if (!fs::is_regular_file(page_folder / name, ec)) {
            missing += missing.empty() ? std::string(" no ") + name : std::string(" and no ") + name;
        }
    }
    if (!missing.empty()) {
        std::cerr << "quillforge-inspect: " << page_folder.string() << " is not a page folder: it has" << missing
                  << " (a run's page folders are products/<RunName>/<Subject>/page-N in the program's folder)\n";
        return BadArguments;
    }

    // The page is built in a working copy of its folder: the user's folder gets no new picture copies
    // and keeps the import file the run wrote.
    const WorkFolder work;
    if (work.path().empty()) {
        std::cerr << "quillforge-inspect: cannot make a working folder\n";
        return BadArguments;
    }
    const fs::path work_page = work.path() / "page";
    const fs::path work_final = work.path() / "final-output-folder";
    make_folder(work_page);
    make_folder(work_final);
    for (const std::string& name :
         {std::string(files::Output), std::string(files::Details), std::string(files::ProductFacts), files::picture(0),
          files::picture(1), files::picture(2), files::picture(3), files::picture(4)}) {
        fs::copy_file(page_folder / name, work_page / name, ec);
    }

    const fs::path program = program_folder();
    SessionState session{program};
    session.post_id_counter = leading_integer(form.text(controls::PostIdStart));
    ActivityLog log(form);
    const SystemClock clock;
    const QtPictureSize pictures;
    const QtXmlCheck xml_check;
    const IconvTextDecoder decoder;
    PageAssembler assembler(PageAssemblyParts{form, log, clock, session, pictures, xml_check, decoder});
    if (template_file) {
        assembler.set_template_file(*template_file);
    }
    // A page built with "Product facts in prompts" has its facts beside it: its table is made again.
    const bool with_facts = fs::exists(page_folder / files::ProductFacts, ec);
    assembler.set_options([with_facts] {
        PageOptions options;
        options.product_facts = with_facts;
        return options;
    });
    if (used_post_ids) {
        assembler.set_used_post_ids_file(*used_post_ids);
    }
    // The template and the used post ids are the program's (taken above); what a run keeps beside the program
    // while it writes a page (the record of the unfinished page) goes into the working folder, which goes:
    // nothing is written outside the folders the user gave.
    session.app_folder = work.path();

    if (master) {
        // Added to a master file, the page is dated after the pages already in it, as in a run.
        if (const auto earlier = read_file(*master)) {
            if (const auto latest = latest_post_date_gmt(*earlier)) {
                assembler.set_finished_after(*latest);
            }
        }
    }

    assembler.fill_page_template(work_page);
    assembler.place_pictures_with_stamp(work_page, work_final,
                                        copies_stamp(page_folder).value_or(picture_stamp(clock)));
    assembler.finish_page(1, work_page, work_final);

    const auto page = read_file(work_page / files::PageImport);
    if (!page) {
        std::cerr << "quillforge-inspect: the page could not be written\n";
        return BadArguments;
    }
    for (const PictureTokenLeft& left : picture_tokens_left(*page)) {
        std::cerr << "quillforge-inspect: warning: " << left.token << " is left in the page: no picture for product "
                  << left.product << " (" << files::picture(left.product - 1) << " in the page folder)\n";
    }
    if (master) {
        const auto joined = add_to_master_file(*master, *page);
        if (!joined) {
            std::cerr << "quillforge-inspect: cannot add the page to " << master->string() << "\n";
            return BadArguments;
        }
        if (const auto problem = xml_check.first_problem(*joined)) {
            log.lp1(not_well_formed_line(*master, *problem));
        }
    }
    if (out) {
        if (!write_file_atomic(*out, *page)) {
            std::cerr << "quillforge-inspect: cannot write " << out->string() << "\n";
            return BadArguments;
        }
    } else {
        std::cout << *page;
    }
    return Ok;
}

} // namespace qf::inspect
