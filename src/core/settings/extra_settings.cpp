/*
 * Turns the lines of settings.txt into an ExtraSettings value and back. Reading starts from a
 * default-constructed value and overwrites a field only when its line holds a usable value, so one
 * bad line costs one setting and leaves the rest intact. Writing emits a line for every setting in
 * one go. Both directions share the key constants and the name functions, which keeps what is
 * written readable. The password alone passes through SecretProtection: revealed on the way in,
 * sealed on the way out.
 */
#include "core/settings/extra_settings.h"

#include "core/files/line_file.h"
#include "core/ports/secret_protection.h"
#include "core/settings/addresses.h"
#include "core/text/strings.h"

#include <algorithm>
#include <charconv>

namespace qf {

namespace {

namespace keys {
// These spellings are the file format. If one changes, the line in an existing file matches no
// branch of the reader, and that setting silently falls back to its default.
constexpr const char* ApiEndpoint = "api-endpoint";
constexpr const char* ApiModel = "api-model";
constexpr const char* ApiAddress = "api-address";
constexpr const char* RequestsAtATime = "requests-at-a-time";
constexpr const char* WordPressSite = "wordpress-site";
constexpr const char* WordPressUser = "wordpress-user";
constexpr const char* WordPressPassword = "wordpress-application-password";
constexpr const char* PublishAfterEachPage = "publish-after-each-page";
constexpr const char* PostStatus = "post-status";
constexpr const char* LargestPictures = "largest-pictures";
constexpr const char* ProductFacts = "product-facts";
constexpr const char* ProsAndCons = "pros-and-cons";
constexpr const char* ProductPageWait = "product-page-wait-seconds";
constexpr const char* Schedule = "schedule";
constexpr const char* ScheduleFirst = "schedule-first";
constexpr const char* ScheduleEvery = "schedule-every";
constexpr const char* ScheduleUnit = "schedule-unit";
constexpr const char* Disclosure = "disclosure";
constexpr const char* PictureSource = "product-pictures";
} // namespace keys

// Accepts the text only when all of it is one number that fits an int. "12x" fails because parsing
// stops before the end, "+5" because from_chars takes no plus sign, and a huge number because it
// is out of range. "-3" passes, so callers check the lower bound themselves. After a failure
// `value` may still have been changed ("12x" leaves 12), so callers parse into a local.
bool parse_whole_int(std::string_view text, int& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::string unreadable(std::string_view key, std::string_view value)
{
    return "settings.txt: \"" + std::string(value) + "\" is not a value for " + std::string(key) +
           "; the default is used";
}

} // namespace

// The reader compares against this same function, so a changed name would make values in existing
// files unreadable.
const char* endpoint_name(ApiEndpoint endpoint)
{
    return endpoint == ApiEndpoint::ChatCompletions ? "chat-completions" : "completions";
}

const char* status_name(PostStatus status)
{
    switch (status) {
    case PostStatus::Pending:
        return "pending";
    case PostStatus::Publish:
        return "publish";
    // Draft leaves the switch and shares the final return, so every path returns a name. With no
    // default label, a compiler that checks switches can point out an enumerator that is missing
    // here.
    case PostStatus::Draft:
        break;
    }
    return "draft";
}

const char* unit_name(ScheduleUnit unit)
{
    return unit == ScheduleUnit::Hours ? "hours" : "days";
}

const char* picture_source_name(PictureSource source)
{
    switch (source) {
    case PictureSource::StoreAddress:
        return "store-address";
    case PictureSource::None:
        return "none";
    case PictureSource::Copies:
        break;
    }
    return "copies";
}

std::string ExtraSettings::default_model(ApiEndpoint endpoint)
{
    return endpoint == ApiEndpoint::ChatCompletions ? "gpt-4o-mini" : "gpt-3.5-turbo-instruct";
}

// The default is worked out on each call and not stored, so with an empty api_model a change of
// endpoint also changes the model that requests name.
std::string ExtraSettings::model() const
{
    return api_model.empty() ? default_model(api_endpoint) : api_model;
}

ExtraSettingsRead read_extra_settings(const std::filesystem::path& file, SecretProtection& protection)
{
    ExtraSettingsRead read;
    const auto lines = read_lines(file);
    // No lines to read is not a problem to report: the untouched defaults go back.
    if (!lines) {
        return read;
    }
    ExtraSettings& s = read.settings;
    for (const auto& line : *lines) {
        const auto record = parse_record(line);
        // A line without "=" is skipped without a message.
        if (!record) {
            continue;
        }
        const std::string key(trim_blanks(record->key));
        const std::string value(trim_blanks(record->value));
        // The writer emits "key=" for an empty text, so an empty value is normal and is not
        // reported. The field keeps what it had, and an empty line never clears a value set by an
        // earlier line of the same key.
        if (value.empty()) {
            continue;
        }
        if (key == keys::ApiEndpoint) {
            if (value == endpoint_name(ApiEndpoint::ChatCompletions)) {
                s.api_endpoint = ApiEndpoint::ChatCompletions;
            } else if (value == endpoint_name(ApiEndpoint::Completions)) {
                s.api_endpoint = ApiEndpoint::Completions;
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::ApiModel) {
            s.api_model = value;
        } else if (key == keys::ApiAddress) {
            s.api_address = value;
        } else if (key == keys::RequestsAtATime) {
            int n = 0;
            // Too many is lowered without a message, too few is refused: 20 becomes 8, while 0 and
            // -2 are reported and leave the field alone.
            if (parse_whole_int(value, n) && n >= 1) {
                s.requests_at_a_time = std::min(n, ExtraSettings::MaxRequestsAtATime);
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::WordPressSite) {
            s.wordpress_site = value;
        } else if (key == keys::WordPressUser) {
            s.wordpress_user = value;
        } else if (key == keys::WordPressPassword) {
            // The stored text may be sealed or plain, and the state says which. Only the failed
            // state leaves the password empty and adds a problem; reading then goes on with the
            // next line.
            SecretProtection::Revealed revealed = protection.reveal(value);
            switch (revealed.state) {
            case SecretProtection::Revealed::State::Opened:
                s.wordpress_password = std::move(revealed.secret);
                break;
            case SecretProtection::Revealed::State::Clear:
                // Typed into the file by hand; the next save seals it.
                s.wordpress_password = value;
                break;
            case SecretProtection::Revealed::State::Failed:
                read.problems.push_back(
                    "The saved WordPress application password could not be read for this user; please enter it again");
                break;
            }
        } else if (key == keys::PublishAfterEachPage) {
            if (value == "1" || value == "0") {
                s.publish_after_each_page = value == "1";
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::PostStatus) {
            if (value == status_name(PostStatus::Draft)) {
                s.post_status = PostStatus::Draft;
            } else if (value == status_name(PostStatus::Pending)) {
                s.post_status = PostStatus::Pending;
            } else if (value == status_name(PostStatus::Publish)) {
                s.post_status = PostStatus::Publish;
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::Schedule) {
            if (value == "1" || value == "0") {
                s.schedule_on = value == "1";
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::ScheduleFirst) {
            s.schedule_first = value;
        } else if (key == keys::ScheduleEvery) {
            int n = 0;
            if (parse_whole_int(value, n) && n >= 1) {
                s.schedule_every = n;
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::ScheduleUnit) {
            // Both names are checked first, so the choice below can fall to Days only when the
            // value really is "days".
            if (value == unit_name(ScheduleUnit::Hours) || value == unit_name(ScheduleUnit::Days)) {
                s.schedule_unit = value == unit_name(ScheduleUnit::Hours) ? ScheduleUnit::Hours : ScheduleUnit::Days;
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        } else if (key == keys::Disclosure) {
            s.disclosure = value;
        } else if (key == keys::PictureSource) {
            bool known = false;
            // The list has to name every PictureSource. One left out would still be written by
            // picture_source_name, but would be reported as unreadable on the next read.
            for (const auto source : {PictureSource::Copies, PictureSource::StoreAddress, PictureSource::None}) {
                if (value == picture_source_name(source)) {
                    s.picture_source = source;
                    known = true;
                }
            }
            if (!known) {
                read.problems.push_back(unreadable(key, value));
            }
        }
        // From here on the tests stand outside the chain above. A key that matched none of its
        // branches arrives here without a message, and since the keys all differ, a line handled
        // above matches nothing below.
        if (key == keys::LargestPictures) {
            if (value == "1" || value == "0") {
                s.largest_pictures = value == "1";
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        }
        if (key == keys::ProductFacts) {
            if (value == "1" || value == "0") {
                s.product_facts = value == "1";
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        }
        if (key == keys::ProsAndCons) {
            if (value == "1" || value == "0") {
                s.pros_and_cons = value == "1";
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        }
        if (key == keys::ProductPageWait) {
            // Only ever longer than the fixed waits; a longer wait than the most is the most.
            int seconds = 0;
            // Zero is allowed here, unlike the counts above, as it means no extra wait. 900 is
            // stored as 600, and -5 is reported.
            if (parse_whole_int(value, seconds) && seconds >= 0) {
                s.product_page_wait_seconds = std::min(seconds, ExtraSettings::MaxProductPageWait);
            } else {
                read.problems.push_back(unreadable(key, value));
            }
        }
        // Unknown keys are left alone: a newer version's settings.
    }
    return read;
}

ExtraSettingsWrite write_extra_settings(const std::filesystem::path& file, const ExtraSettings& s,
                                        SecretProtection& protection)
{
    ExtraSettingsWrite result;
    // The value may itself contain "=", since parse_record ends the key at the first one:
    // "api-address=a=b" reads back as "a=b".
    const auto record = [](const char* key, const std::string& value) { return std::string(key) + "=" + value; };
    std::string sealed_password;
    if (!s.wordpress_password.empty()) {
        sealed_password = protection.protect(s.wordpress_password);
        // An empty result for a non-empty password means that sealing failed. The password line
        // then goes out with an empty value, which the reader skips, and the other settings are
        // still saved.
        if (sealed_password.empty()) {
            result.problems.push_back("The WordPress application password could not be protected and was not saved");
        }
    }
    // The order of the lines does not matter to the reader. A new setting needs a line here and a
    // branch in read_extra_settings; with only one of the two, it is back at its default after the
    // next save and read.
    std::vector<std::string> lines{
        record(keys::ApiEndpoint, endpoint_name(s.api_endpoint)),
        record(keys::ApiModel, s.api_model),
        record(keys::ApiAddress, s.api_address),
        record(keys::RequestsAtATime, std::to_string(s.requests_at_a_time)),
        record(keys::WordPressSite, s.wordpress_site),
        record(keys::WordPressUser, s.wordpress_user),
        record(keys::WordPressPassword, sealed_password),
        record(keys::PublishAfterEachPage, s.publish_after_each_page ? "1" : "0"),
        record(keys::PostStatus, status_name(s.post_status)),
        record(keys::LargestPictures, s.largest_pictures ? "1" : "0"),
        record(keys::Schedule, s.schedule_on ? "1" : "0"),
        record(keys::ScheduleFirst, s.schedule_first),
        record(keys::ScheduleEvery, std::to_string(s.schedule_every)),
        record(keys::ScheduleUnit, unit_name(s.schedule_unit)),
        record(keys::Disclosure, s.disclosure),
        record(keys::PictureSource, picture_source_name(s.picture_source)),
    };
    lines.push_back(record(keys::ProductPageWait, std::to_string(s.product_page_wait_seconds)));
    lines.push_back(record(keys::ProductFacts, s.product_facts ? "1" : "0"));
    lines.push_back(record(keys::ProsAndCons, s.pros_and_cons ? "1" : "0"));
    // `written` speaks only for the file. It can be true while `problems` holds the password
    // message, so a caller has to look at both.
    result.written = write_lines(file, lines);
    return result;
}

} // namespace qf
