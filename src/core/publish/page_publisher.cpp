/*
 * Publishes a page folder as a WordPress post over REST and keeps a text record in the folder, so
 * that a repeated run updates the same post and uses its media again. publish drives the rest: it
 * reads the import file, uploads and describes pictures, chooses a slot, puts the media addresses
 * into the content, finds or makes the terms and saves the post. The record says unpublished
 * before the first request and published only after the post is saved; pending_pages finds the
 * folders left in between. The helpers report trouble through a string that publish turns into its
 * result.
 */
#include "core/publish/page_publisher.h"

#include "core/assembly/pictures.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/xml_reader.h"
#include "core/publish/featured_picture.h"
#include "core/text/html_text.h"
#include "core/text/markup.h"
#include "core/text/strings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <tuple>

namespace qf {

namespace fs = std::filesystem;

namespace {

using json = nlohmann::json;

constexpr const char* RecordFile = files::PublishRecord;

// Tells replace_picture_addresses where an address ends in markup. Quotes, angle brackets and
// blanks close an attribute value or a word, round brackets close a CSS url(...), and "=" stops
// the walk back in an unquoted attribute such as src=pics/a-1.jpg.
bool is_url_char(char c)
{
    return c != '"' && c != '\'' && c != '<' && c != '>' && c != ' ' && c != '\t' && c != '\r' && c != '\n' &&
           c != '(' && c != ')' && c != '=';
}

// nullopt for a missing key, for a value of another type ("12" in quotes, 1.5) and for a value
// that is no object. A reply that failed to parse is a discarded value, which is no object either,
// so callers can pass it in unchecked. The test for the key has to come first: operator[] on a
// const json requires the key to exist.
std::optional<long long> number_in(const json& value, const char* key)
{
    if (value.is_object() && value.contains(key) && value[key].is_number_integer()) {
        return value[key].get<long long>();
    }
    return std::nullopt;
}

// Like number_in, but "" stands for a missing value, so a caller cannot tell a missing string from
// an empty one.
std::string string_in(const json& value, const char* key)
{
    if (value.is_object() && value.contains(key) && value[key].is_string()) {
        return value[key].get<std::string>();
    }
    return {};
}

// The first item element at or below `element`, in document order.
const XmlElement* first_item(const XmlElement& element)
{
    if (element.name == "item") {
        return &element;
    }
    // Depth first: an item nested deep in an earlier element wins over a later one nearer the
    // root.
    for (const XmlElement& inside : element.children) {
        if (const XmlElement* item = first_item(inside)) {
            return item;
        }
    }
    return nullptr;
}

// The excerpt of a page whose file has none: the plain text of its content's first paragraph, escaped as text.
std::string opening_paragraph_excerpt(std::string_view content)
{
    // Only a bare p tag counts; one with attributes is passed over.
    const auto open = content.find("<p>");
    if (open == std::string_view::npos) {
        return {};
    }
    const auto close = content.find("</p>", open);
    // The 3 is the length of the opening tag. With the opening tag at 0, the text "Hi" and the
    // closing tag at 5, the length is 5 - 0 - 3 = 2. A paragraph that is never closed runs to the
    // end of the content.
    return excerpt_markup(content.substr(open + 3, close == std::string_view::npos ? close : close - open - 3));
}

// The value of the first line of `lines` that holds `key`, the key removed, as the page assembly reads it;
// "" when no line holds it.
std::string value_for(const std::vector<std::string>& lines, const std::string& key)
{
    // What is replaced is the two characters backslash and n, not a line break; the blank keeps
    // the words on both sides apart.
    return html_to_plain_text(replace_all(first_value(lines, key), "\\n", " "));
}

// Shared by read_publish_record and write_publish_record, so that a key cannot come to differ
// between the two.
const char* const FeaturedMediaKey = "featured-media";
const char* const SlotKey = "slot";
const char* const NoFeaturedKey = "no-featured-image";

} // namespace

int picture_product(std::string_view file_name)
{
    // The downloaded originals (image-N.jpg) are not the copies that pages name.
    if (!file_name.ends_with(".jpg") || file_name.starts_with("image-")) {
        return -1;
    }
    const std::string_view stem = file_name.substr(0, file_name.size() - 4);
    const auto dash = stem.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || stem.size() != dash + 2 || stem[dash + 1] < '0' ||
        stem[dash + 1] > '4') {
        return -1;
    }
    return stem[dash + 1] - '0';
}

