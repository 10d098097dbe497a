/*
 * Picks the folder the program works in and, for an installed program, fills it from the shipped
 * files. choose_app_folder only looks at the disk; lay_out_app_folder does the writing and needs a
 * choice whose shared_folder is not empty. Failures travel as text: an empty string means success,
 * and the first other one ends the work and goes up to the caller. Repeating a layout copies only
 * what is still absent or, for the guide and its pictures, differs.
 */
#include "app/app_folder.h"

#include "core/files/working_files.h"

#include <system_error>

namespace qf {

namespace fs = std::filesystem;

namespace {

// The guide's pictures lie in docs/images beside it, as the guide's links name them.
constexpr const char* GuidePictures = "docs";

std::string describe(const std::string& what, const fs::path& path, const std::error_code& error)
{
    return what + " " + path.string() + ": " + error.message();
}

// Compares size and write time without reading the bytes. A file that is missing or cannot be
// examined counts as different, which makes refresh copy it.
bool same_content(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    const auto size_a = fs::file_size(a, error);
    if (error) {
        return false;
    }
    const auto size_b = fs::file_size(b, error);
    if (error || size_a != size_b) {
        return false;
    }
    // Sizes match: the write time decides, as an installed copy is never touched by the user.
    const auto time_a = fs::last_write_time(a, error);
    if (error) {
        return false;
    }
    const auto time_b = fs::last_write_time(b, error);
    // Equal, not merely newer: a shipped file with an older time also replaces the copy.
    return !error && time_a == time_b;
}

// Copies `from` to `to` unless `to` already holds the same file; the copy keeps the shipped file's time, so
// that the next start sees it as up to date.
std::string refresh(const fs::path& from, const fs::path& to)
{
    if (same_content(from, to)) {
        return {};
    }
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        return describe("Cannot copy", from, error) + " to " + to.string();
    }
    fs::last_write_time(to, fs::last_write_time(from, error), error);
    if (error) {
        return describe("Cannot set the time of", to, error);
    }
    return {};
}

// Goes down into subfolders and stops at the first failure. Files in `to` that `from` lacks stay
// where they are.
std::string refresh_tree(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directories(to, error);
    if (error) {
        return describe("Cannot make the folder", to, error);
    }
    for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path target = to / entry->path().filename();
        std::string failed =
            entry->is_directory() ? refresh_tree(entry->path(), target) : refresh(entry->path(), target);
        if (!failed.empty()) {
            return failed;
        }
    }
    // A failed increment also ends the loop, so only this check tells a read error from the end of
    // the folder.
    if (error) {
        return describe("Cannot read the folder", from, error);
    }
    return {};
}

} // namespace

fs::path shared_folder_of(const fs::path& program_folder)
{
    return program_folder.parent_path() / "share" / "quillforge";
}

AppFolderChoice choose_app_folder(const fs::path& program_folder, const std::string& folder_setting,
                                  const fs::path& home)
{
    std::error_code error;
    const fs::path shared = shared_folder_of(program_folder);
    // A failed look counts as absent. The program's own folder is tested first, so a template
    // there wins even when shipped files are installed too.
    if (fs::exists(program_folder / files::PageTemplate, error) || !fs::exists(shared / files::PageTemplate, error)) {
        return {program_folder, {}};
    }
    if (!folder_setting.empty()) {
        // A relative setting is resolved against the current directory: "work" set while in /tmp
        // gives /tmp/work.
        return {fs::absolute(fs::path(folder_setting), error), shared};
    }
    return {home / "Quillforge", shared};
}

std::string lay_out_app_folder(const fs::path& shared_folder, const fs::path& app_folder)
{
    std::error_code error;
    // Makes app_folder as well, being the parent, before the loop copies into it.
    fs::create_directories(app_folder / files::ProductsFolder, error);
    if (error) {
        return describe("Cannot make the folder", app_folder / files::ProductsFolder, error);
    }
    for (fs::directory_iterator entry(shared_folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path name = entry->path().filename();
        const fs::path target = app_folder / name;
        std::string failed;
        if (name == GuidePictures) {
            failed = refresh_tree(entry->path(), target);
        } else if (name == files::Guide) {
            failed = refresh(entry->path(), target);
        } else {
            std::error_code looked;
            // Looks at a link itself, so even a dangling one counts as the user's and is left
            // alone.
            const fs::file_status status = fs::symlink_status(target, looked);
            // Tested before `looked`, which may be set for a file that is simply not there.
            if (status.type() == fs::file_type::not_found) {
                // Takes regular files only: a shipped folder other than docs, not yet present in
                // the target, ends the layout with an error.
                fs::copy_file(entry->path(), target, error);
                if (error) {
                    failed = describe("Cannot copy", entry->path(), error) + " to " + target.string();
                }
            } else if (looked) {
                failed = describe("Cannot look at", target, looked);
            }
        }
        if (!failed.empty()) {
            return failed;
        }
    }
    if (error) {
        return describe("Cannot read the folder", shared_folder, error);
    }
    return {};
}

} // namespace qf
