#include "core/harvest/link_list.h"

#include "core/files/line_file.h"
#include "core/files/unfinished_page.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/text/safe_name.h"
#include "core/text/strings.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace qf {

namespace {

} // namespace

std::string normalise_link(std::string_view address, std::string_view store_host)
{
    std::string link = replace_all(std::string(address), "about:", "https://" + std::string(store_host));
    link = replace_all(std::move(link), "#customerReviews", "");
    if (contains(link, "/x/c/") && !store_host.empty()) {
        // An advert redirect carries the store link inside it; the search starts at the 20th
        // character so that the redirect's own host is passed over.
        constexpr std::size_t From = 19;
        if (link.size() > From) {
            const auto at = lower_ascii(link).find(lower_ascii(store_host), From);
            if (at != std::string::npos) {
                link = "https://" + link.substr(at);
            }
        }
    }
    const auto ref = link.find("/ref=");
    if (ref != std::string::npos) {
        link.erase(ref);
    }
    return link;
}

bool is_product_link(std::string_view link)
{
    for (const std::string_view excluded : {"/product-reviews/", "/gp/", "?_encoding=", "/Best-Sellers-"}) {
        if (contains(link, excluded)) {
            return false;
        }
    }
    return link.size() > 65 && contains(link, "/dp/");
}

bool LinkTable::add(const std::string& link)
{
    if (m_links.size() >= Capacity || std::find(m_links.begin(), m_links.end(), link) != m_links.end()) {
        return false;
    }
    m_links.push_back(link);
    return true;
}

std::filesystem::path LinkFiles::archive(std::string_view subject) const
{
    return app_folder / files::link_archive(safe_name_part(subject));
}

std::optional<std::string> LinkFiles::take_next_link() const
{
    const auto lines = read_lines(list());
    if (!lines || lines->empty()) {
        return std::nullopt;
    }
    const std::string& link = lines->front();
    const UnfinishedPage record(app_folder);
    if (!link.empty() && !record.add_link(link)) {
        // Nothing has changed: the link is still first in the list.
        note_write_failure(record.file());
        return std::nullopt;
    }
    const std::vector<std::string> rest(lines->begin() + 1, lines->end());
    // The list is replaced as a whole: a crash leaves either the old list or the new one. A link still first
    // in it is never handed out: it would be taken again by the next slot.
    const bool temp_saved = write_lines(temp(), rest) || note_write_failure(temp());
    if (!temp_saved || !write_lines(list(), rest)) {
        if (temp_saved) {
            note_write_failure(list());
        }
        if (!link.empty()) {
            // Kept in the list; should the record not let it go, the next run finds it there and puts it
            // back no second time.
            record.drop_link(link);
        }
        return std::nullopt;
    }
    return link;
}

bool LinkFiles::put_back(const std::string& link) const
{
    std::vector<std::string> lines = read_lines(list()).value_or(std::vector<std::string>{});
    lines.insert(lines.begin(), link);
    if (!write_lines(list(), lines)) {
        return false;
    }
    UnfinishedPage(app_folder).drop_link(link);
    return true;
}

bool LinkFiles::put_back_after(const std::string& link, std::size_t after) const
{
    std::vector<std::string> lines = read_lines(list()).value_or(std::vector<std::string>{});
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(after, lines.size())), link);
    if (!write_lines(list(), lines)) {
        return false;
    }
    UnfinishedPage(app_folder).drop_link(link);
    return true;
}

std::optional<std::size_t> LinkFiles::put_back_first(const std::vector<std::string>& links) const
{
    std::vector<std::string> lines = read_lines(list()).value_or(std::vector<std::string>{});
    std::vector<std::string> back;
    for (const auto& link : links) {
        if (!link.empty() && std::find(lines.begin(), lines.end(), link) == lines.end() &&
            std::find(back.begin(), back.end(), link) == back.end()) {
            back.push_back(link);
        }
    }
    if (back.empty()) {
        return 0;
    }
    lines.insert(lines.begin(), back.begin(), back.end());
    if (!write_lines(list(), lines)) {
        return std::nullopt;
    }
    return back.size();
}

} // namespace qf