// A file that cannot be read counts as an empty one. Either title stands in for the other, so both
// texts are filled whenever there is an answer; nullopt means that neither title was found.
std::optional<PictureTexts> picture_texts(const fs::path& page_folder, int n)
{
    const auto output = read_lines(page_folder / files::Output).value_or(std::vector<std::string>{});
    const auto details = read_lines(page_folder / files::Details).value_or(std::vector<std::string>{});
    const std::string index = std::to_string(n);
    // The "=" belongs to the key, so that number 1 does not match a line written for number 10.
    const std::string short_title = value_for(output, "pshorttitle" + index + "=");
    const std::string title = value_for(details, "pdtitle" + index + "=");
    if (short_title.empty() && title.empty()) {
        return std::nullopt;
    }
    return PictureTexts{short_title.empty() ? title : short_title, title.empty() ? short_title : title};
}

// Fills in the status, the picture source and the schedule; the other options stay as
// PublishOptions starts them.
PublishOptions publish_options(const ExtraSettings& settings)
{
    PublishOptions options;
    options.status = settings.post_status;
    options.pictures = settings.picture_source;
    if (settings.schedule_on) {
        PostSchedule schedule;
        // An unreadable first slot counts as none: tomorrow at 09:00 of the site.
        schedule.first = parse_slot(settings.schedule_first).value_or(-1);
        // Counted in minutes: every 6 hours gives 360, every 2 days 2 * 24 * 60 = 2880. An
        // interval of 0 or less counts as 1, so that the slots always move forward.
        schedule.every =
            std::max(1, settings.schedule_every) * (settings.schedule_unit == ScheduleUnit::Hours ? 60LL : 24LL * 60LL);
        options.schedule = schedule;
    }
    return options;
}

// nullopt, with the reason in `why` unless that is null, when the file is missing, is not
// well-formed or holds no item. An element missing inside the item is no failure: it reads as "",
// and publish then leaves an empty slug or comment setting out of the post.
std::optional<PageForPublishing> read_page_for_publishing(const fs::path& page_folder, const XmlReader& xml,
                                                          std::string* why)
{
    const auto refuse = [why](std::string reason) {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    const fs::path file_path = page_folder / files::PageImport;
    const auto file = read_file(file_path);
    if (!file) {
        return refuse("no page file in " + page_folder.string());
    }
    const XmlRead document = xml.read(*file);
    if (!document.root) {
        const XmlProblem problem = document.problem.value_or(XmlProblem{});
        return refuse("the page file " + file_path.string() + " is not well-formed XML (line " +
                      std::to_string(problem.line) + ", column " + std::to_string(problem.column) + ": " +
                      problem.message + ")");
    }
    const XmlElement* item = first_item(*document.root);
    if (item == nullptr) {
        return refuse("no page file in " + page_folder.string());
    }
    const auto text_of = [item](std::string_view name) {
        const XmlElement* element = item->child(name);
        return element != nullptr ? element->text : std::string();
    };
    PageForPublishing page;
    page.title = text_of("title");
    page.content = text_of("content:encoded");
    page.excerpt = text_of("excerpt:encoded");
    if (page.excerpt.empty()) {
        page.excerpt = opening_paragraph_excerpt(page.content);
    }
    page.slug = text_of("wp:post_name");
    // Only the two values WordPress knows are passed on: any other would make it refuse the post.
    for (const auto& [element, status] :
         {std::pair{"wp:comment_status", &page.comment_status}, std::pair{"wp:ping_status", &page.ping_status}}) {
        const std::string value(trim_blanks(text_of(element)));
        if (value == "open" || value == "closed") {
            *status = value;
        }
    }
    for (const XmlElement& term : item->children) {
        if (term.name != "category" || term.text.empty()) {
            continue;
        }
        const std::string domain = term.attribute("domain");
        // A term of another domain gets the categories list here too, but the test below stores
        // only the two known domains. Repeated names are dropped, so that each is looked up on the
        // site once.
        auto& list = domain == "post_tag" ? page.tags : page.categories;
        if ((domain == "post_tag" || domain == "category") &&
            std::find(list.begin(), list.end(), term.text) == list.end()) {
            list.push_back(term.text);
        }
    }
    for (auto& name : list_page_pictures(page_folder)) {
        // The slash keeps a-1.jpg from being found inside extra-1.jpg. A picture in the folder
        // that the content does not show is not uploaded.
        if (!name.starts_with("image-") && contains(page.content, "/" + name)) {
            page.pictures.push_back(std::move(name));
        }
    }
    return page;
}

// The pointer leads into `media`, so it is good only until an entry is added or erased. With
// several entries for one file the first is given.
const PublishRecord::Media* PublishRecord::media_for(const std::string& file) const
{
    for (const auto& m : media) {
        if (m.file == file) {
            return &m;
        }
    }
    return nullptr;
}

// nullopt means that no record could be read, which is not the same as a record that says
// unpublished: pending_pages lists only the latter. Lines without "=" and unknown keys are
// skipped, and the next write_publish_record drops them from the file.
std::optional<PublishRecord> read_publish_record(const fs::path& page_folder)
{
    const auto lines = read_lines(page_folder / RecordFile);
    if (!lines) {
        return std::nullopt;
    }
    PublishRecord record;
    for (const auto& line : *lines) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        // Split at the first "=" only, so a link with a query string keeps the rest of its text.
        const std::string value = line.substr(eq + 1);
        try {
            if (key == "state") {
                record.published = value == "published";
            } else if (key == "post-id") {
                record.post_id = std::stoll(value);
            } else if (key == "link") {
                record.link = value;
            } else if (key == FeaturedMediaKey) {
                record.featured_media = std::stoll(value);
            } else if (key == SlotKey) {
                record.slot = value;
            } else if (key == NoFeaturedKey) {
                record.no_featured_image = value;
            } else if (key == "media") {
                // "<file> <id> <address>"
                const auto first = value.find(' ');
                // A search that starts at npos finds nothing, so a value without a blank leaves
                // both positions at npos and the line is ignored. "a-1.jpg 57 address" gives first
                // = 7 and second = 10, and the id is the 10 - 7 - 1 = 2 characters from position
                // 8.
                const auto second = value.find(' ', first == std::string::npos ? first : first + 1);
                if (first != std::string::npos && second != std::string::npos) {
                    record.media.push_back({value.substr(0, first),
                                            std::stoll(value.substr(first + 1, second - first - 1)),
                                            value.substr(second + 1)});
                }
            }
        } catch (...) {
            // A value edited by hand that is no number is passed over.
        }
    }
    return record;
}

