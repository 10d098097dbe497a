/*
 * Starts one WordPress site per test program through a shell script and hands out its address and
 * login. The first call of wordpress_site() constructs the static RunningSite, which makes a
 * folder, runs the script on it and reads the script's name=value lines into a WordPressSite. A
 * folder or script that fails leaves started false and the reason in failure, so started must be
 * checked before the other fields are used. At the program's end the destructor runs the folder's
 * stop file, if there is one, and removes the folder.
 */
#include "support/wordpress_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qf::test {

namespace {

namespace fs = std::filesystem;

// Binding to port 0 makes the system pick an unused port, and getsockname reads the choice back.
// The socket is closed before returning so that the site's web server can bind that number; 0
// means that no port was found.
int free_loopback_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

class RunningSite
{
public:
    RunningSite()
    {
        const auto begin = std::chrono::steady_clock::now();
        std::string pattern = (fs::temp_directory_path() / "quillforge-wordpress-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so afterwards pattern holds the folder's real
        // path.
        if (!::mkdtemp(pattern.data())) {
            site.failure = "no temporary folder";
            return;
        }
        m_folder = pattern;
        // The script gets the folder, a port and this process's id; joining its standard error to
        // the pipe lets its messages reach failure below.
        const std::string command = std::string("bash '") + QUILLFORGE_TESTS_SOURCE + "/support/wordpress_site.sh' '" +
                                    m_folder.string() + "' " + std::to_string(free_loopback_port()) + " " +
                                    std::to_string(::getpid()) + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            site.failure = "the site's script did not start";
            return;
        }
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line = buffer;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            if (line.rfind("site=", 0) == 0) {
                site.address = line.substr(5);
            } else if (line.rfind("user=", 0) == 0) {
                site.user = line.substr(5);
            } else if (line.rfind("password=", 0) == 0) {
                site.password = line.substr(9);
            } else {
                output += line + "\n";
            }
        }
        const int status = ::pclose(pipe);
        site.started = status == 0 && !site.address.empty() && !site.password.empty();
        site.root = (m_folder / "root").string();
        if (!site.started) {
            site.failure = "the site did not start: " + output;
        }
        site.start_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::fprintf(stderr, "[wordpress] %s in %.1f s\n", site.started ? "started" : "failed", site.start_seconds);
    }

    ~RunningSite()
    {
        if (m_folder.empty()) {
            return;
        }
        std::error_code ec;
        // A script that ended early may have left no stop file; the folder is removed all the
        // same.
        if (fs::exists(m_folder / "stop", ec)) {
            const std::string stop = "'" + (m_folder / "stop").string() + "'";
            [[maybe_unused]] const int ignored = std::system(stop.c_str());
        }
        fs::remove_all(m_folder, ec);
    }

    WordPressSite site;

private:
    fs::path m_folder;
};

} // namespace

const WordPressSite& wordpress_site()
{
    static RunningSite running;
    return running.site;
}

} // namespace qf::test
