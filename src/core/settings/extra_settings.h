#pragma once

#include "core/run/picture_source.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qf {

class SecretProtection;

// Which completion endpoint the API back-end calls.
enum class ApiEndpoint {
    Completions,     // "/v1/completions", a prompt and a completion text
    ChatCompletions, // "/v1/chat/completions", one user message and the assistant's message
};

// The status a published post gets.
enum class PostStatus { Draft, Pending, Publish };

// The step between two scheduled posts.
enum class ScheduleUnit { Hours, Days };

// The settings beyond prefs.txt's 25 lines, kept in settings.txt beside it: one key=value line each,
// the file written whole and renamed. A missing file, key or value means the default, and with every
// setting at its default the program behaves as it does without the file. Secrets are stored sealed
// as the API key is.
struct ExtraSettings
{
    ApiEndpoint api_endpoint = ApiEndpoint::Completions;
    std::string api_model;      // "" = the endpoint's default model
    std::string api_address;    // scheme, host, optional port; "" = addresses.txt's completion-api-host
    int requests_at_a_time = 1; // 1 to 8

    std::string wordpress_site; // the site's address, e.g. https://example.com
    std::string wordpress_user;
    std::string wordpress_password; // the application password, in the clear only in memory
    bool publish_after_each_page = false;
    PostStatus post_status = PostStatus::Draft;

    // Product pictures: the largest picture a product page offers (about 1500 pixels) instead of the one
    // it shows, for sites that want sharp pictures.
    bool largest_pictures = false;
    // Posts spread over the days ahead: with a schedule, each page published gets the next free slot,
    // schedule_first, then one every schedule_every hours or days, in the site's time.
    bool schedule_on = false;
    std::string schedule_first; // "YYYY-MM-DD HH:MM"; "" = tomorrow at 09:00
    int schedule_every = 1;     // at least 1
    ScheduleUnit schedule_unit = ScheduleUnit::Days;
    // What every page says and shows of the store.
    std::string disclosure = DefaultDisclosure;
    PictureSource picture_source = PictureSource::Copies;

    static constexpr const char* DefaultDisclosure = "As an Amazon Associate I earn from qualifying purchases.";

    static constexpr int MaxRequestsAtATime = 8;

    // Seconds waited before each product page on top of the run's fixed waits, for a store that asks for
    // robot checks when pages come quickly: 0 (the fixed waits alone) up to MaxProductPageWait.
    int product_page_wait_seconds = 0;
    static constexpr int MaxProductPageWait = 600;

    // "Product facts in prompts": each product page's facts (title, brand, bullets, details, description) are
    // kept in the page's product-facts.txt and go into the prompts and the **FACTS-TABLE** token; off, every
    // prompt and file is as without it.
    bool product_facts = false;

    // "Pros and cons": one more prompt for each product that has facts, asking for its pros and cons from its
    // facts alone, stored in a-output.txt and placed as two lists under its review; off, no prompt is added
    // and the page has no such lists.
    bool pros_and_cons = false;

    // The model requests name: api_model, or the endpoint's default.
    std::string model() const;
    static std::string default_model(ApiEndpoint endpoint);

    bool operator==(const ExtraSettings&) const = default;
};

// The names written for the endpoint kinds and statuses, and read back.
const char* endpoint_name(ApiEndpoint endpoint);
const char* status_name(PostStatus status);
const char* unit_name(ScheduleUnit unit);
const char* picture_source_name(PictureSource source);

struct ExtraSettingsRead
{
    ExtraSettings settings;
    // What the user should be told: unreadable values, a secret that cannot be opened. One line each.
    std::vector<std::string> problems;
};

// Reads settings.txt; a missing file gives the defaults and no problem.
ExtraSettingsRead read_extra_settings(const std::filesystem::path& file, SecretProtection& protection);

struct ExtraSettingsWrite
{
    bool written = false;
    std::vector<std::string> problems; // e.g. a secret that could not be sealed and was left out
};

// Writes every setting to settings.txt (atomically). A secret that cannot be sealed is not written
// at all, never in the clear.
ExtraSettingsWrite write_extra_settings(const std::filesystem::path& file, const ExtraSettings& settings,
                                        SecretProtection& protection);

} // namespace qf