// Writes the whole file anew from `record`. Ids of 0 and empty texts get no line, while the state
// line is always there.
bool write_publish_record(const fs::path& page_folder, const PublishRecord& record)
{
    std::vector<std::string> lines;
    lines.push_back(std::string("state=") + (record.published ? "published" : "unpublished"));
    if (record.post_id > 0) {
        lines.push_back("post-id=" + std::to_string(record.post_id));
    }
    if (!record.link.empty()) {
        lines.push_back("link=" + record.link);
    }
    for (const auto& m : record.media) {
        lines.push_back("media=" + m.file + " " + std::to_string(m.id) + " " + m.url);
    }
    if (record.featured_media > 0) {
        lines.push_back(std::string(FeaturedMediaKey) + "=" + std::to_string(record.featured_media));
    }
    if (!record.slot.empty()) {
        lines.push_back(std::string(SlotKey) + "=" + record.slot);
    }
    if (!record.no_featured_image.empty()) {
        lines.push_back(std::string(NoFeaturedKey) + "=" + record.no_featured_image);
    }
    return write_lines(page_folder / RecordFile, lines);
}

// Gives the folders whose record says unpublished, `folder` itself included. publish writes that
// state before it contacts the site, so a run that failed or was cut off later is found here. A
// folder without a record is not listed.
std::vector<fs::path> pending_pages(const fs::path& folder)
{
    std::vector<fs::path> pages;
    std::error_code ec;
    const auto consider = [&pages](const fs::path& dir) {
        const auto record = read_publish_record(dir);
        if (record && !record->published) {
            pages.push_back(dir);
        }
    };
    // The iterator below gives only what lies inside `folder`, so the folder itself is looked at
    // first.
    consider(folder);
    // With `ec` a folder that cannot be read ends the walk instead of throwing; the pages found
    // until then are still returned.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            consider(it->path());
        }
    }
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Exchanges the whole address around a file name, not just the name. For a-1.jpg in
// src="pics/a-1.jpg" the match starts at the a, the walk back stops after the quote, and
// pics/a-1.jpg as a whole gives way to the new address.
std::string replace_picture_addresses(std::string content,
                                      const std::vector<std::pair<std::string, std::string>>& addresses)
{
    for (const auto& [file, address] : addresses) {
        std::size_t at = 0;
        while ((at = content.find(file, at)) != std::string::npos) {
            const std::size_t end = at + file.size();
            // A slash before and no address character after make it the complete name:
            // pics/extra-1.jpg and pics/a-1.jpg.bak both stay as they are when a-1.jpg is looked
            // for.
            const bool whole_name =
                at > 0 && content[at - 1] == '/' && (end == content.size() || !is_url_char(content[end]));
            if (!whole_name) {
                at = end;
                continue;
            }
            std::size_t begin = at;
            while (begin > 0 && is_url_char(content[begin - 1])) {
                --begin;
            }
            content.replace(begin, end - begin, address);
            // The search goes on behind the inserted address. That address may itself end in the
            // same file name, and starting again at `begin` would then find and replace it without
            // end.
            at = begin + address.size();
        }
    }
    return content;
}

