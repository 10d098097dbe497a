/*
 * Runs a small HTTP server on raw sockets that misbehaves in one chosen way. The constructor binds
 * a loopback port and, except for Refused and QueueFull, starts an accept thread, which gives each
 * connection a thread running serve(). That thread reads a request, plays the fault and shuts its
 * sending side, while the descriptor stays in `m_connections` until the destructor closes it.
 * `m_mutex` guards the lists while threads are being added and also backs the waits in pause().
 */
#include "fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qf::test {

namespace {

using namespace std::chrono_literals;

constexpr const char* ErrorPage =
    "<!DOCTYPE html>\n<html><head><title>503 Service Temporarily Unavailable</title></head>\n"
    "<body><center><h1>503 Service Temporarily Unavailable</h1></center><hr><center>nginx</center></body></html>\n";

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Reads one request (headers and a body of Content-Length bytes) so that closing the connection later does
// not reset it under the client's feet. False when the client went first.
bool read_request(int connection)
{
    std::string received;
    char buffer[4096];
    std::size_t header_end = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        // The 4 is the length of the blank-line mark "\r\n\r\n". With the mark at offset 100 and a
        // content length of 20, the request is complete at 124 bytes.
        if (header_end != std::string::npos && received.size() >= header_end + 4 + wanted) {
            return true;
        }
        pollfd ready{connection, POLLIN, 0};
        // The five seconds apply to each wait for data, not to the request as a whole.
        if (::poll(&ready, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        received.append(buffer, static_cast<std::size_t>(got));
        if (header_end == std::string::npos) {
            // Searches everything received so far, so a mark split between two reads is still
            // found.
            header_end = received.find("\r\n\r\n");
            if (header_end != std::string::npos) {
                std::string headers = received.substr(0, header_end);
                // Header names are case-insensitive in HTTP, so lowering them lets one search
                // match any spelling.
                for (char& c : headers) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const std::size_t length = headers.find("content-length:");
                if (length != std::string::npos) {
                    // Skips the 15 characters of "content-length:"; strtoul passes over the space
                    // that follows and yields 0 if no number is there.
                    wanted = std::strtoul(headers.c_str() + length + 15, nullptr, 10);
                }
            }
        }
    }
}

// Each entry in `fields` must end with its own "\r\n", since the one added last forms the blank
// line that closes the headers.
std::string head(const char* status, const std::string& fields)
{
    return std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + fields + "\r\n";
}

// The size is written in hexadecimal: the ten bytes of "trickle..." become "a\r\ntrickle...\r\n".
// Empty `bytes` would produce the zero-size chunk that ends a chunked body.
std::string chunk(const std::string& bytes)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

} // namespace

const char* fault_name(Fault fault)
{
    switch (fault) {
    case Fault::Refused:
        return "connection refused";
    case Fault::QueueFull:
        return "connection never taken";
    case Fault::Silent:
        return "request never answered";
    case Fault::HeadersThenStall:
        return "headers, then a stall";
    case Fault::CutBody:
        return "body cut in the middle";
    case Fault::EndlessFast:
        return "endless body, fast";
    case Fault::EndlessTrickle:
        return "endless body, trickling";
    case Fault::OverCap:
        return "body past the cap";
    case Fault::InvalidUtf8:
        return "invalid UTF-8";
    case Fault::ErrorStatus:
        return "error status with an HTML body";
    }
    return "?";
}

FaultServer::FaultServer(Fault fault, std::string good_body, std::string odd_body, std::size_t cap)
    : m_fault(fault), m_good_body(std::move(good_body)), m_odd_body(std::move(odd_body)), m_cap(cap)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free one; getsockname() then overwrites `address` with the
    // port really bound.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no loopback port for the fault server");
    }
    m_port = ntohs(address.sin_port);
    if (fault == Fault::Refused) {
        // The port stays bound, so that nobody else takes it meanwhile, but nothing listens on it.
        return;
    }
    if (fault == Fault::QueueFull) {
        // A listen queue of one that nobody empties: once filled, the kernel drops every further opening
        // handshake, and a client's connect waits as it would for a host that does not answer.
        ::listen(m_listener, 0);
        for (int i = 0; i < 3; ++i) {
            // Non-blocking, because a connect that finds the queue full would otherwise hold up
            // the constructor.
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const sockaddr_in server = loopback(m_port);
            ::connect(filler, reinterpret_cast<const sockaddr*>(&server), sizeof server);
            m_queue_fillers.push_back(filler);
        }
        // Gives the fillers' handshakes time to settle before a client gets the address.
        std::this_thread::sleep_for(100ms);
        return;
    }
    ::listen(m_listener, 16);
    m_acceptor = std::thread([this] { accept_loop(); });
}

