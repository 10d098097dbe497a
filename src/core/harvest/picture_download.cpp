#include "core/harvest/picture_download.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/http.h"

#include <system_error>

namespace qf {

std::optional<std::string> main_picture_address(std::string_view markup, std::string_view image_host)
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
    return std::string(markup.substr(start, end - start));
}

void PictureDownload::download_picture(std::string_view markup, int slot, const std::filesystem::path& page_folder)
{
    const auto address = main_picture_address(markup, m_image_host);
    if (!address) {
        return;
    }
    // Kept for pages that show the store's own picture rather than a copy.
    if (m_keep_addresses && m_keep_addresses()) {
        append_line(page_folder / files::PictureAddresses, std::to_string(slot) + "=" + *address);
    }
    const auto file = page_folder / files::picture(slot);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        return;
    }
    HttpRequest request;
    request.url = *address;
    request.connect_timeout = m_connect_timeout;
    request.stall_timeout = m_stall_timeout;
    request.max_body_bytes = MaxBytes;
    const HttpResponse response = m_http.get(request);
    if (!response.received) {
        return;
    }
    write_file_atomic(file, response.body);
}

} // namespace qf