// The options are given by position, so this list has to follow the order of the fields in
// PublishOptions.
PagePublisher::PagePublisher(WordPressClient& client, const XmlReader& xml, PostStatus status, Log log)
    : PagePublisher(client, xml, PublishOptions{status, std::nullopt, std::nullopt, PictureSource::Copies, {}, {}},
                    std::move(log))
{
}

PagePublisher::PagePublisher(WordPressClient& client, const XmlReader& xml, PublishOptions options, Log log)
    : m_client(client), m_xml(xml), m_options(std::move(options)), m_log(std::move(log))
{
}

// Tries three ways to the id in turn: a search result with exactly this name, a newly made term,
// and the id that comes with the refusal to make a term twice. nullopt, with `failure` set, when
// all three fail.
std::optional<long long> PagePublisher::term_id(const std::string& route, const std::string& name, std::string& failure)
{
    // Search matches parts of names; the one whose whole name is ours is taken. Names come back with their
    // HTML entities ("&amp;").
    const RestAnswer found = m_client.get(route, "search=" + url_encode(name) + "&per_page=100");
    if (!found.ok()) {
        failure = "looking up \"" + name + "\": " + m_client.reason(found);
        return std::nullopt;
    }
    // With exceptions turned off, a body that is no JSON becomes a discarded value. That is no
    // array, so the code goes on to make the term.
    const json terms = json::parse(found.body, nullptr, false);
    if (terms.is_array()) {
        for (const auto& term : terms) {
            if (decode_html_entities(string_in(term, "name")) == name) {
                if (const auto id = number_in(term, "id")) {
                    return id;
                }
            }
        }
    }
    const RestAnswer made = m_client.post_json(route, json{{"name", name}}.dump());
    const json answer = json::parse(made.body, nullptr, false);
    if (made.ok()) {
        if (const auto id = number_in(answer, "id")) {
            return id;
        }
    }
    // WordPress answers term_exists with the id of the existing term. This helps when the search
    // did not give the term back, for example because it lies beyond the 100 results asked for.
    if (made.received && string_in(answer, "code") == "term_exists" && answer.contains("data")) {
        if (const auto id = number_in(answer["data"], "term_id")) {
            return id;
        }
    }
    failure = "making \"" + name + "\": " + m_client.reason(made);
    return std::nullopt;
}

// Leaves each picture of the list with an entry in `record`, or answers false with `failure` set
// at the first one that cannot be done. Pictures finished before that keep their entries.
bool PagePublisher::upload_pictures(const fs::path& page_folder, const std::vector<std::string>& pictures,
                                    PublishRecord& record, std::string& failure)
{
    for (const auto& name : pictures) {
        if (const auto* known = record.media_for(name)) {
            // A media item's file cannot be replaced over REST: one that is still there is used again.
            const RestAnswer there = m_client.get("/wp/v2/media/" + std::to_string(known->id), "context=edit");
            if (there.ok()) {
                continue;
            }
            // Only a 404 shows that the media item is gone. No reply, or another status, proves
            // nothing, and uploading again then could leave two copies in the media library.
            if (!there.received || there.status != 404) {
                failure = "checking picture " + name + ": " + m_client.reason(there);
                return false;
            }
            // The entry's index is its distance from the first element. `known` must not be used
            // after the erase.
            record.media.erase(record.media.begin() + (known - record.media.data()));
        }
        const auto bytes = read_file(page_folder / name);
        if (!bytes) {
            failure = "picture " + name + " could not be read";
            return false;
        }
        const RestAnswer uploaded = m_client.post_file("/wp/v2/media", *bytes, "image/jpeg", name);
        const json media = json::parse(uploaded.body, nullptr, false);
        const auto id = number_in(media, "id");
        const std::string url = string_in(media, "source_url");
        // Both values are needed later: the address goes into the content, the id into the
        // requests for the picture and the post.
        if (!uploaded.ok() || !id || url.empty()) {
            failure = "uploading picture " + name + ": " + m_client.reason(uploaded);
            return false;
        }
        record.media.push_back({name, *id, url});
        // Kept at once, so that a failure further on does not upload this picture a second time.
        write_publish_record(page_folder, record);
        m_log("Uploaded picture " + name + " as media " + std::to_string(*id));
    }
    return true;
}

