#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qf::test {

// The ways a server on the other end of an HTTP exchange can let its client down.
enum class Fault {
    Refused,          // nothing listens on the port
    QueueFull,        // something listens but takes no connection: the connect itself never completes
    Silent,           // takes the connection and the request, and never answers
    HeadersThenStall, // sends a status line and headers announcing a body, then nothing more
    CutBody,          // announces the whole answer, sends half of it and closes the connection
    EndlessFast,      // a chunked body that never ends, as fast as the client takes it
    EndlessTrickle,   // a chunked body that never ends, a few bytes at a time, never slow enough to stall
    OverCap,          // an answer of the client's largest body plus one byte, announced as such
    InvalidUtf8,      // a whole, well-formed answer whose text holds bytes that are not UTF-8
    ErrorStatus,      // a whole answer with an error status and an HTML page as body
};

const char* fault_name(Fault fault);

// A raw HTTP server on 127.0.0.1 (ephemeral port) that answers every request with one fault, on threads of
// its own. `good_body` is the answer the client hoped for (cut in half by CutBody); `odd_body` is sent whole by
// InvalidUtf8; `cap` is the client's largest body (OverCap sends one byte more). Every stall ends when the
// server goes, so a test never waits on it at its end.
class FaultServer
{
public:
    FaultServer(Fault fault, std::string good_body, std::string odd_body, std::size_t cap);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // http://127.0.0.1:PORT followed by `path`.
    std::string url(const std::string& path) const;
    // Requests whose headers arrived.
    int requests() const { return m_requests; }

private:
    void accept_loop();
    void serve(int connection);
    // Sleeps `duration`, or less when the server is going; false when it is going.
    bool pause(std::chrono::milliseconds duration);
    bool send_all(int connection, const std::string& bytes);

    Fault m_fault;
    std::string m_good_body;
    std::string m_odd_body;
    std::size_t m_cap;
    int m_listener = -1;
    std::vector<int> m_queue_fillers; // QueueFull: the connections that fill the listen queue
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::condition_variable m_stop;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace qf::test
