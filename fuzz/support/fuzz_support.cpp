/*
 * Cuts a fuzz input into texts and keeps one scratch folder per process for code that reads files.
 * The folder is made by the first fresh_work_folder call, and later calls empty it and hand back
 * the same path. A target therefore calls fresh_work_folder before its put_file calls, since a
 * later call would delete what was written. Failing to make the folder or to write a file aborts
 * the process.
 */
#include "support/fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace qf::fuzz {

namespace fs = std::filesystem;

// With count 2, "a\0b\0c" gives "a" and "b\0c"; with count 3, "a" gives "a" and two empty texts.
std::vector<std::string> split_parts(std::string_view input, std::size_t count)
{
    std::vector<std::string> parts;
    parts.reserve(count);
    while (parts.size() + 1 < count) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) {
            break;
        }
        parts.emplace_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    parts.emplace_back(input);
    parts.resize(count);
    return parts;
}

namespace {

fs::path make_work_folder()
{
    // The run script names a folder of its own, removed when it ends (a crash skips the removal below).
    std::error_code ec;
    // An unset or empty variable falls through to /dev/shm, then to the system's temporary folder.
    const char* named = std::getenv("QUILLFORGE_FUZZ_TMP");
    fs::path base = named != nullptr && *named != '\0' ? fs::path(named)
                    : fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                       : fs::temp_directory_path(ec);
    // mkdtemp replaces the X's in place, so the pattern must be writable and holds the real path
    // afterwards.
    std::string pattern = (base / "quillforge-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    const fs::path folder = pattern;
    // The folder goes with the process; a crash leaves it for a look at the files.
    static const fs::path remove_at_exit = folder;
    // atexit takes a plain function pointer, so the lambda can capture nothing and reads the path
    // from the static. That static is built before this registration, so it is destroyed only
    // after the handler has run.
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(remove_at_exit, ignored);
    });
    return folder;
}

} // namespace

const fs::path& fresh_work_folder()
{
    static const fs::path folder = make_work_folder();
    std::error_code ec;
    // Only the entries go; the folder stays, so the returned path remains valid.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        fs::remove_all(entry.path(), ec);
    }
    return folder;
}

void put_file(const fs::path& file, std::string_view content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open ends here too, because writing to an unopened stream leaves it failed.
    if (!out) {
        std::perror("put_file");
        std::abort();
    }
}

const std::vector<std::string>& page_tokens()
{
    static const std::vector<std::string> tokens = [] {
        std::vector<std::string> list = {"H1-title.",       "H1-paragraph",        "H-2-title.",
                                         "paragraph-1",     "H-3-title.",          "paragraph-2",
                                         "Answer-1",        "**CHANGEPOSTID**",    "**LINKTITLE**",
                                         "**DOMAINONLY**",  "**LINK-TITLE-ONLY**", "**POSTDATE**",
                                         "**POSTDATEGMT**", "**PUBDATE**",         "**EXCERPT**",
                                         "**DISCLOSURE**",  "**QUESTION-BLOCKS**", "**FACTS-TABLE**",
                                         "**UPDATED**"};
        // Each k adds 14 tokens, such as "hh169-3" for k = 3.
        for (int k = 1; k <= 5; ++k) {
            const std::string n = std::to_string(k);
            for (const std::string& token :
                 {"product-" + n + "-make", "Best-summary-" + n, "product-" + n + "-title", "product-" + n + "-link",
                  "product-" + n + "-click-text", "product-" + n + "-summary", "image-" + n + "-small",
                  "image-" + n + "-big", "ww300-" + n, "hh169-" + n, "ww522-" + n, "hh260-" + n,
                  "**KEY-FACTS-" + n + "**", "**PROS-CONS-" + n + "**"}) {
                list.push_back(token);
            }
        }
        return list;
    }();
    return tokens;
}

} // namespace qf::fuzz