// Also covers pictures that were on the site before this run, so that titles changed since then
// reach them. A picture without a product number, a media entry or titles is skipped and is no
// failure.
bool PagePublisher::describe_pictures(const fs::path& page_folder, const std::vector<std::string>& pictures,
                                      const PublishRecord& record, std::string& failure)
{
    for (const auto& name : pictures) {
        const auto* media = record.media_for(name);
        const int product = picture_product(name);
        const auto texts = product >= 0 ? picture_texts(page_folder, product) : std::nullopt;
        if (!media || !texts) {
            continue;
        }
        const json fields{{"alt_text", texts->alt_text}, {"title", texts->alt_text}, {"caption", texts->caption}};
        // The replace handler turns bytes that are not valid UTF-8 into the replacement character,
        // where the default one would throw.
        const RestAnswer saved = m_client.post_json("/wp/v2/media/" + std::to_string(media->id),
                                                    fields.dump(-1, ' ', false, json::error_handler_t::replace));
        if (!saved.ok()) {
            failure = "describing picture " + name + ": " + m_client.reason(saved);
            return false;
        }
    }
    return true;
}

// Gives a media id, or 0 for no featured image. `record` must hold the uploads already, since a
// picture without an entry cannot be chosen. With a composer set, a missing wide picture gives 0
// and no product picture takes its place.
long long PagePublisher::featured_media(const std::vector<std::string>& pictures, const PublishRecord& record) const
{
    // The user's own picture while it is in the page folder: one deleted from there is no longer chosen.
    if (const auto* own = record.media_for(OwnFeaturedPicture);
        own && std::find(pictures.begin(), pictures.end(), OwnFeaturedPicture) != pictures.end()) {
        return own->id;
    }
    if (m_options.pictures != PictureSource::Copies) {
        return 0;
    }
    if (m_options.composer != nullptr) {
        const auto* wide = record.media_for(WideFeaturedPicture);
        return wide && std::find(pictures.begin(), pictures.end(), WideFeaturedPicture) != pictures.end() ? wide->id
                                                                                                          : 0;
    }
    // The top pick's picture, else the page's first.
    const PublishRecord::Media* chosen = nullptr;
    // 5 lies just above the product numbers 0 to 4 and stands for a picture without one. For
    // x.jpg, a-3.jpg, a-0.jpg, b-0.jpg, all uploaded, the choice moves from x (5) to a-3 to a-0
    // and stays there, as 0 is not less than 0.
    int chosen_product = 5;
    for (const auto& name : pictures) {
        const auto* media = record.media_for(name);
        const int product = picture_product(name);
        if (media && (chosen == nullptr || (product >= 0 && product < chosen_product))) {
            chosen = media;
            chosen_product = product >= 0 ? product : 5;
        }
    }
    return chosen ? chosen->id : 0;
}

