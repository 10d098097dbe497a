/*
 * Speaks to a WordPress site's REST API and puts what goes wrong into the user's words. The get
 * and post methods build their request in request_for and hand it to send, which repeats it for as
 * long as the busy-service rules ask for a wait, unless a stop is asked for. Transfer errors are
 * redacted in send and the site's own error texts in reason, while an answer's body is handed on
 * as received. check_connection runs on top of this, going from the typed address to the signed-in
 * user and returning at the first obstacle.
 */
#include "core/publish/wordpress_client.h"

#include "core/net/busy_service.h"
#include "core/run/run_fields.h"
#include "core/text/strings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace qf {

namespace {

using json = nlohmann::json;

// One fixed length for whatever is masked, so the text does not show how long the password is.
constexpr const char* Hidden = "********";
// Also a marker: send stores it as the transfer error and transfer_trouble knows a stop by
// comparing with it, so both must use this constant.
constexpr const char* StoppedText = "publishing was stopped";

// WordPress shows application passwords in groups parted by spaces; "abcd efgh" and "abcdefgh"
// must sign in alike. Only the space character goes, tabs stay.
std::string without_blanks(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c != ' ') {
            out += c;
        }
    }
    return out;
}

std::string trimmed_site(std::string site)
{
    // Slashes and blanks go in one loop, so "host/blog/ / " ends as "host/blog" whatever their
    // order. Without this, address would put a second slash before its query.
    while (!site.empty() && (site.back() == '/' || site.back() == ' ')) {
        site.pop_back();
    }
    while (!site.empty() && site.front() == ' ') {
        site.erase(site.begin());
    }
    return site;
}

// Only `text` is lowered, so `part` must be given in lower case or it never matches.
bool contains_any_case(std::string_view text, std::string_view part)
{
    return contains(lower_ascii(text), part);
}

// Why a transfer got no answer, read from the transfer's error.
enum class TransferTrouble { TimedOut, Tls, TooLarge, Unreachable, Stopped };

// The order decides when an error fits several kinds: "SSL connection timed out" counts as a
// timeout, not as a certificate problem. An error that matches nothing, an empty one included, is
// Unreachable.
TransferTrouble transfer_trouble(const std::string& error)
{
    if (error == StoppedText) {
        return TransferTrouble::Stopped;
    }
    if (contains_any_case(error, "timed out") || contains_any_case(error, "timeout") ||
        contains_any_case(error, "too slow")) {
        return TransferTrouble::TimedOut;
    }
    if (contains_any_case(error, "ssl") || contains_any_case(error, "tls") || contains_any_case(error, "certificate")) {
        return TransferTrouble::Tls;
    }
    if (contains_any_case(error, "larger than allowed")) {
        return TransferTrouble::TooLarge;
    }
    return TransferTrouble::Unreachable;
}

// Why a transfer got no answer, in the user's words.
std::string transfer_reason(const std::string& error)
{
    switch (transfer_trouble(error)) {
    case TransferTrouble::TimedOut:
        return "the site did not answer in time (timed out)";
    case TransferTrouble::Tls:
        return "TLS error: " + error;
    case TransferTrouble::TooLarge:
        return "the site's answer was larger than allowed";
    case TransferTrouble::Stopped:
        // This is StoppedText itself, already fit for the user, so it gets no prefix.
        return error;
    case TransferTrouble::Unreachable:
        break;
    }
    return "the site could not be reached: " + error;
}

} // namespace

// Works on bytes, so a UTF-8 letter becomes one escape for each of its bytes: "é" gives "%C3%A9".
// A space gives "%20", not "+".
std::string url_encode(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a byte above 0x7F would be negative and its shifted value would
        // index outside Hex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            // The high half comes first: 0xC3 gives 12 and 3, hence "C3".
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

// Each 3 bytes become 24 bits, read as four groups of 6: "a:b" is 0x613A62, the groups are 24, 19,
// 41 and 34, and the text is "YTpi".
std::string base64(std::string_view bytes)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size is unsigned: size - 2 would wrap to a huge number for
    // an empty or one-byte text.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += Alphabet[(n >> 6) & 63];
        out += Alphabet[n & 63];
    }
    // One byte left over gives two characters and "==" ("a" becomes "YQ=="), two bytes give three
    // and "=" ("a:" becomes "YTo="). An empty text matches neither branch and stays empty.
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

