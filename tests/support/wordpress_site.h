#pragma once

// A real WordPress for the publishing tests, private to one test program: a MariaDB server on a data folder
// and Unix socket in a temporary folder, Debian's WordPress installed into it from PHP with an application
// password, and PHP's built-in web server on 127.0.0.1. Started once, on first use, by
// tests/support/wordpress_site.sh; stopped and removed when the program ends (a watchdog also ends it when
// the program is killed).

#include <string>

namespace qf::test {

struct WordPressSite
{
    bool started = false;
    std::string failure; // why it did not start
    std::string address; // http://127.0.0.1:PORT
    std::string user;
    std::string password; // the application password, held in memory only
    std::string root;     // the site's document root, for PHP run on the site itself
    double start_seconds = 0;
};

// The program's one site, started on the first call.
const WordPressSite& wordpress_site();

} // namespace qf::test