// nullopt has two meanings, told apart by `failure`: empty, the post takes no slot; set, the site
// could not be asked. A fixed time goes before the schedule, and the schedule's kept slot before a
// new one.
std::optional<WallMinute> PagePublisher::slot_for(const PublishRecord& record, std::string& failure)
{
    if (m_options.at) {
        return m_options.at;
    }
    if (!m_options.schedule) {
        return std::nullopt;
    }
    // A page that has a slot keeps it when it is published again, and the site is not asked.
    if (const auto kept = parse_slot(record.slot)) {
        return kept;
    }
    // The site's clock: its offset from UTC as its REST index gives it (hours, "5.5" for half hours).
    const RestAnswer index = m_client.get("/", {}, false);
    const json site = json::parse(index.body, nullptr, false);
    if (!index.ok() || !site.is_object()) {
        failure = "reading the site's time zone: " + m_client.reason(index);
        return std::nullopt;
    }
    double offset_hours = 0;
    if (site.contains("gmt_offset") && site["gmt_offset"].is_number()) {
        offset_hours = site["gmt_offset"].get<double>();
    } else if (site.contains("gmt_offset") && site["gmt_offset"].is_string()) {
        try {
            offset_hours = std::stod(site["gmt_offset"].get<std::string>());
        } catch (...) {
            offset_hours = 0;
        }
    }
    const long long utc =
        m_options.utc_now
            ? m_options.utc_now()
            : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // Whole minutes on the site's clock, the unit of the slots: an offset of 5.5 hours adds 19800
    // seconds, one of -3.5 takes away 12600.
    const WallMinute now = (utc + std::llround(offset_hours * 3600)) / 60;

    const RestAnswer future =
        m_client.get("/wp/v2/posts", "status=future&context=edit&orderby=date&order=desc&per_page=100");
    const json posts = json::parse(future.body, nullptr, false);
    if (!future.ok() || !posts.is_array()) {
        failure = "reading the posts scheduled on the site: " + m_client.reason(future);
        return std::nullopt;
    }
    std::vector<WallMinute> taken;
    for (const auto& post : posts) {
        if (const auto date = parse_rest_date(string_in(post, "date"))) {
            taken.push_back(*date);
        }
    }
    // A reference, not a copy: the first slot chosen here stays in m_options for the pages this
    // publisher handles next, and the callback tells the caller which it was.
    PostSchedule& schedule = *m_options.schedule;
    if (schedule.first < 0) {
        schedule.first = tomorrow_at_nine(now);
        if (m_options.first_slot_chosen) {
            m_options.first_slot_chosen(schedule.first);
        }
    }
    return next_free_slot(schedule, taken, now);
}

