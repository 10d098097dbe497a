#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class HttpClient;

// The store's picture servers, scheme and host: `image_host` (the setting) and the servers the store's
// pages of every country name their pictures on. A picture is taken only from one of them.
std::vector<std::string> store_picture_hosts(std::string_view image_host);

// The address of a product's main picture in its page's markup, nullopt when there is none.
//
// The first picture on `image_host` after the start of the main picture block ("aui-da-main-image-click")
// is taken when the page has one. Otherwise the product's own picture element is read: #landingImage, else
// a book's cover #imgBlkFront, else an e-book's #ebooksImgBlkFront; of it, the picture it shows (src) on
// one of the store's picture servers, never a data: address, else its large picture (data-old-hires), else
// the largest of the sizes it lists (data-a-dynamic-image).
//
// `largest`: the largest picture of the element instead (data-old-hires, else the largest listed size),
// whichever way the element was found; the picture shown when it offers no other.
std::optional<std::string> main_picture_address(std::string_view markup, std::string_view image_host,
                                                bool largest = false);

// Fetches a product's main picture into image-N.jpg of the page folder.
class PictureDownload
{
public:
    static constexpr std::size_t MaxBytes = 32u * 1024u * 1024u;

    // `stall_timeout`: a download that receives nothing for this long is abandoned; `connect_timeout`: a
    // server that does not take the connection within this long is given up.
    PictureDownload(HttpClient& http, std::string image_host,
                    std::chrono::seconds stall_timeout = std::chrono::seconds(60),
                    std::chrono::seconds connect_timeout = std::chrono::seconds(30))
        : m_http(http), m_image_host(std::move(image_host)), m_stall_timeout(stall_timeout),
          m_connect_timeout(connect_timeout)
    {
    }

    // Where the "Largest pictures" setting is read, at every download; without it the picture shown is taken.
    void set_largest_pictures(std::function<bool()> largest) { m_largest = std::move(largest); }

    // Stores the response body byte for byte, whatever its status, unless image-N.jpg exists
    // already. Every failure leaves the slot without a picture, silently, and never a partial file. For the
    // first files::LargestPictureSlots products, without "Largest pictures", the largest picture the page
    // offers is kept too (files::largest_picture), when it is another one and the store answers 200.
    void download_picture(std::string_view markup, int slot, const std::filesystem::path& page_folder);

    // Whether each picture's address is also kept, as "N=address" in the page's picture-addresses.txt (for
    // pages that show the store's own picture); asked at each picture, off when not set.
    void set_keep_addresses(std::function<bool()> keep) { m_keep_addresses = std::move(keep); }

private:
    // Stores the response to a GET of `address` in `file` unless the file exists; with `only_a_picture`, only
    // a 200 answer.
    void fetch(const std::string& address, const std::filesystem::path& file, bool only_a_picture) const;

    std::function<bool()> m_keep_addresses;
    HttpClient& m_http;
    std::string m_image_host;
    std::chrono::seconds m_stall_timeout;
    std::chrono::seconds m_connect_timeout;
    std::function<bool()> m_largest;
};

} // namespace qf
