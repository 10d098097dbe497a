#include "core/harvest/picture_download.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/ports/http.h"
#include "core/text/markup.h"

#include <algorithm>
#include <system_error>

namespace qf {

namespace {

// The servers the store's product pages of every country name their pictures on.
constexpr std::string_view StorePictureHosts[] = {
    "https://m.media-amazon.com",
    "https://images-na.ssl-images-amazon.com",
    "https://images-eu.ssl-images-amazon.com",
    "https://images-fe.ssl-images-amazon.com",
    "https://ecx.images-amazon.com",
};

// The product's own picture elements, in the order they are looked for: a product's, a book's cover, an
// e-book's cover.
constexpr std::string_view PictureElements[] = {"landingImage", "imgBlkFront", "ebooksImgBlkFront"};

bool on_picture_host(std::string_view address, const std::vector<std::string>& hosts)
{
    for (const auto& host : hosts) {
        if (address.starts_with(host) && address.substr(host.size()).starts_with("/images/")) {
            return true;
        }
    }
    return false;
}

// The largest of the sizes that data-a-dynamic-image lists ({"address":[width,height],...}), by pixels;
// the first of equal ones.
std::optional<std::string> largest_listed(std::string_view sizes, const std::vector<std::string>& hosts)
{
    std::optional<std::string> best;
    long long best_pixels = -1;
    std::size_t at = 0;
    while ((at = sizes.find('"', at)) != std::string_view::npos) {
        const auto close = sizes.find('"', at + 1);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view address = sizes.substr(at + 1, close - at - 1);
        at = close + 1;
        const auto open = sizes.find_first_not_of(" :", at);
        if (open == std::string_view::npos || sizes[open] != '[') {
            continue;
        }
        long long width = 0;
        long long height = 0;
        const std::string_view numbers = sizes.substr(open + 1, sizes.find(']', open) - open - 1);
        const auto comma = numbers.find(',');
        for (const char c : numbers.substr(0, comma)) {
            if (c >= '0' && c <= '9' && width < 1000000) {
                width = width * 10 + (c - '0');
            }
        }
        if (comma != std::string_view::npos) {
            for (const char c : numbers.substr(comma + 1)) {
                if (c >= '0' && c <= '9' && height < 1000000) {
                    height = height * 10 + (c - '0');
                }
            }
        }
        if (on_picture_host(address, hosts) && width * height > best_pixels) {
            best = std::string(address);
            best_pixels = width * height;
        }
    }
    return best;
}

// An address attribute of an element, without the white space around it (the store breaks the line
// before a long src); nullopt when it is missing or not on one of the store's picture servers.
std::optional<std::string> picture_attribute(const MarkupTag& element, std::string_view name,
                                             const std::vector<std::string>& hosts)
{
    const auto value = element.attribute(name);
    if (!value) {
        return std::nullopt;
    }
    constexpr std::string_view Space = " \t\r\n\f";
    const auto first = value->find_first_not_of(Space);
    if (first == std::string::npos) {
        return std::nullopt;
    }
    std::string address = value->substr(first, value->find_last_not_of(Space) - first + 1);
    // A data: address (the page's placeholder until its scripts run) or another server is never taken, nor
    // an address with a blank, a control character or a quote inside, which no picture's address holds.
    const bool odd = std::any_of(address.begin(), address.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == 0x7F; });
    if (odd || !on_picture_host(address, hosts)) {
        return std::nullopt;
    }
    return address;
}

// What a picture element offers: the picture it shows, its large one, the largest it lists.
std::optional<std::string> element_picture(const MarkupTag& element, const std::vector<std::string>& hosts,
                                           bool largest)
{
    const std::optional<std::string> shown = picture_attribute(element, "src", hosts);
    std::optional<std::string> large = picture_attribute(element, "data-old-hires", hosts);
    if (!large) {
        if (const auto sizes = element.attribute("data-a-dynamic-image")) {
            large = largest_listed(*sizes, hosts);
        }
    }
    if (largest) {
        return large ? large : shown;
    }
    return shown ? shown : large;
}

// The rule of the main picture block: the first picture on the image server after its start, and where
// it stands.
std::optional<std::pair<std::string, std::size_t>> block_picture(std::string_view markup, std::string_view image_host)
{
    const auto block = markup.find("aui-da-main-image-click");
    if (block == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string marker = "src=\"" + std::string(image_host) + "/images";
    const auto at = markup.find(marker, block);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto start = at + 5;
    const auto end = markup.find('"', start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair{std::string(markup.substr(start, end - start)), at};
}

} // namespace

std::vector<std::string> store_picture_hosts(std::string_view image_host)
{
    std::vector<std::string> hosts;
    if (!image_host.empty()) {
        hosts.emplace_back(image_host);
    }
    for (const auto host : StorePictureHosts) {
        if (host != image_host) {
            hosts.emplace_back(host);
        }
    }
    return hosts;
}

std::optional<std::string> main_picture_address(std::string_view markup, std::string_view image_host, bool largest)
{
    const std::vector<std::string> hosts = store_picture_hosts(image_host);
    if (const auto found = block_picture(markup, image_host)) {
        if (largest) {
            if (const auto element = tag_around(markup, found->second)) {
                if (auto large = element_picture(*element, hosts, true)) {
                    return large;
                }
            }
        }
        return found->first;
    }
    // The block's marker is set by the store's scripts while the page runs: a page read before they
    // ran, or after they changed, still has the product's own picture element.
    for (const auto id : PictureElements) {
        if (const auto element = element_with_id(markup, id)) {
            if (auto address = element_picture(*element, hosts, largest)) {
                return address;
            }
        }
    }
    return std::nullopt;
}

void PictureDownload::download_picture(std::string_view markup, int slot, const std::filesystem::path& page_folder)
{
    const bool largest = m_largest && m_largest();
    const auto address = main_picture_address(markup, m_image_host, largest);
    if (!address) {
        return;
    }
    // Kept for pages that show the store's own picture rather than a copy.
    if (m_keep_addresses && m_keep_addresses()) {
        if (!add_lines(page_folder / files::PictureAddresses, {std::to_string(slot) + "=" + *address})) {
            note_write_failure(page_folder / files::PictureAddresses);
            return;
        }
    }
    fetch(*address, page_folder / files::picture(slot), false);
    // The post's featured image is made from the first products' largest pictures: one larger than the
    // picture taken is kept beside it, when the store gives it.
    if (!largest && slot < files::LargestPictureSlots) {
        const auto large = main_picture_address(markup, m_image_host, true);
        if (large && *large != *address) {
            fetch(*large, page_folder / files::largest_picture(slot), true);
        }
    }
}

void PictureDownload::fetch(const std::string& address, const std::filesystem::path& file, bool only_a_picture) const
{
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        return;
    }
    HttpRequest request;
    request.url = address;
    request.connect_timeout = m_connect_timeout;
    request.stall_timeout = m_stall_timeout;
    request.max_body_bytes = MaxBytes;
    const HttpResponse response = m_http.get(request);
    if (!response.received || (only_a_picture && response.status != 200)) {
        return;
    }
    if (!write_file_atomic(file, response.body)) {
        // A picture that did not come is passed over; one that came and cannot be kept is a file the run
        // could not write.
        note_write_failure(file);
    }
}

} // namespace qf
