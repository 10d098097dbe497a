#pragma once

#include "core/ports/http.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qf::test {

// HTTP with scripted answers: per address a queue of responses (the last one repeats), or a
// handler for everything; a request to an address with neither is not received (as a refused
// connection). Every request is recorded.
class FakeHttp final : public HttpClient
{
public:
    struct Call
    {
        std::string method;
        HttpRequest request;
    };

    HttpResponse get(const HttpRequest& request) override { return answer("GET", request); }
    HttpResponse post(const HttpRequest& request) override { return answer("POST", request); }

    void respond(const std::string& url, long status, std::string body);
    void refuse(const std::string& url);
    void handle(std::function<HttpResponse(const std::string& method, const HttpRequest&)> handler)
    {
        m_handler = std::move(handler);
    }

    const std::vector<Call>& calls() const { return m_calls; }

private:
    HttpResponse answer(const std::string& method, const HttpRequest& request);

    std::map<std::string, std::deque<HttpResponse>> m_queues;
    std::function<HttpResponse(const std::string&, const HttpRequest&)> m_handler;
    std::vector<Call> m_calls;
};

} // namespace qf::test
