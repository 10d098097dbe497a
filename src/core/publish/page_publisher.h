#pragma once

#include "core/publish/schedule.h"
#include "core/publish/wordpress_client.h"
#include "core/settings/extra_settings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qf {

class PictureComposer;
class XmlReader;

// What a finished page's import file gives a post.
struct PageForPublishing
{
    std::string title;
    std::string content;
    std::string slug; // wp:post_name
    std::vector<std::string> categories;
    std::vector<std::string> tags;
    // The post's excerpt: the page's excerpt:encoded, else the plain text of its opening paragraph.
    std::string excerpt;
    // The page's picture copies (in its folder) that its content names, by file name.
    std::vector<std::string> pictures;
    // wp:comment_status and wp:ping_status: "open" or "closed"; "" when the item gives neither (the site's
    // default then holds).
    std::string comment_status;
    std::string ping_status;
};

// What a product picture's media item says: its product's shortened title (else the title) as alternative
// text and title, the product's title as caption.
struct PictureTexts
{
    std::string alt_text;
    std::string caption;
};

// The texts of the picture of product `n` (0 to 4) of a page, from its a-output.txt and details.txt;
// nullopt when the page names neither title of the product.
std::optional<PictureTexts> picture_texts(const std::filesystem::path& page_folder, int n);

// The product (0 to 4) whose picture a stamped copy ("<stamp>-<n>.jpg") is; -1 for another name.
int picture_product(std::string_view file_name);

// A picture of the user's own for a page, put in its folder: it becomes the post's featured image.
constexpr const char* OwnFeaturedPicture = "featured.jpg";

// Reads the item of the page's awebpage_to_load.xml through `xml`; nullopt when the file is missing, is not
// well-formed XML or has no item, with the reason, in the user's words, in `why` when it is given.
std::optional<PageForPublishing> read_page_for_publishing(const std::filesystem::path& page_folder,
                                                          const XmlReader& xml, std::string* why = nullptr);

// What was published of a page, kept in its folder ("wordpress-post.txt"), so that publishing again updates
// the same post and media. A page whose publishing began but did not end is marked unpublished.
struct PublishRecord
{
    bool published = false;
    long long post_id = 0; // 0: no post made yet
    std::string link;
    long long featured_media = 0;  // 0: none
    std::string slot;              // the scheduled date ("YYYY-MM-DD HH:MM", the site's time); "" = none
    std::string no_featured_image; // why the post has no featured image; "" when it has one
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
    std::string slot;    // the scheduled date, when the post was scheduled
    std::string failure; // why not, for the log; never holds the password
};

// How posts are published.
struct PublishOptions
{
    PostStatus status = PostStatus::Draft;
    // With a schedule, every post gets status "future" and the next free slot of the schedule after the
    // future posts already on the site; a page published before keeps its slot.
    std::optional<PostSchedule> schedule;
    // A slot given by hand for this page (the site's time), before any schedule or kept slot.
    std::optional<WallMinute> at;
    // With the store's picture addresses on the page no product picture is the featured image.
    PictureSource pictures = PictureSource::Copies;
    // Seconds since 1970 (UTC) now; empty: the system's clock.
    std::function<long long()> utc_now;
    // With a schedule that names no first slot, the publisher takes tomorrow at 09:00 of the site and tells it
    // here, so that it is kept: the schedule then stays where it began instead of moving with every day.
    std::function<void(WallMinute first)> first_slot_chosen;
    // With copies of the pictures, the featured image is a wide picture of the page's first products made by
    // this composer (see make_wide_featured_picture); without one, the top pick's picture.
    const PictureComposer* composer = nullptr;
};

// The options that the settings give.
PublishOptions publish_options(const ExtraSettings& settings);

// Publishes one built page: its pictures into the media library under their own names, with their product's
// texts, then the post with the page's title, content (picture addresses replaced by the library's), excerpt,
// featured image, slug, status or slot, categories and tags (found or made by name). A page published before
// keeps its post, media and slot: they are updated.
class PagePublisher
{
public:
    using Log = std::function<void(const std::string&)>;

    PagePublisher(WordPressClient& client, const XmlReader& xml, PostStatus status, Log log);
    PagePublisher(WordPressClient& client, const XmlReader& xml, PublishOptions options, Log log);

    PublishResult publish(const std::filesystem::path& page_folder);

private:
    std::optional<long long> term_id(const std::string& route, const std::string& name, std::string& failure);
    bool upload_pictures(const std::filesystem::path& page_folder, const std::vector<std::string>& pictures,
                         PublishRecord& record, std::string& failure);
    bool describe_pictures(const std::filesystem::path& page_folder, const std::vector<std::string>& pictures,
                           const PublishRecord& record, std::string& failure);
    long long featured_media(const std::vector<std::string>& pictures, const PublishRecord& record) const;
    // The slot of the post (the site's time), or nullopt when it is not scheduled.
    std::optional<WallMinute> slot_for(const PublishRecord& record, std::string& failure);

    WordPressClient& m_client;
    const XmlReader& m_xml;
    PublishOptions m_options;
    Log m_log;
};

} // namespace qf
