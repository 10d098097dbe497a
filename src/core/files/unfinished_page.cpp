#include "core/files/unfinished_page.h"

#include "core/files/current_page.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/text/number.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

namespace keys {
constexpr std::string_view PostIdBefore = "post-id-before=";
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
            writing.page_file = text_path(value(keys::PageFile));
        } else if (text.starts_with(keys::NumberedFile)) {
            writing.numbered_file = text_path(value(keys::NumberedFile));
        } else if (text.starts_with(keys::MasterFile)) {
            writing.master_file = text_path(value(keys::MasterFile));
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
    for (const auto& link : record.links) {
        lines.push_back(std::string(keys::Link) + link);
    }
    if (record.writing) {
        const PageWriting& w = *record.writing;
        lines.push_back(std::string(keys::Page) + std::to_string(w.page));
        lines.push_back(std::string(keys::PostId) + std::to_string(w.post_id));
        lines.push_back(std::string(keys::PageFile) + path_text(w.page_file));
        lines.push_back(std::string(keys::NumberedFile) + path_text(w.numbered_file));
        lines.push_back(std::string(keys::MasterFile) + path_text(w.master_file));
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
        // The master file is written last and whole: once it has changed, every import file of the page is
        // in place.
        if (!w.master_file.empty() && file_length(w.master_file) != w.master_size) {
            if (read_current_page(app_folder) < w.post_id) {
                write_current_page(app_folder, w.page, w.post_id);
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
    for (const auto& link : record.links) {
        if (std::find(settled.links.begin(), settled.links.end(), link) == settled.links.end()) {
            settled.links.push_back(link);
        }
    }
    return settled;
}

} // namespace qf