WordPressClient::WordPressClient(HttpClient& http, WordPressAccount account, WaitFor wait)
    : WordPressClient(http, std::move(account), std::move(wait), Limits{})
{
}

WordPressClient::WordPressClient(HttpClient& http, WordPressAccount account, WaitFor wait, Limits limits)
    : m_http(http), m_account(std::move(account)), m_wait(std::move(wait)), m_limits(limits)
{
    m_account.site = trimmed_site(m_account.site);
}

std::string WordPressClient::address(std::string_view route, std::string_view query) const
{
    // The rest_route form works on sites without pretty permalinks too, where /wp-json/ does not.
    // As it already opens the query, more parameters join with "&": "/wp/v2/users/me" with
    // "context=edit" ends in "/?rest_route=/wp/v2/users/me&context=edit". Nothing is encoded here,
    // so callers encode values beforehand.
    std::string url = m_account.site + "/?rest_route=" + std::string(route);
    if (!query.empty()) {
        url += "&";
        url += query;
    }
    return url;
}

HttpRequest WordPressClient::request_for(std::string url, bool authenticated) const
{
    HttpRequest request;
    request.url = std::move(url);
    request.connect_timeout = m_limits.connect_timeout;
    request.stall_timeout = m_limits.stall_timeout;
    request.max_body_bytes = m_limits.max_answer_bytes;
    request.headers.emplace_back("Accept", "application/json");
    if (authenticated) {
        // Basic sign-in splits the pair at the first colon, so a colon in the password does no
        // harm, while one in the user name would shift the split.
        request.headers.emplace_back("Authorization",
                                     "Basic " + base64(m_account.user + ":" + without_blanks(m_account.password)));
    }
    return request;
}

RestAnswer WordPressClient::send(bool post, HttpRequest request)
{
    // Made outside the loop so that its limits span all tries of this request; made inside, the
    // count would start anew each time.
    BusyServiceWaits waits({m_limits.most_waits, m_limits.longest_wait, true});
    for (;;) {
        // Tested before the first try and again after each wait, so a stop during a wait sends
        // nothing more.
        if (m_stopped && m_stopped()) {
            RestAnswer stopped;
            stopped.transfer_error = StoppedText;
            return stopped;
        }
        // The request is passed without being moved, because a later try needs its body and
        // headers again.
        HttpResponse response = post ? m_http.post(request) : m_http.get(request);
        const auto wait = waits.next_wait(response, std::time(nullptr));
        // No further wait means the answer is final, whether good, refused or not received;
        // judging it is left to the caller.
        if (!wait) {
            RestAnswer answer;
            answer.received = response.received;
            answer.status = response.status;
            answer.body = std::move(response.body);
            answer.transfer_error = redact(std::move(response.error));
            answer.failure = response.failure;
            answer.headers = std::move(response.headers);
            return answer;
        }
        // Without a wait function the next try follows at once.
        if (m_wait) {
            m_wait(*wait);
        }
    }
}

RestAnswer WordPressClient::get(std::string_view route, std::string_view query, bool authenticated)
{
    return send(false, request_for(address(route, query), authenticated));
}

RestAnswer WordPressClient::post_json(std::string_view route, const std::string& json_body, std::string_view query)
{
    HttpRequest request = request_for(address(route, query), true);
    request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    request.body = json_body;
    return send(true, std::move(request));
}

