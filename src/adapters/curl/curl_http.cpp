#include "adapters/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace qf {

namespace {

// The cap comes from the request. The flag records that the size was the reason for an abort,
// which libcurl's own result code does not tell.
struct Body
{
    std::string bytes;
    std::size_t cap = 0;
    bool over_cap = false;
};

// Called once per piece received, so the cap applies to the running total. With a cap of 10 and 8
// bytes held, a piece of 2 still fits, while a piece of 3 is refused whole. This also covers
// responses that announce no length.
size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const size_t length = size * count;
    if (body->bytes.size() + length > body->cap) {
        body->over_cap = true;
        return 0; // makes libcurl abort the transfer
    }
    body->bytes.append(data, length);
    return length;
}

// Collects the header lines of each response; a status line starts the next response's (a redirect or
// a "100 Continue" before the final one), so only the final response's headers remain.
size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();
        // Lines that are not stored still return their full length, because libcurl treats a
        // different count as a failure and ends the transfer.
        return length;
    }
    const auto colon = line.find(':');
    // The blank line that closes a header block ends up here too.
    if (colon == std::string_view::npos || colon == 0) {
        return length;
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    headers->emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return length;
}

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Compares the lower-case spelling at the very start of the address; an address without a scheme
// is refused.
bool allowed_scheme(const std::string& url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// One exchange: the easy handle and everything it points into, kept together so that the addresses
// libcurl holds stay valid however the transfer is driven.
struct Transfer
{
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    Body body;
    // Starts out empty, so that finish can tell whether libcurl wrote a message and otherwise
    // falls back to the general text for the result code.
    char error_text[CURL_ERROR_SIZE] = {};
    HttpResponse response;
    bool ready = false; // set up and worth performing; otherwise `response` already says why not
};

// Each early return leaves `ready` false and the reason in the response's error, and such a
// transfer is never driven. The request must outlive the transfer, since its body is not copied.
void prepare(Transfer& transfer, const HttpRequest& request, bool post, const CurlHttpOptions& options)
{
    HttpResponse& response = transfer.response;
    if (!allowed_scheme(request.url)) {
        response.error = "only http and https addresses are fetched";
        return;
    }
    transfer.easy.reset(curl_easy_init());
    if (!transfer.easy) {
        response.error = "could not start a request";
        return;
    }
    CURL* handle = transfer.easy.get();
    transfer.body.cap = request.max_body_bytes;

    for (const auto& [name, value] : request.headers) {
        // "Name:" alone would make libcurl drop the header; "Name;" sends it with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // On failure the old list is untouched and still owned by the transfer, so returning here
        // leaks nothing.
        curl_slist* grown = curl_slist_append(transfer.headers.get(), line.c_str());
        if (grown == nullptr) {
            response.error = "out of memory";
            return;
        }
        // The grown list contains the old one, so ownership is let go first; a reset alone would
        // free nodes that are still in use.
        transfer.headers.release();
        transfer.headers.reset(grown);
    }

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme check above sees only the first address; this applies the same limit to the
    // addresses that redirects lead to.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which would be a problem in a program
    // with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
    // A stall: less than one byte a second over the whole stall time.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
    // Limits the whole exchange, connecting and redirects included; libcurl takes 0 as no limit.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.transfer_limit.count()));
    // A body announced larger than the cap is refused before any of it is read.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer.error_text);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    if (transfer.headers) {
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, transfer.headers.get());
    }
    if (post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The explicit size lets a body containing NUL bytes go out whole; without it libcurl
        // would measure the text up to the first NUL.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    transfer.ready = true;
}

// The kind of failure behind a transfer's result, so that the logic can tell the user what happened without
// reading libcurl's texts.
TransferFailure failure_of(CURLcode result, const std::string& text)
{
    switch (result) {
    case CURLE_COULDNT_CONNECT:
        return TransferFailure::CouldNotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferFailure::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferFailure::HostNotFound;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return TransferFailure::Certificate;
    case CURLE_FILESIZE_EXCEEDED:
        return TransferFailure::TooLarge;
    case CURLE_SSL_CONNECT_ERROR:
        // OpenSSL's words for a handshake answered by a plain http server.
        if (text.find("wrong version number") != std::string::npos ||
            text.find("packet length too long") != std::string::npos ||
            text.find("unknown protocol") != std::string::npos) {
            return TransferFailure::PlainHttp;
        }
        if (text.find("certificate") != std::string::npos) {
            return TransferFailure::Certificate;
        }
        return TransferFailure::None;
    default:
        return TransferFailure::None;
    }
}