FaultServer::~FaultServer()
{
    m_stopping = true;
    m_stop.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);
    // Not joinable for Refused and QueueFull, which start no accept thread. Joining it first means
    // no connection or thread is added while the lists are walked below.
    if (m_acceptor.joinable()) {
        m_acceptor.join();
    }
    {
        // The lock must be released before the joins, since a thread waiting in pause() needs the
        // mutex to return. Shutting the sockets down ends any recv or send still blocked on them.
        std::lock_guard lock(m_mutex);
        for (int connection : m_connections) {
            ::shutdown(connection, SHUT_RDWR);
        }
    }
    for (auto& thread : m_threads) {
        thread.join();
    }
    // Closed only after the joins; otherwise a descriptor number could be reused while a serving
    // thread still works with it.
    for (int connection : m_connections) {
        ::close(connection);
    }
    for (int filler : m_queue_fillers) {
        ::close(filler);
    }
    ::close(m_listener);
}

// `path` must bring its own leading slash, as nothing is put between it and the port.
std::string FaultServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void FaultServer::accept_loop()
{
    while (!m_stopping) {
        pollfd ready{m_listener, POLLIN, 0};
        // The short timeout makes the loop look at `m_stopping` again even when no client comes.
        if (::poll(&ready, 1, 50) <= 0) {
            continue;
        }
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_connections.push_back(connection);
        m_threads.emplace_back([this, connection] { serve(connection); });
    }
}

// Waiting releases the mutex, so several connections can pause at once and new ones can still be
// added.
bool FaultServer::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_stop.wait_for(lock, duration, [this] { return m_stopping.load(); });
}

bool FaultServer::send_all(int connection, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size() && !m_stopping) {
        // send() may take only part of the bytes, so each round continues from `sent`.
        // MSG_NOSIGNAL turns a client that has left into an error return instead of a SIGPIPE,
        // which would by default end the whole test process.
        const ssize_t done = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(done);
    }
    return sent == bytes.size();
}

void FaultServer::serve(int connection)
{
    if (!read_request(connection)) {
        return;
    }
    // Reached only once the body has arrived as well, so a request broken off midway is not
    // counted.
    ++m_requests;
    const auto stall = [this] {
        while (pause(1h)) {
        }
    };
    switch (m_fault) {
    // No accept thread runs for these two, so no connection gets here.
    case Fault::Refused:
    case Fault::QueueFull:
        break;
    case Fault::Silent:
        stall();
        break;
    case Fault::HeadersThenStall:
        send_all(connection, head("200 OK", "Content-Type: application/octet-stream\r\nContent-Length: " +
                                                std::to_string(m_good_body.size()) + "\r\n"));
        stall();
        break;
    case Fault::CutBody:
        // A nine-byte body is announced as 9 and sent as 4; shutting the sending side below then
        // shows the client the end too early.
        send_all(connection, head("200 OK", "Content-Type: application/octet-stream\r\nContent-Length: " +
                                                std::to_string(m_good_body.size()) + "\r\n") +
                                 m_good_body.substr(0, m_good_body.size() / 2));
        break;
    case Fault::EndlessFast: {
        // Built once and sent repeatedly, so the loop spends its time on sending. It ends when the
        // client leaves or the server stops.
        const std::string piece = chunk(std::string(64 * 1024, 'x'));
        if (send_all(connection, head("200 OK", "Transfer-Encoding: chunked\r\n"))) {
            while (send_all(connection, piece)) {
            }
        }
        break;
    }
    case Fault::EndlessTrickle:
        if (send_all(connection, head("200 OK", "Transfer-Encoding: chunked\r\n"))) {
            // Each round sends ten bytes of content, about every 100 ms.
            while (send_all(connection, chunk("trickle...")) && pause(100ms)) {
            }
        }
        break;
    case Fault::OverCap: {
        const std::size_t size = m_cap + 1;
        if (send_all(connection, head("200 OK", "Content-Length: " + std::to_string(size) + "\r\n"))) {
            const std::string block(1024 * 1024, 'x');
            for (std::size_t sent = 0; sent < size;) {
                // The last part is cut to fit: with a cap of 1048576 the size is 1048577, sent as
                // one full block and then a single byte.
                const std::size_t part = std::min(block.size(), size - sent);
                if (!send_all(connection, block.substr(0, part))) {
                    break;
                }
                sent += part;
            }
        }
        break;
    }
    case Fault::InvalidUtf8:
        send_all(connection, head("200 OK", "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                                                std::to_string(m_odd_body.size()) + "\r\n") +
                                 m_odd_body);
        break;
    case Fault::ErrorStatus: {
        const std::string page = ErrorPage;
        send_all(connection, head("503 Service Temporarily Unavailable", "Content-Type: text/html\r\nContent-Length: " +
                                                                             std::to_string(page.size()) + "\r\n") +
                                 page);
        break;
    }
    }
    ::shutdown(connection, SHUT_WR);
}

} // namespace qf::test