RestAnswer WordPressClient::post_file(std::string_view route, const std::string& bytes, std::string_view content_type,
                                      std::string_view file_name)
{
    HttpRequest request = request_for(address(route), true);
    request.headers.emplace_back("Content-Type", std::string(content_type));
    // The name goes in as given: ours are digits, "-" and ".jpg"; quotes and line breaks are left out.
    std::string safe_name;
    for (const char c : file_name) {
        // A quote or backslash would end or escape the quoted name, and a line break would begin a
        // new header line; a"b.jpg goes out as ab.jpg.
        if (c != '"' && c != '\r' && c != '\n' && c != '\\') {
            safe_name += c;
        }
    }
    // The media route takes a raw body and reads the file's name from this header, so no multipart
    // form is built.
    request.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + safe_name + "\"");
    request.body = bytes;
    return send(true, std::move(request));
}

std::string WordPressClient::redact(std::string text) const
{
    const std::string& password = m_account.password;
    if (password.empty()) {
        return text;
    }
    // The password can turn up as typed, without blanks, or inside the sign-in header's base64,
    // made from either spelling. When it has no blanks the forms coincide and the repeated passes
    // find nothing.
    const std::string forms[] = {password, without_blanks(password),
                                 base64(m_account.user + ":" + without_blanks(password)),
                                 base64(m_account.user + ":" + password)};
    for (const auto& form : forms) {
        // A password of blanks alone is empty once they are dropped, and an empty text cannot be
        // searched for.
        if (!form.empty()) {
            text = replace_all(std::move(text), form, Hidden);
        }
    }
    return text;
}

std::string WordPressClient::reason(const RestAnswer& answer) const
{
    if (!answer.received) {
        // The transfer error was redacted in send, so it is used as it stands.
        return transfer_reason(answer.transfer_error);
    }
    std::string text = "HTTP " + std::to_string(answer.status);
    // The last argument makes a parse failure a discarded value instead of an exception. A proxy's
    // HTML error page thus fails is_object and the reason is just, say, "HTTP 502".
    const json body = json::parse(answer.body, nullptr, false);
    if (body.is_object() && body.contains("code") && body["code"].is_string()) {
        text += " " + body["code"].get<std::string>();
        if (body.contains("message") && body["message"].is_string()) {
            text += ": " + body["message"].get<std::string>();
        }
    }
    // The message is the site's own wording and may repeat what was sent to it.
    return redact(std::move(text));
}

std::string site_address(std::string_view typed)
{
    return address_with_scheme(typed);
}

