#pragma once

#include <filesystem>

namespace qf {

// What lives as long as the main window besides its controls: the post id of the page being
// built and the web chat's limit-wait counters. One instance, owned by the program's root.
struct SessionState
{
    std::filesystem::path app_folder;
    long long post_id_counter = 0;
    int chat_wait_seconds = 0;
    int chat_wait_overtime = 0;
};

} // namespace qf