PublishResult PagePublisher::publish(const fs::path& page_folder)
{
    PublishResult result;
    // Each failure leaves through here, so that its text passes m_client.redact before it reaches
    // the log or the result.
    const auto fail = [&](std::string why) {
        result.failure = m_client.redact(std::move(why));
        m_log("Publishing to WordPress failed: " + result.failure);
        return result;
    };
    std::string unreadable;
    const auto page = read_page_for_publishing(page_folder, m_xml, &unreadable);
    if (!page) {
        return fail(unreadable);
    }
    PublishRecord record = read_publish_record(page_folder).value_or(PublishRecord{});
    std::error_code ec;
    const bool own_featured = fs::is_regular_file(page_folder / OwnFeaturedPicture, ec);
    // This has to come before the record is written below, because that write renews the record's
    // time and the picture would no longer be the newer file. Without its entry, upload_pictures
    // sends the picture again.
    if (const auto* own = record.media_for(OwnFeaturedPicture); own && own_featured) {
        // A picture of the user's put there since the last publishing is uploaded anew.
        const auto picture_time = fs::last_write_time(page_folder / OwnFeaturedPicture, ec);
        const auto record_time = fs::last_write_time(page_folder / RecordFile, ec);
        if (!ec && picture_time > record_time) {
            record.media.erase(record.media.begin() + (own - record.media.data()));
        }
    }
    record.published = false;
    // On disk before the first request, so that pending_pages finds an interrupted run. A folder
    // that cannot be written to stops the work here, while the site is still unchanged.
    if (!write_publish_record(page_folder, record)) {
        return fail("the publishing record in " + page_folder.string() + " could not be written");
    }

    std::string failure;
    std::vector<std::string> uploads = page->pictures;
    // Why the post gets no featured image, for the log and the record.
    std::string no_featured;
    // With copies and no composer no branch applies: no reason is noted, and featured_media
    // chooses among the page's own pictures.
    if (own_featured) {
        uploads.emplace_back(OwnFeaturedPicture);
    } else if (m_options.pictures == PictureSource::StoreAddress) {
        no_featured = "the page shows the store's own picture addresses, and no picture is uploaded to the site";
    } else if (m_options.pictures == PictureSource::None) {
        no_featured = "the page has no product pictures";
    } else if (m_options.composer != nullptr) {
        std::string why;
        if (make_wide_featured_picture(page_folder, page->pictures, *m_options.composer, why)) {
            uploads.emplace_back(WideFeaturedPicture);
        } else {
            no_featured = why;
        }
    }
    // Set even when empty, which clears the reason an earlier run left.
    record.no_featured_image = no_featured;
    if (!no_featured.empty()) {
        m_log("No featured image: " + no_featured);
    }
    // Describing comes second because it needs the media ids. It gets the page's pictures only,
    // not the featured one added to `uploads`.
    if (!upload_pictures(page_folder, uploads, record, failure) ||
        !describe_pictures(page_folder, page->pictures, record, failure)) {
        return fail(failure);
    }
    const auto slot = slot_for(record, failure);
    // `failure` is tested and not `slot`, since a page without a schedule has no slot either.
    if (!failure.empty()) {
        return fail(failure);
    }
    std::vector<std::pair<std::string, std::string>> addresses;
    for (const auto& name : page->pictures) {
        if (const auto* m = record.media_for(name)) {
            addresses.emplace_back(name, m->url);
        }
    }

    json post{{"title", page->title},
              {"content", replace_picture_addresses(page->content, addresses)},
              {"excerpt", page->excerpt},
              {"status", slot ? "future" : status_name(m_options.status)}};
    if (slot) {
        post["date"] = rest_date(*slot);
    }
    // Read before the next line overwrites it: the old value tells whether the post may still
    // carry an image that has to be taken off.
    const long long featured_before = record.featured_media;
    record.featured_media = featured_media(uploads, record);
    if (record.featured_media > 0) {
        post["featured_media"] = record.featured_media;
    } else if (featured_before > 0) {
        // A post keeps the featured image it has unless told otherwise.
        post["featured_media"] = 0;
    }
    if (!page->slug.empty()) {
        post["slug"] = page->slug;
    }
    if (!page->comment_status.empty()) {
        post["comment_status"] = page->comment_status;
    }
    if (!page->ping_status.empty()) {
        post["ping_status"] = page->ping_status;
    }
    // An empty list sends no key at all, so an update leaves the post's terms of that kind as they
    // are.
    for (const auto& [list, route, key] : {std::tuple{&page->categories, "/wp/v2/categories", "categories"},
                                           std::tuple{&page->tags, "/wp/v2/tags", "tags"}}) {
        json ids = json::array();
        for (const auto& name : *list) {
            const auto id = term_id(route, name, failure);
            if (!id) {
                return fail(failure);
            }
            ids.push_back(*id);
        }
        if (!list->empty()) {
            post[key] = ids;
        }
    }

    const std::string body = post.dump(-1, ' ', false, json::error_handler_t::replace);
    RestAnswer saved;
    // A known post is updated. Only a 404 sets the id to 0 and so leads on to making a new post;
    // after any other error the id stays, the second request is not sent, and no duplicate arises.
    if (record.post_id > 0) {
        saved = m_client.post_json("/wp/v2/posts/" + std::to_string(record.post_id), body);
        if (saved.received && saved.status == 404) {
            // The post was deleted on the site: it is made again.
            m_log("Post " + std::to_string(record.post_id) + " is gone from the site; making it again");
            record.post_id = 0;
        }
    }
    if (record.post_id == 0) {
        saved = m_client.post_json("/wp/v2/posts", body);
    }
    const json answer = json::parse(saved.body, nullptr, false);
    const auto id = number_in(answer, "id");
    // A reply without an id counts as a failure too, because the next run could not find the post
    // to update it.
    if (!saved.ok() || !id) {
        return fail("saving the post: " + m_client.reason(saved));
    }
    record.post_id = *id;
    record.link = string_in(answer, "link");
    // A post saved without a slot loses the one recorded earlier.
    record.slot = slot ? slot_text(*slot) : std::string{};
    record.published = true;
    if (!write_publish_record(page_folder, record)) {
        return fail("post " + std::to_string(*id) + " was saved, but the record in " + page_folder.string() +
                    " could not be written");
    }
    result.published = true;
    result.post_id = record.post_id;
    result.link = record.link;
    result.slot = record.slot;
    if (slot) {
        m_log("Scheduled on WordPress for " + record.slot + ": post " + std::to_string(result.post_id));
    }
    m_log("Published to WordPress: post " + std::to_string(result.post_id) + " " + result.link);
    return result;
}

} // namespace qf
