#include "fakes/fake_http.h"

namespace qf::test {

void FakeHttp::respond(const std::string& url, long status, std::string body)
{
    HttpResponse response;
    response.received = true;
    response.status = status;
    response.body = std::move(body);
    m_queues[url].push_back(std::move(response));
}

void FakeHttp::refuse(const std::string& url)
{
    HttpResponse response;
    response.error = "connection refused";
    response.failure = TransferFailure::CouldNotConnect;
    m_queues[url].push_back(std::move(response));
}

HttpResponse FakeHttp::answer(const std::string& method, const HttpRequest& request)
{
    m_calls.push_back({method, request});
    if (m_handler) {
        return m_handler(method, request);
    }
    auto queue = m_queues.find(request.url);
    if (queue == m_queues.end() || queue->second.empty()) {
        HttpResponse refused;
        refused.error = "connection refused";
        refused.failure = TransferFailure::CouldNotConnect;
        return refused;
    }
    HttpResponse response = queue->second.front();
    if (queue->second.size() > 1) {
        queue->second.pop_front();
    }
    if (response.received && response.body.size() > request.max_body_bytes) {
        return HttpResponse{false, 0, {}, "the response is larger than allowed", {}, TransferFailure::TooLarge};
    }
    return response;
}

} // namespace qf::test
