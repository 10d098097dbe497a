// Where the program keeps its working files. A program started from its own folder (the build folder, or
// one that cmake --install laid out) works beside itself. A program installed system-wide (/usr/bin, its
// shipped files in /usr/share/quillforge) works in a folder of the user's: QUILLFORGE_APP_FOLDER when set,
// ~/Quillforge otherwise, laid out from the shipped files at every start.

#pragma once

#include <filesystem>
#include <string>

namespace qf {

struct AppFolderChoice
{
    // The AppFolder the program works in.
    std::filesystem::path app_folder;
    // The shipped files to lay out into it; empty when the program works beside itself.
    std::filesystem::path shared_folder;
};

// The shipped files of a program installed in <prefix>/bin: <prefix>/share/quillforge.
std::filesystem::path shared_folder_of(const std::filesystem::path& program_folder);

// `program_folder` is the folder of the running program's file; `folder_setting` the value of
// QUILLFORGE_APP_FOLDER (empty when unset); `home` the user's home folder. The program works beside itself
// when its folder holds the page template, or when no shipped files lie where an installed program has them.
AppFolderChoice choose_app_folder(const std::filesystem::path& program_folder, const std::string& folder_setting,
                                  const std::filesystem::path& home);

// Lays out `app_folder` from `shared_folder`: makes both it and its products/ folder, copies every shipped
// data file that the folder does not hold yet (a copy already there is the user's, and is never replaced),
// and brings the guide and its pictures up to the installed version (those are the program's, not the
// user's). Empty on success; otherwise the error, naming the file, and the folder is left as far as it got.
std::string lay_out_app_folder(const std::filesystem::path& shared_folder, const std::filesystem::path& app_folder);

} // namespace qf
