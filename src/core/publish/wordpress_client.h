#pragma once

#include "core/ports/http.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// Where and as whom we publish: the site's address (scheme, host, optional folder) and a WordPress user
// with one of its application passwords.
struct WordPressAccount
{
    std::string site;
    std::string user;
    std::string password; // the application password; never logged, shown or put into an error text
};

// How the client waits between tries: a real wait lets the window's events run (and Quit through).
using WaitFor = std::function<void(std::chrono::seconds)>;

// One answer of the REST API, read whole.
struct RestAnswer
{
    bool received = false; // false: no HTTP answer at all (refused, timed out, TLS, too large)
    long status = 0;
    std::string body;
    std::string transfer_error;                      // why nothing was received
    TransferFailure failure = TransferFailure::None; // which failure, when one the transfer tells apart
    std::vector<std::pair<std::string, std::string>> headers;

    bool ok() const { return received && status >= 200 && status < 300; }
};

// The REST API of one WordPress site, reached by "?rest_route=", which every site answers whatever its
// permalinks. Requests carry Basic authentication with the application password; answers of 429 and 5xx
// (and transfers that got no answer) are tried again after the busy-service waits, a few times at most.
class WordPressClient
{
public:
    struct Limits
    {
        std::chrono::seconds connect_timeout{15};
        std::chrono::seconds stall_timeout{30};
        std::size_t max_answer_bytes = 4u * 1024u * 1024u;
        int most_waits = 3;
        std::chrono::seconds longest_wait{30};
    };

    WordPressClient(HttpClient& http, WordPressAccount account, WaitFor wait);
    WordPressClient(HttpClient& http, WordPressAccount account, WaitFor wait, Limits limits);

    // `route` is the REST route ("/wp/v2/posts"), `query` the further parameters ("context=edit&per_page=5"),
    // already encoded.
    RestAnswer get(std::string_view route, std::string_view query = {}, bool authenticated = true);
    RestAnswer post_json(std::string_view route, const std::string& json, std::string_view query = {});
    RestAnswer post_file(std::string_view route, const std::string& bytes, std::string_view content_type,
                         std::string_view file_name);

    // The address of a route on this site.
    std::string address(std::string_view route, std::string_view query = {}) const;

    // `text` with every form of the password (as typed, without its blanks, inside the Basic credentials)
    // replaced by "********": for error texts that echo what they were sent.
    std::string redact(std::string text) const;

    // A short reason for a failed answer, for the log and the user: the site's own code and message
    // where it sent one, else the status or the transfer's error. Never holds the password.
    std::string reason(const RestAnswer& answer) const;

    const WordPressAccount& account() const { return m_account; }

    // Asked before every request and after every wait: once it answers true, no request goes out any more and
    // each answers as not received, "publishing was stopped" (Stop Build pressed while a page is published).
    void set_stopped(std::function<bool()> stopped) { m_stopped = std::move(stopped); }

private:
    RestAnswer send(bool post, HttpRequest request);
    HttpRequest request_for(std::string url, bool authenticated) const;

    HttpClient& m_http;
    WordPressAccount m_account;
    WaitFor m_wait;
    Limits m_limits;
    std::function<bool()> m_stopped;
};

// The outcome of "Test connection".
struct ConnectionCheck
{
    bool connected = false;
    // "Connected to <site name> as <user>", or the reason it is not.
    std::string message;
};

// Asks the site who we are: its REST index (is there a WordPress here, does it offer application
// passwords), then the user the credentials belong to.
ConnectionCheck check_connection(WordPressClient& client);

// The site address as the user typed it, as requests take it: blanks around it dropped, and "https://" put
// before an address typed without a scheme, as the main window does for the store's page. "" stays "".
std::string site_address(std::string_view typed);

// Whether `site` is a web address a request can go to: http:// or https://, then a host of letters, digits,
// dots and hyphens (or an IPv6 address in brackets), an optional port, and a path without blanks.
bool is_web_address(std::string_view site);

// Percent-encodes `text` for a query value.
std::string url_encode(std::string_view text);

// Basic authentication's encoding.
std::string base64(std::string_view bytes);

} // namespace qf
