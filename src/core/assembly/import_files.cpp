#include "assembly/import_files.h"
#include "assembly/page_assembly.h"

#include "ports/form.h"
#include "ports/xml_check.h"
#include "shell/activity_log.h"
#include "shell/session_state.h"
#include "text/line_file.h"
#include "text/number.h"
#include "text/strings.h"

#include <cctype>
#include <set>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

// Whether no byte of the text has the high bit set: a template and its values are nearly always plain
// ASCII, and then the clean-up need not copy the whole page.
bool all_ascii(std::string_view text)
{
    unsigned char seen = 0;
    for (const char c : text) {
        seen |= static_cast<unsigned char>(c);
    }
    return seen < 128;
}

} // namespace

long long next_post_id(long long current, const fs::path& used_post_ids)
{
    std::set<long long> used;
    for (const auto& line : read_lines(used_post_ids).value_or(std::vector<std::string>{})) {
        // A line without a number lists no id (it is not id 0).
        const std::string_view text = trim_blanks(line);
        if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) != 0 || text.front() == '-' ||
                              text.front() == '+')) {
            used.insert(leading_integer(text));
        }
    }
    // The file is finite, so this ends after at most one step per listed id.
    long long id = current + 1;
    while (used.count(id) != 0) {
        ++id;
    }
    return id;
}

std::string link_title(std::string_view page_title)
{
    return replace_all(std::string(page_title), " ", "-");
}

std::string import_file_content(std::string_view page_text)
{
    std::string content;
    content.reserve(page_text.size() + page_text.size() / 16);
    std::size_t start = 0;
    while (start < page_text.size()) {
        std::size_t end = page_text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = page_text.size();
        }
        std::size_t stop = end;
        if (stop > start && page_text[stop - 1] == '\r') {
            --stop;
        }
        content.append(page_text.substr(start, stop - start));
        content.append("\r\n");
        start = last ? end : end + 1;
    }
    return content;
}

void PageAssembler::finish_page(int page_number, const fs::path& page_folder, const fs::path& final_output_folder)
{
    m.session.post_id_counter = next_post_id(m.session.post_id_counter, m_used_post_ids_file);
    const std::string post_id = std::to_string(m.session.post_id_counter);
    m.log.lp1("New post id: " + post_id);
    m.form.set_text("Text6", post_id);

    const std::string domain = m.form.text("Text30");
    const std::string title_path = link_title(m_page_title);
    replace_token("**CHANGEPOSTID**", post_id);
    replace_token("**LINKTITLE**", domain + "/" + title_path);
    replace_token("**DOMAINONLY**", domain);
    replace_token("**LINK-TITLE-ONLY**", title_path);
    if (!all_ascii(m_page.text())) {
        m_page.assign(strip_non_ascii(m_page.text()));
    }
    show_page_text();

    // Each file is written whole under a temporary name and renamed into place: a crash or a full
    // disk leaves the earlier file or none, never a cut import file that the importer would take in
    // part without a word.
    const std::string content = import_file_content(m_page.text());
    const fs::path page_file = page_folder / "awebpage_to_load.xml";
    const fs::path numbered_file = final_output_folder / ("awebpage_to_load-" + std::to_string(page_number) + ".xml");
    const fs::path master_file = final_output_folder / "amasterwebpage_to_load.xml";
    // The run goes on after a file that could not be saved, but the user must learn which one is missing
    // before importing the rest.
    const auto save = [this](const fs::path& file, std::string_view text) {
        if (!write_file_atomic(file, text)) {
            m.log.lp1("Could not save " + file.string());
        }
    };
    save(page_file, content);
    save(numbered_file, content);

    std::error_code ec;
    if (!fs::exists(master_file, ec) && !ec) {
        save(master_file, content);
    } else if (auto master = read_file(master_file); !master) {
        m.log.lp1("Could not save " + master_file.string());
    } else {
        // Later pages add their item and what follows it, read back from the numbered file; a page
        // without "<item>" or whose numbered file was not written adds nothing.
        if (const auto lines = read_lines(numbered_file)) {
            bool in_item = false;
            const std::size_t old_size = master->size();
            for (const auto& line : *lines) {
                in_item = in_item || contains(line, "<item>");
                if (in_item) {
                    master->append(line).append("\r\n");
                }
            }
            if (master->size() != old_size) {
                save(master_file, *master);
            }
        } else {
            // The numbered file is where this page's part of the master comes from.
            m.log.lp1("Could not save " + master_file.string());
        }
    }

    if (const auto problem = m.xml_check.first_problem(content)) {
        m.log.lp1("Not well-formed XML: " + page_file.string() + " line " + std::to_string(problem->line) + " column " +
                  std::to_string(problem->column) + ": " + problem->message);
    }
}

} // namespace qf