bool is_web_address(std::string_view site)
{
    // Stays empty when neither scheme matches, and the test for an empty authority below then
    // refuses the text.
    std::string_view rest;
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (site.size() >= scheme.size() && lower_ascii(site.substr(0, scheme.size())) == scheme) {
            rest = site.substr(scheme.size());
        }
    }
    const std::size_t path = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, path);
    // A colon opens a port only when no "]" follows it. In "[::1]" the last colon belongs to the
    // address; in "[::1]:8080" it comes after the bracket, and "8080" is the port.
    if (const std::size_t colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
            return false;
        }
        authority = authority.substr(0, colon);
    }
    // The "@" is not among these, so an address with a user name before its host is refused. The
    // unsigned parameter matters, as isalnum is undefined for negative values.
    const auto host_character = [](unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '-'; };
    // The size test keeps "[]" from counting as bracketed; its brackets then fail as host
    // characters.
    const bool bracketed = authority.size() > 2 && authority.front() == '[' && authority.back() == ']';
    if (authority.empty() || authority.front() == '.' || authority.front() == '-' ||
        (!bracketed && !std::all_of(authority.begin(), authority.end(), host_character))) {
        return false;
    }
    const std::string_view tail = path == std::string_view::npos ? std::string_view() : rest.substr(path);
    // Blanks and control characters are refused in the path, while bytes above 0x7F may stand
    // there.
    return std::none_of(tail.begin(), tail.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

ConnectionCheck check_connection(WordPressClient& client)
{
    const WordPressAccount& account = client.account();
    if (account.site.empty()) {
        return {false, "No site address is set."};
    }
    if (!is_web_address(account.site)) {
        return {false, "The site address \"" + account.site +
                           "\" is not a web address: type it as https://www.example.com, with WordPress's folder "
                           "if it lives in one."};
    }
    if (account.user.empty() || account.password.empty()) {
        return {false, "The WordPress user name and the application password are both needed."};
    }
    // Sent without the sign-in, so the password does not go to an address that has not yet proved
    // to be a WordPress site.
    const RestAnswer index = client.get("/", {}, false);
    // Must precede the general case, where the wording of the error could pass for a certificate
    // problem.
    if (!index.received && index.failure == TransferFailure::PlainHttp) {
        // A TLS error too, but no certificate was ever shown: the server speaks plain http.
        return {false, "The site at " + account.site +
                           " answered over plain http, not HTTPS: it has no HTTPS at that address. Type the address "
                           "with http:// if the site has no HTTPS (WordPress then offers application passwords "
                           "only on a site set up as a local development site)."};
    }
    if (!index.received) {
        switch (transfer_trouble(index.transfer_error)) {
        case TransferTrouble::TimedOut:
            return {false, "Cannot reach the site at " + account.site +
                               ": it did not answer in time. Check the address and your internet connection, or try "
                               "later."};
        case TransferTrouble::Tls:
            return {false, "Cannot reach the site at " + account.site +
                               " safely: its HTTPS certificate is not accepted (expired, self-signed or made for "
                               "another name)."};
        case TransferTrouble::TooLarge:
        case TransferTrouble::Unreachable:
        case TransferTrouble::Stopped:
            // These kinds share the general advice after the switch.
            break;
        }
        return {false, "Cannot reach the site at " + account.site +
                           ": check the address and your internet connection, then try again."};
    }
    const json site = json::parse(index.body, nullptr, false);
    bool has_wp_v2 = false;
    // Each key is tested before it is read, because operator[] on a const json object is undefined
    // for a missing key.
    if (index.ok() && site.is_object() && site.contains("namespaces") && site["namespaces"].is_array()) {
        for (const auto& name : site["namespaces"]) {
            // The type is tested first, as get<std::string> throws on a value that is no string.
            has_wp_v2 = has_wp_v2 || (name.is_string() && name.get<std::string>() == "wp/v2");
        }
    }
    if (!has_wp_v2) {
        return {false, "The site at " + account.site +
                           " answered, but it is not WordPress (it has no WordPress REST API): check the address, "
                           "with WordPress's folder if it lives in one."};
    }
    // WordPress lists application passwords among its ways to sign in only where they may be used: over
    // HTTPS, or on a site of the "local" environment type.
    const bool offers_app_passwords = site.contains("authentication") && site["authentication"].is_object() &&
                                      site["authentication"].contains("application-passwords");
    if (!offers_app_passwords) {
        return {false, "Application passwords are turned off on this site (WordPress offers them over HTTPS only, "
                       "from version 5.6, unless a plugin or the host turned them off)."};
    }
    // This route answers only for a signed-in user, so it proves the user name and password
    // together.
    const RestAnswer me = client.get("/wp/v2/users/me", "context=edit");
    if (me.received && (me.status == 401 || me.status == 403)) {
        return {false, "The site refused the user name or the application password: check the user name, or "
                       "make a new application password under Users, Profile in the site's admin."};
    }
    const json user = json::parse(me.body, nullptr, false);
    // Catches what is neither a refusal nor a usable answer: no answer, a server error, or a
    // success whose body is not a JSON object.
    if (!me.ok() || !user.is_object()) {
        return {false, "The site did not say who we are: " + client.reason(me)};
    }
    const std::string site_name =
        site.contains("name") && site["name"].is_string() ? site["name"].get<std::string>() : account.site;
    // The display name is preferred, with the typed name as fallback.
    std::string user_name = account.user;
    if (user.contains("name") && user["name"].is_string()) {
        user_name = user["name"].get<std::string>();
    }
    // Both names may be the site's own text, so they pass through redact before they are shown.
    return {true, client.redact("Connected to " + site_name + " as " + user_name)};
}

} // namespace qf
