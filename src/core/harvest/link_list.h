#pragma once

#include "core/files/working_files.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// Turns an address as the page's document reports it into the store link it stands for:
// relative addresses get the store's scheme and host, review anchors go, an advert redirect is
// resolved to the store link inside it, and everything from the first "/ref=" on is cut.
std::string normalise_link(std::string_view address, std::string_view store_host);

// Whether a normalised link is a product link worth a slot: a product page address ("/dp/"),
// none of the review, help, encoding or best-seller pieces, and longer than 65 characters (which
// keeps the descriptive product addresses and drops the bare ones).
bool is_product_link(std::string_view link);

// The run's accepted links, in the order of acceptance. It drops duplicates; once it holds 2001
// links every further candidate counts as known and is dropped.
class LinkTable
{
public:
    static constexpr std::size_t Capacity = 2001;

    // True when the link was new and stored.
    bool add(const std::string& link);
    void clear() { m_links.clear(); }
    const std::vector<std::string>& links() const { return m_links; }

private:
    std::vector<std::string> m_links;
};

// The link list files in the program's folder.
struct LinkFiles
{
    std::filesystem::path app_folder;

    std::filesystem::path list() const { return app_folder / files::LinkList; }
    std::filesystem::path temp() const { return app_folder / files::LinkListTemp; }
    // "amlinks" + the subject made safe as a name + ".txt".
    std::filesystem::path archive(std::string_view subject) const;

    // Takes the first line off the list: nullopt when the list is missing, unreadable or of length
    // 0; otherwise the first line (possibly empty), the rest kept in the list and in the temp file. A link
    // is written into the record of the unfinished page before it leaves the list, so that a cut between
    // the two leaves it in both (the next run puts it back once) rather than in neither. When the record or
    // the list cannot be written, nullopt too, the link left first in the list and the failure noted
    // (note_write_failure).
    std::optional<std::string> take_next_link() const;
    // Puts `link` back as the first line of the list (made when missing), the list replaced as a whole,
    // and then drops it from the record of the unfinished page. False when the list could not be written.
    bool put_back(const std::string& link) const;
    // Puts `link` back into the list after its first `after` lines (at its end when it holds fewer), the list
    // replaced as a whole, and then drops it from the record of the unfinished page. False when the list could
    // not be written.
    bool put_back_after(const std::string& link, std::size_t after) const;
    // Puts the links back first in the list, in their order, each one that the list does not hold already;
    // the list is replaced as a whole. The number put back, or nullopt when the list could not be written.
    std::optional<std::size_t> put_back_first(const std::vector<std::string>& links) const;
};

} // namespace qf
