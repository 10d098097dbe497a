#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qf::test {

// A loopback port that nobody listens on: bound for a moment, never listened on, then let go (0 when the
// system gave none). A request to it is refused at once, as by a site that is down.
inline int closed_port()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(socket);
    return port;
}

// An HTTP server on 127.0.0.1 (ephemeral port) that runs in a thread of its own while it lives. Routes are
// added with server() before the first request. Requests to a stalled route get no answer until the server
// releases them (at its end at the latest), so a page can "never" load without holding up the test's exit.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        // Short keep-alive: stopping waits for idle connections that the browser keeps open.
        m_server.set_keep_alive_timeout(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing to a server that is not listening yet, which would then listen for ever: a
        // server that ends right after it began (a store that has gone) must be listening first.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LoopbackServer()
    {
        release_stalled();
        m_server.stop();
        m_thread.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return m_server; }

    // http://127.0.0.1:PORT followed by `path`.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Serves `html` (UTF-8) at `path`.
    void page(const std::string& path, std::string html)
    {
        m_server.Get(path, [html = std::move(html)](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html; charset=utf-8");
        });
    }

    // Answers `path` only once release_stalled() has been called.
    void stalled(const std::string& path)
    {
        m_server.Get(path, [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(m_mutex);
            m_released_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
            response.set_content("<p>late</p>", "text/html");
        });
    }

    void release_stalled()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_released_changed.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released_changed;
    bool m_released = false;
};

} // namespace qf::test