HttpResponse finish(Transfer& transfer, CURLcode result)
{
    HttpResponse& response = transfer.response;
    if (result != CURLE_OK) {
        const bool too_large = transfer.body.over_cap || result == CURLE_FILESIZE_EXCEEDED;
        response.error = too_large
                             ? "the response is larger than allowed"
                             : (transfer.error_text[0] != '\0' ? transfer.error_text : curl_easy_strerror(result));
        response.failure = too_large ? TransferFailure::TooLarge : failure_of(result, response.error);
        response.headers.clear();
        return std::move(response);
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    response.received = true;
    response.status = status;
    response.body = std::move(transfer.body.bytes);
    return std::move(response);
}

// The transfers on one multi handle. However the driving ends (finished, or an exception out of the waiting
// hook) every easy handle is taken off the multi handle before either is cleaned up, as libcurl asks.
class MultiTransfers
{
public:
    explicit MultiTransfers(std::vector<Transfer>& transfers) : m_transfers(transfers), m_multi(curl_multi_init()) {}
    ~MultiTransfers()
    {
        // Handles are recorded only after a successful add, so this loop is empty when the multi
        // handle could not be created.
        for (CURL* handle : m_added) {
            curl_multi_remove_handle(m_multi, handle);
        }
        if (m_multi != nullptr) {
            curl_multi_cleanup(m_multi);
        }
    }
    MultiTransfers(const MultiTransfers&) = delete;
    MultiTransfers& operator=(const MultiTransfers&) = delete;

    // Runs every ready transfer to its end and fills the results (CURLE_OK or the failure) in order.
    std::vector<CURLcode> run(const CurlHttpOptions& options)
    {
        // The starting value stands for each transfer that never reports completion, such as one
        // that could not be added or was cut off by a failing multi handle.
        std::vector<CURLcode> results(m_transfers.size(), CURLE_FAILED_INIT);
        if (m_multi == nullptr) {
            return results;
        }
        for (std::size_t i = 0; i < m_transfers.size(); ++i) {
            if (!m_transfers[i].ready) {
                continue;
            }
            CURL* handle = m_transfers[i].easy.get();
            // Transfers complete in no fixed order, so each handle carries its index: if the third
            // one finishes first, its result goes to results[2].
            curl_easy_setopt(handle, CURLOPT_PRIVATE, reinterpret_cast<void*>(i));
            if (curl_multi_add_handle(m_multi, handle) == CURLM_OK) {
                m_added.push_back(handle);
            }
        }
        // At least one millisecond, since a wait of 0 would turn the loop into a busy spin.
        const int poll_ms = static_cast<int>(std::max<long long>(1, options.poll_interval.count()));
        for (;;) {
            int running = 0;
            if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
                break;
            }
            int left = 0;
            // Completions are read before the test for running transfers; the other way round, the
            // results of the last ones to finish would be lost.
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                void* index = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &index);
                results[reinterpret_cast<std::size_t>(index)] = message->data.result;
            }
            if (running == 0) {
                break;
            }
            // Returns early when a socket becomes active, so the hook can run more often than the
            // poll interval suggests. It is not run after the pass that finds everything finished.
            curl_multi_poll(m_multi, nullptr, 0, poll_ms, nullptr);
            if (options.waiting) {
                options.waiting();
            }
        }
        return results;
    }

private:
    std::vector<Transfer>& m_transfers;
    CURLM* m_multi;
    std::vector<CURL*> m_added;
};

std::vector<HttpResponse> perform_all(const std::vector<HttpRequest>& requests, bool post,
                                      const CurlHttpOptions& options)
{
    // Sized once and never grown, because libcurl holds addresses inside the elements.
    std::vector<Transfer> transfers(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        prepare(transfers[i], requests[i], post, options);
    }
    std::vector<HttpResponse> responses;
    responses.reserve(requests.size());
    // An empty request list takes the other path, where nothing is running and an empty result
    // comes back.
    if (!options.waiting && transfers.size() == 1) {
        // Nothing to do while waiting: the plain blocking transfer.
        Transfer& transfer = transfers.front();
        responses.push_back(transfer.ready ? finish(transfer, curl_easy_perform(transfer.easy.get()))
                                           : std::move(transfer.response));
        return responses;
    }
    std::vector<CURLcode> results;
    {
        // The inner scope takes the easy handles off the multi handle before finish reads them and
        // before the transfers are destroyed.
        MultiTransfers multi(transfers);
        results = multi.run(options);
    }
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        responses.push_back(transfers[i].ready ? finish(transfers[i], results[i]) : std::move(transfers[i].response));
    }
    return responses;
}

} // namespace

CurlHttp::CurlHttp(CurlHttpOptions options) : m_options(options)
{
    // libcurl counts these calls, so each object pairs its own start with the cleanup in its
    // destructor.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlHttp::~CurlHttp()
{
    curl_global_cleanup();
}

HttpResponse CurlHttp::get(const HttpRequest& request)
{
    // The temporary list holds a copy of the request and lives until the statement ends, which
    // covers the whole transfer. There is one response per request, so front() exists.
    return std::move(perform_all({request}, false, m_options).front());
}

HttpResponse CurlHttp::post(const HttpRequest& request)
{
    return std::move(perform_all({request}, true, m_options).front());
}

// The requests run side by side, and one that fails does not stop the others; its error is found
// at the same position as its request.
std::vector<HttpResponse> CurlHttp::post_all(const std::vector<HttpRequest>& requests)
{
    return perform_all(requests, true, m_options);
}

} // namespace qf
