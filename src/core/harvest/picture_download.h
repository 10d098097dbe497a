#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

class HttpClient;

// The address of a product's main picture in its page's markup: the first picture on the store's
// image server after the start of the main picture block; nullopt when there is none.
std::optional<std::string> main_picture_address(std::string_view markup, std::string_view image_host);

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

    // Stores the response body byte for byte, whatever its status, unless image-N.jpg exists
    // already. Every failure leaves the slot without a picture, silently, and never a partial file.
    void download_picture(std::string_view markup, int slot, const std::filesystem::path& page_folder);

    // Whether each picture's address is also kept, as "N=address" in the page's picture-addresses.txt (for
    // pages that show the store's own picture); asked at each picture, off when not set.
    void set_keep_addresses(std::function<bool()> keep) { m_keep_addresses = std::move(keep); }

private:
    std::function<bool()> m_keep_addresses;
    HttpClient& m_http;
    std::string m_image_host;
    std::chrono::seconds m_stall_timeout;
    std::chrono::seconds m_connect_timeout;
};

} // namespace qf
