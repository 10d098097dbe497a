#pragma once

#include "core/publish/wordpress_client.h"
#include "core/settings/extra_settings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qf {

// What a finished page's import file gives a post.
struct PageForPublishing
{
    std::string title;
    std::string content;
    std::string slug; // wp:post_name
    std::vector<std::string> categories;
    std::vector<std::string> tags;
    // The page's picture copies (in its folder) that its content names, by file name.
    std::vector<std::string> pictures;
};

// Reads the item of the page's awebpage_to_load.xml; nullopt when the file is missing or has no item.
std::optional<PageForPublishing> read_page_for_publishing(const std::filesystem::path& page_folder);

// What was published of a page, kept in its folder ("wordpress-post.txt"), so that publishing again updates
// the same post and media. A page whose publishing began but did not end is marked unpublished.
struct PublishRecord
{
    bool published = false;
    long long post_id = 0; // 0: no post made yet
    std::string link;
    struct Media
    {
        std::string file;
        long long id = 0;
        std::string url;
    };
    std::vector<Media> media;

    const Media* media_for(const std::string& file) const;
};

std::optional<PublishRecord> read_publish_record(const std::filesystem::path& page_folder);
bool write_publish_record(const std::filesystem::path& page_folder, const PublishRecord& record);

// The page folders at or below `folder` (a run folder, or the products folder with every run) that are
// marked unpublished, in name order.
std::vector<std::filesystem::path> pending_pages(const std::filesystem::path& folder);

// `content` with the address of every picture named in `addresses` (file name -> new address) replaced:
// whatever folder the address had, an address whose last part is the file name becomes the new one.
std::string replace_picture_addresses(std::string content,
                                      const std::vector<std::pair<std::string, std::string>>& addresses);

struct PublishResult
{
    bool published = false;
    long long post_id = 0;
    std::string link;
    std::string failure; // why not, for the log; never holds the password
};

// Publishes one built page: its pictures into the media library under their own names, then the post with
// the page's title, content (picture addresses replaced by the library's), slug, status, categories and
// tags (found or made by name). A page published before keeps its post and media: the post is updated.
class PagePublisher
{
public:
    using Log = std::function<void(const std::string&)>;

    PagePublisher(WordPressClient& client, PostStatus status, Log log);

    PublishResult publish(const std::filesystem::path& page_folder);

private:
    std::optional<long long> term_id(const std::string& route, const std::string& name, std::string& failure);
    bool upload_pictures(const std::filesystem::path& page_folder, const PageForPublishing& page, PublishRecord& record,
                         std::string& failure);

    WordPressClient& m_client;
    PostStatus m_status;
    Log m_log;
};

} // namespace qf
