#include "core/files/unfinished_page.h"

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/text/number.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

namespace keys {
constexpr std::string_view PostIdBefore = "post-id-before=";
constexpr std::string_view Subject = "subject=";
constexpr std::string_view StartAddress = "start-address=";
constexpr std::string_view Link = "link=";
constexpr std::string_view Page = "page=";
constexpr std::string_view PostId = "post-id=";
constexpr std::string_view PageFile = "page-file=";
constexpr std::string_view NumberedFile = "numbered-file=";
constexpr std::string_view MasterFile = "master-file=";
constexpr std::string_view MasterSize = "master-size=";
} // namespace keys

std::string path_text(const fs::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path text_path(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A path as the record holds it: relative to the program's folder when it lies inside it, so that the record
// still names the page's files after the program's folder has been moved.
std::string record_path(const fs::path& app_folder, const fs::path& path)
{
    if (path.empty() || !path.is_absolute()) {
        return path_text(path);
    }
    std::error_code ec;
    const fs::path folder = app_folder.is_absolute() ? app_folder : fs::absolute(app_folder, ec);
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        return path_text(path);
    }
    return path_text(relative);
}

// A path of the record: a relative one lies in the program's folder.
fs::path from_record(const fs::path& app_folder, std::string_view text)
{
    fs::path path = text_path(text);
    return path.empty() || path.is_absolute() ? path : app_folder / path;
}

// Whether the page's import files are all in place: the master file exists and holds the page's post id, and
// the page's own import file exists. A master file that is gone (its run's folder removed) holds no page.
bool page_in_master_file(const PageWriting& w)
{
    std::error_code ec;
    if (w.master_file.empty() || !fs::is_regular_file(w.master_file, ec)) {
        return false;
    }
    const bool page_file = fs::is_regular_file(w.page_file, ec) || fs::is_regular_file(w.numbered_file, ec);
    if (!page_file) {
        return false;
    }
    const auto master = read_file(w.master_file);
    if (!master) {
        return false;
    }
    const std::string id = "<wp:post_id>" + std::to_string(w.post_id) + "</wp:post_id>";
    if (master->find(id) != std::string::npos) {
        return true;
    }
    // A template that carries no post id element: the page's own item is in the master file.
    const auto own = read_file(fs::is_regular_file(w.page_file, ec) ? w.page_file : w.numbered_file);
    if (!own || own->find("<wp:post_id>") != std::string::npos) {
        return false;
    }
    const auto item = own->find("<item>");
    const auto item_end = own->rfind("</item>");
    return item != std::string::npos && item_end != std::string::npos && item_end > item &&
           master->find(std::string_view(*own).substr(item, item_end - item)) != std::string::npos;
}

// Whether `file` may be removed as an import file of a cut-off page: a page's import file by its name, inside
// the products folder. The record is a file a user can edit; it never makes the program remove anything else.
bool is_page_import_file(const fs::path& app_folder, const fs::path& file)
{
    const std::string name = path_text(file.filename());
    if (!name.starts_with("awebpage_to_load") || !name.ends_with(".xml")) {
        return false;
    }
    const fs::path products = (app_folder / files::ProductsFolder).lexically_normal();
    const fs::path relative = file.lexically_normal().lexically_relative(products);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

} // namespace

UnfinishedPage::UnfinishedPage(fs::path app_folder) : m_app_folder(std::move(app_folder)) {}

fs::path UnfinishedPage::file() const
{
    return m_app_folder / files::UnfinishedPage;
}

UnfinishedPageRecord UnfinishedPage::read() const
{
    UnfinishedPageRecord record;
    PageWriting writing;
    bool has_writing = false;
    for (const auto& line : read_lines(file()).value_or(std::vector<std::string>{})) {
        const std::string_view text(line);
        const auto value = [&text](std::string_view key) { return text.substr(key.size()); };
        if (text.starts_with(keys::PostIdBefore)) {
            record.post_id_before = leading_integer(value(keys::PostIdBefore));
        } else if (text.starts_with(keys::Subject)) {
            record.subject = std::string(value(keys::Subject));
        } else if (text.starts_with(keys::StartAddress)) {
            record.start_address = std::string(value(keys::StartAddress));
        } else if (text.starts_with(keys::Link)) {
            if (!value(keys::Link).empty()) {
                record.links.emplace_back(value(keys::Link));
            }
        } else if (text.starts_with(keys::Page)) {
            writing.page = static_cast<int>(leading_integer(value(keys::Page)));
            has_writing = true;
        } else if (text.starts_with(keys::PostId)) {
            writing.post_id = leading_integer(value(keys::PostId));
        } else if (text.starts_with(keys::PageFile)) {
            writing.page_file = from_record(m_app_folder, value(keys::PageFile));
        } else if (text.starts_with(keys::NumberedFile)) {
            writing.numbered_file = from_record(m_app_folder, value(keys::NumberedFile));
        } else if (text.starts_with(keys::MasterFile)) {
            writing.master_file = from_record(m_app_folder, value(keys::MasterFile));
        } else if (text.starts_with(keys::MasterSize)) {
            writing.master_size = leading_integer(value(keys::MasterSize));
        }
    }
    if (has_writing) {
        record.writing = std::move(writing);
    }
    return record;
}

bool UnfinishedPage::write(const UnfinishedPageRecord& record) const
{
    if (record.empty()) {
        return clear();
    }
    std::vector<std::string> lines;
    if (record.post_id_before) {
        lines.push_back(std::string(keys::PostIdBefore) + std::to_string(*record.post_id_before));
    }
    if (record.subject) {
        lines.push_back(std::string(keys::Subject) + *record.subject);
        lines.push_back(std::string(keys::StartAddress) + record.start_address);
    }
    for (const auto& link : record.links) {
        lines.push_back(std::string(keys::Link) + link);
    }
    if (record.writing) {
        const PageWriting& w = *record.writing;
        lines.push_back(std::string(keys::Page) + std::to_string(w.page));
        lines.push_back(std::string(keys::PostId) + std::to_string(w.post_id));
        lines.push_back(std::string(keys::PageFile) + record_path(m_app_folder, w.page_file));
        lines.push_back(std::string(keys::NumberedFile) + record_path(m_app_folder, w.numbered_file));
        lines.push_back(std::string(keys::MasterFile) + record_path(m_app_folder, w.master_file));
        lines.push_back(std::string(keys::MasterSize) + std::to_string(w.master_size));
    }
    return write_lines(file(), lines);
}

bool UnfinishedPage::begin_page(long long post_id_before) const
{
    UnfinishedPageRecord record = read();
    record.post_id_before = post_id_before;
    record.writing.reset();
    return write(record);
}

bool UnfinishedPage::begin_page(long long post_id_before, const std::string& subject,
                                const std::string& start_address) const
{
    UnfinishedPageRecord record = read();
    record.post_id_before = post_id_before;
    record.subject = subject;
    record.start_address = start_address;
    record.writing.reset();
    return write(record);
}

bool UnfinishedPage::add_link(const std::string& link) const
{
    UnfinishedPageRecord record = read();
    record.links.push_back(link);
    return write(record);
}

bool UnfinishedPage::drop_link(const std::string& link) const
{
    UnfinishedPageRecord record = read();
    const auto at = std::find(record.links.begin(), record.links.end(), link);
    if (at == record.links.end()) {
        return true;
    }
    record.links.erase(at);
    return write(record);
}

bool UnfinishedPage::mark_writing(const PageWriting& writing) const
{
    UnfinishedPageRecord record = read();
    record.writing = writing;
    return write(record);
}

bool UnfinishedPage::clear() const
{
    return remove_file(file());
}

SettledPage settle_unfinished_page(const fs::path& app_folder)
{
    const UnfinishedPageRecord record = UnfinishedPage(app_folder).read();
    SettledPage settled;
    if (record.writing) {
        const PageWriting& w = *record.writing;
        // The master file is written last and whole: once it holds the page, every import file of the page is
        // in place. What the files say decides, not their lengths: a master file removed with its run's
        // folder, or one that another page changed, says nothing of this page.
        if (page_in_master_file(w)) {
            if (read_current_page(app_folder) < w.post_id && !write_current_page(app_folder, w.page, w.post_id)) {
                note_write_failure(app_folder / files::CurrentPage);
            }
            settled.finished = w;
            return settled;
        }
        for (const auto& written : {w.page_file, w.numbered_file}) {
            if (is_page_import_file(app_folder, written)) {
                remove_file(written);
            }
        }
    }
    settled.post_id_before = record.post_id_before;
    settled.subject = record.subject;
    settled.start_address = record.start_address;
    for (const auto& link : record.links) {
        if (std::find(settled.links.begin(), settled.links.end(), link) == settled.links.end()) {
            settled.links.push_back(link);
        }
    }
    return settled;
}

} // namespace qf
